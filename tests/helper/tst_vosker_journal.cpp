// The snapshot as a journal: everything a reset takes (capabilities and
// other namespaces too) comes back, and a run killed at any moment leaves
// a snapshot that puts back every entry it had changed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include <QTest>

#include "support/process_runner.h"
#include "support/test_files.h"

using gw::test::ProcessResult;
using namespace Qt::StringLiterals;
using gw::test::Sandbox;
using gw::test::spawnQuietly;

namespace {

ProcessResult voskerWithState(const std::string& state, const std::vector<std::string>& argv) {
    std::vector<std::string> env{"env", "XDG_STATE_HOME=" + state, VOSKER_PATH};
    env.insert(env.end(), argv.begin(), argv.end());
    return gw::test::runProcess(env);
}

// What the standard tools say of a tree: owners and modes, capabilities,
// ACLs, attributes of every namespace, flags.
std::string toolDump(const std::string& top) {
    const std::string script =
        "cd '" + top +
        "' && find . | sort | xargs -d '\\n' stat -c '%u %g %a %n' && getcap -r . | sort; "
        "getfacl -R --absolute-names . 2>/dev/null; getfattr -R -d -m - --absolute-names . "
        "2>/dev/null; lsattr -R . 2>/dev/null; true";
    return gw::test::runProcess({"sh", "-c", script}).output;
}

// The same facts read directly, fast enough for hundreds of rounds: every
// attribute's raw bytes (the ACLs and capabilities among them) and the
// flags.
std::string quickDump(const std::string& top) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        const std::string path = entry.path().string();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        std::string line = path + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_gid) + " " + std::to_string(st.st_mode);
        char names[65536];
        const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
        std::vector<std::string> sorted;
        for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
            sorted.emplace_back(names + at);
        std::sort(sorted.begin(), sorted.end());
        for (const auto& name : sorted) {
            char value[65536];
            const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
            line += " " + name + "=" +
                    std::string(value, static_cast<size_t>(std::max<ssize_t>(got, 0)));
        }
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
                line += " flags=" + std::to_string(flags);
            if (fd >= 0)
                ::close(fd);
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// A mixed tree: private and open modes, ACLs, default ACLs, attributes,
// another owner, locked files; as root also trusted attributes and a
// set-uid program with a capability.
void fillMixed(Sandbox& box, const std::string& top, int folders, int files) {
    const bool root = gw::test::runningAsRoot();
    for (int folder = 0; folder < folders; ++folder) {
        const std::string dir = top + "/d" + std::to_string(folder);
        box.folder(dir, folder % 3 ? 0700 : 0775);
        if (folder % 4 == 0)
            gw::test::runProcess({"setfacl", "-d", "-m", "u:65534:rx", box.path(dir)});
        for (int file = 0; file < files; ++file) {
            const std::string path =
                box.file(dir + "/f " + std::to_string(file), "x", file % 2 ? 0600 : 0664);
            if (file % 5 == 0)
                gw::test::addAclEntry(path, 65534, "rw-");
            if (file % 7 == 0)
                gw::test::setXattr(path, "tag", "value with\nnewline and \xff byte");
            if (file % 11 == 0 && root)
                ::chown(path.c_str(), 65534, 65534);
            if (file % 17 == 0 && root)
                ::lsetxattr(path.c_str(), "trusted.mark", "t", 1, 0);
            if (file % 13 == 0)
                gw::test::setImmutable(path, true);
        }
    }
}

void unlockAll(const std::string& top) {
    gw::test::runProcess({"chattr", "-R", "-i", top});
}

std::string snapshotName(const std::string& what) {
    return "test-" + std::to_string(::getpid()) + "-" + what;
}

void forgetSnapshot(const std::string& state, const std::string& name) {
    ::unlink(("/var/lib/grantwell/undo/" + name).c_str());
    ::unlink((state + "/grantwell/undo/" + name).c_str());
}

}  // namespace

class VoskerJournalTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everythingTakenComesBack();
    void aCapabilityGoesBackOnlyOntoTheSameContent();
    void aRunKilledAnywhereIsPutBack();
    void anOlderSnapshotGoesOverANewerChangeOnlyWhenAsked();
    void theNewerUndoneFirstLeavesTheOlderToUndo();
    void hostileJournalsAreRefused_data();
    void hostileJournalsAreRefused();
};

void VoskerJournalTest::everythingTakenComesBack() {
    Sandbox box;
    const std::string top = box.folder("tree", 0755);
    fillMixed(box, "tree", 4, 20);
    if (gw::test::runningAsRoot()) {
        const std::string tool = box.path("tree/ping-like");
        QCOMPARE(gw::test::runProcess({"cp", "/bin/true", tool}).status, 0);
        ::chmod(tool.c_str(), 04755);
        QCOMPARE(gw::test::runProcess({"setcap", "cap_net_raw=ep", tool}).status, 0);
    }
    const std::string before = toolDump(top);
    const std::string state = box.folder("state", 0700);
    const std::string name = snapshotName("complete");
    const ProcessResult reset = voskerWithState(state, {"reset", "-deep", "-snapshot", name, top});
    QVERIFY2(reset.status == 0, reset.output.c_str());
    QVERIFY(toolDump(top) != before);
    if (gw::test::runningAsRoot())
        QVERIFY(gw::test::runProcess({"getcap", box.path("tree/ping-like")}).output.empty());
    const ProcessResult restore = voskerWithState(state, {"restore", name});
    QVERIFY2(restore.status == 0, restore.output.c_str());
    QCOMPARE(toolDump(top), before);
    if (gw::test::runningAsRoot())
        QVERIFY(gw::test::runProcess({"getcap", box.path("tree/ping-like")})
                    .output.find("cap_net_raw=ep") != std::string::npos);
    unlockAll(top);
    forgetSnapshot(state, name);
}

// A capability is a privilege like set-uid: rewritten content gets neither.
void VoskerJournalTest::aCapabilityGoesBackOnlyOntoTheSameContent() {
    if (!gw::test::runningAsRoot())
        QSKIP("needs root to give a program a capability");
    Sandbox box;
    const std::string tool = box.file("tool", "#!/bin/sh\n", 0755);
    QCOMPARE(gw::test::runProcess({"setcap", "cap_net_raw=ep", tool}).status, 0);
    const std::string state = box.folder("state", 0700);
    const std::string name = snapshotName("capability");
    QCOMPARE(
        voskerWithState(state, {"reset", "-username", "nobody", "-snapshot", name, tool}).status,
        0);
    // Rewritten in place by its new owner: same inode, same birth. The stamp
    // would already refuse it; take the stamp away to reach the digest.
    QCOMPARE(gw::test::runProcess(
                 gw::test::asNobody({"sh", "-c", "printf '#!/bin/sh\\nid\\n' > \"$0\"", tool}))
                 .status,
             0);
    QCOMPARE(
        gw::test::runProcess({"sed", "-i", "/^stamp /d", "/var/lib/grantwell/undo/" + name}).status,
        0);
    // An unstamped entry of a finished journal is not touched at all.
    ProcessResult restore = voskerWithState(state, {"restore", name});
    QVERIFY2(restore.output.find("Skipped: " + tool) != std::string::npos, restore.output.c_str());
    // Cut short as a killed run leaves it, the entry is judged by identity
    // and content: everything back but the capability.
    QCOMPARE(
        gw::test::runProcess({"sed", "-i", "/^end$/d", "/var/lib/grantwell/undo/" + name}).status,
        0);
    restore = voskerWithState(state, {"restore", name});
    QVERIFY2(
        restore.output.find("Restored without its special rights: " + tool) != std::string::npos,
        restore.output.c_str());
    QCOMPARE(gw::test::ownerOf(tool), 0U);
    QVERIFY(gw::test::runProcess({"getcap", tool}).output.empty());
    forgetSnapshot(state, name);
}

// The crash test: killed at a random moment, then restored, the tree is
// what it was, every time.
void VoskerJournalTest::aRunKilledAnywhereIsPutBack() {
    Sandbox box;
    const std::string top = box.folder("tree", 0755);
    fillMixed(box, "tree", 50, 99);  // 1 + 50 + 4,950 = 5,001 entries
    const std::string before = quickDump(top);
    const std::string state = box.folder("state", 0700);
    const auto reset = [&](const std::string& name) {
        return std::vector<std::string>{"/usr/bin/env", "XDG_STATE_HOME=" + state,
                                        VOSKER_PATH,    "reset",
                                        "-deep",        "-snapshot",
                                        name,           top};
    };
    // How long a whole run takes: kills fall anywhere within it.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = spawnQuietly(reset(snapshotName("whole")));
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    QCOMPARE(voskerWithState(state, {"restore", snapshotName("whole")}).status, 0);
    QCOMPARE(quickDump(top), before);
    forgetSnapshot(state, snapshotName("whole"));

    std::mt19937 random(20261213);
    const auto wholeMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(whole).count() + 1;
    std::uniform_int_distribution<long> moment(0, wholeMicros);
    int interrupted = 0, finished = 0, nothingYet = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string name = snapshotName("crash" + std::to_string(round));
        pid = spawnQuietly(reset(name));
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        const bool killed = WIFSIGNALED(status);
        const ProcessResult restore = voskerWithState(state, {"restore", name});
        if (restore.output.find("There is no snapshot") != std::string::npos) {
            ++nothingYet;  // killed before it made one: it changed nothing
        } else {
            QVERIFY2(restore.status == 0, restore.output.c_str());
            // A run killed once its record was whole (while it tidied up)
            // was not interrupted.
            const bool said = restore.output.find(" was interrupted ") != std::string::npos;
            QVERIFY(!said || killed);
            ++(said ? interrupted : finished);
        }
        const std::string after = quickDump(top);
        if (after != before)
            QFAIL(("round " + std::to_string(round) + " left the tree changed:\n" + restore.output)
                      .c_str());
        forgetSnapshot(state, name);
    }
    qInfo(
        "200 runs killed at random: %d interrupted mid-way, %d had finished, %d before a "
        "snapshot existed; every tree put back",
        interrupted, finished, nothingYet);
    QVERIFY(interrupted >= 50);
    unlockAll(top);
}

// An entry changed since its snapshot is left alone, unless the restore is
// told to go over the newer change (the window asked the user).
void VoskerJournalTest::anOlderSnapshotGoesOverANewerChangeOnlyWhenAsked() {
    Sandbox box;
    const std::string file = box.file("file", "x", 0666);
    const std::string state = box.folder("state", 0700);
    const std::string name = snapshotName("older");
    QCOMPARE(voskerWithState(state, {"reset", "-snapshot", name, file}).status, 0);
    ::chmod(file.c_str(), 0600);  // the newer change
    ProcessResult restore = voskerWithState(state, {"restore", name});
    QVERIFY2(restore.output.find("Skipped: " + file) != std::string::npos, restore.output.c_str());
    QCOMPARE(gw::test::modeOf(file), 0600u);
    restore = voskerWithState(state, {"restore", "-overNewerChanges", name});
    QVERIFY2(restore.status == 0, restore.output.c_str());
    QCOMPARE(gw::test::lastLine(restore.output), std::string("Restored 1 item"));
    QCOMPARE(gw::test::modeOf(file), 0666u);
    // Never a different inode under the same name, asked or not.
    ::unlink(file.c_str());
    box.file("file", "y", 0600);
    restore = voskerWithState(state, {"restore", "-overNewerChanges", name});
    QVERIFY2(restore.output.find("Skipped: " + file) != std::string::npos, restore.output.c_str());
    QCOMPARE(gw::test::modeOf(file), 0600u);
    forgetSnapshot(state, name);
}

// Two changes undone newest first, as the history offers them: putting back
// what the newer one found already right touches nothing, so the older one
// still finds its entries as it left them.
void VoskerJournalTest::theNewerUndoneFirstLeavesTheOlderToUndo() {
    Sandbox box;
    const std::string top = box.folder("tree", 0777);
    // Without an extension: its first bytes are read, so it is recorded by
    // the newer reset too, which finds it already right.
    const std::string file = box.file("tree/data", "x", 0666);
    const std::string state = box.folder("state", 0700);
    const std::string older = snapshotName("older");
    const std::string newer = snapshotName("newer");
    QCOMPARE(voskerWithState(state, {"reset", "-deep", "-snapshot", older, top}).status, 0);
    QCOMPARE(gw::test::modeOf(file), 0644u);
    QCOMPARE(voskerWithState(state, {"reset", "-deep", "-snapshot", newer, top}).status, 0);
    const ProcessResult first = voskerWithState(state, {"restore", newer});
    QVERIFY2(first.status == 0, first.output.c_str());
    const ProcessResult second = voskerWithState(state, {"restore", older});
    QVERIFY2(gw::test::lastLine(second.output) == "Restored 2 items", second.output.c_str());
    QCOMPARE(gw::test::modeOf(file), 0666u);
    QCOMPARE(gw::test::modeOf(top), 0777u);
    forgetSnapshot(state, older);
    forgetSnapshot(state, newer);
}

// A journal is read strictly: a line that is not what the writer writes
// refuses the whole restore and changes nothing, wherever the line is (the
// restore reads a journal as it goes; the last entry must be checked before
// the first is put back).
void VoskerJournalTest::hostileJournalsAreRefused_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("message");
    QTest::newRow("stamp naming no entry")
        << u"s/^stamp \\(.*\\) 0$/stamp \\1 7/"_s << u"is damaged"_s;
    QTest::newRow("stamp without a number")
        << u"s/^stamp \\(.*\\) 0$/stamp \\1/"_s << u"is damaged"_s;
    QTest::newRow("ACL as a plain attribute")
        << u"/^entry /s/ 0$/ 1 system.posix_acl_access x/"_s << u"is damaged"_s;
    QTest::newRow("attribute without a namespace")
        << u"/^entry /s/ 0$/ 1 plain x/"_s << u"is damaged"_s;
    QTest::newRow("command of capitals")
        << u"1s/reset$/RESET/"_s << u"is not one Grantwell wrote"_s;
    QTest::newRow("short digest") << u"/^entry /s/ - 0$/ abc 0/"_s << u"is damaged"_s;
    QTest::newRow("the last entry damaged")
        << u"/^entry 1 c /s/ 0$/ 1 plain x/"_s << u"is damaged"_s;
    QTest::newRow("a stamp given twice") << u"/^end$/i stamp 1.0 - - 0"_s << u"is damaged"_s;
    QTest::newRow("a line after the end") << u"$a entry"_s << u"is damaged"_s;
    // A stamp's time "=" is the time of the stamp before it.
    QTest::newRow("= with no stamp before")
        << u"s/^stamp [0-9.]* \\(.* 0\\)$/stamp = \\1/"_s << u"is damaged"_s;
    QTest::newRow("= in a version 3 journal")
        << u"1s/ 4 / 3 /;4,$s/^stamp [0-9.]* /stamp = /"_s << u"is damaged"_s;
    // The way down to a batch: folder names, never a path, each an inode.
    QTest::newRow("into in a version 3 journal")
        << u"1s/ 4 / 3 /;3a into 1 d 1:1"_s << u"is damaged"_s;
    QTest::newRow("into a name with a slash") << u"3a into 1 a%2Fb 1:1"_s << u"is damaged"_s;
    QTest::newRow("into without an inode") << u"3a into 1 d"_s << u"is damaged"_s;
}

void VoskerJournalTest::hostileJournalsAreRefused() {
    QFETCH(QString, edit);
    QFETCH(QString, message);
    Sandbox box;
    const std::string top = box.folder("tree", 0777);
    const std::vector<std::string> files{box.file("tree/a", "x", 0666),
                                         box.file("tree/b", "x", 0666),
                                         box.file("tree/c", "x", 0666)};
    const std::string state = box.folder("state", 0700);
    // A name for each row: one row that fails leaves its snapshot behind.
    static int row = 0;
    const std::string name = snapshotName("hostile-" + std::to_string(++row));
    QCOMPARE(voskerWithState(state, {"reset", "-deep", "-snapshot", name, top}).status, 0);
    const std::string journal = gw::test::runningAsRoot() ? "/var/lib/grantwell/undo/" + name
                                                          : state + "/grantwell/undo/" + name;
    ::chmod(top.c_str(), 0705);
    for (const auto& file : files)
        ::chmod(file.c_str(), 0604);
    QCOMPARE(gw::test::runProcess({"sed", "-i", "-e", edit.toStdString(), journal}).status, 0);
    const ProcessResult restore = voskerWithState(state, {"restore", name});
    QCOMPARE(restore.status, 1);
    QVERIFY2(restore.output.find(message.toStdString()) != std::string::npos,
             restore.output.c_str());
    QCOMPARE(gw::test::modeOf(top), 0705u);
    for (const auto& file : files)
        QCOMPARE(gw::test::modeOf(file), 0604u);
    forgetSnapshot(state, name);
}

QTEST_GUILESS_MAIN(VoskerJournalTest)
#include "tst_vosker_journal.moc"
