// Vosker as root on paths an ordinary user controls: the user may swap,
// link or hard-link anything under the item while the administrator types
// the password, and root must still change nothing but the item shown.
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <memory>

#include <algorithm>
#include <csignal>
#include <memory>

#include <QTest>

#include "platform/item.h"
#include "support/process_runner.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::test::ProcessResult;
using gw::test::Sandbox;

namespace {

constexpr uid_t kNobody = 65534;
// Under the sanitizers each run of Vosker costs many times more: the races
// run in full in the ordinary build, and here enough to meet both outcomes.
#ifdef __SANITIZE_ADDRESS__
constexpr int kRacedRuns = 600;
#else
constexpr int kRacedRuns = 2000;
#endif
constexpr auto kLinkRefusal = "symbolic link before its last component";

ProcessResult vosker(std::vector<std::string> args) {
    args.insert(args.begin(), VOSKER_PATH);
    return gw::test::runProcess(args);
}

// What an outside file looked like, to prove root left it alone.
struct Snapshot {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::vector<std::string> xattrs;
    bool immutable = false;
    std::string acls;  // both lists as the kernel keeps them
    bool operator==(const Snapshot&) const = default;
};

std::string rawAttribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("none") : value.substr(0, static_cast<size_t>(size));
}

Snapshot snapshotOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return Snapshot{st.st_uid,
                    st.st_gid,
                    st.st_mode & 07777,
                    S_ISREG(st.st_mode) ? gw::test::userXattrs(path) : std::vector<std::string>{},
                    S_ISREG(st.st_mode) && gw::test::isImmutable(path),
                    rawAttribute(path, "system.posix_acl_access") +
                        rawAttribute(path, "system.posix_acl_default")};
}

// The user's folder x holds the item x/dir/v; root's folder victim holds a
// file of the same name that the user must never reach through root.
struct Setup {
    Sandbox box;
    std::string x, dir, item, swap, victimDir, victim;

    Setup() {
        victimDir = box.folder("victim", 0755);
        victim = box.file("victim/v", "root's own\n", 0600);
        gw::test::setXattr(victim, "user.keep", "1");
        x = box.folder("x", 0755);
        dir = box.folder("x/dir", 0755);
        item = box.file("x/dir/v", "mine\n", 0600);
        swap = box.link("x/swap", victimDir);
        for (const auto& path : {x, dir, item}) {
            ::lchown(path.c_str(), kNobody, kNobody);
        }
        ::lchown(swap.c_str(), kNobody, kNobody);
    }
    std::string identityOf(const std::string& path) const {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return gw::platform::identityText({st.st_dev, st.st_ino});
    }
};

// An ordinary user's process that swaps x/dir and x/swap (a link to root's
// folder) as fast as it can, until it is stopped.
class Racer {
  public:
    Racer(const std::string& a, const std::string& b) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(3);
            }
            // A test that dies (its watchdog) must not leave the racer
            // spinning: it goes with its parent. Set after the new
            // credentials, which clear it.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() == 1) {
                ::_exit(3);
            }
            for (;;) {
                ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
            }
        }
    }
    ~Racer() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    pid_t pid_ = -1;
};

// The three commands root runs for Grantwell, as the window asks for them.
void addCommandRows() {
    QTest::addColumn<QStringList>("command");
    QTest::newRow("reset") << QStringList{u"reset"_s, u"-username"_s, u"nobody"_s};
    QTest::newRow("owner") << QStringList{u"owner"_s, u"-username"_s, u"nobody"_s};
    QTest::newRow("group") << QStringList{u"group"_s, u"-groupname"_s, u"nogroup"_s};
    QTest::newRow("lock") << QStringList{u"lock"_s};
    QTest::newRow("mode") << QStringList{u"mode"_s, u"-set"_s, u"4020"_s, u"-clear"_s, u"400"_s};
    QTest::newRow("acl") << QStringList{u"acl"_s, u"-set"_s, u"u:nobody:rw,g:nogroup:r"_s};
}

// The command's words, then the item.
std::vector<std::string> commandLine(const QStringList& command, const std::string& item) {
    std::vector<std::string> args;
    for (const auto& word : command) {
        args.push_back(word.toStdString());
    }
    args.push_back(item);
    return args;
}

#define REQUIRE_ROOT()              \
    if (!gw::test::runningAsRoot()) \
    QSKIP("needs root: these are the runs behind the administrator prompt")

}  // namespace

class VoskerPrivilegedTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void commandsActOnTheItem_data();
    void commandsActOnTheItem();
    void racerNeverReachesAnotherFile_data();
    void racerNeverReachesAnotherFile();
    void hostileItemsAreRefused_data();
    void hostileItemsAreRefused();
    void matchingIdentityIsAccepted();
    void finalLinkIsStillResetAsTheLink();
    void deepResetNeverLeavesTheTree_data();
    void deepResetNeverLeavesTheTree();
    void rootReadsNothingThroughALink();
    void racerNeverFlipsTheMode();
    void aClosedFolderTellsNothing();
    void aParentStepIsRefused();
    void behindPkexecTheWordsAreThePolicys();
    void theOwnerItHasChangesNothing();
    void undoGivesNoSetIdToRewrittenContent();
    void undoWithoutProofGivesNoSpecialRights();
    void anotherAccountsSnapshotIsRefused();
    void oneAccountNeverPrunesAnothers();
    void aReusedInodeIsNotRestored();
    void systemItemsAreRefused_data();
    void otherPeoplesEntriesStayTheirs();
    void lostSpecialRightsAreNamed();
    void systemItemsAreRefused();
};

void VoskerPrivilegedTest::commandsActOnTheItem_data() {
    addCommandRows();
}

// The commands do what they say on an ordinary item: the owner command
// changes the owner only, the group command the group only, lock and unlock
// the immutable flag only, the mode command the bits it names only.
void VoskerPrivilegedTest::commandsActOnTheItem() {
    REQUIRE_ROOT();
    QFETCH(QStringList, command);
    Sandbox box;
    const std::string file = box.file("f", "text\n", 0600);
    const ProcessResult result = vosker(commandLine(command, file));
    QCOMPARE(result.output, std::string());
    QCOMPARE(result.status, 0);
    struct stat st {};
    ::lstat(file.c_str(), &st);
    if (command.front() == u"reset"_s) {
        QCOMPARE(st.st_uid, kNobody);
        QCOMPARE(st.st_mode & 07777, 0600U);  // private, so it stays closed to others
    } else if (command.front() == u"owner"_s) {
        QCOMPARE(st.st_uid, kNobody);
        QCOMPARE(st.st_gid, 0U);
        QCOMPARE(st.st_mode & 07777, 0600U);
    } else if (command.front() == u"mode"_s) {
        QCOMPARE(st.st_uid, 0U);
        QCOMPARE(st.st_mode & 07777, 04220U);
    } else if (command.front() == u"group"_s) {
        QCOMPARE(st.st_uid, 0U);
        const group* nogroup = ::getgrnam("nogroup");
        QVERIFY(nogroup);
        QCOMPARE(st.st_gid, nogroup->gr_gid);
        QCOMPARE(st.st_mode & 07777, 0600U);
    } else if (command.front() == u"acl"_s) {
        QCOMPARE(st.st_uid, 0U);
        QCOMPARE(st.st_mode & 07777, 0660U);  // the group bits show the mask
        QCOMPARE(gw::test::runProcess({"getfacl", "-cp", file}).output,
                 std::string("user::rw-\nuser:nobody:rw-\ngroup::---\ngroup:nogroup:r--\n"
                             "mask::rw-\nother::---\n\n"));
    } else {
        if (!gw::test::isImmutable(file)) {
            QSKIP("this file system has no immutable flag");
        }
        QCOMPARE(st.st_uid, 0U);
        QCOMPARE(vosker({"unlock", file}).status, 0);
        QVERIFY(!gw::test::isImmutable(file));
    }
}

void VoskerPrivilegedTest::racerNeverReachesAnotherFile_data() {
    addCommandRows();
    // Every command shares the body that opens the item: unlock too.
    QTest::newRow("unlock") << QStringList{u"unlock"_s};
}

// Thousands of root runs against a folder that an ordinary user swaps for
// a link to root's folder: each run either acts on the user's own item or
// refuses with a clear message; root's file never changes.
void VoskerPrivilegedTest::racerNeverReachesAnotherFile() {
    REQUIRE_ROOT();
    QFETCH(QStringList, command);
    Setup setup;
    const Snapshot victimBefore = snapshotOf(setup.victim);
    const std::vector<std::string> args = commandLine(command, setup.item);

    int acted = 0;
    int refused = 0;
    {
        Racer racer(setup.dir, setup.swap);
        QVERIFY(racer.running());
        for (int run = 0; run < kRacedRuns; ++run) {
            const ProcessResult result = vosker(args);
            if (result.status == 0) {
                ++acted;
            } else {
                QVERIFY2(
                    result.status == 1 && result.output.find(kLinkRefusal) != std::string::npos,
                    result.output.c_str());
                ++refused;
            }
            QVERIFY2(
                snapshotOf(setup.victim) == victimBefore,
                ("root changed the file outside the item on run " + std::to_string(run)).c_str());
        }
        QVERIFY(racer.running());
    }
    // Both outcomes must have happened, or the race did not really race.
    qInfo("%s: %d runs acted on the item, %d refused the swapped path, 0 reached another file",
          qPrintable(command.front()), acted, refused);
    QVERIFY(refused > 0);
    QVERIFY(acted > 0);
}

// The whole tree x as root while its folder dir and a link to root's folder
// keep trading places: every entry is opened in its folder and never
// followed, so root's folder and file stay as they were.
void VoskerPrivilegedTest::deepResetNeverLeavesTheTree_data() {
    QTest::addColumn<QStringList>("command");
    QTest::newRow("reset") << QStringList{u"reset"_s, u"-deep"_s, u"-username"_s, u"nobody"_s};
    QTest::newRow("acl") << QStringList{u"acl"_s, u"-deep"_s, u"-set"_s,
                                        u"u:nobody:rwX,d:u:nobody:rwx"_s};
}

void VoskerPrivilegedTest::deepResetNeverLeavesTheTree() {
    REQUIRE_ROOT();
    QFETCH(QStringList, command);
    Setup setup;
    const Snapshot victimBefore = snapshotOf(setup.victim);
    const Snapshot folderBefore = snapshotOf(setup.victimDir);
    const std::vector<std::string> args = commandLine(command, setup.x);
    int whole = 0;
    int withFailures = 0;
    {
        Racer racer(setup.dir, setup.swap);
        QVERIFY(racer.running());
        for (int run = 0; run < kRacedRuns / 4; ++run) {
            const ProcessResult result = vosker(args);
            // An entry renamed between the listing and its opening fails alone.
            QVERIFY2(result.status == 0 || result.status == 1, result.output.c_str());
            (result.status == 0 ? whole : withFailures) += 1;
            QVERIFY2(snapshotOf(setup.victim) == victimBefore &&
                         snapshotOf(setup.victimDir) == folderBefore,
                     ("root changed root's own folder on run " + std::to_string(run)).c_str());
        }
        QVERIFY(racer.running());
    }
    qInfo("%s -deep: %d whole runs, %d with an entry that moved away, 0 reached another file",
          qPrintable(command.front()), whole, withFailures);
    QVERIFY(whole > 0);
}

void VoskerPrivilegedTest::hostileItemsAreRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("message");
    const QStringList commands{u"reset"_s, u"owner"_s, u"lock"_s, u"mode"_s, u"acl"_s};
    for (const auto& command : commands) {
        const QByteArray c = command.toUtf8();
        QTest::newRow((c + " through a static link").constData())
            << command << u"static link"_s << QString::fromLatin1(kLinkRefusal);
        QTest::newRow((c + " of a hard link").constData())
            << command << u"hard link"_s << u"hard links"_s;
        QTest::newRow((c + " of a device node").constData())
            << command << u"device"_s << u"device node"_s;
        QTest::newRow((c + " of another inode").constData())
            << command << u"identity"_s << u"The item changed since it was checked"_s;
    }
}

// The ways a user can point root at a file that is not the one shown: each
// ends in a clear refusal and changes nothing.
void VoskerPrivilegedTest::hostileItemsAreRefused() {
    REQUIRE_ROOT();
    QFETCH(QString, command);
    QFETCH(QString, hostile);
    QFETCH(QString, message);
    Setup setup;
    std::vector<std::string> args{command.toStdString()};
    if (command == u"mode"_s) {
        args.insert(args.end(), {"-set", "4000"});
    } else if (command == u"acl"_s) {
        args.insert(args.end(), {"-set", "u:nobody:rwx"});
    } else if (command != u"lock"_s) {
        args.insert(args.end(), {"-username", "nobody"});
    }
    std::string target;
    if (hostile == u"static link"_s) {
        target = setup.swap + "/v";
    } else if (hostile == u"hard link"_s) {
        target = setup.box.path("x/hard");
        QVERIFY(::link(setup.victim.c_str(), target.c_str()) == 0);
    } else if (hostile == u"device"_s) {
        target = setup.box.path("x/null");
        QVERIFY(::mknod(target.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0);
    } else {
        target = setup.item;
        args.insert(args.end(), {"-identity", "1:1"});
    }
    const Snapshot targetBefore = snapshotOf(target);
    const Snapshot victimBefore = snapshotOf(setup.victim);
    args.push_back(target);

    const ProcessResult result = vosker(args);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.output.rfind("error: ", 0) == 0, result.output.c_str());
    QVERIFY2(result.output.find(message.toStdString()) != std::string::npos, result.output.c_str());
    QVERIFY(snapshotOf(setup.victim) == victimBefore);
    QVERIFY(snapshotOf(target) == targetBefore);
}

void VoskerPrivilegedTest::matchingIdentityIsAccepted() {
    REQUIRE_ROOT();
    Setup setup;
    QCOMPARE(::chmod(setup.item.c_str(), 0666), 0);
    const ProcessResult result = vosker(
        {"reset", "-username", "nobody", "-identity", setup.identityOf(setup.item), setup.item});
    QCOMPARE(result.output, std::string());
    QCOMPARE(result.status, 0);
    QCOMPARE(gw::test::modeOf(setup.item), 0644U);
}

// A link as the last component is what the user was shown: root resets the
// link itself and leaves its target as it was.
void VoskerPrivilegedTest::finalLinkIsStillResetAsTheLink() {
    REQUIRE_ROOT();
    Setup setup;
    const std::string link = setup.box.link("x/dir/to-victim", setup.victim);
    const Snapshot victimBefore = snapshotOf(setup.victim);
    const ProcessResult result = vosker({"reset", "-username", "nobody", link});
    QCOMPARE(result.output, std::string());
    QCOMPARE(result.status, 0);
    QCOMPARE(gw::test::ownerOf(link), kNobody);
    QVERIFY(snapshotOf(setup.victim) == victimBefore);
}

// As root the item is judged through its descriptor: a link the user made
// to a file in a folder closed to them makes root look at nothing through
// it (by path, root read its first bytes to decide a mode the link can't
// have, and so told the user whether it was a program).
void VoskerPrivilegedTest::rootReadsNothingThroughALink() {
    REQUIRE_ROOT();
    if (gw::test::runProcess({"strace", "-V"}).status != 0)
        QSKIP("no strace to see what root opens");
    Setup setup;
    const std::string closed = setup.box.folder("closed", 0700);
    const std::string program = closed + "/program";
    QCOMPARE(gw::test::runProcess({"cp", "/bin/true", program}).status, 0);
    ::chmod(program.c_str(), 0600);  // only its bytes say it is a program
    const std::string link = setup.box.link("x/dir/link", program);
    ::lchown(link.c_str(), kNobody, kNobody);
    const std::string log = setup.box.path("trace");
    const ProcessResult traced =
        // LeakSanitizer can't run under ptrace: a sanitized build traces without it.
        gw::test::runProcess({"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-e",
                              "trace=%file", "-o", log, VOSKER_PATH, "reset", "-username", "nobody",
                              link});
    QCOMPARE(traced.status, 0);
    const std::string calls = gw::test::runProcess({"cat", log}).output;
    QVERIFY2(calls.find("closed") == std::string::npos, calls.c_str());
    QCOMPARE(gw::test::ownerOf(link), kNobody);
    QCOMPARE(gw::test::modeOf(program), 0600U);
}

// The same link swapped in while root judges the mode: root's program in
// root's folder is never what decides the user's file's mode (by path, a
// run now and then gave the user's text file the program's 755, and so
// told the user what root's file was).
void VoskerPrivilegedTest::racerNeverFlipsTheMode() {
    REQUIRE_ROOT();
    Setup setup;
    QCOMPARE(gw::test::runProcess({"cp", "/bin/true", setup.victim}).status, 0);
    const gw::platform::UniqueFd item(::open(setup.item.c_str(), O_RDONLY | O_CLOEXEC));
    QVERIFY(item.valid());
    constexpr int kRuns = 300;
    int acted = 0;
    int flipped = 0;
    {
        Racer racer(setup.dir, setup.swap);
        QVERIFY(racer.running());
        for (int run = 0; run < kRuns; ++run) {
            QCOMPARE(::fchmod(item.get(), 0666), 0);
            const ProcessResult result = vosker({"reset", "-username", "nobody", setup.item});
            acted += result.status == 0;
            struct stat st {};
            QCOMPARE(::fstat(item.get(), &st), 0);
            flipped += (st.st_mode & 0111) != 0;
        }
        QVERIFY(racer.running());
    }
    qInfo("%d runs reset the text file, %d gave it a program's mode", acted, flipped);
    QVERIFY(acted > 0);
    QCOMPARE(flipped, 0);
}

// Behind pkexec a path is looked up as the person who asked: a name in a
// folder closed to them gets the same answer whether it exists or not, and
// what is there is not touched.
void VoskerPrivilegedTest::aClosedFolderTellsNothing() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string closed = box.folder("closed", 0700);
    const std::string there = box.file("closed/there", "root's\n", 0644);
    const Snapshot before = snapshotOf(there);
    std::vector<std::string> answers;
    for (const auto& name : {"there", "absent"}) {
        const std::string path = closed + "/" + name;
        const ProcessResult result = gw::test::runProcess(
            {"env", "PKEXEC_UID=65534", VOSKER_PATH, "reset", "-v", "-username", "nobody", path});
        QCOMPARE(result.status, 1);
        std::string output = result.output;
        for (size_t at = output.find(path); at != std::string::npos; at = output.find(path))
            output.replace(at, path.size(), "PATH");
        answers.push_back(output);
    }
    QCOMPARE(answers.front(), answers.back());
    QVERIFY(snapshotOf(there) == before);
    QCOMPARE(gw::test::ownerOf(there), 0U);
}

// A ".." step names a place other than the folder the path shows.
void VoskerPrivilegedTest::aParentStepIsRefused() {
    REQUIRE_ROOT();
    Setup setup;
    const Snapshot before = snapshotOf(setup.victim);
    for (const auto& command : {"reset", "owner", "lock"}) {
        const std::string path = setup.dir + "/../../victim/v";
        const ProcessResult result = vosker({command, "-username", "nobody", path});
        QCOMPARE(result.status, 1);
        QVERIFY2(result.output.find("holds \"..\"") != std::string::npos, result.output.c_str());
        QVERIFY(snapshotOf(setup.victim) == before);
    }
}

// Behind pkexec (PKEXEC_UID set, as pkexec sets it) the command word is
// matched exactly, as the policy matched it, and a reset without -username
// gives the item to the account that asked, never to root.
void VoskerPrivilegedTest::behindPkexecTheWordsAreThePolicys() {
    REQUIRE_ROOT();
    Setup setup;
    const auto behindPkexec = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"env", "PKEXEC_UID=65534", VOSKER_PATH});
        return gw::test::runProcess(args);
    };
    const Snapshot before = snapshotOf(setup.item);
    for (const auto& word : {"OWNER", "Reset", "LOCK"}) {
        const ProcessResult refused = behindPkexec({word, "-username", "root", setup.item});
        QCOMPARE(refused.status, 1);
        QCOMPARE(refused.output, "error: Unknown command: \"" + std::string(word) + "\"\n");
        QVERIFY(snapshotOf(setup.item) == before);
    }
    ::lchown(setup.item.c_str(), 0, 0);
    const ProcessResult reset = behindPkexec({"reset", setup.item});
    QCOMPARE(reset.status, 0);
    QCOMPARE(gw::test::ownerOf(setup.item), kNobody);
    // Run by root itself, the word is read as before and root means root.
    QCOMPARE(vosker({"RESET", setup.item}).status, 0);
    QCOMPARE(gw::test::ownerOf(setup.item), 0U);
}

// A chown to the owner a program already has would still make the kernel
// drop its set-id bits: no chown is made.
void VoskerPrivilegedTest::theOwnerItHasChangesNothing() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string tool = box.file("tool", "#!/bin/sh\n", 0755);
    QCOMPARE(::chmod(tool.c_str(), 06755), 0);
    for (const auto& account : {"root", "0"}) {
        const ProcessResult result = vosker({"owner", "-username", account, tool});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.output, std::string());
        QCOMPARE(gw::test::modeOf(tool), 06755U);
        const ProcessResult group = vosker({"group", "-groupname", account, tool});
        QCOMPARE(group.status, 0);
        QCOMPARE(group.output, std::string());
        QCOMPARE(gw::test::modeOf(tool), 06755U);
    }
    // A real change of group is made, and read back.
    const ProcessResult given = vosker({"group", "-v", "-groupname", "nogroup", tool});
    QCOMPARE(given.status, 0);
    QVERIFY2(given.output.find("Group set to nogroup") != std::string::npos, given.output.c_str());
    struct stat st {};
    QCOMPARE(::lstat(tool.c_str(), &st), 0);
    QCOMPARE(st.st_gid, kNobody);
}

namespace {

// Root's snapshots live in root's own folder: a name no other run uses.
std::string snapshotName(const char* what) {
    return "test-" + std::to_string(::getpid()) + "-" + what;
}

std::string rootSnapshot(const std::string& name) {
    return "/var/lib/grantwell/undo/" + name;
}

}  // namespace

// The attack: a root-owned set-uid program in the user's tree is reset (now
// the user's), the user rewrites it in place (same inode, same birth), and
// the administrator's undo must not make the user's code a set-uid-root
// program.
void VoskerPrivilegedTest::undoGivesNoSetIdToRewrittenContent() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string top = box.folder("tree", 0755);
    ::lchown(top.c_str(), kNobody, kNobody);
    const std::string tool = box.path("tree/tool");
    QCOMPARE(gw::test::runProcess({"cp", "/bin/true", tool}).status, 0);
    ::chmod(tool.c_str(), 04755);
    const std::string name = snapshotName("setuid");
    QCOMPARE(vosker({"reset", "-deep", "-username", "nobody", "-snapshot", name, top}).status, 0);
    QCOMPARE(gw::test::ownerOf(tool), kNobody);
    const ProcessResult rewritten = gw::test::runProcess(
        gw::test::asNobody({"sh", "-c", "printf '#!/bin/sh\\nid\\n' > \"$0\"", tool}));
    QCOMPARE(rewritten.status, 0);
    const ProcessResult restore = vosker({"restore", name});
    QVERIFY2(restore.output.find("Skipped: " + tool) != std::string::npos, restore.output.c_str());
    QCOMPARE(gw::test::modeOf(tool) & 06000, 0U);
    QCOMPARE(gw::test::ownerOf(tool), kNobody);
    ::unlink(rootSnapshot(name).c_str());
}

// A snapshot that can't prove a set-id file's content (made before
// snapshots recorded it) puts everything back but the special rights.
void VoskerPrivilegedTest::undoWithoutProofGivesNoSpecialRights() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string tool = box.file("tool", "#!/bin/sh\n", 04750);
    const std::string name = snapshotName("older");
    QCOMPARE(vosker({"reset", "-username", "nobody", "-snapshot", name, tool}).status, 0);
    // The same snapshot as the first version wrote it: no account, no
    // stamps, no digest.
    const std::string path = rootSnapshot(name);
    const ProcessResult older =
        gw::test::runProcess({"sed", "-i", "-e", "1s/.*/grantwell-undo 1/", "-e", "/^stamp /d",
                              "-e", "s/ [0-9a-f]\\{64\\} \\([0-9]*\\)$/ \\1/", path});
    QCOMPARE(older.status, 0);
    const ProcessResult restore = vosker({"restore", name});
    QVERIFY2(restore.status == 0, restore.output.c_str());
    QVERIFY2(
        restore.output.find("Restored without its special rights: " + tool) != std::string::npos,
        restore.output.c_str());
    QCOMPARE(gw::test::ownerOf(tool), 0U);
    QCOMPARE(gw::test::modeOf(tool), 0750U);
    ::unlink(path.c_str());
}

// Root restores only the snapshots of the account asking now.
void VoskerPrivilegedTest::anotherAccountsSnapshotIsRefused() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string item = box.file("item", "x", 0600);
    const std::string name = snapshotName("theirs");
    const auto behindPkexec = [](const char* uid, std::vector<std::string> args) {
        args.insert(args.begin(), {"env", std::string("PKEXEC_UID=") + uid, VOSKER_PATH});
        return gw::test::runProcess(args);
    };
    QCOMPARE(behindPkexec("65534", {"reset", "-snapshot", name, item}).status, 0);
    QCOMPARE(gw::test::ownerOf(item), kNobody);
    for (const auto& restore : {behindPkexec("1", {"restore", name}), vosker({"restore", name})}) {
        QCOMPARE(restore.status, 1);
        QCOMPARE(restore.output,
                 "error: The snapshot \"" + name + "\" was made for another account\n");
        QCOMPARE(gw::test::ownerOf(item), kNobody);
    }
    QCOMPARE(behindPkexec("65534", {"restore", name}).status, 0);
    QCOMPARE(gw::test::ownerOf(item), 0U);
    ::unlink(rootSnapshot(name).c_str());
}

// Root's folder keeps every account's snapshots: 25 of another account
// stay when this one's new snapshot prunes its own down to 20.
void VoskerPrivilegedTest::oneAccountNeverPrunesAnothers() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string item = box.file("item", "x", 0600);
    const auto fake = [](const std::string& name, uid_t account, int hoursAgo) {
        const std::string path = rootSnapshot(name);
        const std::string header = "grantwell-undo 2 " + std::to_string(account) + "\nend\n";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, header.data(), header.size()), ssize_t(header.size()));
        const time_t then = ::time(nullptr) - time_t{hoursAgo} * 3600;
        const timespec when[2] = {{then, 0}, {then, 0}};
        QCOMPARE(::futimens(fd, when), 0);
        ::close(fd);
    };
    // Root's folder made as Vosker makes it.
    const std::string first = snapshotName("first");
    QCOMPARE(vosker({"reset", "-snapshot", first, item}).status, 0);
    ::unlink(rootSnapshot(first).c_str());
    std::vector<std::string> theirs, mine;
    for (int i = 0; i < 25; ++i) {
        theirs.push_back(snapshotName(("other-" + std::to_string(i)).c_str()));
        fake(theirs.back(), 1, 48 + i);
        mine.push_back(snapshotName(("mine-" + std::to_string(i)).c_str()));
        fake(mine.back(), kNobody, 24 + i);
    }
    const std::string name = snapshotName("newest");
    QCOMPARE(gw::test::runProcess(
                 {"env", "PKEXEC_UID=65534", VOSKER_PATH, "reset", "-snapshot", name, item})
                 .status,
             0);
    const auto present = [](const std::string& snapshot) {
        return ::access(rootSnapshot(snapshot).c_str(), F_OK) == 0;
    };
    int mineLeft = 0;
    for (const auto& snapshot : mine)
        mineLeft += present(snapshot);
    QVERIFY(present(name));
    QVERIFY(mineLeft <= 19);  // other runs of this account may keep theirs too
    for (const auto& snapshot : theirs) {
        QVERIFY2(present(snapshot), snapshot.c_str());
        ::unlink(rootSnapshot(snapshot).c_str());
    }
    for (const auto& snapshot : mine)
        ::unlink(rootSnapshot(snapshot).c_str());
    ::unlink(rootSnapshot(name).c_str());
}

// On a disk without birth times (ext4 with 128-byte inodes) a recorded file
// deleted and replaced by a new one under the same inode number is not the
// one recorded: it keeps what it has.
void VoskerPrivilegedTest::aReusedInodeIsNotRestored() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string image = box.path("disk.img");
    const std::string mountPoint = box.folder("disk", 0755);
    if (gw::test::runProcess({"truncate", "-s", "32M", image}).status != 0 ||
        gw::test::runProcess({"mkfs.ext4", "-q", "-F", "-I", "128", image}).status != 0 ||
        gw::test::runProcess({"mount", "-o", "loop", image, mountPoint}).status != 0) {
        QSKIP("no ext4 image on a loop device here");
    }
    const std::unique_ptr<const char, void (*)(const char*)> unmount(
        mountPoint.c_str(), [](const char* path) {
            gw::test::runProcess({"umount", "-l", path});
        });
    const std::string top = mountPoint + "/tree";
    ::mkdir(top.c_str(), 0755);
    int reused = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string file = top + "/f";
        ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0640));
        ::chown(file.c_str(), 1, 1);
        struct stat before {};
        ::lstat(file.c_str(), &before);
        const std::string name = snapshotName("reused") + std::to_string(attempt);
        QCOMPARE(vosker({"reset", "-deep", "-username", "nobody", "-snapshot", name, top}).status,
                 0);
        ::unlink(file.c_str());
        ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
        struct stat after {};
        ::lstat(file.c_str(), &after);
        reused += after.st_ino == before.st_ino;
        const ProcessResult restore = vosker({"restore", name});
        QCOMPARE(gw::test::ownerOf(file), 0U);  // the new file's own owner
        QCOMPARE(gw::test::modeOf(file), 0600U);
        QVERIFY2(restore.output.find("Skipped: " + file) != std::string::npos,
                 restore.output.c_str());
        ::unlink(file.c_str());
        ::unlink(rootSnapshot(name).c_str());
    }
    qInfo("the inode number came back %d times in 10", reused);
}

namespace {

// Everything the tools a user trusts say of one item.
std::string dumpOf(const std::string& path) {
    const std::string quoted = "'" + path + "'";
    return gw::test::runProcess({"sh", "-c",
                                 "stat -c '%u %g %a %F' " + quoted + "; getfacl -p " + quoted +
                                     " 2>/dev/null; getfattr -h -d -m - " + quoted +
                                     " 2>/dev/null; lsattr -d " + quoted + " 2>/dev/null; true"})
        .output;
}

// A probe the test makes inside a real system place and removes after: the
// system's own files are never touched.
struct Probe {
    std::string path;
    std::vector<std::string> cleanup;
    ~Probe() {
        if (!cleanup.empty())
            gw::test::runProcess(cleanup);
    }
};

}  // namespace

void VoskerPrivilegedTest::systemItemsAreRefused_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("says");
    const QString system = u"belongs to the system: "_s;
    QTest::newRow("a new file under /etc") << u"etc"_s << system;
    QTest::newRow("a new file under /usr/local") << u"usr"_s << system;
    QTest::newRow("a new folder under /var/lib") << u"var"_s << system;
    QTest::newRow("a root file in a folder outside home and tmp") << u"srv"_s << system;
    QTest::newRow("a person's home folder itself") << u"home"_s << u"'s home folder: "_s;
    QTest::newRow("a mount point") << u"mount"_s << u"will NOT reset the volume"_s;
    QTest::newRow("the user's own file (allowed)") << u"own"_s << QString();
}

// As root Vosker refuses the system's items, whatever it is asked, with one
// sentence, and changes nothing.
void VoskerPrivilegedTest::systemItemsAreRefused() {
    REQUIRE_ROOT();
    QFETCH(QString, place);
    QFETCH(QString, says);
    const std::string tag = "grantwell-probe-" + std::to_string(::getpid());
    Sandbox box;
    Probe probe;
    if (place == u"etc"_s || place == u"usr"_s) {
        probe.path = (place == u"etc"_s ? "/etc/" : "/usr/local/") + tag;
        QVERIFY(gw::test::runProcess({"sh", "-c", "umask 022; echo probe > '" + probe.path + "'"})
                    .status == 0);
        probe.cleanup = {"rm", "-f", probe.path};
    } else if (place == u"var"_s) {
        probe.path = "/var/lib/" + tag;
        QCOMPARE(::mkdir(probe.path.c_str(), 0755), 0);
        probe.cleanup = {"rmdir", probe.path};
    } else if (place == u"srv"_s) {
        // Outside the system's folders, but root's and outside anyone's home.
        probe.path = "/" + tag;
        QCOMPARE(::mkdir(probe.path.c_str(), 0755), 0);
        probe.cleanup = {"rmdir", probe.path};
    } else if (place == u"home"_s) {
        const std::string user = "gwprobe" + std::to_string(::getpid() % 100000);
        if (gw::test::runProcess({"useradd", "-m", "-d", "/home/" + user, user}).status != 0)
            QSKIP("no useradd to make a person with a home folder");
        probe.path = "/home/" + user;
        probe.cleanup = {"userdel", "-r", user};
    } else if (place == u"mount"_s) {
        probe.path = box.folder("disk", 0755);
        if (::mount("tmpfs", probe.path.c_str(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs to mount");
        probe.cleanup = {"umount", "-l", probe.path};
    } else {
        probe.path = box.file("mine", "x", 0600);
        ::chown(probe.path.c_str(), kNobody, kNobody);
    }
    for (const auto& command :
         {std::vector<std::string>{"reset", "-username", "nobody"},
          std::vector<std::string>{"owner", "-username", "nobody"},
          std::vector<std::string>{"lock"}, std::vector<std::string>{"mode", "-set", "4000"},
          std::vector<std::string>{"acl", "-set", "u:nobody:rwx"}}) {
        const std::string before = dumpOf(probe.path);
        std::vector<std::string> args = command;
        args.push_back(probe.path);
        const ProcessResult result = vosker(args);
        if (says.isEmpty()) {
            QVERIFY2(result.status == 0, result.output.c_str());
            vosker({"unlock", probe.path});
            continue;
        }
        QCOMPARE(result.status, 1);
        QVERIFY2(result.output.find(says.toStdString()) != std::string::npos,
                 result.output.c_str());
        QCOMPARE(std::count(result.output.begin(), result.output.end(), '\n'), 1L);
        QCOMPARE(dumpOf(probe.path), before);
    }
}

// A deep reset as root over a tree of three owners: with -keepOtherOwners
// the entries of the two others keep their owner, group, mode and ACL (a
// folder of theirs is still walked); without it everything is the
// requester's.
void VoskerPrivilegedTest::otherPeoplesEntriesStayTheirs() {
    REQUIRE_ROOT();
    for (const bool keep : {true, false}) {
        Sandbox box;
        const std::string top = box.folder("shared", 0755);
        const std::string mine = box.file("shared/mine", "x", 0666);
        const std::string theirs = box.file("shared/theirs", "x", 0600);
        const std::string folder = box.folder("shared/their folder", 0700);
        const std::string inside = box.file("shared/their folder/mine too", "x", 0666);
        ::chown(top.c_str(), kNobody, kNobody);
        ::chown(mine.c_str(), kNobody, kNobody);
        ::chown(theirs.c_str(), 1, 1);
        QVERIFY(gw::test::addAclEntry(theirs, kNobody, "r--"));
        ::chown(folder.c_str(), 2, 2);
        ::chown(inside.c_str(), kNobody, kNobody);
        const std::string theirsBefore = dumpOf(theirs);
        const std::string folderBefore = dumpOf(folder);
        std::vector<std::string> args{"reset", "-deep", "-username", "nobody"};
        if (keep)
            args.emplace_back("-keepOtherOwners");
        args.push_back(top);
        const ProcessResult result = vosker(args);
        QVERIFY2(result.status == 0, result.output.c_str());
        QCOMPARE(gw::test::ownerOf(mine), kNobody);
        QCOMPARE(gw::test::modeOf(mine), 0644U);
        QCOMPARE(gw::test::modeOf(inside), 0644U);
        if (keep) {
            QCOMPARE(result.output,
                     std::string("Reset 3 items, 2 items of other people kept as they were\n"));
            QCOMPARE(dumpOf(theirs), theirsBefore);
            QCOMPARE(dumpOf(folder), folderBefore);
        } else {
            QCOMPARE(result.output, std::string("Reset 5 items\n"));
            QCOMPARE(gw::test::ownerOf(theirs), kNobody);
            QCOMPARE(gw::test::ownerOf(folder), kNobody);
        }
    }
}

// A program's set-id bits and capabilities don't survive a reset or a new
// owner: what went is said, per item and, for a tree, in one line.
void VoskerPrivilegedTest::lostSpecialRightsAreNamed() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string top = box.folder("tools", 0755);
    const auto program = [&](const char* name, mode_t mode, bool capability) {
        std::string path = box.path(std::string("tools/") + name);
        gw::test::runProcess({"cp", "/bin/true", path});
        ::chmod(path.c_str(), mode);
        if (capability)
            gw::test::runProcess({"setfattr", "-n", "security.capability", "-v",
                                  "0sAQAAAgAgAAAAAAAAAAAAAAAAAAA=", path});
        return path;
    };
    const std::string setuid = program("setuid", 04755, false);
    const std::string setgid = program("setgid", 02755, false);
    const std::string capable = program("capable", 0755, true);
    program("plain", 0755, false);
    const bool capabilities =
        gw::test::runProcess({"getfattr", "-n", "security.capability", capable}).status == 0;

    const ProcessResult single = vosker({"reset", "-username", "nobody", setuid});
    QCOMPARE(single.status, 0);
    QCOMPARE(single.output, "Special rights removed from " + setuid + ": set-user-ID\n");
    QCOMPARE(gw::test::modeOf(setuid), 0755U);

    ::chown(setuid.c_str(), 0, 0);  // chown first: it would clear the bit
    ::chmod(setuid.c_str(), 04755);
    const ProcessResult owner = vosker({"owner", "-username", "nobody", setgid});
    QCOMPARE(owner.output, "Special rights removed from " + setgid + ": set-group-ID\n");

    ::chmod(setgid.c_str(), 02755);
    const ProcessResult deep = vosker({"reset", "-deep", "-username", "nobody", top});
    QCOMPARE(deep.status, 0);
    const std::string expected = capabilities ? "3 programs lost their special rights: "
                                              : "2 programs lost their special rights: ";
    QVERIFY2(deep.output.find(expected) != std::string::npos, deep.output.c_str());
    QVERIFY(deep.output.find(setuid) != std::string::npos);
    QVERIFY(deep.output.find(setgid) != std::string::npos);
    QCOMPARE(deep.output.find(box.path("tools/plain")), std::string::npos);
    QVERIFY2(deep.output.rfind("Reset 5 items\n") == deep.output.size() - 14, deep.output.c_str());
}

QTEST_GUILESS_MAIN(VoskerPrivilegedTest)
#include "tst_vosker_privileged.moc"
