// The Linux services on real files.
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QTest>

#include "platform/accounts.h"
#include "platform/acl_store.h"
#include "platform/item.h"
#include "platform/path_text.h"
#include "platform/system_places.h"
#include "platform/tree_count.h"
#include "platform/xattr_view.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using namespace gw::platform;

// The slots are declared here and defined below. Each one works on real files, in a sandbox or in
// system paths such as / and /proc.
class LinuxPlatformTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void pathText_data();
    void pathText();
    void volumeRoots();
    void accountsNameUnknownIdsByNumber();
    void xattrViewIsTheUserNamespace();
    void aclRemovalNeverWidens();
    void aclRemovalDropsFolderDefaults();
    void systemItems_data();
    void systemItems();
    void countsOnlyWhatCanBeListed();
    void aWatchedCountTellsHowFarAndStops();
};

// The root is its own last component and its own parent. A name that starts with a dot or ends
// with one has no extension, and only the final suffix counts, so x.tar.gz gives gz.
void LinuxPlatformTest::pathText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("extension");
    QTest::newRow("root") << u"/"_s << u"/"_s << u"/"_s << QString();
    QTest::newRow("file") << u"/a/b.txt"_s << u"b.txt"_s << u"/a"_s << u"txt"_s;
    QTest::newRow("trailing slash") << u"/a/dir/"_s << u"dir"_s << u"/a"_s << QString();
    QTest::newRow("top level") << u"/mnt"_s << u"mnt"_s << u"/"_s << QString();
    QTest::newRow("hidden") << u"/a/.bashrc"_s << u".bashrc"_s << u"/a"_s << QString();
    QTest::newRow("trailing dot") << u"/a/name."_s << u"name."_s << u"/a"_s << QString();
    QTest::newRow("two dots") << u"/a/x.tar.gz"_s << u"x.tar.gz"_s << u"/a"_s << u"gz"_s;
}

void LinuxPlatformTest::pathText() {
    QFETCH(QString, path);
    QFETCH(QString, last);
    QFETCH(QString, parent);
    QFETCH(QString, extension);
    const std::string p = path.toStdString();
    QCOMPARE(QString::fromStdString(lastPathComponent(p)), last);
    QCOMPARE(QString::fromStdString(parentPath(p)), parent);
    QCOMPARE(QString::fromStdString(pathExtension(p)), extension);
}

// / and /proc count as volume roots and a sandbox folder does not. A link to / is not a root
// either, since the link itself is checked. A missing path must be an error, not false.
void LinuxPlatformTest::volumeRoots() {
    LinuxItemFiles files;
    gw::test::Sandbox box;
    QCOMPARE(files.isVolumeRoot("/").value(), true);
    QCOMPARE(files.isVolumeRoot("/proc").value(), true);
    QCOMPARE(files.isVolumeRoot(box.folder("d")).value(), false);
    QCOMPARE(files.isVolumeRoot(box.link("to-root", "/")).value(), false);
    QVERIFY(!files.isVolumeRoot(box.path("missing")).ok());
}

// An id with no account is named by its decimal number. The test expects 4123456 to have no user
// or group.
void LinuxPlatformTest::accountsNameUnknownIdsByNumber() {
    LinuxAccounts accounts;
    QCOMPARE(accounts.userName(0), std::string("root"));
    QCOMPARE(accounts.userName(4123456), std::string("4123456"));
    QCOMPARE(accounts.groupName(4123456), std::string("4123456"));
    const auto root = accounts.userNamed("root");
    QVERIFY(root.has_value());
    QCOMPARE(root->primaryGroup, gid_t(0));
    QVERIFY(!accounts.userNamed("no-such-account-x").has_value());
}

// Sets two user attributes and, when running as root, a trusted one that the view must not list.
void LinuxPlatformTest::xattrViewIsTheUserNamespace() {
    gw::test::Sandbox box;
    const std::string file = box.file("f", "x", 0644);
    QVERIFY(gw::test::setXattr(file, "com.apple.quarantine", "q"));
    QVERIFY(gw::test::setXattr(file, "b", "12345"));
    if (gw::test::runningAsRoot()) {
        QCOMPARE(::lsetxattr(file.c_str(), "trusted.hidden", "x", 1, 0), 0);
    }
    LinuxItemFiles files;
    LinuxXattrView view;
    const auto item = files.open(file);
    QVERIFY(item.ok());
    // Sorted because the order in which names are listed is not fixed.
    auto names = view.names(*item).value();
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{"b", "com.apple.quarantine"}));
    // The length counts each name without its prefix plus a terminating zero byte: "b" gives 1 + 1
    // = 2, and the 20-character dotted name gives 20 + 1 = 21.
    QCOMPARE(view.nameListLength(*item), int64_t(2 + 21));
    QCOMPARE(std::string(view.value(*item, "b")->data(), 5), std::string("12345"));
    QVERIFY(view.remove(*item, "b").ok());
    // Removing an attribute that is already gone is reported as a failure.
    QVERIFY(view.remove(*item, "b").failed());  // already gone
    QCOMPARE(gw::test::userXattrs(file), std::vector<std::string>{"com.apple.quarantine"});

    // A link's view is the link's own (always empty), never its target's.
    const auto link = files.open(box.link("l", file));
    QVERIFY(link.ok());
    QCOMPARE(view.nameListLength(*link), int64_t(0));
}

// The list has a named group and mask rw-, so the group bits read 0660. After removal the group
// bits must come from the owning group's r--, giving 0640. Keeping the mask's rw- would widen
// access.
void LinuxPlatformTest::aclRemovalNeverWidens() {
    gw::test::Sandbox box;
    const std::string file = box.file("f", "x", 0640);
    acl_t acl = acl_from_text("u::rw-,g::r--,g:65534:rw-,m::rw-,o::---");
    QVERIFY(acl);
    // A failed acl_set_file is taken as the file system lacking ACL support, so the test is
    // skipped.
    const bool set = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    if (!set) {
        QSKIP("this file system has no ACLs");
    }
    QCOMPARE(gw::test::modeOf(file), mode_t(0660));  // the group bits show the mask
    LinuxItemFiles files;
    LinuxAclStore store;
    QCOMPARE(store.removeAcl(*files.open(file)), 0);
    QCOMPARE(gw::test::aclText(file), std::string("u::rw-,g::r--,o::---"));
    QCOMPARE(gw::test::modeOf(file), mode_t(0640));
    // Nothing stored: nothing to do, and still a success.
    QCOMPARE(store.removeAcl(*files.open(file)), 0);
}

// Sets only a default list on a folder. removeAcl must remove that attribute too, and the folder's
// mode must stay 0755.
void LinuxPlatformTest::aclRemovalDropsFolderDefaults() {
    gw::test::Sandbox box;
    const std::string dir = box.folder("d", 0755);
    acl_t acl = acl_from_text("u::rwx,g::r-x,u:65534:rwx,m::rwx,o::r-x");
    const bool set = acl_set_file(dir.c_str(), ACL_TYPE_DEFAULT, acl) == 0;
    acl_free(acl);
    if (!set) {
        QSKIP("this file system has no ACLs");
    }
    LinuxItemFiles files;
    LinuxAclStore store;
    QCOMPARE(store.removeAcl(*files.open(dir)), 0);
    // A negative return means the default list attribute is no longer there.
    QVERIFY(::getxattr(dir.c_str(), "system.posix_acl_default", nullptr, 0) < 0);
    QCOMPARE(gw::test::modeOf(dir), mode_t(0755));
}

// Columns are the path, its owner's uid and the expected refusal. The refusal begins with the
// folded path, so //etc//./fstab is reported as /etc/fstab.
void LinuxPlatformTest::systemItems_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<QString>("reason");  // empty: allowed
    const QString system =
        u" belongs to the system: resetting it could stop the computer from working"_s;
    const auto row = [](const char* name, const char* path, uint owner, const QString& reason) {
        QTest::newRow(name) << QString::fromLatin1(path) << owner << reason;
    };
    row("the root", "/", 1000, u"/"_s + system);
    row("/srv itself", "/srv", 1000, u"/srv"_s + system);
    // The owner 1000 is at or above firstPersonUid, so inside /srv is allowed, while /srv itself
    // is refused.
    row("inside /srv, a person's", "/srv/site/page", 1000, {});
    row("/etc, folded", "//etc//./fstab", 1000, u"/etc/fstab"_s + system);
    row("/lib64", "/lib64/ld.so", 1000, u"/lib64/ld.so"_s + system);
    row("/var/lib", "/var/lib/dpkg", 1000, u"/var/lib/dpkg"_s + system);
    row("/var/tmp, a person's", "/var/tmp/x", 1000, {});
    row("/var/www, a person's", "/var/www/site", 1000, {});
    // Root-owned items are allowed under /dev/shm and /tmp even though the rest of /dev is
    // refused.
    row("/dev/shm, root's", "/dev/shm/x", 0, {});
    row("/dev", "/dev/null", 0, u"/dev/null"_s + system);
    // A home folder itself gets its own message, naming the owner listed in places.homes.
    row("a home folder itself", "/home/ada", 1000,
        u"/home/ada is ada's home folder: resetting it could lock ada out"_s);
    // Root-owned items are allowed in the asker's home (/home/bob) but refused in another person's
    // home.
    row("inside the asker's home, root's", "/home/bob/build/out", 0, {});
    row("inside another home, root's", "/home/ada/x", 0, u"/home/ada/x"_s + system);
    row("/tmp, root's", "/tmp/x", 0, {});
    // Uid 100 is below firstPersonUid 1000, so it counts as a system account and is refused; uid
    // 1001 is allowed.
    row("elsewhere, a system account's", "/data/x", 100, u"/data/x"_s + system);
    row("elsewhere, a person's", "/data/x", 1001, {});
}

// The asker's home is /home/bob, and the verb "resetting" is placed into each message.
void LinuxPlatformTest::systemItems() {
    QFETCH(QString, path);
    QFETCH(uint, owner);
    QFETCH(QString, reason);
    SystemPlaces places;
    places.firstPersonUid = 1000;
    places.homes = {{"/home/ada", "ada"}, {"/home/bob", "bob"}};
    const auto said =
        systemItemReason(path.toStdString(), owner, places, std::string("/home/bob"), "resetting");
    QCOMPARE(said ? QString::fromStdString(*said) : QString(), reason);
}

// As an account that may enter a folder but not list it, the count holds
// the folder once and says it could not look inside; a folder inside that
// can't be listed counts once too.
void LinuxPlatformTest::aWatchedCountTellsHowFarAndStops() {
    gw::test::Sandbox box;
    const std::string top = box.folder("many", 0755);
    for (int folder = 0; folder < 4; ++folder) {
        box.folder("many/d" + std::to_string(folder), 0755);
        for (int file = 0; file < 500; ++file)
            box.file("many/d" + std::to_string(folder) + "/f" + std::to_string(file), "", 0644);
    }
    // Watched to the end: the watch holds the whole count.
    gw::platform::CountWatch watch;
    // An unstopped count returns a result, and the watch's counter ends at the same total.
    const auto whole = countTree(top, 1000000, {}, &watch);
    QVERIFY(whole);
    QCOMPARE(whole->entries, uint64_t(2005));
    QCOMPARE(watch.counted.load(), uint64_t(2005));
    // Asked to stop: it ends within a few hundred entries, with no answer.
    gw::platform::CountWatch stopped;
    // stop is set before the call starts, so the count must give up early, returning no value with
    // between 1 and 256 entries counted.
    stopped.stop = true;
    QVERIFY(!countTree(top, 1000000, {}, &stopped));
    QVERIFY(stopped.counted.load() > 0 && stopped.counted.load() <= 256);
}

// Root is needed to switch a forked child to uid and gid 65534, so the counts run as an account
// that can enter but not list the 0711 folders.
void LinuxPlatformTest::countsOnlyWhatCanBeListed() {
    if (::geteuid() != 0)
        QSKIP("needs root to count as another account");
    gw::test::Sandbox box;
    const std::string closed = box.folder("closed", 0711);
    box.file("closed/a", "x", 0644);
    box.file("closed/b", "x", 0644);
    const std::string open = box.folder("open", 0755);
    box.folder("open/shut", 0711);
    box.file("open/shut/c", "x", 0644);
    box.file("open/d", "x", 0644);
    // The child reports through its exit status because it cannot use the test macros: 10 means
    // dropping ids failed, 11 means the closed-folder check failed, 12 means the open-folder check
    // failed. _exit skips the atexit handlers and buffered output copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        // Supplementary groups and the gid have to be dropped before the uid, because once the uid
        // is no longer root those calls would fail.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        // The closed folder can be entered but not listed, so only the folder itself is counted
        // and it is flagged as unlistable.
        const auto top = countTree(closed, 1000, "nobody");
        if (!top || top->entries != 1 || !top->topUnlistable)
            ::_exit(11);
        // The open folder, shut and d give 3 entries. c inside shut is not seen, and the top
        // folder is listable, so it is not flagged.
        const auto inner = countTree(open, 1000, "nobody");
        if (!inner || inner->entries != 3 || inner->topUnlistable)
            ::_exit(12);
        ::_exit(0);
    }
    int status = -1;
    // The parent waits for that exact child and requires a normal exit with status 0.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(LinuxPlatformTest)
#include "tst_linux_platform.moc"
