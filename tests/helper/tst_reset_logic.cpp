// The reset's decisions, with a scripted platform where real files can't
// be made to fail the way a test needs, and with real files for executable
// detection.
#include <sstream>

#include <QTest>

#include "helper/executable_detection.h"
#include "helper/item_reset.h"
#include "helper/xattr_clearing.h"
#include "platform/content_types.h"
#include "support/scripted_helper.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::test::ScriptedHelper;
using gw::test::ScriptedItem;

namespace {

// A verbose run over one path with no per-item extra, so each step writes the lines the tests
// compare.
vosker::RunSettings settingsFor(const std::string& path) {
    vosker::RunSettings settings;
    settings.verbose = true;
    settings.ownerName = "mia";
    settings.pathList = {vosker::ItemRequest{path, std::nullopt}};
    return settings;
}

}  // namespace

// The slots are declared here and defined below. Data-driven ones pair a _data() row builder with
// the test.
class ResetLogicTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void clearXattrsOutcomes_data();
    void clearXattrsOutcomes();
    void refusedLockLeavesQuarantine();
    void unreadableFlagsSkipProtectionsSilently();
    void failedRemovalSkipsAclStep();
    void executableDetectionOnRealFiles_data();
    void executableDetectionOnRealFiles();
    void unreadableHeadIsReportedAndAnswersNo();
    void closedClassesStayClosed_data();
    void closedClassesStayClosed();
};

// A failed listing reports code -1, and an empty one code 0; neither is fatal. Full success
// reports the count. Partial refusal is fatal with the refused count, and total refusal is fatal
// with its own message.
void ResetLogicTest::clearXattrsOutcomes_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<bool>("listingFails");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("fatal");
    const QStringList three{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("none") << QStringList() << QStringList() << false
                          << u"clearXattrs(on:) couldn't find any xattrs, code: 0\n"_s << QString();
    QTest::newRow("listing fails")
        << three << QStringList() << true
        << u"clearXattrs(on:) couldn't find any xattrs, code: -1\n"_s << QString();
    QTest::newRow("all removed") << three << QStringList() << false << u"Removed 3 xattrs\n"_s
                                 << QString();
    QTest::newRow("one refused") << three << QStringList{u"b"_s} << false << QString()
                                 << u"Unable to remove 1 xattrs"_s;
    QTest::newRow("all refused") << three << three << false << QString()
                                 << u"Unable to remove all the xattrs"_s;
}

// Scripts one item's attributes and refusals, then runs a verbose clearXattrs. A null result is
// compared as an empty fatal message.
void ResetLogicTest::clearXattrsOutcomes() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, refused);
    QFETCH(bool, listingFails);
    QFETCH(QString, output);
    QFETCH(QString, fatal);
    ScriptedHelper platform;
    ScriptedItem& scripted = platform.items["/f"];
    scripted.listingFails = listingFails;
    for (const auto& name : names) {
        scripted.xattrs[name.toStdString()] = "v";
    }
    for (const auto& name : refused) {
        scripted.refusedRemovals.insert(name.toStdString());
    }
    std::ostringstream out;
    const gw::platform::Item item("/f", gw::platform::FileKind::Regular);
    const auto result = vosker::clearXattrs(item, platform, true, out);
    QCOMPARE(QString::fromStdString(out.str()), output);
    QCOMPARE(result ? QString::fromStdString(*result) : QString(), fatal);
    // Every name is tried, even after a refusal.
    QCOMPARE(scripted.xattrs.size(), size_t(listingFails ? 3 : refused.size()));
}

// A refused lock removal on an immutable item fails the whole reset with status 1, naming the lock
// and the pending quarantine attribute, and no later platform call is made.
void ResetLogicTest::refusedLockLeavesQuarantine() {
    ScriptedHelper platform;
    ScriptedItem& scripted = platform.items["/f"];
    scripted.immutable = true;
    scripted.lockRefused = true;
    scripted.xattrs["com.apple.quarantine"] = "q";
    std::ostringstream out;
    const auto outcome =
        vosker::resetItem({"/f", std::nullopt}, settingsFor("/f"), platform.services(), out);
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.message,
             std::string("Unable to remove file lock, quarantine. Error: Operation not permitted"));
    QCOMPARE(platform.calls, std::vector<std::string>{});  // nothing after the failure
}

// With unreadable flags the protection step is skipped with no output, and the owner, attribute
// and ACL steps still run and succeed.
void ResetLogicTest::unreadableFlagsSkipProtectionsSilently() {
    ScriptedHelper platform;
    platform.items["/f"].flagsUnreadable = true;
    std::ostringstream out;
    const auto outcome =
        vosker::resetItem({"/f", std::nullopt}, settingsFor("/f"), platform.services(), out);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.message, std::string("S'all good"));
    QCOMPARE(QString::fromStdString(out.str()),
             u"Reset File owner, group and permissions reset\n"
             "clearXattrs(on:) couldn't find any xattrs, code: 0\n"
             "Cleared ACLs code: 0\n"_s);
    QCOMPARE(platform.calls, (std::vector<std::string>{"owner /f 501:20 420", "acl /f"}));
}

// The refused removal of a ends the run with that message before the ACL step, so the scripted ACL
// failure is never reached.
void ResetLogicTest::failedRemovalSkipsAclStep() {
    ScriptedHelper platform;
    ScriptedItem& scripted = platform.items["/f"];
    scripted.xattrs = {{"a", "1"}, {"b", "2"}};
    scripted.refusedRemovals = {"a"};
    scripted.aclCode = 1;
    std::ostringstream out;
    const auto outcome =
        vosker::resetItem({"/f", std::nullopt}, settingsFor("/f"), platform.services(), out);
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.message, std::string("Unable to remove 1 xattrs"));
    QVERIFY(std::find(platform.calls.begin(), platform.calls.end(), "acl /f") ==
            platform.calls.end());
}

// Without an extension the file's head decides, but a known head with an extension answers no.
// Folders answer yes whatever their name. Links are followed, and dangling or looping ones answer
// no, as do FIFOs and devices.
void ResetLogicTest::executableDetectionOnRealFiles_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("executable");
    QTest::newRow("Mach-O, no extension") << u"tool"_s << true;
    QTest::newRow("Mach-O universal") << u"fat"_s << true;
    QTest::newRow("Mach-O with extension") << u"tool.dat"_s << false;
    QTest::newRow("ELF") << u"elf"_s << true;
    QTest::newRow("three bytes") << u"short"_s << false;
    QTest::newRow("empty") << u"empty"_s << false;
    QTest::newRow("script") << u"run.command"_s << true;
    QTest::newRow("Perl counts as shell") << u"x.PL"_s << true;
    QTest::newRow("text") << u"notes.txt"_s << false;
    QTest::newRow("execute bit, no extension") << u"bin"_s << true;
    QTest::newRow("folder") << u"dir"_s << true;
    QTest::newRow("folder with extension") << u"dir.txt"_s << true;
    QTest::newRow("link to script") << u"to-script"_s << true;
    QTest::newRow("link to text") << u"to-text"_s << false;
    QTest::newRow("dangling link") << u"dangling"_s << false;
    QTest::newRow("looping link") << u"loop"_s << false;
    QTest::newRow("FIFO") << u"fifo"_s << false;
    QTest::newRow("device") << u"/dev/zero"_s << false;
}

void ResetLogicTest::executableDetectionOnRealFiles() {
    QFETCH(QString, item);
    QFETCH(bool, executable);
    gw::test::Sandbox box;
    // Each row's name says what its four-byte head stands for, and the test relies only on those
    // row names.
    box.file("tool", std::string("\xCF\xFA\xED\xFE", 4));
    box.file("fat", std::string("\xCA\xFE\xBA\xBE", 4));
    box.file("tool.dat", std::string("\xCF\xFA\xED\xFE", 4));
    // The literal is split because a hex escape takes every following hex digit, so "\x7FELF"
    // would swallow the E.
    box.file("elf", std::string("\x7F"
                                "ELF",
                                4));
    box.file("short", std::string("\x7F"
                                  "EL",
                                  3));
    box.file("empty");
    box.file("run.command", "echo");
    box.file("x.PL", "print");
    box.file("notes.txt", "words");
    box.file("bin", "words", 0700);
    box.folder("dir");
    box.folder("dir.txt");
    box.link("to-script", box.path("run.command"));
    box.link("to-text", box.path("notes.txt"));
    box.link("dangling", box.path("gone"));
    box.link("loop", box.path("loop"));
    box.fifo("fifo");
    // Rows starting with '/' name a system path, used by the device row. The others are resolved
    // inside the sandbox.
    const std::string path =
        item.startsWith(u'/') ? item.toStdString() : box.path(item.toStdString());
    gw::platform::LinuxContentTypes types;
    std::ostringstream out;
    QCOMPARE(vosker::shouldBeExecutable(path, types, out), executable);
    // Real, readable items must be judged without any diagnostic output.
    QCOMPARE(out.str(), std::string());
}

// An unreadable head is reported and answers no. A missing item answers no with a properties
// failure. The second message is appended, hence endsWith.
void ResetLogicTest::unreadableHeadIsReportedAndAnswersNo() {
    ScriptedHelper platform;
    platform.items["/tool"].headUnreadable = true;
    std::ostringstream out;
    QVERIFY(!vosker::shouldBeExecutable("/tool", platform, out));
    QCOMPARE(out.str(), std::string("MachO: Permission denied\n"));
    QVERIFY(!vosker::shouldBeExecutable("/gone", platform, out));
    QVERIFY(QString::fromStdString(out.str()).endsWith(
        u"shouldBeExecutable(file:) failed to get properties from /gone\n"_s));
}

// Classes closed now stay closed, and classes opened beyond plain are cut back to plain. The owner
// always regains plain's owner bits: locked out owner, 0000 gives 0600. Special bits drop out:
// 04700 gives 0700. Open to all, 0666 against 0644, gives 0644.
void ResetLogicTest::closedClassesStayClosed_data() {
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("groupEntry");  // -1: no access ACL
    QTest::addColumn<int>("expected");
    QTest::newRow("private key") << 0644 << 0600 << -1 << 0600;
    QTest::newRow("private folder") << 0755 << 0700 << -1 << 0700;
    QTest::newRow("locked out owner") << 0644 << 0000 << -1 << 0600;
    QTest::newRow("group only") << 0644 << 0640 << -1 << 0640;
    QTest::newRow("others only") << 0755 << 0705 << -1 << 0705;
    QTest::newRow("open to all") << 0644 << 0666 << -1 << 0644;
    QTest::newRow("special bits aside") << 0755 << 04700 << -1 << 0700;
    // With an ACL the group bits are the mask: the owning group's own
    // entry decides.
    QTest::newRow("mask wider than the group") << 0644 << 0660 << 0 << 0600;
    QTest::newRow("group entry open") << 0644 << 0600 << 4 << 0640;
}

void ResetLogicTest::closedClassesStayClosed() {
    QFETCH(int, plain);
    QFETCH(int, current);
    QFETCH(int, groupEntry);
    QFETCH(int, expected);
    // A groupEntry of -1 becomes nullopt, meaning no access ACL. Otherwise it is that entry's
    // rights: with 4, current 0600 gives 0640.
    const auto entry =
        groupEntry < 0 ? std::nullopt : std::optional<unsigned>(unsigned(groupEntry));
    QCOMPARE(int(vosker::keptPrivate(mode_t(plain), mode_t(current), entry)), expected);
    // A mode that was never seen opens nothing.
    QCOMPARE(int(vosker::keptPrivate(mode_t(plain), std::nullopt, std::nullopt)), plain & 0700);
}

// No widgets are made, so a plain core application is enough.
QTEST_GUILESS_MAIN(ResetLogicTest)
#include "tst_reset_logic.moc"
