// The reset end to end: the real Vosker on real files with the event loop
// running. The helper's first run is made as the unprivileged account, as
// an ordinary user's would be; the substitute elevation program stands in
// for pkexec and marks its runs, which then run as root.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/controller/reset_controller.h"
#include "basalt/desktop/translations.h"
#include "platform/desktop/linux_inspection_platform.h"
#include "platform/item_changes.h"
#include "support/controller_fixture.h"
#include "support/elevation.h"
#include "support/process_runner.h"
#include "support/recording_alerts.h"
#include "support/scripted_panels.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::controller::controllerProgressState;
using gw::controller::ProgressMessage;
using gw::controller::ResetController;
using gw::test::SubstituteElevation;

namespace {

// The user and group id that the setpriv prefix in initTestCase drops to, and that giveToNobody
// assigns. Ownership checks compare against it, so it must match the 65534 written into that
// prefix.
constexpr uid_t kNobody = 65534;
// Used for waits on resets, walks and undos, which can take longer than QTRY's default timeout of
// five seconds when tens of thousands of entries are touched.
constexpr int kResetTimeoutMs = 10000;

// A path no shell or script should ever split.
const std::string kHostileName = "sp ace 'q' \"d\" $HOME `id` back\\slash\nnew line \xff";

// Writes a /bin/sh script called name into dir and returns its full path. The body is written
// after the shebang as given, so each body ends its own lines.
std::string writeScript(const QTemporaryDir& dir, const char* name, const std::string& body) {
    std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the chmod below makes the script executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
}

// lchown changes a symlink itself rather than its target. A failing QCOMPARE returns only from
// this helper, so the calling test records the failure but keeps going.
void giveToNobody(const std::string& path) {
    QCOMPARE(::lchown(path.c_str(), kNobody, kNobody), 0);
}

// The snapshots of one test, kept in a state folder the helper (run as
// nobody) can write, and forgotten however the test ends.
struct StateFolder {
    // Hands the folder to nobody so that the helper, running as that account, can write its
    // snapshots there. XDG_STATE_HOME is then set for this process and every program it starts
    // afterwards, replacing any earlier value.
    explicit StateFolder(std::string folder) : path(std::move(folder)) {
        giveToNobody(path);
        ::setenv("XDG_STATE_HOME", path.c_str(), 1);
    }
    // Unsets the variable rather than restoring an earlier value, so a later test that makes no
    // StateFolder does not write into this one's folder.
    ~StateFolder() { ::unsetenv("XDG_STATE_HOME"); }
    // Copying is forbidden because each copy's destructor would unset the variable while the
    // original was still in use.
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;
    // undoOutlivesTheWindow deletes snapshot files under this path.
    const std::string path;
};

}  // namespace

// init runs before every slot and initTestCase runs once, so the members below are shared by all
// tests. Each test builds its own controller through makeController.
class ResetFlowTest : public QObject {
    Q_OBJECT
    QTemporaryDir tools_;
    // Members are initialised in declaration order, so fixture_ exists before panels_ binds to its
    // scripted panels. Moving panels_ above fixture_ would bind a reference to an unconstructed
    // member.
    gw::test::ControllerFixture fixture_;
    gw::test::ScriptedPanels& panels_ = fixture_.panels;
    // Records every alert request and beep. Its answer field decides the reply that a question
    // receives.
    gw::test::RecordingAlerts alerts_;
    // Replaced in init, so each test builds its items in a fresh tree.
    std::unique_ptr<gw::test::Sandbox> sandbox_;
    // Both the reset and the undo runs go through this script, so whether a run is elevated
    // decides which account it runs as.
    std::string helper_;    // Vosker: as nobody, or as root when elevated
    std::string recorder_;  // records its arguments; fails unless elevated
    std::string copier_;    // cp as nobody, as the user's copy would be made
    // The file the recorder script appends to. It is removed in init, so recordedRuns sees only
    // the current test's runs.
    std::string argumentLog_;

    // Each controller gets services that run the given helper and the copier for the user named
    // nobody. Helpers other than helper_ are passed in by the tests that exercise the recorder, a
    // missing program or a broken one.
    std::unique_ptr<ResetController> makeController(const std::string& helper) {
        return std::make_unique<ResetController>(fixture_.services(helper, copier_, u"nobody"_s));
    }
    // Every progress pair the panel showed, in order.
    static std::shared_ptr<std::vector<ProgressMessage>> progressLog(ResetController& controller) {
        // The vector is held by a shared_ptr so the lambda's copy keeps it alive as long as the
        // connection. Because the controller is the context object, the connection ends when the
        // controller does. Only changes made after this call are logged, so front() is the first
        // message shown after the reset starts.
        auto log = std::make_shared<std::vector<ProgressMessage>>();
        QObject::connect(
            &controller, &ResetController::progressDisplayMessageChanged, &controller,
            [log, &controller]() { log->push_back(controller.progressDisplayMessage()); });
        return log;
    }
    // Compares whole pairs: both the heading and the detail must match one logged entry.
    static bool showed(const std::vector<ProgressMessage>& log, const ProgressMessage& message) {
        return std::find(log.begin(), log.end(), message) != log.end();
    }
    // A nested reset asks first (answered yes by the recorder) and starts
    // once it is answered.
    void resetInside(ResetController& controller) {
        // Counts only the requests that carry an answer, so alerts that ask nothing do not count
        // as the question.
        const auto questions = [this]() {
            return std::count_if(alerts_.requests().begin(), alerts_.requests().end(),
                                 [](const auto& request) { return bool(request.answered); });
        };
        // The count is taken first, so the wait below is for exactly one more answered question
        // than before this call.
        const auto before = questions();
        controller.resetPermissions();
        QTRY_COMPARE(questions(), before + 1);
        // The reset starts only once the answer has arrived through the event loop, so the state
        // is polled. A controller still in complete from an earlier run would pass this check at
        // once, which is why tests press Done between resets.
        QTRY_VERIFY(controller.progressState() != controllerProgressState::idle);
    }
    // Returns as soon as the state is complete, error or idle. A reset that has not yet left idle
    // would make this return immediately, so callers either start through resetInside or rely on a
    // single item switching to working at once, as usersOwnFileNeedsOneRun checks.
    static void waitForOutcome(ResetController& controller) {
        QTRY_VERIFY_WITH_TIMEOUT(controller.progressState() != controllerProgressState::working,
                                 kResetTimeoutMs);
    }
    // The argument lists the recorder was run with, in order.
    std::vector<std::vector<std::string>> recordedRuns() const {
        // The recorder writes each argument followed by a NUL, and closes each run with "--end--".
        // Binary mode keeps newlines and high bytes unchanged. Each marker opens a new empty list,
        // so one extra empty list is left after the last run and pop_back drops it. For example,
        // "a\0b\0--end--\0" becomes [[a,b],[]] and then [[a,b]]. With no log file, [[]] becomes an
        // empty list, so the size is 0.
        std::ifstream in(argumentLog_, std::ios::binary);
        std::vector<std::vector<std::string>> runs(1);
        std::string argument;
        while (std::getline(in, argument, '\0')) {
            if (argument == "--end--") {
                runs.emplace_back();
            } else {
                runs.back().push_back(argument);
            }
        }
        runs.pop_back();
        return runs;
    }

  private Q_SLOTS:
    void initTestCase() {
        basalt::installTranslations();
        // The tests change owners, mount a tmpfs and run setpriv, and all of these need root.
        if (!gw::test::runningAsRoot()) {
            QSKIP("the flow needs root to act as both the user and the administrator");
        }
        ::chmod(tools_.path().toLocal8Bit().constData(), 0755);
        // setpriv replaces the real and effective user and group ids and clears the supplementary
        // groups, so whatever follows has only nobody's rights.
        const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // When the substitute elevation has marked the run with GRANTWELL_TEST_ELEVATED, Vosker is
        // executed directly and keeps root. Otherwise it runs through setpriv as nobody.
        // VOSKER_PATH joins the surrounding literals by string-literal concatenation, and "$@"
        // passes each argument on as one word.
        helper_ = writeScript(tools_, "vosker",
                              "[ -n \"$GRANTWELL_TEST_ELEVATED\" ] && exec '" VOSKER_PATH
                              "' \"$@\"\n"
                              "exec " +
                                  asNobody + "'" VOSKER_PATH "' \"$@\"\n");
        argumentLog_ = tools_.filePath(u"arguments"_s).toStdString();
        // printf reuses its format for every argument, so each argument and the final marker end
        // in a NUL. The script exits 0 only when elevated. Otherwise it prints a permissions error
        // and exits 1, so the controller sees its first run fail and retries elevated, which gives
        // two recorded runs.
        recorder_ =
            writeScript(tools_, "recorder",
                        "printf '%s\\0' \"$@\" --end-- >> '" + argumentLog_ +
                            "'\n"
                            "[ -n \"$GRANTWELL_TEST_ELEVATED\" ] && exit 0\n"
                            "echo 'error: Permissions Error: Operation not permitted'\nexit 1\n");
        // cp runs as nobody, so the copy belongs to nobody; escalationFailsAndTheCopyIsReset
        // checks this with ownerOf(copy) == kNobody.
        copier_ = writeScript(tools_, "copier", "exec " + asNobody + "cp \"$@\"\n");
    }
    void init() {
        // Fresh settings keep switches chosen in one test from reaching the next.
        fixture_.freshSettings();
        sandbox_ = std::make_unique<gw::test::Sandbox>();
        alerts_.clear();
        // If no file exists yet, std::remove fails without effect.
        std::remove(argumentLog_.c_str());
    }

    // Each row gives the three switches and the options expected after "reset -username nobody". A
    // false reset switch adds the matching -preserve option, so the options name what is kept.
    void argumentsFollowTheOptions_data() {
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("acls");
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<QStringList>("options");
        // Literal rows: the expectation must not repeat the code's conditionals.
        QTest::newRow("defaults") << false << true << true << QStringList{};
        QTest::newRow("nested") << true << true << true << QStringList{u"-deep"_s};
        QTest::newRow("keep ACLs") << false << false << true << QStringList{u"-preserveACLs"_s};
        QTest::newRow("keep attributes")
            << false << true << false << QStringList{u"-preserveAttributes"_s};
        QTest::newRow("keep both")
            << false << false << false << QStringList{u"-preserveACLs"_s, u"-preserveAttributes"_s};
        // Setting all three shows that the options come in a fixed order: -deep, then
        // -preserveACLs, then -preserveAttributes.
        QTest::newRow("all three")
            << true << false << false
            << QStringList{u"-deep"_s, u"-preserveACLs"_s, u"-preserveAttributes"_s};
    }
    // No item is loaded and nothing runs; only the argument list built from the switches is
    // checked.
    void argumentsFollowTheOptions() {
        QFETCH(bool, nested);
        QFETCH(bool, acls);
        QFETCH(bool, attributes);
        QFETCH(QStringList, options);
        auto controller = makeController(helper_);
        controller->setResetNestedItems(nested);
        controller->setResetACLs(acls);
        controller->setResetAttributes(attributes);
        QStringList arguments;
        // The list is converted to a QStringList so that a mismatch makes QCOMPARE print both
        // lists in full.
        for (const auto& argument : controller->helperArguments()) {
            arguments << QString::fromStdString(argument);
        }
        QCOMPARE(arguments, QStringList({u"reset"_s, u"-username"_s, u"nobody"_s}) + options);
    }

    // The file is nobody's, so the helper running as nobody can reset it on its own. The
    // substitute elevation is still installed, so that any needless elevated run would appear in
    // receivedCommands.
    void usersOwnFileNeedsOneRun() {
        const std::string path = sandbox_->file("own file", "x", 0600);
        QVERIFY(gw::test::setXattr(path, "note", "dropped"));
        giveToNobody(path);
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        auto controller = makeController(helper_);
        controller->loadFile(path);
        controller->setMakeReadableByOthers(true);
        auto log = progressLog(*controller);
        controller->resetPermissions();
        // For a single item the state turns to working and monitoring pauses within this call,
        // with no event loop in between.
        QCOMPARE(controller->progressState(), controllerProgressState::working);
        QVERIFY(controller->progressShow());
        QVERIFY(controller->isMonitoringPaused());
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        QCOMPARE(controller->progressDisplayMessage(),
                 (ProgressMessage{u"Grantwell Completed"_s, u"own file"_s}));
        QCOMPARE(log->front(),
                 (ProgressMessage{u"Resetting file permissions..."_s, u"own file"_s}));
        QVERIFY(elevation.receivedCommands().empty());
        // Starting from 0600, the reset with readable-by-others on gives 0644. Because resetting
        // attributes is on by default, the user xattr is gone afterwards.
        QCOMPARE(gw::test::modeOf(path), 0644U);
        QVERIFY(gw::test::userXattrs(path).empty());
        // The record is read again only after the state turns complete, so this is polled.
        QTRY_VERIFY(controller->info().other.read);  // the record was refreshed
        QVERIFY(!controller->isMonitoringPaused());
        // The panel stays up after success until Done is pressed.
        QVERIFY(controller->progressShow());
        QTRY_VERIFY(alerts_.beeps() >= 1);
    }

    // A folder and everything in it: the count beside the switch, the panel
    // counting up to it, every entry reset.
    void aFolderAndEverythingInIt() {
        // Every entry belongs to nobody, so the walk needs no elevation.
        const std::string top = sandbox_->folder("tree", 0700);
        giveToNobody(top);
        for (int i = 0; i < 300; ++i) {
            const std::string file = sandbox_->file("tree/f" + std::to_string(i), "x", 0600);
            giveToNobody(file);
        }
        auto controller = makeController(helper_);
        controller->loadFile(top);
        // 301 is the folder itself plus its 300 files. The count is made in the background, so it
        // is polled.
        QTRY_COMPARE(controller->enclosedItems(), std::optional<quint64>(301));
        controller->setResetNestedItems(true);
        controller->setMakeReadableByOthers(true);  // so that every entry shows it was reached
        auto log = progressLog(*controller);
        resetInside(*controller);
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        // The detail "301 of 301" shows that the count the panel reached equals the total shown
        // beside the switch.
        QVERIFY(showed(*log, {u"Resetting file permissions..."_s, u"301 of 301"_s}));
        QCOMPARE(controller->progressFraction(), std::optional<double>(1.0));
        // With readable-by-others on, the folder goes from 0700 to 0755 and the last file made
        // goes from 0600 to 0644.
        QCOMPARE(gw::test::modeOf(top), 0755U);
        QCOMPARE(gw::test::modeOf(sandbox_->path("tree/f299")), 0644U);
    }

    // A program's special rights: said before a reset takes them, and after.
    void aProgramsSpecialRightsAreSaidBeforeAndAfter() {
        const std::string tool = sandbox_->file("tool", "#!/bin/sh\n", 0755);
        // The ownership change comes before the chmod to 04755, because on Linux changing the
        // owner of an executable clears set-user-ID. The other order would leave no special rights
        // to warn about.
        giveToNobody(tool);
        ::chmod(tool.c_str(), 04755);
        auto controller = makeController(helper_);
        controller->loadFile(tool);
        // The warning is available as soon as the item is loaded, before any reset.
        QCOMPARE(controller->specialRightsWarning(),
                 std::optional(u"Resetting it, or giving it to someone else or to another group, "
                               u"removes its special rights: set-user-ID"_s));
        // A single item is reset without a question, so resetPermissions is called directly.
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        // The detail names the item, then a line listing the rights removed together with the
        // item's full path.
        QCOMPARE(controller->progressDisplayMessage().detail,
                 u"tool\nSpecial rights removed from "_s + QString::fromStdString(tool) +
                     u": set-user-ID"_s);
        QCOMPARE(gw::test::modeOf(tool), 0755U);
        // The warning clears only after the record is read again, so it is polled.
        QTRY_VERIFY(!controller->specialRightsWarning());
    }

    // Other people's items inside a folder stay theirs unless the person
    // takes them: the count names them, and only then does the reset reach
    // them (behind the prompt, since they are not the user's).
    void otherPeoplesItemsStayTheirs() {
        // The folder and "mine" are nobody's, "root's" stays with root, and "daemon's" is given to
        // uid 1.
        const std::string top = sandbox_->folder("shared", 0755);
        giveToNobody(top);
        const std::string mine = sandbox_->file("shared/mine", "x", 0666);
        giveToNobody(mine);
        const std::string roots = sandbox_->file("shared/root's", "x", 0600);
        const std::string daemons = sandbox_->file("shared/daemon's", "x", 0640);
        QCOMPARE(::chown(daemons.c_str(), 1, 1), 0);
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        auto controller = makeController(helper_);
        controller->loadFile(top);
        // The 4 items are the folder and its three files; of these, the two not owned by nobody
        // are other people's.
        QTRY_COMPARE(controller->enclosedItems(), std::optional<quint64>(4));
        QCOMPARE(controller->otherPeoplesItems(), 2U);
        auto people = controller->otherPeople();
        // The names are sorted because the test does not rely on the order in which the controller
        // returns them.
        std::sort(people.begin(), people.end());
        QCOMPARE(people, (std::vector<std::string>{"daemon", "root"}));
        controller->setResetNestedItems(true);
        resetInside(*controller);
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        // With take-others off, only nobody's items are touched, so no elevated run happens. The
        // owner and mode of the other two are unchanged.
        QVERIFY(elevation.receivedCommands().empty());
        QCOMPARE(gw::test::modeOf(mine), 0644U);
        QCOMPARE(gw::test::ownerOf(roots), 0U);
        QCOMPARE(gw::test::modeOf(roots), 0600U);
        QCOMPARE(gw::test::ownerOf(daemons), 1U);
        QCOMPARE(gw::test::modeOf(daemons), 0640U);

        // Done returns the panel to idle, so the next resetInside wait means the new reset has
        // started.
        controller->progressDonePressed();
        controller->setTakeOtherPeoplesItems(true);
        resetInside(*controller);
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        // Taking the other items needs exactly one elevated run, which gives both files to nobody.
        QCOMPARE(elevation.receivedCommands().size(), 1U);
        QCOMPARE(gw::test::ownerOf(roots), kNobody);
        QCOMPARE(gw::test::ownerOf(daemons), kNobody);
        // The choice was for this folder only.
        controller->loadFile(mine);
        // Loading another item clears the take-others choice.
        QVERIFY(!controller->takeOtherPeoplesItems());
    }

    // A nested reset repairs the owner's access and opens nothing that was
    // closed to the group and others, unless the person asks for it.
    void privateItemsStayPrivate() {
        const std::string top = sandbox_->folder("project", 0755);
        const std::string ssh = sandbox_->folder("project/.ssh", 0700);
        const std::string key = sandbox_->file("project/.ssh/id_ed25519", "KEY", 0600);
        const std::string netrc = sandbox_->file("project/.netrc", "machine x", 0600);
        const std::string shared = sandbox_->file("project/notes.txt", "x", 0666);
        // Every entry is nobody's, so both resets run without elevation.
        for (const auto& path : {top, ssh, key, netrc, shared})
            giveToNobody(path);
        auto controller = makeController(helper_);
        controller->loadFile(top);
        controller->setResetNestedItems(true);
        // Readable-by-others is off by default.
        QVERIFY(!controller->makeReadableByOthers());
        resetInside(*controller);
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        // With readable-by-others off, modes closed to the group and others stay closed. The 0666
        // file loses only its group and other write bits.
        QCOMPARE(gw::test::modeOf(ssh), 0700U);
        QCOMPARE(gw::test::modeOf(key), 0600U);
        QCOMPARE(gw::test::modeOf(netrc), 0600U);
        QCOMPARE(gw::test::modeOf(shared), 0644U);  // it did go through

        controller->progressDonePressed();
        controller->setMakeReadableByOthers(true);
        resetInside(*controller);
        waitForOutcome(*controller);
        // With the switch on, 0700 becomes 0755 and 0600 becomes 0644.
        QCOMPARE(gw::test::modeOf(ssh), 0755U);
        QCOMPARE(gw::test::modeOf(key), 0644U);
        QCOMPARE(gw::test::modeOf(netrc), 0644U);
        // The choice was for this item only.
        controller->loadFile(shared);
        // Loading another item clears the readable-by-others choice.
        QVERIFY(!controller->makeReadableByOthers());
        controller->setResetNestedItems(false);
    }

    // Cancel stops the walk between two entries and says how far it got;
    // no administrator is asked.
    // Return resets; reaching inside a folder is asked first, with the count
    // and what goes, Cancel the default, and Cancel changes nothing.
    void aNestedResetAsksFirst() {
        // The folder and the file are left with root. The file also gets an ACL entry giving uid
        // 65534 read and write.
        const std::string top = sandbox_->folder("team", 0777);
        const std::string file = sandbox_->file("team/notes", "x", 0666);
        gw::test::addAclEntry(file, 65534, "rw-");
        auto controller = makeController(helper_);
        controller->loadFile(top);
        // The 2 items are the folder and the file inside it.
        QTRY_COMPARE(controller->enclosedItems(), std::optional<quint64>(2));
        controller->setResetNestedItems(true);
        // A false answer is a press of Cancel.
        alerts_.answer = false;
        controller->resetPermissions();
        QTRY_COMPARE(alerts_.requests().size(), 1U);
        const auto& question = alerts_.requests().front();
        QCOMPARE(question.messageText, u"Reset 2 items inside team?"_s);
        QCOMPARE(question.informativeText,
                 u"Their access lists and extended attributes will be removed."_s);
        QCOMPARE(question.confirmButton, std::optional(u"Reset"_s));
        // The wait gives a wrongly started reset time to show itself. The state staying idle and
        // the mode staying 0666 prove that Cancel changed nothing.
        QTest::qWait(200);
        QCOMPARE(controller->progressState(), controllerProgressState::idle);
        QCOMPARE(gw::test::modeOf(file), 0666U);
        // Keeping both lists, that is what it says; a single item is not asked.
        alerts_.clear();
        alerts_.answer = true;
        controller->setResetACLs(false);
        controller->setResetAttributes(false);
        resetInside(*controller);
        // With both switches off, the explanation speaks only of owner and permissions.
        QCOMPARE(alerts_.requests().front().informativeText,
                 u"Their owner and permissions will be reset."_s);
        waitForOutcome(*controller);
        controller->progressDonePressed();
        alerts_.clear();
        // A single file is loaded and reset directly; the none_of check below proves that no
        // question was answered.
        controller->loadFile(file);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QVERIFY(std::none_of(alerts_.requests().begin(), alerts_.requests().end(),
                             [](const auto& request) { return bool(request.answered); }));
    }

    void cancelStopsAFolderWalk() {
        const std::string disk = sandbox_->folder("disk", 0755);
        // The tmpfs has its own size and inode limits and a root mode of 755. If mounting fails,
        // the test is skipped.
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64m,nr_inodes=100k,mode=755") != 0)
            QSKIP("no tmpfs to build a large tree on quickly");
        // Unmounted however the test ends, or the sandbox can't be removed.
        const std::unique_ptr<const char, void (*)(const char*)> unmount(
            disk.c_str(), [](const char* path) { ::umount2(path, MNT_DETACH); });
        // The unique_ptr above is only a scope guard. Its deleter detaches the mount on every exit
        // from this test, including early returns from failed checks.
        const std::string top = disk + "/tree";
        ::mkdir(top.c_str(), 0700);
        giveToNobody(top);
        // 40 folders of 1000 files, plus the 40 folders and the top folder, make the 40,041 items
        // the detail is expected to end with.
        for (int folder = 0; folder < 40; ++folder) {
            const std::string dir = top + "/d" + std::to_string(folder);
            ::mkdir(dir.c_str(), 0700);
            giveToNobody(dir);
            for (int file = 0; file < 1000; ++file) {
                const std::string path = dir + "/" + std::to_string(file);
                ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
                giveToNobody(path);
            }
        }
        // Snapshots are written under this folder, and the undo at the end reads them back.
        const StateFolder state(sandbox_->folder("state of a stopped walk", 0700));
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        auto controller = makeController(helper_);
        controller->loadFile(top);
        controller->setResetNestedItems(true);
        controller->setMakeReadableByOthers(true);  // a folder reached no longer shows 700
        resetInside(*controller);
        // A progress fraction appears once the walk is counting, so the cancel lands partway
        // through it.
        QTRY_VERIFY_WITH_TIMEOUT(controller->progressFraction().has_value(), kResetTimeoutMs);
        controller->progressCancelPressed();
        waitForOutcome(*controller);
        // Folders still at 0700 were not reached. The count must be strictly between 0 and 40, so
        // that some folders were reached and some were not.
        const ProgressMessage shown = controller->progressDisplayMessage();
        int untouched = 0;
        for (int folder = 0; folder < 40; ++folder)
            untouched += gw::test::modeOf(top + "/d" + std::to_string(folder)) == 0700U;
        // A cancelled walk ends in the error state.
        QCOMPARE(controller->progressState(), controllerProgressState::error);
        QVERIFY2(shown.detail.startsWith(u"Stopped after "_s), qPrintable(shown.detail));
        // The total is formatted with a thousands separator.
        QVERIFY(shown.detail.endsWith(u" of 40,041 items"_s));
        QVERIFY(untouched > 0);
        QVERIFY(untouched < 40);
        QVERIFY(elevation.receivedCommands().empty());
        // As far as it went, the walk is taken back.
        controller->progressDonePressed();
        // The snapshot covers only what was reached, and undoing it returns every folder to 0700
        // and the files reached to 0600.
        QVERIFY(controller->undoAvailable());
        controller->undoReset();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->undoAvailable(), kResetTimeoutMs);
        for (int folder = 0; folder < 40; ++folder)
            QCOMPARE(gw::test::modeOf(top + "/d" + std::to_string(folder)), 0700U);
        QCOMPARE(gw::test::modeOf(top + "/d0/999"), 0600U);
    }

    // Behind the prompt a walk says how far it has come too.
    void anAdministratorsWalkShowsHowFarItCame() {
        // The tree is left with root, so the run as nobody fails and the walk happens elevated.
        const std::string top = sandbox_->folder("root's tree", 0700);
        for (int i = 0; i < 50; ++i)
            sandbox_->file("root's tree/f" + std::to_string(i), "x", 0600);
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        auto controller = makeController(helper_);
        controller->loadFile(top);
        controller->setResetNestedItems(true);
        controller->setTakeOtherPeoplesItems(true);  // root's, and root is another person here
        auto log = progressLog(*controller);
        resetInside(*controller);
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        // The pair shows that the elevated walk kept reporting its count under the
        // failed-first-attempt heading, up to 51 (the folder and its 50 files).
        QVERIFY(showed(*log, {u"First attempt failed"_s, u"51 of 51"_s}));
        QCOMPARE(controller->progressFraction(), std::optional<double>(1.0));
        QCOMPARE(gw::test::ownerOf(sandbox_->path("root's tree/f49")), kNobody);
        const auto commands = elevation.receivedCommands();
        QCOMPARE(commands.size(), 1U);
        // The single elevated command carries -progress.
        QVERIFY(std::find(commands.front().begin(), commands.front().end(), "-progress") !=
                commands.front().end());
    }

    void escalationSucceeds() {
        // The file is root's, so the first run as nobody fails and one elevated retry follows.
        const std::string path = sandbox_->file("root's file", "x", 0666);
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        auto controller = makeController(helper_);
        controller->loadFile(path);
        auto log = progressLog(*controller);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        QVERIFY(showed(
            *log, {u"First attempt failed"_s, u"Attempting again with privilege escalation"_s}));
        QCOMPARE(elevation.receivedCommands().size(), 1U);
        // The elevated reset gives the file to the user named in -username and sets its mode to
        // 0644. No save panel is requested.
        QCOMPARE(gw::test::ownerOf(path), kNobody);
        QCOMPARE(gw::test::modeOf(path), 0644U);
        QVERIFY(panels_.saveRequests.empty());
        QVERIFY(!controller->isMonitoringPaused());
    }

    // Undo puts back what the reset changed, with the rights the reset had:
    // the user's own for the user's file, the administrator's for root's.
    void undoTakesTheResetBack() {
        // Undo needs the snapshot written into this state folder.
        const StateFolder state(sandbox_->folder("state", 0700));
        const std::string own = sandbox_->file("own", "x", 0666);
        QVERIFY(gw::test::setXattr(own, "note", "kept"));
        giveToNobody(own);
        auto controller = makeController(helper_);
        // The spy is connected before the file is loaded, so it records every change of undo
        // availability from the start.
        QSignalSpy undoable(controller.get(), &ResetController::undoAvailableChanged);
        controller->loadFile(own);
        QVERIFY(!controller->undoAvailable());
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(gw::test::modeOf(own), 0644U);
        QVERIFY(controller->undoAvailable());
        controller->undoReset();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->undoAvailable(), kResetTimeoutMs);
        QCOMPARE(gw::test::modeOf(own), 0666U);
        // Undo puts back both the mode and the xattr that the reset removed.
        QCOMPARE(gw::test::userXattrs(own), std::vector<std::string>{"note"});
        // 0666 gives the group write again, and this shows up once the record is read again.
        QTRY_COMPARE(controller->info().group.write, true);  // the record was read again

        // A root-owned file, so its reset and its undo both run elevated.
        const std::string roots = sandbox_->file("root's", "x", 0600);
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        controller->loadFile(roots);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(gw::test::ownerOf(roots), kNobody);
        controller->undoReset();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->undoAvailable(), kResetTimeoutMs);
        QCOMPARE(gw::test::ownerOf(roots), 0U);
        QCOMPARE(gw::test::modeOf(roots), 0600U);
        const auto commands = elevation.receivedCommands();
        // Two elevated commands: the reset and the restore. The restore is three words, with
        // "restore" second.
        QCOMPARE(commands.size(), 2U);
        QCOMPARE(commands.back().size(), 3U);
        QCOMPARE(commands.back()[1], std::string("restore"));
        // Undoing the newest reset of an item asks nothing.
        QVERIFY(alerts_.requests().empty());
    }

    // Quit and start again: the item's reset is still offered for undo while
    // its snapshot is there, and not once it is gone.
    void undoOutlivesTheWindow() {
        // The snapshot lives on disk in this folder, so a new controller can find it after the
        // first is destroyed.
        const StateFolder state(sandbox_->folder("state after restart", 0700));
        const std::string own = sandbox_->file("kept over a restart", "x", 0666);
        giveToNobody(own);
        {
            auto first = makeController(helper_);
            first->loadFile(own);
            first->resetPermissions();
            waitForOutcome(*first);
            QCOMPARE(gw::test::modeOf(own), 0644U);
        }
        {
            auto again = makeController(helper_);
            again->loadFile(own);
            QVERIFY(again->undoAvailable());
            QCOMPARE(again->undoTitle(), u"Undo Reset"_s);
            again->undoReset();
            QTRY_VERIFY_WITH_TIMEOUT(!again->undoAvailable(), kResetTimeoutMs);
            QCOMPARE(gw::test::modeOf(own), 0666U);
        }
        {
            // A second reset writes a new snapshot, which is then deleted below.
            auto first = makeController(helper_);
            first->loadFile(own);
            first->resetPermissions();
            waitForOutcome(*first);
        }
        // The path is quoted, while the glob stays outside the quotes so the shell expands it.
        // Because of rm -f, the status is 0 even when nothing matches.
        QCOMPARE(gw::test::runProcess({"sh", "-c", "rm -f '" + state.path + "'/grantwell/undo/*"})
                     .status,
                 0);
        auto later = makeController(helper_);
        later->loadFile(own);
        QVERIFY(!later->undoAvailable());
    }

    // Two resets of one item in the history: what each was and when, and
    // the older taken back only after the user said yes to going over the
    // newer one.
    void anOlderResetIsTakenBackAfterAsking() {
        // Both resets run without elevation, so each entry is marked not elevated.
        const StateFolder state(sandbox_->folder("state for history", 0700));
        const std::string own = sandbox_->file("twice reset", "x", 0666);
        giveToNobody(own);
        auto controller = makeController(helper_);
        controller->loadFile(own);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(gw::test::modeOf(own), 0644U);
        ::chmod(own.c_str(), 0660);
        // reloadFile lets the controller see the 0660 mode set behind its back before the second
        // reset.
        controller->reloadFile();
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(gw::test::modeOf(own), 0640U);  // the group had rights, others none
        const auto& entries = controller->undoHistory().entries();
        QCOMPARE(entries.size(), 2U);
        for (const auto& entry : entries) {
            QCOMPARE(entry.done.kind, gw::controller::Change::Kind::reset);
            // Each entry covers one item and has a time within a minute of now.
            QCOMPARE(entry.facts.entries, 1U);
            QVERIFY(!entry.facts.elevated);
            QVERIFY(std::abs(entry.facts.when - QDateTime::currentSecsSinceEpoch()) < 60);
        }
        alerts_.answer = false;
        // Index 0 is the older reset, as the question's wording shows.
        controller->undoHistoryEntry(0);
        QTRY_COMPARE(alerts_.requests().size(), 1U);
        const auto question = alerts_.requests().front();
        QCOMPARE(question.messageText, u"Undo the older Reset of twice reset?"_s);
        QVERIFY2(
            question.informativeText.startsWith(u"A newer Reset of twice reset came after it"_s),
            qPrintable(question.informativeText));
        QCOMPARE(question.confirmButton, std::optional(u"Undo"_s));
        // After a No, the wait shows that the mode and the history both stay as they were.
        QTest::qWait(200);
        QCOMPARE(gw::test::modeOf(own), 0640U);
        QCOMPARE(controller->undoHistory().entries().size(), 2U);
        alerts_.clear();
        alerts_.answer = true;
        controller->undoHistoryEntry(0);
        // The yes answer undoes the older reset, returning the file to 0666 and leaving one entry.
        QTRY_COMPARE_WITH_TIMEOUT(controller->undoHistory().entries().size(), 1U, kResetTimeoutMs);
        QCOMPARE(gw::test::modeOf(own), 0666U);
        // The newer one, taken back now, goes over nothing newer: not asked,
        // and what changed since (everything) is said to be left alone.
        alerts_.clear();
        controller->undoHistoryEntry(0);
        QTRY_COMPARE_WITH_TIMEOUT(controller->undoHistory().entries().size(), 0U, kResetTimeoutMs);
        QTRY_COMPARE(alerts_.requests().size(), 1U);
        // The one request here is a report, not a question, and the mode stays 0666.
        QCOMPARE(alerts_.requests().front().messageText, u"Only part of it was undone"_s);
        QCOMPARE(gw::test::modeOf(own), 0666U);
    }

    // A dismissed prompt, or nobody to ask: the panel says which, no copy is
    // offered, and the item is as it was.
    void escalationEndsWithoutACopy_data() {
        // The behaviour is stored as an int and cast back, so the column needs only a type QTest
        // already knows.
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("reason");
        QTest::newRow("dismissed")
            << int(SubstituteElevation::Behaviour::Dismiss) << u"Cancelled by customer"_s;
        QTest::newRow("no agent") << int(SubstituteElevation::Behaviour::NoAgent)
                                  << u"No administrator prompt is available: no polkit "
                                     u"authentication agent is running"_s;
        QTest::newRow("no polkit") << int(SubstituteElevation::Behaviour::NoAuthority)
                                   << u"No administrator prompt is available: the polkit service "
                                      u"(polkitd) is not running"_s;
    }
    void escalationEndsWithoutACopy() {
        QFETCH(int, behaviour);
        QFETCH(QString, reason);
        // Root's 0600 file cannot be reset by nobody, so each row ends at the elevation step.
        const std::string path = sandbox_->file("root's file", "x", 0600);
        SubstituteElevation elevation(static_cast<SubstituteElevation::Behaviour>(behaviour));
        auto controller = makeController(helper_);
        controller->loadFile(path);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::error);
        QCOMPARE(controller->progressDisplayMessage(),
                 (ProgressMessage{u"Unable to reset the permissions"_s, reason}));
        // No save panel is requested and the owner stays root.
        QVERIFY(panels_.saveRequests.empty());
        QCOMPARE(gw::test::ownerOf(path), 0U);
        QVERIFY(!controller->isMonitoringPaused());
    }

    // Both runs fail: the copy at a new place is made with the user's
    // rights and reset without another prompt.
    void escalationFailsAndTheCopyIsReset() {
        // Readable, so the user can copy it, but not the user's to reset.
        const std::string path = sandbox_->file("report.txt", "content", 0666);
        // The destination folder is nobody's so that the copier, running as nobody, can write into
        // it.
        const std::string destination = sandbox_->folder("elsewhere", 0755);
        giveToNobody(destination);
        const std::string copy = destination + "/report copy.txt";
        // The scripted panel answers with the copy's path.
        panels_.answers = {copy};
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Fail);
        auto controller = makeController(helper_);
        controller->loadFile(path);
        auto log = progressLog(*controller);
        QSignalSpy panelShown(controller.get(), &ResetController::newLocationPanelShown);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        QVERIFY(showed(*log, {u"Authorized attempt failed"_s,
                              u"Please select a different location to attempt the next reset."_s}));
        QCOMPARE(panels_.saveRequests.size(), 1U);
        const auto& request = panels_.saveRequests.front();
        QCOMPARE(request.prompt, u"Choose"_s);
        QCOMPARE(request.name, u"report.txt"_s);
        // Not the item's own folder, where the same name is the item.
        QCOMPARE(QString::fromStdString(request.folder), QDir::homePath());
        QCOMPARE(request.requiredExtension, u"txt"_s);
        QVERIFY(request.message.startsWith(
            u"Grantwell wasn't able to reset the permissions at that location"_s));
        QCOMPARE(panelShown.count(), 2);

        // After the copy is reset, the controller's item is the copy.
        QCOMPARE(controller->info().url, std::optional<std::string>(copy));
        QCOMPARE(controller->progressDisplayMessage(),
                 (ProgressMessage{u"Grantwell Completed"_s, u"report copy.txt"_s}));
        // The copy is nobody's because cp ran as nobody; its mode is 0644.
        QCOMPARE(gw::test::ownerOf(copy), kNobody);
        QCOMPARE(gw::test::modeOf(copy), 0644U);
        QCOMPARE(gw::test::modeOf(path), 0666U);  // the original is left as it was
        QCOMPARE(gw::test::ownerOf(path), 0U);
        QVERIFY(!controller->isMonitoringPaused());
    }

    // The item itself, or a place inside it, is never where the copy goes:
    // refused before anything is copied.
    void theCopyNeverGoesOntoTheItem() {
        const std::string file = sandbox_->file("report.txt", "content", 0666);
        const std::string folder = sandbox_->folder("closed folder", 0755);
        // The three cases are: the file itself; the same file reached through a "/." path, which
        // names one place with a different string; and a place inside the folder.
        for (const auto& [item, chosen] :
             {std::pair{file, file}, std::pair{file, sandbox_->path(".") + "/report.txt"},
              std::pair{folder, folder + "/copy"}}) {
            panels_.answers = {chosen};
            panels_.saveRequests.clear();
            // Each pass builds its own elevation and controller, and both are destroyed at the end
            // of the pass.
            SubstituteElevation elevation(SubstituteElevation::Behaviour::Fail);
            auto controller = makeController(helper_);
            controller->loadFile(item);
            controller->resetPermissions();
            waitForOutcome(*controller);
            QCOMPARE(panels_.saveRequests.size(), 1U);
            QCOMPARE(controller->progressState(), controllerProgressState::error);
            QCOMPARE(controller->progressDisplayMessage().detail,
                     u"The copy can't be made there: that place is the item itself, or inside "
                     u"it"_s);
            // Nothing was copied in any case.
            QVERIFY(!QFileInfo::exists(QString::fromStdString(folder + "/copy")));
        }
        QCOMPARE(gw::test::modeOf(file), 0666U);
        // After all three refusals, the original keeps its mode and its content.
        QCOMPARE(gw::test::runProcess({"cat", file}).output, std::string("content"));
    }

    void hostilePathReachesVoskerAsOneArgument() {
        const std::string path = sandbox_->file(kHostileName);
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        // The recorder fails when not elevated and succeeds when elevated, so exactly two runs are
        // logged.
        auto controller = makeController(recorder_);
        controller->loadFile(path);
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        const auto runs = recordedRuns();
        QCOMPARE(runs.size(), 2U);
        struct stat st {};
        // lstat gives the device and inode numbers that the -identity argument is expected to
        // carry.
        QCOMPARE(::lstat(path.c_str(), &st), 0);
        // The inode the window showed goes with the path, in both runs.
        // Each run records what it changes, under a name of the window's.
        QVERIFY(runs[0].size() > 4 && runs[0][3] == "-snapshot");
        const std::vector<std::string> expected{
            "reset",
            "-username",
            "nobody",
            "-snapshot",
            runs[0][4],
            "-identity",
            std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino),
            path};
        // Both runs get the identical list, including the same snapshot name, with the path last
        // as one unchanged argument.
        QCOMPARE(runs[0], expected);
        QCOMPARE(runs[1], expected);
    }

    void copyCarriesWhatTheOptionsKeep_data() {
        QTest::addColumn<bool>("acls");
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<bool>("quarantineKept");
        QTest::addColumn<bool>("aclKept");
        QTest::addColumn<bool>("attributeKept");
        QTest::newRow("defaults") << true << true << false << false << false;
        QTest::newRow("both off") << false << false << true << true << true;
        // The quarantine record goes with the ACLs, even when the rest goes.
        QTest::newRow("keep ACLs") << false << true << true << true << false;
        QTest::newRow("keep attributes") << true << false << false << false << true;
    }
    void copyCarriesWhatTheOptionsKeep() {
        QFETCH(bool, acls);
        QFETCH(bool, attributes);
        QFETCH(bool, quarantineKept);
        QFETCH(bool, aclKept);
        QFETCH(bool, attributeKept);
        const std::string path = sandbox_->file("marked.txt", "x", 0644);
        giveToNobody(path);
        // If any of the three marks cannot be set, the test is skipped.
        if (!gw::test::setXattr(path, "com.apple.quarantine", "0081;00000000;Safari;") ||
            !gw::test::setXattr(path, "xdg.origin.url", "https://example.com/") ||
            !gw::test::addAclEntry(path, 0, "r")) {
            QSKIP("this file system has no user attributes or ACLs");
        }
        const std::string destination = sandbox_->folder("to", 0755);
        giveToNobody(destination);
        const std::string copy = destination + "/marked.txt";
        panels_.answers = {copy};
        // A helper that changes nothing shows the copy as made.
        auto controller = makeController("/bin/true");
        controller->setResetACLs(acls);
        controller->setResetAttributes(attributes);
        controller->loadFile(path);
        // resetAtNewLocation goes straight to the save panel without trying the item in place
        // first.
        controller->resetAtNewLocation();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressState(), controllerProgressState::complete);
        const auto names = gw::test::userXattrs(copy);
        const auto has = [&](const char* name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        // The quarantine attribute follows the ACL switch, the other xattr follows the attribute
        // switch, and the ACL entry for uid 0 follows the ACL switch.
        QCOMPARE(has("com.apple.quarantine"), quarantineKept);
        QCOMPARE(has("xdg.origin.url"), attributeKept);
        QCOMPARE(gw::test::aclText(copy).find("u:0:r") != std::string::npos, aclKept);
    }

    void cancelledPanelEndsTheReset() {
        const std::string path = sandbox_->file("kept");
        auto controller = makeController(helper_);
        controller->loadFile(path);
        // An empty answer is a cancelled panel.
        panels_.answers = {std::nullopt};
        controller->resetAtNewLocation();
        // Monitoring is already paused while the panel is pending.
        QVERIFY(controller->isMonitoringPaused());
        waitForOutcome(*controller);
        QCOMPARE(
            controller->progressDisplayMessage(),
            (ProgressMessage{u"Unable to reset the permissions"_s, u"Cancelled by customer"_s}));
        QCOMPARE(controller->progressState(), controllerProgressState::error);
        // The file tracker survives the cancel, and monitoring resumes.
        QVERIFY(controller->hasFileTracker());
        QVERIFY(!controller->isMonitoringPaused());
        QTRY_VERIFY(alerts_.beeps() >= 1);
    }

    void helperProblems_data() {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("reason");
        // A path that does not exist and a script whose interpreter does not exist give different
        // reasons.
        QTest::newRow("missing") << u"/nonexistent/Vosker"_s
                                 << u"Couldn't find the helper process"_s;
        QTest::newRow("can't start")
            << u"broken"_s << u"Couldn't run helper: No such file or directory"_s;
    }
    void helperProblems() {
        QFETCH(QString, helper);
        QFETCH(QString, reason);
        std::string program = helper.toStdString();
        // The row named "broken" is turned into a script in tools_ whose shebang names a missing
        // interpreter, so the exec fails with "No such file or directory".
        if (helper == u"broken"_s) {
            program = tools_.filePath(u"broken"_s).toStdString();
            std::ofstream(program) << "#!/nonexistent/interpreter\n";
            ::chmod(program.c_str(), 0755);
        }
        auto controller = makeController(program);
        controller->loadFile(sandbox_->file("item"));
        controller->resetPermissions();
        waitForOutcome(*controller);
        QCOMPARE(controller->progressDisplayMessage(),
                 (ProgressMessage{u"Unable to reset the permissions"_s, reason}));
    }

    void noItemNoReset() {
        auto controller = makeController(helper_);
        // With no item loaded, the reset never starts: one alert appears, the panel stays hidden
        // and the state stays idle.
        controller->resetPermissions();
        QTRY_COMPARE(alerts_.requests().size(), 1U);
        QCOMPARE(alerts_.requests().front().messageText, u"Unable to reset the permissions"_s);
        QVERIFY(alerts_.requests().front().informativeText.startsWith(u"File is invalid\n"_s));
        QVERIFY(!controller->progressShow());
        QCOMPARE(controller->progressState(), controllerProgressState::idle);
    }
};

// QTEST_MAIN makes the application object and runs the slots in order. The .moc include after it
// supplies the meta-object code for this Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(ResetFlowTest)
#include "tst_reset_flow.moc"
