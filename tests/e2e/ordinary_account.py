"""The installed Grantwell window as an ordinary account meets it.

Everything here runs as that account: its own X session, its own session bus
and the accessibility bus that bus starts (at-spi's launcher points the X root
window's AT_SPI_BUS at it, as a real session does), so the window is what the
person sees, not what root sees. run_e2e.sh starts this module as the account
and makes, as root, the items only root can make (a folder closed to the
account, an item it doesn't own); their place is in GRANTWELL_E2E_FIXTURES.
"""
import grp
import os
import time
import unittest

import pyatspi
from desktop import Desktop, Grantwell, find_all, keep_evidence, wait_for

PREFIX = os.environ["GRANTWELL_E2E_PREFIX"]
PROGRAM = os.path.join(PREFIX, "bin", "grantwell")
FIXTURES = os.environ["GRANTWELL_E2E_FIXTURES"]
ARTIFACTS = os.environ.get("GRANTWELL_E2E_ARTIFACTS", "/tmp/grantwell-e2e-artifacts")

DESKTOP = None


def setUpModule():
    global DESKTOP
    DESKTOP = Desktop()


def tearDownModule():
    DESKTOP.close()


def is_enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


class OrdinaryAccountTest(unittest.TestCase):

    def setUp(self):
        self.assertNotEqual(os.geteuid(), 0, "this suite is the ordinary account's")
        self.grantwell = None

    def tearDown(self):
        keep_evidence(self, DESKTOP, self.grantwell, ARTIFACTS, prefix="account-")
        if self.grantwell:
            self.grantwell.quit()

    def start(self, *args):
        self.grantwell = Grantwell(DESKTOP, PROGRAM, args)
        return self.grantwell

    def test_a_closed_folder_two_levels_up(self):
        gw = self.start(os.path.join(FIXTURES, "closed", "inner", "notes.txt"))
        # The headline agrees with the "why" below it; what nobody could read
        # is unknown, not zero and not refused.
        gw.find("Not able to open item", role="label")
        gw.find(prefix="You can't open this file: the folder " + os.path.join(FIXTURES, "closed"),
                role="label")
        gw.find(prefix="Size unknown", role="label")
        cell = gw.find("Owner read", role="check box")
        self.assertTrue(cell.getState().contains(pyatspi.STATE_INDETERMINATE))
        self.assertFalse(is_enabled(cell))
        if os.environ.get("GRANTWELL_E2E_SHOTS"):
            DESKTOP.screenshot(os.path.join(os.environ["GRANTWELL_E2E_SHOTS"],
                                            "closed-two-levels-up.png"))

    def test_a_folder_that_cant_be_listed(self):
        gw = self.start(os.path.join(FIXTURES, "unlisted"))
        switch = gw.find("Include enclosed items (this folder can't be listed)",
                         role="check box")
        self.assertFalse(is_enabled(switch))

    def test_someone_elses_item_and_no_administrator_to_ask(self):
        item = os.path.join(FIXTURES, "roots.txt")
        before = os.stat(item)
        gw = self.start(item)
        gw.find("Only root or an administrator can change these permissions", role="label")
        # Without polkit (or without an agent) nobody can be asked: said as
        # such, and no copy elsewhere is offered in its place.
        self.desktop_key("ctrl+b")
        reason = gw.find(prefix="No administrator prompt is available: ", role="label",
                         timeout=20)
        self.assertTrue("polkit" in reason.name)
        time.sleep(0.5)
        self.assertFalse(find_all(gw.app, prefix="Please select a different location"))
        self.assertFalse(find_all(gw.app, role="dialog", name="Choose"))
        after = os.stat(item)
        self.assertEqual((before.st_uid, before.st_mode), (after.st_uid, after.st_mode))

    def test_undo_survives_a_restart(self):
        own = os.path.join(DESKTOP.home, "mine.txt")
        with open(own, "w") as f:
            f.write("mine\n")
        os.chmod(own, 0o666)
        gw = self.start(own)
        self.desktop_key("ctrl+b")
        gw.find("Grantwell Completed", role="label")
        self.assertEqual(os.stat(own).st_mode & 0o777, 0o644)
        gw.quit()
        gw = self.start(own)
        wait_for(lambda: [n for n in find_all(gw.app, name="Undo Reset", showing=False)
                          if is_enabled(n)], what="Edit > Undo Reset offered again")
        self.desktop_key("ctrl+z")
        wait_for(lambda: os.stat(own).st_mode & 0o777 == 0o666, what="the mode it had")

    def test_a_group_of_ones_own_needs_no_password(self):
        own = os.path.join(DESKTOP.home, "shared.txt")
        with open(own, "w") as f:
            f.write("for the team\n")
        team = next(gid for gid in os.getgroups() if gid != os.getgid())
        names = sorted({grp.getgrgid(gid).gr_name for gid in os.getgroups() + [os.getgid()]},
                       key=str.lower)
        gw = self.start(own)
        windows = len(gw.x_windows())
        gw.click(gw.find(role="push button", prefix="Group "))
        # Popups stay out of the accessibility tree: the menu is the new X
        # window, the user's groups in it sorted, and the keyboard walks it.
        wait_for(lambda: len(gw.x_windows()) > windows, what="the menu of the user's groups")
        DESKTOP.key(*["Down"] * (names.index(grp.getgrgid(team).gr_name) + 1), "Return")
        wait_for(lambda: os.stat(own).st_gid == team, what="the file given to the team's group")
        gw.find(role="push button", name="Group " + grp.getgrgid(team).gr_name)
        self.assertFalse(find_all(gw.app, prefix="No administrator prompt"))

    def desktop_key(self, key):
        DESKTOP.key(key)


if __name__ == "__main__":
    unittest.main()
