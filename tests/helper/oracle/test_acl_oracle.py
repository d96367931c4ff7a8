"""Checks Vosker's access-list edits against setfacl and the kernel.

Each case builds an item twice: Vosker applies an edit to one (as root, and
again as the item's owner), setfacl the same edit to its twin. The lists and
mode must come out equal, Grantwell's verdicts on the edited item must be what
the kernel does for three accounts really trying every action, and an edit
Vosker refuses must leave the item exactly as it was. Needs root: it makes
accounts and hands items to them.

usage: test_acl_oracle.py VOSKER GRANTWELL
"""
import os
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app",
                                "inspection", "oracle"))
import test_access_oracle as base  # noqa: E402

ANN, BOB, TEAM = base.ANN, base.BOB, base.TEAM


def acl_state(path):
    listed = subprocess.run(["getfacl", "-cpn", "--", path], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True).stdout
    return listed + "mode %o\n" % (os.lstat(path).st_mode & 0o7777)


def tree_state(path):
    return subprocess.run(["getfacl", "-Rpn", "--", path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, cwd="/").stdout


def tree_blocks(top):
    """Each entry's lists, named from the top, in name order."""
    blocks = tree_state(top).replace(top, "TOP").strip().split("\n\n")
    return sorted(blocks)


def setfacl_args(spec):
    """The same edit as setfacl takes it: runs of -m and -x in order."""
    args = []
    for entry in spec.split(","):
        if entry in ("-d", "-default"):
            args.append("-k")
            continue
        option = "-x" if entry.startswith("-") else "-m"
        entry = entry.lstrip("-")
        if len(args) >= 2 and args[-2] == option:
            args[-1] += "," + entry
        else:
            args += [option, entry]
    return args


def vosker(vosker_path, args, account=None, env=None):
    command = [vosker_path] + args
    if account:
        entry = base.pwd.getpwnam(account)
        command = ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid,
                   "--init-groups", "--"] + command
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          cwd="/", env=env)


# Each case: name, how the item is built in a folder given (answers the item
# and its kind), the edit. Items are ANN's, so that ANN can make the edit as
# their owner; root makes it in the other round.
def file_case(mode, setup=None):
    def build(where):
        item = base.make(os.path.join(where, "item"), mode, owner=ANN, group=TEAM)
        if setup:
            base.setfacl(item, setup)
        return item, "file"
    return build


def folder_case(mode, setup=None, inside=False, upper=None):
    def build(where):
        top = where
        if upper is not None:
            # Two levels up, a folder closed to the account the edit is about.
            top = base.make(os.path.join(where, "upper"), upper, owner=ANN, folder=True)
            top = base.make(os.path.join(top, "middle"), 0o755, owner=ANN, folder=True)
        item = base.make(os.path.join(top, "item"), mode, owner=ANN, group=TEAM, folder=True)
        if setup:
            base.setfacl(item, setup)
        if inside:
            base.make(os.path.join(item, "inner"), 0o640, owner=ANN, group=TEAM)
        return item, "folder"
    return build


CASES = [
    ("named user gets read and write", file_case(0o640), "u:%s:rw-" % BOB),
    ("named user gets X on a plain file", file_case(0o640), "u:%s:rwX" % BOB),
    ("named user gets X on a program", file_case(0o750), "u:%s:rX" % BOB),
    ("named group through membership", file_case(0o600), "g:%s:r--" % TEAM),
    ("owning group widened", file_case(0o600), "g::rw-"),
    ("others opened", file_case(0o640), "o::r--"),
    ("an octal digit", file_case(0o640), "u:%s:6" % BOB),
    ("explicit mask narrows a named entry", file_case(0o640), "u:%s:rwx,m::r--" % BOB),
    ("mask widened alone", file_case(0o640, "u:%s:rwx,m::r" % BOB), "m::rwx"),
    ("existing entry changed", file_case(0o640, "u:%s:r" % BOB), "u:%s:rw" % BOB),
    ("existing entry removed", file_case(0o640, "u:%s:rw" % BOB), "-u:%s" % BOB),
    ("last named removed, mask stays", file_case(0o660, "g:%s:rw,m::r" % TEAM), "-g:%s" % TEAM),
    ("absent entry removed", file_case(0o640), "-u:%s" % BOB),
    ("one removed, another added", file_case(0o640, "u:%s:rw" % BOB),
     "-u:%s,g:%s:r" % (BOB, TEAM)),
    ("numeric id without an account", file_case(0o640), "u:54321:r"),
    ("long words", file_case(0o640), "user:%s:r,group:%s:rw,mask::rw,other::-" % (BOB, TEAM)),
    ("a folder opened to a user", folder_case(0o750), "u:%s:r-x" % BOB),
    ("a folder's search only", folder_case(0o700), "u:%s:--x" % BOB),
    ("a folder gets X", folder_case(0o700), "u:%s:rX" % BOB),
    ("defaults begun on a folder", folder_case(0o750), "d:u:%s:rw" % BOB),
    ("defaults and access together", folder_case(0o750, inside=True),
     "u:%s:rx,d:u:%s:rwX,d:g:%s:r" % (BOB, BOB, TEAM)),
    ("default mask given", folder_case(0o750), "d:g:%s:rwx,d:m::r-x" % TEAM),
    ("default entry removed", folder_case(0o750, "d:u:%s:rwx,u:%s:r" % (BOB, BOB)),
     "-d:u:%s" % BOB),
    ("only defaults keep the access mask", folder_case(0o750, "u:%s:rwx,m::r" % BOB),
     "d:u:%s:r" % BOB),
    ("sticky folder for a group", folder_case(0o1770), "g:%s:rwx" % TEAM),
    ("closed two levels up", folder_case(0o750, upper=0o700), "u:%s:rx" % BOB),
    ("default others", folder_case(0o755, "d:u:%s:r" % BOB), "d:o::---"),
    ("the whole default list removed", folder_case(0o750, "d:u:%s:rwx,u:%s:r" % (BOB, BOB)),
     "-d,u:%s:rw" % BOB),
    ("no default list to remove on a file", file_case(0o640), "-d"),
    ("every extra entry removed", file_case(0o660, "u:%s:rwx,g:%s:r,m::r" % (BOB, TEAM)),
     "-u:%s,-g:%s,-m::" % (BOB, TEAM)),
]

# Refused whole, whatever came before the bad entry.
HOSTILE = [
    "u:%s:rw,u:no-such-account-gw:r" % BOB,
    "u:%s:rq" % BOB,
    "u:%s:rr" % BOB,
    "u:%s:r,u:%s:w" % (BOB, BOB),
    "g:%s:r," % TEAM,
    ",u:%s:r" % BOB,
    "-u::",
    "-m::,u:%s:r" % BOB,  # the mask taken while a named entry needs it
    "o:%s:r" % BOB,
    "x:%s:r" % BOB,
    "u:%s" % BOB,
    "u:%s:rwxX" % BOB,
    "u:%s:r\nu:%s:rwx" % (BOB, BOB),
    "u:$(id):r",
    "u:%s:r,d:u:%s:r" % (BOB, BOB),  # a default entry on a file
    "u:4294967295:r",
    "",
    "u:" + "a" * 70000 + ":r",
]


def plan_cases(box):
    """Each: a name, the item, its kind, the folders on its way that the
    case built, the account, the action, whether a plan must exist."""
    def tree(name, top_mode, mid_mode, item_mode, folder=False, owner="root"):
        top = base.make(box.path(name), top_mode, owner=owner, folder=True)
        mid = base.make(os.path.join(top, "mid"), mid_mode, owner=owner, folder=True)
        item = base.make(os.path.join(mid, "item"), item_mode, owner=owner, folder=folder)
        return item, "folder" if folder else "file", [top, mid]

    yield ("open, closed two levels up",) + tree("p1", 0o700, 0o750, 0o640) + (BOB, "open", True)
    yield ("save, for a member of the group",) + tree("p2", 0o755, 0o755, 0o644) + (
        ANN, "save", True)
    yield ("run a program",) + tree("p3", 0o755, 0o711, 0o700) + (BOB, "run", True)
    yield ("list a folder",) + tree("p4", 0o755, 0o755, 0o700, folder=True) + (BOB, "list", True)
    yield ("create in a folder",) + tree("p5", 0o755, 0o755, 0o755, folder=True) + (
        BOB, "create", True)
    yield ("delete from a closed folder",) + tree("p6", 0o711, 0o755, 0o644) + (
        BOB, "delete", True)
    item, kind, folders = tree("p7", 0o755, 0o755, 0o640)
    base.setfacl(item, "u:%s:rw,g:%s:rw,m::r" % (ANN, TEAM))  # a narrow mask already
    yield ("open past a narrow mask", item, kind, folders, BOB, "save", True)
    item, kind, folders = tree("p8", 0o755, 0o1777, 0o644)
    yield ("delete in a sticky folder", item, kind, folders, BOB, "delete", False)
    item, kind, folders = tree("p9", 0o755, 0o755, 0o644)
    box.chattr("+i", item)
    yield ("save a locked file: unlocked first", item, kind, folders, BOB, "save", True)
    item, kind, folders = tree("p10", 0o755, 0o755, 0o644)
    box.chattr("+i", folders[-1])
    yield ("delete from a locked folder", item, kind, folders, BOB, "delete", False)


def matrix(items):
    return {account: base.attempt(account, items) for account in base.ACCOUNTS}


def check_plans(vosker_path, grantwell, box, failures):
    checked = 0
    for name, item, kind, folders, who, action, possible in plan_cases(box):
        items = [[item, kind]] + [[f, "folder"] for f in folders]
        before = matrix(items)
        planned = subprocess.run([grantwell, "--report", "--as", who, "--plan", action, item],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if not possible:
            if planned.returncode != 1:
                failures.append("plan %s: offered %r" % (name, planned.stdout))
            continue
        steps = [shlex.split(line)[2:] for line in planned.stdout.splitlines()
                 if line.startswith("    setfacl -m ")]
        unlock = "    sudo chattr -i " in planned.stdout
        if planned.returncode != 0 or not (steps or unlock):
            failures.append("plan %s: %d %r" % (name, planned.returncode, planned.stdout))
            continue
        # The whole plan in one run, as the one prompt runs it.
        argv = ["acl"] + (["-unlock"] if unlock else [])
        for entries, path in steps:
            argv += ["-set", entries, path]
        if unlock and not any(path == item for _, path in steps):
            argv.append(item)
        ran = vosker(vosker_path, argv)
        if ran.returncode != 0:
            failures.append("plan %s: Vosker %r" % (name, ran.stdout))
        after = matrix(items)
        for account in base.ACCOUNTS:
            for path, answers in after[account].items():
                for act, allowed in answers.items():
                    checked += 1
                    was = before[account][path][act]
                    asked = account == who and path == item and act == action
                    # Deleting from a folder and adding to it are one right.
                    asked = asked or (account == who and action == "delete" and
                                      path == folders[-1] and act == "create")
                    if asked and not allowed:
                        failures.append("plan %s: %s still can't %s" % (name, who, action))
                    # Unlocking the item is asked for too: what the lock
                    # alone refused, anyone may then do as their rights say.
                    elif unlock and path == item and act in ("save", "delete"):
                        pass
                    elif not asked and allowed != was and not (account == who and not was and
                                                               path != item and act == "open"):
                        # Passing through a folder on the way is the plan's
                        # own search right; anything else is more than asked.
                        failures.append("plan %s: %s %s %s changed from %s" % (
                            name, account, act, path, was))
    return checked


def main():
    if os.geteuid() != 0:
        print("SKIP: the oracle needs root (accounts, items given to them)")
        return 0
    vosker_path, grantwell = sys.argv[1], sys.argv[2]
    base.ensure_accounts()
    box = base.Sandbox()
    failures = []
    built = []
    try:
        for number, (name, build, spec) in enumerate(CASES):
            for who in ("root", ANN):
                place = box.path("case%d-%s" % (number, who))
                os.mkdir(place)
                os.chmod(place, 0o755)
                twin, _ = build(base.make(os.path.join(place, "twin"), 0o755, owner=ANN,
                                          folder=True))
                item, kind = build(base.make(os.path.join(place, "edited"), 0o755, owner=ANN,
                                             folder=True))
                expected = subprocess.run(["setfacl"] + setfacl_args(spec) + ["--", twin],
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                          text=True)
                ran = vosker(vosker_path, ["acl", "-set", spec, item],
                             account=None if who == "root" else who)
                where = "%s (by %s)" % (name, who)
                if ran.returncode != 0 or expected.returncode != 0:
                    failures.append("%s: Vosker %d %r, setfacl %d %r" % (
                        where, ran.returncode, ran.stdout, expected.returncode, expected.stdout))
                    continue
                if acl_state(item) != acl_state(twin):
                    failures.append("%s: Vosker made\n%s\nsetfacl made\n%s" % (
                        where, acl_state(item), acl_state(twin)))
                built.append((where, item, kind, {}))
        checked = base.check(grantwell, built, failures)
        print("%d cases edited by root and by the owner, equal to setfacl; "
              "%d verdicts checked against the kernel" % (len(CASES), checked))

        # Hostile edits: refused whole, the item untouched.
        target = base.make(box.path("hostile"), 0o640, owner=ANN, group=TEAM)
        base.setfacl(target, "u:%s:r,g:%s:rw" % (BOB, TEAM))
        before = acl_state(target)
        for spec in HOSTILE:
            ran = vosker(vosker_path, ["acl", "-set", spec, target])
            if ran.returncode != 1 or not ran.stdout.startswith("error: "):
                failures.append("hostile %r: status %d, %r" % (spec[:60], ran.returncode,
                                                                ran.stdout[:200]))
            elif "\n" in ran.stdout.rstrip("\n"):
                failures.append("hostile %r: the error spans lines: %r" % (spec[:60], ran.stdout))
            if acl_state(target) != before:
                failures.append("hostile %r changed the item" % spec[:60])
        # A bad entry for a later path refuses the whole run: the first
        # path's list stays as it was too.
        first = base.make(box.path("hostile-first"), 0o640, owner=ANN)
        first_before = acl_state(first)
        ran = vosker(vosker_path, ["acl", "-set", "u:%s:r" % BOB, first,
                                   "-set", "u:%s:rq" % BOB, target])
        if ran.returncode != 1 or acl_state(first) != first_before or acl_state(target) != before:
            failures.append("a bad second -set changed something: %r" % ran.stdout)
        print("%d hostile edits refused with the item unchanged" % (len(HOSTILE) + 1))

        checked = check_plans(vosker_path, grantwell, box, failures)
        print("plans: %d answers of three accounts compared before and after" % checked)

        # A tree: every file and folder as setfacl -R leaves them, and the
        # snapshot gives the tree back.
        trees = []
        for name in ("tree", "tree-twin"):
            top = base.make(box.path(name), 0o750, owner=ANN, folder=True)
            for sub in ("a", "a/b", "c"):
                base.make(os.path.join(top, sub), 0o750, owner=ANN, folder=True)
            for f, mode in (("f", 0o640), ("a/run", 0o750), ("a/b/g", 0o600)):
                base.make(os.path.join(top, f), mode, owner=ANN)
            os.symlink("f", os.path.join(top, "link"))
            trees.append(top)
        before = tree_state(trees[0])
        spec = "u:%s:rwX,d:g:%s:rX" % (BOB, TEAM)
        snapshot = "gw-acl-oracle-%d" % os.getpid()
        ran = vosker(vosker_path, ["acl", "-deep", "-snapshot", snapshot, "-set", spec,
                                   trees[0]])
        subprocess.run(["setfacl", "-R", "-m", "u:%s:rwX" % BOB, trees[1]], check=True)
        subprocess.run(["find", trees[1], "-type", "d", "-exec", "setfacl", "-m",
                        "d:g:%s:rX" % TEAM, "{}", "+"], check=True)
        if ran.returncode != 0:
            failures.append("tree: Vosker %d %r" % (ran.returncode, ran.stdout))
        elif tree_blocks(trees[0]) != tree_blocks(trees[1]):
            failures.append("tree: Vosker made\n%s\nsetfacl -R made\n%s" % (
                "\n\n".join(tree_blocks(trees[0])), "\n\n".join(tree_blocks(trees[1]))))
        restored = vosker(vosker_path, ["restore", snapshot])
        if restored.returncode != 0 or tree_state(trees[0]) != before:
            failures.append("tree: the restore did not give the lists back: %r" % restored.stdout)
    finally:
        box.close()
        for kept in ("", ".done"):
            try:
                os.unlink(os.path.join("/var/lib/grantwell/undo", snapshot + kept))
            except (OSError, NameError):
                pass
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
