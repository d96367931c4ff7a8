"""Checks what Grantwell says new items in a folder get against the kernel.

Builds folders (umasks 022, 002, 077 and more; default ACLs with and
without a mask; setgid folders, nested ones; named default entries), asks
`grantwell --report --json --as ACCOUNT --umask U` what a new file and a new
folder made there would get, then has that account really make them
(`sh -c 'umask U; : > file; mkdir folder'`, the modes 0666 and 0777 of any
ordinary program) and compares owner, group, mode and `getfacl`'s entries.
Every prediction must equal what was made. Needs root: it makes accounts.

usage: test_new_items_oracle.py GRANTWELL
"""
import grp
import json
import os
import pwd
import subprocess
import sys

from test_access_oracle import ANN, BOB, TEAM, Sandbox, ensure_accounts, sh


def folder(box, name, mode, group="root", default_acl=None, inside=None):
    path = box.path(*(inside or []), name)
    os.mkdir(path)
    os.chown(path, 0, grp.getgrnam(group).gr_gid)
    os.chmod(path, mode)
    if default_acl:
        sh("setfacl", "-d", "-m", default_acl, path)
    return path


def cases(box):
    """(name, folder, umask) for every built case."""
    yield "open to all, umask 022", folder(box, "plain", 0o777), 0o022
    yield "open to all, umask 002", folder(box, "plain2", 0o777), 0o002
    yield "open to all, umask 077", folder(box, "plain3", 0o777), 0o077
    yield "umask 0", folder(box, "plain4", 0o777), 0o000
    yield "umask 027", folder(box, "plain5", 0o777), 0o027
    yield "sticky", folder(box, "sticky", 0o1777), 0o022
    yield "the team's group, no setgid", folder(box, "team", 0o777, TEAM), 0o002
    yield "setgid team folder", folder(box, "shared", 0o2777, TEAM), 0o002
    yield "setgid team folder, umask 022", folder(box, "shared2", 0o2777, TEAM), 0o022
    outer = folder(box, "outer", 0o2777, TEAM)
    # Made by root inside a setgid folder: it inherits the group and the bit.
    os.mkdir(os.path.join(outer, "nested"))
    os.chmod(os.path.join(outer, "nested"), 0o2777)
    yield "nested setgid", os.path.join(outer, "nested"), 0o022
    yield "default ACL without a mask", folder(box, "acl-plain", 0o777,
                                              default_acl="u::rwx,g::rwx,o::rwx"), 0o022
    yield "default ACL, named group", folder(box, "acl-team", 0o777,
                                            default_acl="g:%s:rwx" % TEAM), 0o022
    yield "default ACL, mask r-x", folder(box, "acl-mask", 0o777,
                                         default_acl="u::rwx,g::rwx,g:%s:rwx,m::r-x,o::r-x" % TEAM), 0o002
    yield "default ACL, mask ---", folder(box, "acl-nomask", 0o777,
                                         default_acl="u::rwx,g::r-x,u:%s:rw-,m::---,o::---" % ANN), 0o022
    yield "default ACL, named user", folder(box, "acl-ann", 0o777,
                                           default_acl="u:%s:rw-" % ANN), 0o077
    yield "default ACL, others nothing", folder(box, "acl-closed", 0o777,
                                               default_acl="u::rwx,g::rwx,o::---"), 0o022
    yield "default ACL, owner without x", folder(box, "acl-owner", 0o777,
                                                default_acl="u::rw-,g::r-x,o::r-x"), 0o022
    yield "setgid and a default ACL", folder(box, "acl-shared", 0o2777, TEAM,
                                            default_acl="g:%s:rwx,o::---" % TEAM), 0o022
    yield "default ACL, two named entries", folder(
        box, "acl-two", 0o777, default_acl="u:%s:rwx,g:%s:r-x,m::rw-" % (BOB, TEAM)), 0o007
    yield "access ACL only", folder(box, "access-acl", 0o777), 0o022
    sh("setfacl", "-m", "u:%s:rwx" % ANN, box.path("access-acl"))
    yield "setgid, group root", folder(box, "setgid-root", 0o2777), 0o002
    yield "setgid, umask 077", folder(box, "setgid-private", 0o2777, TEAM), 0o077


def predicted(grantwell, account, umask, path):
    result = sh(grantwell, "--report", "--json", "--as", account, "--umask", "%o" % umask, path)
    return json.loads(result.stdout)["newItems"]


def made(account, umask, path):
    """What the kernel gave the account's new file and folder."""
    user = pwd.getpwnam(account)
    file, sub = os.path.join(path, "new file"), os.path.join(path, "new folder")
    subprocess.run(["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid,
                    "--init-groups", "sh", "-c", 'umask %o; : > "$0"; mkdir "$1"' % umask,
                    file, sub], check=True)
    try:
        return {"file": facts(file), "folder": facts(sub)}
    finally:
        os.unlink(file)
        os.rmdir(sub)


def facts(path):
    st = os.lstat(path)
    acl = sh("getfacl", "--omit-header", "--no-effective", "--absolute-names", path).stdout
    return {"owner": pwd.getpwuid(st.st_uid).pw_name, "group": grp.getgrgid(st.st_gid).gr_name,
            "mode": "%04o" % (st.st_mode & 0o7777),
            "acl": [line for line in acl.splitlines() if line and not line.startswith("#")]}


def main():
    if os.geteuid() != 0:
        print("SKIP: the oracle needs root (accounts)")
        return 0
    grantwell = sys.argv[1]
    ensure_accounts()
    box = Sandbox()
    failures = []
    checked = 0
    try:
        built = list(cases(box))
        for name, path, umask in built:
            for account in (ANN, BOB):
                guess = predicted(grantwell, account, umask, path)
                real = made(account, umask, path)
                for kind in ("file", "folder"):
                    said = {key: guess[kind][key] for key in ("owner", "group", "mode", "acl")}
                    checked += 1
                    if said != real[kind]:
                        failures.append("%s, %s's new %s: said %s, made %s" %
                                        (name, account, kind, said, real[kind]))
        print("%d folders, %d predictions checked against the kernel" % (len(built), checked))
    finally:
        box.close()
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
