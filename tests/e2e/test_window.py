"""The installed Grantwell window, used with the mouse, the keyboard and drops.

Every check acts through real X input at the widget's place on the screen
and then looks at the file on disk (stat, lsattr), never into the code.
"""
import os
import stat
import subprocess
import time
import unittest

import pyatspi
from desktop import (Desktop, Grantwell, centre, extents, find_all, has_keyboard, is_checked, is_enabled,
                     keep_evidence, wait_for, window_of)

PREFIX = os.environ["GRANTWELL_E2E_PREFIX"]
PROGRAM = os.path.join(PREFIX, "bin", "grantwell")
ARTIFACTS = os.environ.get("GRANTWELL_E2E_ARTIFACTS", "/tmp/grantwell-e2e-artifacts")
DRAG_SOURCE = os.environ.get("GRANTWELL_E2E_DRAG_SOURCE")

CELLS = [(who, right, bit)
         for who, shift in (("Owner", 6), ("Group", 3), ("Others", 0))
         for right, value in (("read", 4), ("write", 2), ("execute", 1))
         for bit in [value << shift]]


def mode_of(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def is_immutable(path):
    flags = subprocess.run(["lsattr", "-d", path], capture_output=True, text=True).stdout
    return "i" in flags.split()[0] if flags else False


DESKTOP = None


def setUpModule():
    # One desktop for the whole run: the accessibility client of this
    # process binds to the first session bus it meets.
    global DESKTOP
    # Tall enough for the longest record the layout test shows whole: a
    # folder with an access list, a default list, the warnings about them
    # and what new items get (about 1,700 pixels).
    DESKTOP = Desktop(1280, 1800)


def tearDownModule():
    DESKTOP.close()


class WindowTestCase(unittest.TestCase):
    """One Grantwell for each test, on the one desktop."""

    @property
    def desktop(self):
        return DESKTOP

    def setUp(self):
        self.items = os.path.join(self.desktop.home, "items", self.id().rsplit(".", 1)[-1])
        os.makedirs(self.items, mode=0o755)
        self.grantwell = None

    def tearDown(self):
        keep_evidence(self, self.desktop, self.grantwell, ARTIFACTS)
        if self.grantwell:
            self.grantwell.quit()
        subprocess.run(["chattr", "-R", "-i", self.items], capture_output=True)

    def item(self, name, content="some text\n", mode=0o640):
        path = os.path.join(self.items, name)
        with open(path, "w") as f:
            f.write(content)
        os.chmod(path, mode)
        return path

    def start(self, *args):
        self.grantwell = Grantwell(self.desktop, PROGRAM, args)
        return self.grantwell

    def include_enclosed_items(self, gw, count, on=True):
        """Clicks "Include enclosed items" once it shows COUNT, and waits for
        the switch to be ON (the switch is a setting: a test that turns it on
        turns it off again)."""
        def switch():
            return gw.find(prefix="Include enclosed items", role="check box")
        wait_for(lambda: count in switch().name, what="the count")
        gw.click(switch())
        wait_for(lambda: is_checked(switch()) == on, what="the switch " + ("on" if on else "off"))

    def reset_inside(self, gw, question):
        """Ctrl+B on a folder with its enclosed items: the question, then a
        real click on its Reset (Return alone would be Cancel)."""
        self.desktop.key("ctrl+b")
        alert = window_of(gw.find(question, role="label"))
        gw.click(gw.find("Reset", role="push button", root=alert))


class MouseTest(WindowTestCase):

    def test_each_cell_flips_exactly_its_bit(self):
        path = self.item("cells.txt", mode=0o640)
        gw = self.start(path)
        for who, right, bit in CELLS:
            with self.subTest(cell=f"{who} {right}"):
                cell = gw.find(f"{who} {right}", role="check box")
                before = mode_of(path)
                self.assertEqual(is_checked(cell), bool(before & bit))
                gw.click(cell)
                wait_for(lambda: mode_of(path) == before ^ bit,
                         what=f"mode {before ^ bit:o} after clicking {who} {right}")
                # The tree follows the disk once the record is refreshed.
                wait_for(lambda: is_checked(gw.find(f"{who} {right}", role="check box"))
                         == bool(mode_of(path) & bit), what="the cell to show the new bit")

    def test_locked_sets_and_clears_the_immutable_flag(self):
        if os.geteuid() != 0:
            self.skipTest("only root may set the immutable flag without the prompt")
        path = self.item("lock me.txt")
        subprocess.run(["chattr", "+i", path], capture_output=True)
        if not is_immutable(path):
            self.skipTest("this file system has no immutable flag")
        subprocess.run(["chattr", "-i", path], check=True)
        gw = self.start(path)
        lock = gw.find("Locked", role="check box")
        self.assertFalse(is_checked(lock))
        gw.click(lock)
        wait_for(lambda: is_immutable(path), what="the immutable flag set")
        wait_for(lambda: is_checked(gw.find("Locked", role="check box")), what="Locked checked")
        gw.click(gw.find("Locked", role="check box"))
        wait_for(lambda: not is_immutable(path), what="the immutable flag cleared")

    def test_choose_opens_the_open_panel(self):
        gw = self.start()
        gw.click(gw.find("Choose...", role="push button"))
        panel = wait_for(lambda: next((f for f in find_all(gw.app, role="dialog")
                                       if f.name), None), what="the open panel")
        self.assertIn("Open", panel.name)
        self.desktop.key("Escape")
        wait_for(lambda: not find_all(gw.app, role="dialog"), what="the panel to close")

    def test_owner_row_opens_the_owner_sheet(self):
        gw = self.start(self.item("owned.txt"))
        gw.click(gw.find(role="push button", prefix="Owner "))
        wait_for(lambda: gw.frame("Set the File Owner"), what="the owner sheet")
        # Opened by the mouse, typed into at once; an unknown name is one
        # plain sentence, and the keyboard still closes everything.
        self.desktop.key("ctrl+a")
        self.desktop.type("nosuchperson")
        self.desktop.key("Return")
        alert = window_of(gw.find('There is no user account named "nosuchperson"', role="label"))
        wait_for(lambda: has_keyboard(alert), what="the alert to have the keyboard")
        self.desktop.key("Return")  # the alert's OK
        wait_for(lambda: not find_all(gw.app, prefix="There is no user account", role="label"),
                 what="the alert closed")
        wait_for(lambda: has_keyboard(gw.frame("Set the File Owner")),
                 what="the sheet to have the keyboard again")
        self.desktop.key("Escape")
        wait_for(lambda: not gw.frame("Set the File Owner"), what="Escape to close the sheet")

    def test_from_link_opens_the_source_addresses(self):
        path = self.item("download.zip")
        if subprocess.run(["setfattr", "-n", "user.xdg.origin.url", "-v",
                           "https://example.com/download.zip", path]).returncode != 0:
            self.skipTest("this file system has no user attributes")
        gw = self.start(path)
        gw.click(gw.find(role="push button", prefix="From"))
        wait_for(lambda: gw.frame("File Source URLs"), what="the source addresses sheet")

    def test_context_menu_opens_the_original_of_a_link(self):
        target = self.item("the original.txt")
        link = os.path.join(self.items, "a link")
        os.symlink(target, link)
        gw = self.start(link)
        windows = len(gw.x_windows())
        # On the icon: the name is selectable text with a menu of its own.
        gw.click(gw.find(role="image", root=gw.window), button=3)
        # Qt keeps popups out of the accessibility tree (a screen reader is
        # told of them by focus events): the menu is the new X window, and
        # the keyboard walks it as a person would.
        wait_for(lambda: len(gw.x_windows()) > windows, what="the context menu")
        self.desktop.key("Down", "Down", "Down", "Return")  # Show…, Quick Look, Open Original
        gw.find("the original.txt", role="label")

    def test_reset_shows_the_progress_sheet_and_done_closes_it(self):
        path = self.item("to reset.txt", mode=0o666)
        gw = self.start(path)
        gw.click(gw.find("Reset", role="push button", root=gw.find(role="tool bar")))
        done = gw.find("Done", role="push button")
        gw.find("Grantwell Completed", role="label")
        self.assertEqual(mode_of(path), 0o644)
        gw.click(done)
        wait_for(lambda: not find_all(gw.app, "Done", "push button"), what="the sheet to close")

    def test_a_private_item_stays_private_unless_opened(self):
        path = self.item("id_ed25519", mode=0o600)
        gw = self.start(path)
        opener = gw.find("Make readable by others", role="check box")
        self.assertFalse(is_checked(opener))
        self.desktop.key("ctrl+b")
        gw.find("Grantwell Completed", role="label")
        self.assertEqual(mode_of(path), 0o600)
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        gw.click(gw.find("Make readable by others", role="check box"))
        wait_for(lambda: is_checked(gw.find("Make readable by others", role="check box")),
                 what="the choice to open it")
        if os.environ.get("GRANTWELL_E2E_SHOTS"):
            self.desktop.screenshot(os.path.join(os.environ["GRANTWELL_E2E_SHOTS"],
                                                 "make-readable-by-others.png"))
        self.desktop.key("ctrl+b")
        gw.find("Grantwell Completed", role="label")
        self.assertEqual(mode_of(path), 0o644)

    def test_delete_empties_the_window(self):
        gw = self.start(self.item("shown.txt"))
        gw.find("shown.txt", role="label")
        # The item only leaves the window: the menu says so, not "Delete".
        self.assertTrue(find_all(gw.app, name="Close Item", showing=False))
        self.assertFalse(find_all(gw.app, name="Delete", showing=False))
        self.desktop.key("Delete")
        gw.find("Choose...", role="push button")
        self.assertFalse(find_all(gw.app, "shown.txt", "label"))

    @unittest.skipUnless(DRAG_SOURCE, "no drag source built")
    def test_a_real_drag_loads_the_file(self):
        path = self.item("dragged here.txt")
        gw = self.start()
        source = subprocess.Popen([DRAG_SOURCE, path], env={**self.desktop.env,
                                                           "QT_QPA_PLATFORM": "xcb"})
        try:
            time.sleep(1.0)
            geometry = subprocess.run(["xdotool", "search", "--sync", "--name",
                                       "Grantwell drag source", "getwindowgeometry",
                                       "--shell"], env=self.desktop.env, capture_output=True,
                                      text=True, check=True).stdout
            values = dict(line.split("=") for line in geometry.split())
            sx = int(values["X"]) + int(values["WIDTH"]) // 2
            sy = int(values["Y"]) + int(values["HEIGHT"]) // 2
            tx, ty = centre(gw.find("Choose...", role="push button"))
            self.desktop.xdotool("mousemove", "--sync", sx, sy)
            self.desktop.xdotool("mousedown", 1)
            for step in range(1, 21):
                self.desktop.xdotool("mousemove", sx + (tx - sx) * step // 20,
                                     sy + (ty - sy) * step // 20)
                time.sleep(0.05)
            time.sleep(0.3)
            if os.environ.get("GRANTWELL_E2E_SHOTS"):
                self.desktop.screenshot(os.path.join(os.environ["GRANTWELL_E2E_SHOTS"],
                                                     "drop-outline.png"))
            self.desktop.xdotool("mouseup", 1)
            gw.find("dragged here.txt", role="label")
        finally:
            source.terminate()
            source.wait()


class KeyboardTest(WindowTestCase):

    def test_the_keyboard_alone_flips_a_bit(self):
        path = self.item("keys.txt", mode=0o640)
        gw = self.start(path)
        target = gw.find("Others read", role="check box")
        for _ in range(40):
            if target.getState().contains(pyatspi.STATE_FOCUSED):
                break
            self.desktop.key("Tab")
            target = gw.find("Others read", role="check box")
        else:
            self.fail("Tab never reached Others read")
        self.desktop.key("space")
        wait_for(lambda: mode_of(path) == 0o644, what="others read granted by Space")


class LayoutTest(WindowTestCase):

    def test_window_follows_content_for_every_item(self):
        acl_folder = os.path.join(self.items, "shared folder")
        os.mkdir(acl_folder)
        subprocess.run(["setfacl", "-m", "u:nobody:rwx,d:u:nobody:rx,g:adm:r", acl_folder],
                       capture_output=True)
        long_name = self.item("N" * 120 + ".txt")
        sequence = [acl_folder, self.item("plain.txt"), "/usr/bin/env", long_name, acl_folder]
        gw = self.start()
        for path in sequence:
            with self.subTest(item=os.path.basename(path)[:40]):
                self.open_with_the_panel(gw, path)
                gw.find(os.path.basename(path), role="label")
                time.sleep(0.5)  # the refit is queued after the record
                self.check_window_fits(gw)

    def test_grid_is_whole_at_the_narrowest_width(self):
        gw = self.start(self.item("L" * 120 + ".txt"))
        window = gw.x_windows()[0]
        for candidate in gw.x_windows():
            if subprocess.run(["xdotool", "getwindowname", candidate], env=self.desktop.env,
                              capture_output=True, text=True).stdout.startswith("LLL"):
                window = candidate
        self.desktop.xdotool("windowsize", window, 300, 700)  # the window keeps 350
        time.sleep(1.0)
        x, y, width, height = extents(gw.window)
        self.assertLessEqual(width, 360)
        self.check_window_fits(gw)
        header = gw.find("Execute", role="label")
        hx, hy, hw, hh = extents(header)
        self.assertGreaterEqual(hw, 44, "the Execute header is squeezed")
        panel_right = max(extents(n)[0] + extents(n)[2]
                          for n in find_all(gw.window, role="check box", prefix="Others"))
        self.assertLessEqual(hx + hw, x + width, "the Execute header runs off the window")
        self.assertLessEqual(panel_right, x + width)

    def test_the_window_grows_wider_and_text_reflows(self):
        path = self.item("W" * 120 + ".txt")
        gw = self.start(path)
        window = next(w for w in gw.x_windows()
                      if subprocess.run(["xdotool", "getwindowname", w], env=self.desktop.env,
                                        capture_output=True, text=True).stdout.startswith("WWW"))
        verdict = gw.find(prefix="You can", role="label")
        narrow_height = extents(gw.window)[3]
        self.desktop.xdotool("windowsize", window, 900, narrow_height)
        wait_for(lambda: extents(gw.window)[2] >= 890, what="the window 900 wide")
        time.sleep(0.5)
        self.check_window_fits(gw)
        if os.environ.get("GRANTWELL_E2E_SHOTS"):
            self.desktop.screenshot(os.path.join(os.environ["GRANTWELL_E2E_SHOTS"],
                                                 "wide-window.png"))
        self.assertGreater(extents(verdict)[2], 500, "the text did not take the new width")

    def test_settings_grow_with_the_debugging_rows(self):
        gw = self.start()
        self.desktop.key("ctrl+comma")
        settings = wait_for(lambda: gw.frame("Settings"), what="the settings window")
        show = gw.find("Show", role="check box", root=settings)
        gw.click(show)
        gw.find("Test", role="push button", root=settings)
        time.sleep(0.5)
        self.check_inside(gw.frame("Settings"))
        boxes = [extents(n) for n in find_all(gw.frame("Settings"))
                 if n.getRoleName() in ("push button", "check box", "combo box", "label")]
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                overlap = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) > 2 and \
                    min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) > 2
                self.assertFalse(overlap, f"rows overlap: {a} and {b}")

    def check_inside(self, frame):
        x, y, width, height = extents(frame)
        for node in find_all(frame):
            nx, ny, nw, nh = extents(node)
            # A closed combo box's list stays in the tree; it is not on screen.
            if node.getRoleName() in ("list item", "menu item"):
                continue
            if nw > 0 and nh > 0:
                self.assertTrue(x <= nx and nx + nw <= x + width and y <= ny and
                                ny + nh <= y + height,
                                f"{node.getRoleName()} {node.name!r} lies outside its window")

    def open_with_the_panel(self, gw, path):
        self.desktop.key("ctrl+o")
        panel = wait_for(lambda: next(iter(find_all(gw.app, role="dialog")), None),
                         what="the open panel")
        time.sleep(0.3)
        self.desktop.type(path)
        self.desktop.key("Return")
        wait_for(lambda: not find_all(gw.app, role="dialog"), what="the panel to close")
        del panel

    def check_window_fits(self, gw):
        x, y, width, height = extents(gw.window)
        self.assertFalse(find_all(gw.app, role="scroll bar"), "a scroll bar is showing")
        # No gap: the last thing in the window, the maker's logo, ends at its bottom.
        logo = gw.find("AMBREL", role="push button")
        lx, ly, lw, lh = extents(logo)
        self.assertLess(y + height - (ly + lh), 40, "a gap below the content")
        for node in find_all(gw.window):
            nx, ny, nw, nh = extents(node)
            if nw <= 0 or nh <= 0:
                continue
            self.assertTrue(x <= nx and nx + nw <= x + width and y <= ny and ny + nh <= y + height,
                            f"{node.getRoleName()} {node.name!r} at {nx},{ny} {nw}x{nh} lies "
                            f"outside the window {x},{y} {width}x{height}")


if __name__ == "__main__":
    unittest.main()


class AccessibilityTest(WindowTestCase):

    def test_every_focusable_control_has_a_name(self):
        folder = os.path.join(self.items, "named")
        os.mkdir(folder)
        subprocess.run(["setfacl", "-m", "u:nobody:rwx", folder], capture_output=True)
        gw = self.start(folder)
        gw.find(prefix="Include enclosed items", role="check box")

        def unnamed():
            found = []
            for node in find_all(gw.app):
                try:
                    focusable = node.getState().contains(pyatspi.STATE_FOCUSABLE)
                    if focusable and not (node.name or "").strip():
                        found.append("%s in %s" % (node.getRoleName(), node.parent.name or
                                                   node.parent.getRoleName()))
                except Exception:
                    continue
            return found

        self.assertEqual(unnamed(), [])
        gw.click(gw.find(role="push button", prefix="Owner "))
        wait_for(lambda: gw.frame("Set the File Owner"), what="the owner sheet")
        self.assertEqual(unnamed(), [])
        self.desktop.key("Escape")


class WhyTest(WindowTestCase):

    def test_why_check_as_and_the_blocking_folder(self):
        closed = os.path.join(self.items, "closed")
        os.mkdir(closed, 0o700)
        path = os.path.join(closed, "notes.txt")
        with open(path, "w") as f:
            f.write("notes\n")
        os.chmod(path, 0o644)
        gw = self.start(path)
        # Even root can't run a file that no one may execute.
        gw.find(prefix="You can't run this file: it isn't marked as a program", role="label")
        field = gw.find("Check as", role="text")
        gw.click(field)
        self.desktop.type("nobody")
        self.desktop.key("Escape")  # the completion list
        self.desktop.key("Return")
        sentence = gw.find(prefix="nobody can't open this file: the folder " + closed,
                           role="label")
        # Return in the field only checks: the window's Return would reset.
        time.sleep(0.5)
        self.assertIsNone(gw.frame("Resetting"))
        self.assertEqual(mode_of(path), 0o644)
        # The blocking folder is a link: the first Tab reaches the sentence
        # (a screen reader reads it), the next its link; Return opens it and
        # resets nothing.
        self.desktop.key("Tab")
        self.desktop.key("Tab")
        self.desktop.key("Return")
        wait_for(lambda: gw.frame("closed", prefix=True), what="the folder loaded")
        self.assertIsNone(gw.frame("Resetting"))
        self.assertEqual(mode_of(path), 0o644)
        self.assertEqual(mode_of(closed), 0o700)


class LongPathWhyTest(WindowTestCase):

    def test_each_link_opens_the_folder_it_names(self):
        # Three closed folders, one inside the other, deeper than the window
        # is wide: the last link is the deepest folder, not the first one.
        closed = os.path.join(self.items, "closed")
        middle = os.path.join(closed, "L" * 90)
        deepest = os.path.join(middle, "M" * 90)
        os.makedirs(deepest)
        for folder in (closed, middle, deepest):
            os.chmod(folder, 0o700)
        path = os.path.join(deepest, "notes.txt")
        with open(path, "w") as f:
            f.write("notes\n")
        gw = self.start(path)
        field = gw.find("Check as", role="text")
        gw.click(field)
        self.desktop.type("nobody")
        self.desktop.key("Escape")  # the completion list
        self.desktop.key("Return")
        gw.find(prefix="nobody can't open this file: the folder " + closed, role="label")
        # The sentence, then its three links in order.
        for _ in range(4):
            self.desktop.key("Tab")
        self.desktop.key("Return")
        wait_for(lambda: gw.frame("M" * 20, prefix=True), what="the deepest folder loaded")


def tree_dump(top):
    """What the tools a user trusts say of a tree, byte for byte."""
    script = ("cd '%s' && find . | sort | xargs -d '\\n' stat -c '%%u %%g %%a %%n' && "
              "getfacl -R --absolute-names . 2>/dev/null; "
              "getfattr -R -d -m '^user\\.' --absolute-names . 2>/dev/null; "
              "lsattr -R . 2>/dev/null; true" % top)
    return subprocess.run(["sh", "-c", script], capture_output=True).stdout


class UndoTest(WindowTestCase):

    def test_ctrl_z_takes_a_nested_reset_back(self):
        top = os.path.join(self.items, "tree")
        os.makedirs(os.path.join(top, "inner"))
        os.chmod(top, 0o700)
        for index in range(12):
            path = os.path.join(top, "inner" if index % 2 else "", "file %d.txt" % index)
            with open(path, "w") as f:
                f.write("x")
            os.chmod(path, 0o600 if index % 3 else 0o666)
            if index % 4 == 0:
                subprocess.run(["setfacl", "-m", "u:nobody:rw", path], check=True)
            if index % 5 == 0:
                subprocess.run(["setfattr", "-n", "user.tag", "-v", "v %d" % index, path],
                               check=True)
        before = tree_dump(top)
        gw = self.start(top)
        self.include_enclosed_items(gw, "14 items")
        # Return asks first, and Return again is the question's Cancel.
        self.desktop.key("Return")
        alert = window_of(gw.find("Reset 14 items inside tree?", role="label"))
        wait_for(lambda: has_keyboard(alert), what="the question to have the keyboard")
        self.desktop.key("Return")
        wait_for(lambda: not find_all(gw.app, name="Reset 14 items inside tree?"),
                 what="the question gone")
        self.assertEqual(tree_dump(top), before)
        self.reset_inside(gw, "Reset 14 items inside tree?")
        gw.find("Grantwell Completed", role="label")
        after_reset = tree_dump(top)
        self.assertNotEqual(after_reset, before)
        self.assertEqual(mode_of(os.path.join(top, "inner", "file 3.txt")), 0o644)
        self.assertEqual(mode_of(os.path.join(top, "inner", "file 1.txt")), 0o600)  # private
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        self.desktop.key("ctrl+z")
        wait_for(lambda: tree_dump(top) == before, what="the tree as it was")
        self.include_enclosed_items(gw, "14 items", on=False)

    def test_ctrl_z_takes_a_bit_back_with_the_special_bits(self):
        path = self.item("tool", mode=0o640)
        os.chmod(path, 0o4755)
        gw = self.start(path)
        gw.click(gw.find("Group write", role="check box"))
        # A click flips its bit and nothing else: the setuid bit stays.
        wait_for(lambda: mode_of(path) == 0o4775, what="mode 4775 after the click")
        wait_for(lambda: find_all(gw.app, name="Undo Permission Change", showing=False),
                 what="Edit > Undo naming the change")
        self.desktop.key("ctrl+z")
        wait_for(lambda: mode_of(path) == 0o4755, what="the mode it had, setuid included")
        wait_for(lambda: find_all(gw.app, name="Undo Reset", showing=False),
                 what="nothing left to undo for the item")


class UndoHistoryTest(WindowTestCase):

    def edit_menu(self, gw, *keys):
        """Opens Edit with a click and picks with KEYS: the menu is a popup
        outside the accessibility tree."""
        windows = len(gw.x_windows())
        gw.click(gw.find("Edit", role="menu item"))
        wait_for(lambda: len(gw.x_windows()) > windows, what="the Edit menu")
        self.desktop.key(*keys)

    def make_tree(self):
        top = os.path.join(self.items, "team")
        os.makedirs(top)
        os.chmod(top, 0o700)
        for index in range(6):
            path = os.path.join(top, "file %d" % index)
            with open(path, "w") as f:
                f.write("x")
            os.chmod(path, 0o600 if index % 2 else 0o666)
            if index % 3 == 0:
                subprocess.run(["setfacl", "-m", "u:nobody:rw", path], check=True)
        return top

    def test_a_reset_is_undone_after_a_restart_and_an_older_one_after_asking(self):
        top = self.make_tree()
        before = tree_dump(top)
        gw = self.start(top)
        self.include_enclosed_items(gw, "7 items")
        self.reset_inside(gw, "Reset 7 items inside team?")
        gw.find("Grantwell Completed", role="label")
        self.assertNotEqual(tree_dump(top), before)
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        # Quit as a person does (past the share sheet), start again with the
        # item: Ctrl+Z.
        self.desktop.key("ctrl+q")
        gw.click(gw.find("Quit", role="push button"))
        gw.process.wait(timeout=10)
        gw = self.start(top)
        wait_for(lambda: any(is_enabled(node)
                             for node in find_all(gw.app, name="Undo Reset", showing=False)),
                 what="Edit > Undo Reset, enabled")
        # The menu, not Ctrl+Z: a fresh window gives the keyboard to "Check
        # as...", whose own undo takes the key.
        self.edit_menu(gw, "Down", "Return")
        wait_for(lambda: tree_dump(top) == before, what="the tree as it was before the restart")

        # Two resets, the item changed by hand between them.
        self.reset_inside(gw, "Reset 7 items inside team?")
        gw.find("Grantwell Completed", role="label")
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        os.chmod(os.path.join(top, "file 1"), 0o606)
        self.desktop.key("ctrl+r")
        self.reset_inside(gw, "Reset 7 items inside team?")
        gw.find("Grantwell Completed", role="label")
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        self.include_enclosed_items(gw, "7 items", on=False)

        self.edit_menu(gw, "Down", "Down", "Return")  # Undo History...
        changes = gw.find("Changes")
        history = window_of(changes)
        # Newest first, five columns; other tests' changes further down.
        cells = [node.name for node in find_all(changes, role="table cell")]
        rows = [cells[at:at + 5] for at in range(0, len(cells), 5)]
        ours = [row for row in rows if row[0] == top]
        self.assertEqual(len(ours), 2, rows)
        self.assertEqual(rows[:2], ours)
        for row in ours:
            self.assertEqual(row[3:], ["7", "Yours"])  # items changed; no prompt
        # The older one: the second row, chosen with the keyboard.
        gw.click(changes)
        wait_for(lambda: changes.getState().contains(pyatspi.STATE_FOCUSED),
                 what="the list to have the keyboard")
        self.desktop.key("Home", "Down")
        wait_for(lambda: find_all(changes, role="table cell")[5].getState().contains(
            pyatspi.STATE_SELECTED), what="the older change chosen")
        gw.click(gw.find("Undo", role="push button", root=history))
        alert = window_of(gw.find("Undo the older Reset of team?", role="label"))
        gw.click(gw.find("Undo", role="push button", root=alert))
        wait_for(lambda: tree_dump(top) == before, what="the tree as the older reset found it")
        self.desktop.key("Escape")


class SpecialLayersTest(WindowTestCase):

    def test_special_bits_and_capabilities_are_seen_and_set(self):
        path = self.item("pinger", mode=0o755)
        if subprocess.run(["setcap", "cap_net_raw=ep", path]).returncode != 0:
            self.skipTest("setcap is missing or this file system takes no capabilities")
        gw = self.start(path)
        gw.find(prefix="Capabilities: cap_net_raw=ep. This program gets the right to use raw "
                "network sockets when it runs.", role="label")
        gw.click(gw.find("Special", role="check box"))
        # Before setuid is ticked on a program, the warning is on screen.
        gw.find(prefix="Setuid or setgid on a program lets anyone", role="label")
        gw.click(gw.find("Setuid", role="check box"))
        wait_for(lambda: mode_of(path) == 0o4755, what="mode 4755 after the click")
        gw.find(prefix="Runs with the owner's rights (setuid)", role="label")
        wait_for(lambda: is_checked(gw.find("Setuid", role="check box")), what="Setuid ticked")
        gw.click(gw.find("Group write", role="check box"))
        wait_for(lambda: mode_of(path) == 0o4775, what="mode 4775 after the grid's click")
        self.desktop.key("ctrl+z")
        wait_for(lambda: mode_of(path) == 0o4755, what="the group write taken back")


class NewItemsHereTest(WindowTestCase):

    def test_new_items_here_follow_the_umask_typed(self):
        shared = os.path.join(self.items, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o2777)
        gw = self.start(shared)
        field = gw.find("umask", role="text")
        gw.click(field)
        self.desktop.key("ctrl+a")
        self.desktop.type("077")
        gw.find(prefix="A file: root, group root, rw------- (0600)", role="label")
        self.assertIn("A folder: root, group root, rwx--S--- (2700)",
                      gw.find(prefix="A file:", role="label").name)
        # A default ACL decides instead of the umask, and its mask is said.
        subprocess.run(["setfacl", "-d", "-m", "g::rwx,m::r-x", shared], check=True)
        self.desktop.key("ctrl+r")  # View > Refresh: a folder is looked at again on demand
        gw.find(prefix="A file: root, group root, rw-r--rw- (0646), access list", role="label")
        label = gw.find(prefix="A file:", role="label")
        self.assertIn("New files lose group write: the default ACL's mask is r-x", label.name)
        self.desktop.screenshot(os.path.join(ARTIFACTS, "new-items-here.png"))


class ConsistencyTest(WindowTestCase):

    def test_a_fix_offered_is_the_change_made(self):
        team = os.path.join(self.items, "team")
        os.mkdir(team)
        os.chmod(team, 0o744)
        bob = "nobody"
        subprocess.run(["setfacl", "-m", "u:%s:rwx" % bob, team], check=True)
        gw = self.start(team)
        gw.find(prefix="Others may list this folder but not enter it", role="label")
        gw.click(gw.find("Let Others Enter", role="push button"))
        wait_for(lambda: mode_of(team) & 0o7 == 0o5, what="others may enter")
        # The person's own folder gives nobody rights its new items won't.
        gw.find(prefix="New items here won't give nobody what this folder gives", role="label")
        gw.click(gw.find("Give New Items the Same", role="push button"))
        wait_for(lambda: "default:user:nobody:rwx" in subprocess.run(
            ["getfacl", "--omit-header", team], capture_output=True, text=True).stdout,
            what="the default ACL giving nobody the same")
        wait_for(lambda: not find_all(gw.app, name="Give New Items the Same"),
                 what="the warning gone once mended")


class AttributesTest(WindowTestCase):

    def test_one_attribute_is_removed_alone_and_put_back(self):
        path = self.item("tagged.txt")
        values = {"user.tag": b"blue\n", "user.blob": bytes(range(0, 64)),
                  "user.xdg.origin.url": b"https://example.com/tagged.txt"}
        for name, value in values.items():
            try:
                os.setxattr(path, name, value)
            except OSError:
                self.skipTest("this file system has no user attributes")
        gw = self.start(path)
        gw.find("tag: blue", role="label")
        # Bytes that are no text are shown in hex, shortened, the whole on demand.
        gw.find(prefix="blob: 00010203 04050607", role="label")
        gw.click(gw.find("Remove tag", role="push button"))
        wait_for(lambda: "user.tag" not in os.listxattr(path), what="user.tag removed")
        self.assertEqual(os.getxattr(path, "user.blob"), values["user.blob"])
        self.assertEqual(os.getxattr(path, "user.xdg.origin.url"), values["user.xdg.origin.url"])
        wait_for(lambda: find_all(gw.app, name="Undo Attribute Removal", showing=False),
                 what="Edit > Undo naming the removal")
        self.desktop.key("ctrl+z")
        wait_for(lambda: "user.tag" in os.listxattr(path), what="user.tag put back")
        self.assertEqual(os.getxattr(path, "user.tag"), values["user.tag"])


class EnclosedRightsTest(WindowTestCase):

    def test_files_640_folders_750_and_back(self):
        top = os.path.join(self.items, "project")
        os.makedirs(os.path.join(top, "src", "deep"))
        os.chmod(top, 0o700)
        outside = self.item("outside.txt", mode=0o666)
        os.symlink(outside, os.path.join(top, "src", "to-outside"))
        for index, name in enumerate(["README", "src/main.c", "src/deep/notes"]):
            path = os.path.join(top, name)
            with open(path, "w") as f:
                f.write("x")
            os.chmod(path, (0o666, 0o4755, 0o600)[index])
        before = tree_dump(top)
        gw = self.start(top)
        gw.click(gw.find("Rights for Everything Inside...", role="push button"))
        dialog = wait_for(lambda: gw.frame("Rights for Everything Inside"), what="the dialog")
        for name in ("Files Others read", "Folders Others read", "Folders Others execute"):
            gw.click(gw.find(name, role="check box", root=dialog))
        gw.find(prefix="Set the rights of everything inside: files 640 (rw-r-----), "
                "folders 750 (rwxr-x---)", role="label", root=dialog)
        gw.click(gw.find("Set Rights", role="push button", root=dialog))
        gw.find("Grantwell Completed", role="label")
        self.assertEqual(mode_of(os.path.join(top, "README")), 0o640)
        self.assertEqual(mode_of(os.path.join(top, "src", "main.c")), 0o4640)  # setuid kept
        self.assertEqual(mode_of(os.path.join(top, "src", "deep", "notes")), 0o640)
        self.assertEqual(mode_of(os.path.join(top, "src")), 0o750)
        self.assertEqual(mode_of(os.path.join(top, "src", "deep")), 0o750)
        self.assertEqual(mode_of(top), 0o700)        # the folder itself keeps its own
        self.assertEqual(mode_of(outside), 0o666)    # the link is not followed
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        self.desktop.key("ctrl+z")
        wait_for(lambda: tree_dump(top) == before, what="the tree as it was")


def acl_of(path):
    return subprocess.run(["getfacl", "-cp", path], capture_output=True, text=True).stdout


class AclEditorTest(WindowTestCase):
    """A named person given read and write in the editor, by mouse and by
    keyboard alone: the preview says what it does, Apply writes exactly that
    (getfacl), Ctrl+Z gives the old list back byte for byte."""

    def open_editor(self, gw):
        gw.click(gw.find("Edit Access List...", role="push button"))
        return wait_for(lambda: gw.frame("Edit Access List"), what="the editor")

    def check_preview_and_apply(self, gw, dialog, path, by_keyboard):
        preview = gw.find(prefix="nobody will be able to open and save report.txt",
                          role="label", root=dialog)
        self.assertIn("setfacl -m u:nobody:rw- " + path, preview.name)
        self.assertEqual(acl_of(path), self.before)  # nothing written before Apply
        if by_keyboard:
            self.desktop.key("alt+a")
        else:
            gw.click(gw.find("Apply", role="push button", root=dialog))
        wait_for(lambda: "user:nobody:rw-" in acl_of(path), what="the entry on disk")
        self.assertIn("group:daemon:r--", acl_of(path))  # the entry it had stays

    def test_a_person_added_by_mouse_then_undone(self):
        path = self.item("report.txt", mode=0o640)
        subprocess.run(["setfacl", "-m", "g:daemon:r", path], check=True)
        self.before = acl_of(path)
        gw = self.start(path)
        dialog = self.open_editor(gw)
        gw.click(gw.find("Person or group to add", role="text", root=dialog))
        self.desktop.type("nobody")
        gw.click(gw.find("Add Person or Group...", role="push button", root=dialog))
        for right in ("read", "write"):
            gw.click(gw.find("nobody " + right, role="check box", root=dialog))
        self.check_preview_and_apply(gw, dialog, path, by_keyboard=False)
        wait_for(lambda: find_all(gw.app, name="Undo Access List Change", showing=False),
                 what="Edit > Undo naming the change")
        self.desktop.key("ctrl+z")
        wait_for(lambda: acl_of(path) == self.before, what="the list as it was")

    def test_the_keyboard_alone(self):
        path = self.item("report.txt", mode=0o640)
        subprocess.run(["setfacl", "-m", "g:daemon:r", path], check=True)
        self.before = acl_of(path)
        gw = self.start(path)
        button = gw.find("Edit Access List...", role="push button")
        for _ in range(60):
            if button.getState().contains(pyatspi.STATE_FOCUSED):
                break
            self.desktop.key("Tab")
            button = gw.find("Edit Access List...", role="push button")
        else:
            self.fail("Tab never reached Edit Access List...")
        self.desktop.key("space")
        dialog = wait_for(lambda: gw.frame("Edit Access List"), what="the editor")
        field = gw.find("Person or group to add", role="text", root=dialog)
        wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED),
                 what="the field to have the keyboard")
        self.desktop.type("nobody")
        self.desktop.key("Return")           # added; its read box has the keyboard
        self.desktop.key("space")
        self.desktop.key("Tab")
        self.desktop.key("space")
        self.check_preview_and_apply(gw, dialog, path, by_keyboard=True)
        self.desktop.key("ctrl+z")
        wait_for(lambda: acl_of(path) == self.before, what="the list as it was")


    def test_everything_inside_then_undone(self):
        top = os.path.join(self.items, "shared")
        os.makedirs(os.path.join(top, "docs"))
        for name, mode in (("docs/plan.txt", 0o640), ("run.sh", 0o750)):
            path = os.path.join(top, name)
            with open(path, "w") as f:
                f.write("x")
            os.chmod(path, mode)
        os.symlink("/etc/passwd", os.path.join(top, "elsewhere"))
        os.chmod(top, 0o750)
        before = tree_dump(top)
        passwd = acl_of("/etc/passwd")
        gw = self.start(top)
        dialog = self.open_editor(gw)
        inside = gw.find(prefix="This folder and everything inside", role="radio button",
                         root=dialog)
        wait_for(lambda: "(4 items)" in inside.name or "(5 items)" in inside.name,
                 what="the count of what is inside")
        gw.click(inside)
        gw.click(gw.find("Person or group to add", role="text", root=dialog))
        self.desktop.type("nobody")
        self.desktop.key("Return")
        for right in ("read", "execute"):
            gw.click(gw.find("nobody " + right, role="check box", root=dialog))
        preview = gw.find(prefix="nobody will be able to open and list shared", role="label",
                          root=dialog)
        self.assertIn("every file and folder inside", preview.name)
        self.assertIn("setfacl -R -m u:nobody:r-X " + top, preview.name)
        gw.click(gw.find("Apply", role="push button", root=dialog))
        gw.find("Grantwell Completed", role="label")
        # X-like: a folder and a program get execute, a plain file does not.
        self.assertIn("user:nobody:r-x", acl_of(os.path.join(top, "docs")))
        self.assertIn("user:nobody:r-x", acl_of(os.path.join(top, "run.sh")))
        self.assertIn("user:nobody:r--", acl_of(os.path.join(top, "docs", "plan.txt")))
        self.assertEqual(acl_of("/etc/passwd"), passwd)  # the link is not followed
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        self.desktop.key("ctrl+z")
        wait_for(lambda: tree_dump(top) == before, what="the tree as it was")


class LetSomeoneDoThisTest(WindowTestCase):
    """"Let nobody do this..." on a refusal: the plan previewed, applied in
    one run, and then nobody really can open the file, while the folder stays
    unlisted to them; Ctrl+Z puts both lists back."""

    def test_nobody_may_open_a_file_in_a_closed_folder(self):
        closed = os.path.join(self.items, "closed")
        os.mkdir(closed, 0o700)
        path = os.path.join(closed, "notes.txt")
        with open(path, "w") as f:
            f.write("notes\n")
        os.chmod(path, 0o600)
        before = (acl_of(closed), acl_of(path))

        def nobody_can(*command):
            return subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup",
                                   "--clear-groups", "--"] + list(command),
                                  capture_output=True).returncode == 0

        self.assertFalse(nobody_can("cat", path))
        gw = self.start(path)
        gw.click(gw.find("Check as", role="text"))
        self.desktop.type("nobody")
        self.desktop.key("Escape")
        self.desktop.key("Return")
        gw.click(gw.find("Let nobody open...", role="push button"))
        dialog = wait_for(lambda: gw.frame("Let nobody Do This"), what="the plan")
        preview = gw.find(prefix="The smallest change that lets nobody open", role="label",
                          root=dialog)
        self.assertIn("let nobody pass through " + closed, preview.name)
        self.assertIn("setfacl -m u:nobody:--x,m::--x " + closed, preview.name)
        self.assertEqual((acl_of(closed), acl_of(path)), before)
        gw.click(gw.find("Apply", role="push button", root=dialog))
        wait_for(lambda: nobody_can("cat", path), what="nobody reading the file")
        self.assertFalse(nobody_can("ls", closed))  # search only: still unlisted
        self.desktop.key("ctrl+z")
        wait_for(lambda: (acl_of(closed), acl_of(path)) == before, what="both lists as they were")
        self.assertFalse(nobody_can("cat", path))


class SystemItemTest(WindowTestCase):

    def test_a_system_item_is_not_offered_for_a_reset(self):
        if os.geteuid() != 0:
            self.skipTest("only root may make a probe in /etc")
        probe = "/etc/grantwell-probe-e2e-%d" % os.getpid()
        with open(probe, "w") as f:
            f.write("probe\n")
        os.chmod(probe, 0o600)
        self.addCleanup(os.unlink, probe)
        before = os.lstat(probe)
        gw = self.start(probe)
        sentence = probe + " belongs to the system: resetting it could stop the computer from working"
        gw.find(sentence, role="label")
        reset = gw.find("Reset", role="push button")
        self.assertFalse(reset.getState().contains(pyatspi.STATE_ENABLED))
        self.assertFalse(gw.find("Locked", role="check box").getState()
                         .contains(pyatspi.STATE_ENABLED))
        self.desktop.key("ctrl+b")
        time.sleep(0.5)
        self.assertIsNone(gw.frame("Resetting", prefix=True))
        gw.click(reset)
        time.sleep(0.3)
        after = os.lstat(probe)
        self.assertEqual((after.st_uid, after.st_mode), (before.st_uid, before.st_mode))
        # A bit is still the user's own change to make.
        gw.click(gw.find("Group read", role="check box"))
        wait_for(lambda: mode_of(probe) == 0o640, what="mode 640 after the click")


class OtherPeopleTest(WindowTestCase):

    def test_other_peoples_items_stay_theirs_until_taken(self):
        top = os.path.join(self.items, "shared")
        os.makedirs(top)
        mine = os.path.join(top, "mine.txt")
        theirs = os.path.join(top, "theirs.txt")
        for path in (mine, theirs):
            with open(path, "w") as f:
                f.write("x")
            os.chmod(path, 0o666 if path == mine else 0o600)
        os.chown(theirs, 65534, 65534)
        gw = self.start(top)
        gw.find("1 item belongs to another person: nobody", role="label")
        self.include_enclosed_items(gw, "3 items")
        self.reset_inside(gw, "Reset 3 items inside shared?")
        gw.find("Grantwell Completed", role="label")
        self.assertEqual(mode_of(mine), 0o644)
        self.assertEqual((os.lstat(theirs).st_uid, mode_of(theirs)), (65534, 0o600))
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        gw.click(gw.find("Make them mine too", role="check box"))
        wait_for(lambda: is_checked(gw.find("Make them mine too", role="check box")),
                 what="taking them")
        self.reset_inside(gw, "Reset 3 items inside shared?")
        gw.find("Grantwell Completed", role="label")
        self.assertEqual((os.lstat(theirs).st_uid, mode_of(theirs)), (0, 0o600))
        gw.click(gw.find("Done", role="push button"))
        wait_for(lambda: gw.frame("Resetting") is None, what="the panel closed")
        self.include_enclosed_items(gw, "3 items", on=False)
