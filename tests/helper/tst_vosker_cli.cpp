// Vosker as a real process on real files.
#include <sys/stat.h>

#include <sstream>

#include <QTest>

#include "support/process_runner.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::test::ProcessResult;
using gw::test::Sandbox;

namespace {

constexpr uid_t kNobody = 65534;

ProcessResult vosker(std::vector<std::string> args, bool asNobody = false) {
    // Prepends VOSKER_PATH as the first argument, so callers pass only the command line; `args` is
    // taken by value, so the caller's vector is untouched. With `asNobody`, the whole vector,
    // program path included, is handed to gw::test::asNobody before runProcess.
    args.insert(args.begin(), VOSKER_PATH);
    return gw::test::runProcess(asNobody ? gw::test::asNobody(args) : args);
}

// A macro rather than a function because QSKIP has to return from the test that uses it. The `if`
// has no braces, so each use must be a whole statement, and an `else` written after it would bind
// to this `if`.
#define REQUIRE_ROOT()              \
    if (!gw::test::runningAsRoot()) \
    QSKIP("needs root (run the suite with sudo)")

}  // namespace

// Each private slot is one test; a slot ending in `_data` supplies rows that the slot of the same
// name reads back with QFETCH.
class VoskerCliTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void argumentErrors_data();
    void argumentErrors();
    void verboseResetOfOrdinaryFile();
    void modeFollowsContent_data();
    void modeFollowsContent();
    void lockAndQuarantine_data();
    void lockAndQuarantine();
    void removesAttributesAndAcl();
    void preserveOptionsLeaveThemAlone();
    void linkIsResetNotItsTarget();
    void volumeRootStopsBeforeAnythingIsReset();
    void hostilePathNames_data();
    void hostilePathNames();
    void namesCantForgeALine();
    void usernameOptionSetsOwner();
    void refusedOwnerChangeAsOrdinaryUser();
    void lockNotClearableAsOrdinaryUser();
    void firstFailureStopsTheRun();
    void unreadableOwnItemAsOrdinaryUser();
};

// Messages and their order, for every way the command line can be wrong.
// "%F" stands for an existing file's path.
void VoskerCliTest::argumentErrors_data() {
    // Each row gives the arguments, the exact expected standard output and the exit status; "%F"
    // may appear in both the arguments and the output.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("status");

    QTest::newRow("nothing") << QStringList{} << u"error: Not enough arguments.\n"_s << 1;
    QTest::newRow("command only") << QStringList{u"reset"_s} << u"error: Not enough arguments.\n"_s
                                  << 1;
    // A missing path is named only with -v; quiet or verbose, the run ends with "No files to
    // process" once no path is left.
    QTest::newRow("missing, quiet")
        << QStringList{u"reset"_s, u"/no/such/item"_s} << u"error: No files to process\n"_s << 1;
    QTest::newRow("missing, verbose")
        << QStringList{u"reset"_s, u"-v"_s, u"/no/such/item"_s}
        << u"Error: No such file or directory: /no/such/item\nerror: No files to process\n"_s << 1;
    // A relative path is refused as an unknown argument rather than resolved, and the path count
    // then falls to zero.
    QTest::newRow("relative path")
        << QStringList{u"reset"_s, u"relative/path"_s}
        << u"Unknown argument \"relative/path\"\nerror: No files to process\n"_s << 1;
    // Paths are checked before the command name: with an existing file left, the unknown command
    // is reported; with no usable path (next row), only "No files to process" appears.
    QTest::newRow("unknown command checked after paths")
        << QStringList{u"fix"_s, u"-v"_s, u"/no/such"_s, u"%F"_s}
        << u"Error: No such file or directory: /no/such\nerror: Unknown command: \"fix\"\n"_s << 1;
    QTest::newRow("no paths before command check")
        << QStringList{u"fix"_s, u"/no/such"_s} << u"error: No files to process\n"_s << 1;
    QTest::newRow("-username without value") << QStringList{u"reset"_s, u"%F"_s, u"-username"_s}
                                             << u"error: Not enough arguments.\n"_s << 1;
    // The volume check covers every path, even after a valid one; "/" is quoted as "/", while a
    // mount point is quoted by its name without the slash, "proc".
    QTest::newRow("volume root") << QStringList{u"reset"_s, u"%F"_s, u"/"_s}
                                 << u"error: Grantwell will NOT reset the volume, \"/\"\n"_s << 1;
    QTest::newRow("mount point") << QStringList{u"reset"_s, u"/proc"_s}
                                 << u"error: Grantwell will NOT reset the volume, \"proc\"\n"_s
                                 << 1;
    // The command is matched regardless of case: "RESET" on a plain file succeeds silently with
    // status 0.
    QTest::newRow("upper-case command") << QStringList{u"RESET"_s, u"%F"_s} << QString() << 0;
    // A file is a tree of one: the count, no "not yet available" any more.
    QTest::newRow("-deep") << QStringList{u"reset"_s, u"-deep"_s, u"%F"_s} << u"Reset 1 item\n"_s
                           << 0;
    // -identity 1:1 names a device and inode the file doesn't have, so under -deep the item is
    // counted failed and the run ends with status 1.
    QTest::newRow("-deep, another inode")
        << QStringList{u"reset"_s, u"-deep"_s, u"-identity"_s, u"1:1"_s, u"%F"_s}
        << u"error: %F: The item changed since it was checked\nReset 0 items, 1 failed\n"_s << 1;
    // An unknown option is printed, but it doesn't stop the run: the reset still goes ahead with
    // status 0.
    QTest::newRow("unknown option")
        << QStringList{u"reset"_s, u"-x"_s, u"%F"_s} << u"Unknown argument \"-x\"\n"_s << 0;
    QTest::newRow("mode without bits")
        << QStringList{u"mode"_s, u"%F"_s}
        << u"error: The mode command needs -set OCTAL or -clear OCTAL\n"_s << 1;
    // Bits must be octal and at most 7777: "0x1ff" fails on its characters, "17777" on its size,
    // and "680" (next rows) on the digit 8.
    QTest::newRow("mode, bits not octal")
        << QStringList{u"mode"_s, u"-set"_s, u"0x1ff"_s, u"%F"_s}
        << u"error: The mode bits \"0x1ff\" are not octal from 0 to 7777\n"_s << 1;
    QTest::newRow("mode, beyond the mode") << QStringList{u"mode"_s, u"-set"_s, u"17777"_s, u"%F"_s}
                                           << u"error: The mode bits \"17777\" are not octal from "
                                              u"0 to 7777\n"_s
                                           << 1;
    QTest::newRow("mode -deep without rights")
        << QStringList{u"mode"_s, u"-deep"_s, u"%F"_s}
        << u"error: mode -deep needs -files OCTAL or -folders OCTAL\n"_s << 1;
    QTest::newRow("mode -deep, files not octal")
        << QStringList{u"mode"_s, u"-deep"_s, u"-files"_s, u"680"_s, u"%F"_s}
        << u"error: The mode bits \"680\" are not octal from 0 to 7777\n"_s << 1;
    // In "-folders 300" the owner digit 3 has write and execute but no read; the message asks for
    // at least 500, owner read plus execute.
    QTest::newRow("mode -deep, folders shutting their owner out")
        << QStringList{u"mode"_s, u"-deep"_s, u"-folders"_s, u"300"_s, u"%F"_s}
        << u"error: Folders must stay readable and enterable by their owner (-folders with at "
           u"least 500)\n"_s
        << 1;
    QTest::newRow("owner without a name")
        << QStringList{u"owner"_s, u"%F"_s} << u"error: The owner command needs -username NAME\n"_s
        << 1;
    QTest::newRow("owner of an unknown account")
        << QStringList{u"owner"_s, u"-username"_s, u"no-such-account-here"_s, u"%F"_s}
        << u"error: There is no user account named \"no-such-account-here\"\n"_s << 1;
    QTest::newRow("group without a name")
        << QStringList{u"group"_s, u"%F"_s} << u"error: The group command needs -groupname NAME\n"_s
        << 1;
    QTest::newRow("group without a value") << QStringList{u"group"_s, u"%F"_s, u"-groupname"_s}
                                           << u"error: Not enough arguments.\n"_s << 1;
    // Lookup failures quote the given name as it stands, even one shaped like a path.
    QTest::newRow("group unknown, a path for a name")
        << QStringList{u"group"_s, u"-groupname"_s, u"/no-such-group"_s, u"%F"_s}
        << u"error: There is no group named \"/no-such-group\"\n"_s << 1;
    // Without -deep, a mismatched identity gives the message without the path in front; the -deep
    // reset row above prefixes it.
    QTest::newRow("group of another inode")
        << QStringList{u"group"_s, u"-groupname"_s, u"0"_s, u"-identity"_s, u"1:1"_s, u"%F"_s}
        << u"error: The item changed since it was checked\n"_s << 1;
    // An identity needs the DEVICE:INODE form; "12" has no colon and is rejected before anything
    // is done.
    QTest::newRow("identity not DEVICE:INODE")
        << QStringList{u"reset"_s, u"-identity"_s, u"12"_s, u"%F"_s}
        << u"error: The identity \"12\" is not DEVICE:INODE\n"_s << 1;
    QTest::newRow("identity without a value") << QStringList{u"reset"_s, u"%F"_s, u"-identity"_s}
                                              << u"error: Not enough arguments.\n"_s << 1;
    QTest::newRow("identity of another inode")
        << QStringList{u"unlock"_s, u"-identity"_s, u"1:1"_s, u"%F"_s}
        << u"error: The item changed since it was checked\n"_s << 1;
}

void VoskerCliTest::argumentErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(int, status);
    // A fresh sandbox for each row, so "%F" always names a real file holding "text".
    Sandbox box;
    const std::string file = box.file("a", "text");
    std::vector<std::string> argv;
    for (const auto& arg : args) {
        // Only an argument that is exactly "%F" is replaced; any other argument passes through
        // unchanged.
        argv.push_back(arg == u"%F"_s ? file : arg.toStdString());
    }
    const ProcessResult result = vosker(argv);
    QString expected = output;
    // The same placeholder in the expected text becomes the real path; for example, "error: %F:
    // The item changed…" gains the sandbox file's full path.
    expected.replace(u"%F"_s, QString::fromStdString(file));
    QCOMPARE(QString::fromStdString(result.output), expected);
    // Every diagnostic is expected on standard output; standard error must stay empty in every
    // row.
    QCOMPARE(result.errors, std::string());
    QCOMPARE(result.status, status);
}

void VoskerCliTest::verboseResetOfOrdinaryFile() {
    Sandbox box;
    // Mode 0666 gives the reset something to narrow; the verbose run prints one line for each
    // step, in this order: lock, ACL and quarantine check; owner, group and permissions;
    // attributes; ACLs.
    const std::string file = box.file("notes.txt", "hello", 0666);
    const ProcessResult result = vosker({"reset", "-v", file});
    QCOMPARE(QString::fromStdString(result.output),
             u"No need to update file lock, ACLs or quarantine info\n"
             "Reset File owner, group and permissions reset\n"
             "clearXattrs(on:) couldn't find any xattrs, code: 0\n"
             "Cleared ACLs code: 0\n"_s);
    QCOMPARE(result.status, 0);
    // Group and other write are removed: 0666 becomes 0644.
    QCOMPARE(gw::test::modeOf(file), mode_t(0644));
}

void VoskerCliTest::modeFollowsContent_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    // The explicit lengths make the byte arrays exactly as long as the literals' listed bytes.
    const QByteArray machO("\xCF\xFA\xED\xFE rest", 9);
    // The literal is split so the hex escape ends before "ELF"; E and F are hex digits and would
    // otherwise be read into the escape.
    const QByteArray elf(
        "\x7F"
        "ELF\x02\x01",
        6);
    // A file without an extension becomes 0755 only from its leading bytes; scripts become 0755
    // from their extension; text and empty files stay 0644.
    QTest::newRow("plain text") << QByteArray("notes.txt") << QByteArray("hi") << 0644;
    QTest::newRow("Mach-O, no extension") << QByteArray("tool") << machO << 0755;
    // With an extension, the same leading bytes give 0644: the extension wins over the content.
    QTest::newRow("Mach-O with extension") << QByteArray("tool.dat") << machO << 0644;
    QTest::newRow("ELF, no extension") << QByteArray("prog") << elf << 0755;
    QTest::newRow("shell script") << QByteArray("run.sh") << QByteArray("echo") << 0755;
    QTest::newRow("python script") << QByteArray("x.py") << QByteArray("pass") << 0755;
    QTest::newRow("empty, no extension") << QByteArray("empty") << QByteArray() << 0644;
    QTest::newRow("text, no extension") << QByteArray("README") << QByteArray("words") << 0644;
}

void VoskerCliTest::modeFollowsContent() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    Sandbox box;
    // Open to everyone: the reset narrows it to the plain rights.
    const std::string file = box.file(name.toStdString(), content.toStdString(), 0666);
    const ProcessResult result = vosker({"reset", file});
    QCOMPARE(result.output, std::string());
    QCOMPARE(result.status, 0);
    QCOMPARE(int(gw::test::modeOf(file)), mode);

    // Folders always keep execute; a FIFO is never opened and never blocks.
    const std::string folder = box.folder("dir", 0777);
    const std::string fifo = box.fifo("pipe");
    // The FIFO is set to 0666 explicitly so the reset has rights to narrow, giving 0644 below.
    QCOMPARE(::chmod(fifo.c_str(), 0666), 0);
    QCOMPARE(vosker({"reset", folder, fifo}).status, 0);
    QCOMPARE(gw::test::modeOf(folder), mode_t(0755));
    QCOMPARE(gw::test::modeOf(fifo), mode_t(0644));
}

void VoskerCliTest::lockAndQuarantine_data() {
    QTest::addColumn<bool>("preserveAttributes");
    QTest::addColumn<QString>("line");
    // The first verbose line lists what was cleared; with -preserveAttributes, quarantine drops
    // out of it.
    QTest::newRow("default") << false << u"Reset file lock, quarantine\n"_s;
    QTest::newRow("-preserveAttributes") << true << u"Reset file lock\n"_s;
}

void VoskerCliTest::lockAndQuarantine() {
    REQUIRE_ROOT();
    QFETCH(bool, preserveAttributes);
    QFETCH(QString, line);
    Sandbox box;
    const std::string file = box.file("download.txt", "x", 0600);
    // A quarantine attribute and an ordinary one; the lock flag below needs root.
    QVERIFY(gw::test::setXattr(file, "com.apple.quarantine", "0081;5e1f;Safari;"));
    QVERIFY(gw::test::setXattr(file, "color", "red"));
    // Some file systems can't set the immutable flag; the test is then skipped instead of failing.
    if (!gw::test::setImmutable(file, true)) {
        QSKIP("this file system has no immutable flag");
    }
    std::vector<std::string> args{"reset", "-v"};
    if (preserveAttributes) {
        args.emplace_back("-preserveAttributes");
    }
    args.push_back(file);
    const ProcessResult result = vosker(args);
    QCOMPARE(result.status, 0);
    // Only the first line is checked; QVERIFY2 shows the whole output if it fails.
    QVERIFY2(QString::fromStdString(result.output).startsWith(line), result.output.c_str());
    QVERIFY(!gw::test::isImmutable(file));
    const auto left = gw::test::userXattrs(file);
    // The lock is cleared either way; the two attributes remain only with -preserveAttributes.
    QCOMPARE(left.size(), preserveAttributes ? size_t(2) : size_t(0));
}

void VoskerCliTest::removesAttributesAndAcl() {
    Sandbox box;
    const std::string file = box.file("f", "x", 0664);
    QVERIFY(gw::test::setXattr(file, "one", "1"));
    QVERIFY(gw::test::setXattr(file, "two", "2"));
    // The named entry goes to kNobody; where ACLs can't be set, the test is skipped.
    if (!gw::test::addAclEntry(file, kNobody, "rw")) {
        QSKIP("this file system has no ACLs");
    }
    const ProcessResult result = vosker({"reset", "-v", file});
    QCOMPARE(result.status, 0);
    // Both attributes are reported removed in one line, and the ACL line comes last.
    QVERIFY(QString::fromStdString(result.output).contains(u"Removed 2 xattrs\n"_s));
    QVERIFY(QString::fromStdString(result.output).endsWith(u"Cleared ACLs code: 0\n"_s));
    QVERIFY(gw::test::userXattrs(file).empty());
    // Only the three base entries remain, matching the new mode 0644.
    QCOMPARE(gw::test::aclText(file), std::string("u::rw-,g::r--,o::r--"));
    QCOMPARE(gw::test::modeOf(file), mode_t(0644));

    // A named entry widens the mask, so the group bits read rw-; the owning
    // group itself had nothing and still gets nothing.
    const std::string secret = box.file("secret", "x", 0600);
    QVERIFY(gw::test::addAclEntry(secret, kNobody, "rw"));
    // The group bits now show the ACL mask that the rw entry widened, so a 0600 file reads 0660.
    QCOMPARE(gw::test::modeOf(secret), mode_t(0660));
    const ProcessResult closed = vosker({"reset", "-v", secret});
    QCOMPARE(closed.status, 0);
    QVERIFY2(closed.output.find("Kept closed to the group and others\n") != std::string::npos,
             closed.output.c_str());
    // The owning group's entry had no rights, so the reset leaves the group and others at ---, not
    // at the mask's rw-.
    QCOMPARE(gw::test::aclText(secret), std::string("u::rw-,g::---,o::---"));
}

void VoskerCliTest::preserveOptionsLeaveThemAlone() {
    Sandbox box;
    // The preserve options keep attributes and ACLs, but the mode is still narrowed; their two
    // verbose lines become "were not altered".
    const std::string file = box.file("f", "x", 0664);
    QVERIFY(gw::test::setXattr(file, "keep", "1"));
    if (!gw::test::addAclEntry(file, kNobody, "r")) {
        QSKIP("this file system has no ACLs");
    }
    const ProcessResult result =
        vosker({"reset", "-v", "-preserveAttributes", "-preserveACLs", file});
    QCOMPARE(result.status, 0);
    QCOMPARE(QString::fromStdString(result.output),
             u"No need to update file lock, ACLs or quarantine info\n"
             "Reset File owner, group and permissions reset\n"
             "Attributes were not altered\n"
             "ACLs were not altered\n"_s);
    QCOMPARE(gw::test::userXattrs(file), std::vector<std::string>{"keep"});
    // The named entry survives and is written with its numeric uid.
    QVERIFY(QString::fromStdString(gw::test::aclText(file)).contains(u"u:65534:r"_s));
}

void VoskerCliTest::linkIsResetNotItsTarget() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string target = box.file("target.sh", "echo", 0600);
    QVERIFY(gw::test::setXattr(target, "keep", "1"));
    const std::string link = box.link("link", target);
    // lchown changes the link itself, so the reset has a non-root owner on the link to put back to
    // root (uid 0).
    QCOMPARE(::lchown(link.c_str(), kNobody, kNobody), 0);
    const ProcessResult result = vosker({"reset", link});
    QCOMPARE(result.status, 0);
    QCOMPARE(gw::test::ownerOf(link), uid_t(0));
    // The target keeps its mode and attribute, showing the link was never followed.
    QCOMPARE(gw::test::modeOf(target), mode_t(0600));
    QCOMPARE(gw::test::userXattrs(target), std::vector<std::string>{"keep"});
    // A dangling link and a loop are items like any other.
    const std::string dangling = box.link("dangling", box.path("gone"));
    const std::string loop = box.link("loop", box.path("loop"));
    QCOMPARE(vosker({"reset", dangling, loop}).status, 0);
}

void VoskerCliTest::volumeRootStopsBeforeAnythingIsReset() {
    Sandbox box;
    const std::string file = box.file("a", "x", 0600);
    QVERIFY(gw::test::setXattr(file, "keep", "1"));
    // Every argument is checked before any item is touched: the file listed before "/" keeps mode
    // 0600 and its attribute.
    const ProcessResult result = vosker({"reset", file, "/"});
    QCOMPARE(result.status, 1);
    QCOMPARE(gw::test::modeOf(file), mode_t(0600));
    QCOMPARE(gw::test::userXattrs(file).size(), size_t(1));
}

// Every path Vosker prints is one line: a name holding a newline and a
// progress line prints escaped, and the reader sees only real progress.
void VoskerCliTest::namesCantForgeALine() {
    Sandbox box;
    const std::string top = box.folder("tree", 0700);
    // The name holds a newline followed by text shaped like a progress line.
    box.file("tree/x\nprogress 5 5", "x", 0600);
    // A tab and a trailing backslash, to check the escaping of both.
    box.file("tree/tab\there\\", "x", 0600);
    const ProcessResult result = vosker({"reset", "-deep", "-v", "-progress", top});
    QCOMPARE(result.status, 0);
    std::istringstream lines(result.output);
    std::string line;
    int progressLines = 0;
    while (std::getline(lines, line)) {
        // No real line may read as the forged progress line.
        QVERIFY2(line != "progress 5 5", result.output.c_str());
        // rfind at position 0 is a prefix test; the bool adds 1 or 0 to the count.
        progressLines += line.rfind("progress ", 0) == 0;
    }
    QVERIFY(progressLines >= 1);
    // In the output, the newline shows as a backslash and "n", the tab as "\t", and the backslash
    // is doubled.
    QVERIFY2(result.output.find(top + "/x\\nprogress 5 5\n") != std::string::npos,
             result.output.c_str());
    QVERIFY2(result.output.find(top + "/tab\\there\\\\\n") != std::string::npos,
             result.output.c_str());
}

void VoskerCliTest::hostilePathNames_data() {
    QTest::addColumn<QByteArray>("name");
    // Names that a shell would split, quote, expand or read as an option, and bytes that are not
    // valid UTF-8.
    QTest::newRow("spaces") << QByteArray("my file.txt");
    QTest::newRow("quotes") << QByteArray("it's \"quoted\".txt");
    QTest::newRow("dollar and backquote") << QByteArray("$(touch pwned)`id`$HOME");
    QTest::newRow("newline") << QByteArray("two\nlines");
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xff\xfe name");
    QTest::newRow("leading dash") << QByteArray("-v");
}

void VoskerCliTest::hostilePathNames() {
    QFETCH(QByteArray, name);
    Sandbox box;
    const std::string file = box.file(name.toStdString(), "x", 0666);
    QVERIFY(gw::test::setXattr(file, "color", "red"));
    // Each name must give the same result as an ordinary file: no output, status 0, mode 0644 and
    // no attributes left.
    const ProcessResult result = vosker({"reset", file});
    QCOMPARE(result.output, std::string());
    QCOMPARE(result.status, 0);
    QCOMPARE(gw::test::modeOf(file), mode_t(0644));
    QVERIFY(gw::test::userXattrs(file).empty());
    // Expects mode 0 at the sandbox path "pwned", so a file made there by the expanded name would
    // fail this check.
    QCOMPARE(gw::test::modeOf(box.path("pwned")), mode_t(0));  // nothing ran
}

void VoskerCliTest::usernameOptionSetsOwner() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string file = box.file("a", "x", 0600);
    // Run as root, -username nobody makes kNobody the owner without any output.
    const ProcessResult named = vosker({"reset", "-username", "nobody", file});
    QCOMPARE(named.output, std::string());
    QCOMPARE(gw::test::ownerOf(file), kNobody);
    const ProcessResult unknown = vosker({"reset", "-username", "no-such-account-x", file});
    QCOMPARE(unknown.status, 1);
    // The message carries a "Permissions Error" prefix and ends with an empty line.
    QCOMPARE(unknown.output, std::string("error: Permissions Error: There is no user account named "
                                         "\"no-such-account-x\"\n\n"));
}

void VoskerCliTest::refusedOwnerChangeAsOrdinaryUser() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string file = box.file("roots", "x", 0666);
    QVERIFY(gw::test::setXattr(file, "keep", "1"));
    // The run as nobody can't take a root-owned file; the refusal stops the item before its
    // permissions change, so 0666 stays.
    const ProcessResult result = vosker({"reset", file}, true);
    QCOMPARE(result.status, 1);
    QCOMPARE(result.output, std::string("error: Permissions Error: Operation not permitted\n\n"));
    QCOMPARE(gw::test::modeOf(file), mode_t(0666));
}

void VoskerCliTest::lockNotClearableAsOrdinaryUser() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string file = box.file("locked", "x", 0644);
    // The file is nobody's, so ownership is no obstacle, but clearing the immutable flag still
    // needs privilege: status 1, and the lock stays.
    QCOMPARE(::chown(file.c_str(), kNobody, kNobody), 0);
    if (!gw::test::setImmutable(file, true)) {
        QSKIP("this file system has no immutable flag");
    }
    const ProcessResult result = vosker({"reset", file}, true);
    QCOMPARE(result.status, 1);
    QCOMPARE(result.output,
             std::string("error: Unable to remove file lock. Error: Operation not permitted\n"));
    QVERIFY(gw::test::isImmutable(file));
}

void VoskerCliTest::firstFailureStopsTheRun() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string roots = box.file("roots", "x", 0600);
    const std::string mine = box.file("mine", "x", 0666);
    QCOMPARE(::chown(mine.c_str(), kNobody, kNobody), 0);
    // The root-owned item comes first; its failure ends the run, so "mine" stays 0666, although on
    // its own it resets fine (below).
    const ProcessResult result = vosker({"reset", roots, mine}, true);
    QCOMPARE(result.status, 1);
    QCOMPARE(gw::test::modeOf(mine), mode_t(0666));
    // Alone, the second item resets fine as its owner.
    QCOMPARE(vosker({"reset", mine}, true).status, 0);
    QCOMPARE(gw::test::modeOf(mine), mode_t(0644));
}

// An owner can reset an item it can't read: nothing may depend on opening it.
void VoskerCliTest::unreadableOwnItemAsOrdinaryUser() {
    REQUIRE_ROOT();
    Sandbox box;
    const std::string file = box.file("sealed", "x", 0600);
    QVERIFY(gw::test::setXattr(file, "color", "red"));
    const std::string dir = box.folder("sealed-dir", 0700);
    QVERIFY(gw::test::setXattr(dir, "color", "red"));
    // Both are given to nobody and stripped of every right, so the owner can't open either.
    for (const auto& item : {file, dir}) {
        QCOMPARE(::chown(item.c_str(), kNobody, kNobody), 0);
        QCOMPARE(::chmod(item.c_str(), 0), 0);
    }
    const ProcessResult result = vosker({"reset", "-v", file, dir}, true);
    QCOMPARE(result.status, 0);
    // The content check can't open the file and says so in the verbose output, yet the run still
    // succeeds.
    QVERIFY2(QString::fromStdString(result.output).contains(u"MachO: Permission denied"_s),
             result.output.c_str());
    // The owner's access is repaired; closed to everyone else, it stays so.
    QCOMPARE(gw::test::modeOf(file), mode_t(0600));
    QCOMPARE(gw::test::modeOf(dir), mode_t(0700));
    QVERIFY(gw::test::userXattrs(file).empty());
    QVERIFY(gw::test::userXattrs(dir).empty());
}

// A main without a GUI application; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(VoskerCliTest)
#include "tst_vosker_cli.moc"
