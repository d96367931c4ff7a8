// The controller on real files with the event loop running; panels, alerts
// and the elevation program replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/controller/owner_change_sheet.h"
#include "app/controller/reset_controller.h"
#include "platform/desktop/linux_inspection_platform.h"
#include "platform/item_changes.h"
#include "support/controller_fixture.h"
#include "support/elevation.h"
#include "support/process_runner.h"
#include "support/recording_alerts.h"
#include "support/scripted_access_facts.h"
#include "support/scripted_panels.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::controller::controllerProgressState;
using gw::controller::OwnerChangeSheet;
using gw::controller::ProgressMessage;
using gw::controller::ResetController;
using gw::test::SubstituteElevation;
namespace watch_event = gw::platform::watch_event;

namespace {

// Long enough for the half-second coalescing and the queued refresh.
constexpr int kRefreshWaitMs = 900;

// This is the system's own text for an errno, as the alerts are expected to show it.
QString systemMessage(int code) {
    return QString::fromLocal8Bit(::strerror(code));
}

// The user's own rights, as an ordinary user has them: the lock is refused.
class LockRefusingChanges final : public gw::platform::ItemChanges {
  public:
    // This forwards every call to the real change methods except the lock. The lock is refused
    // with EPERM, so the controller has to turn to the administrator run.
    explicit LockRefusingChanges(gw::platform::ItemChanges& real) : real_(real) {}
    gw::platform::Result<gw::platform::ItemBasics> basics(const std::string& path) override {
        return real_.basics(path);
    }
    gw::platform::Status setPermissions(const std::string& path, mode_t mode) override {
        return real_.setPermissions(path, mode);
    }
    gw::platform::Status setGroup(const std::string& path, const std::string& group) override {
        return real_.setGroup(path, group);
    }
    gw::platform::Result<std::string> aclText(const std::string& path, bool defaultAcl) override {
        return real_.aclText(path, defaultAcl);
    }
    gw::platform::Status changeAcl(const std::string& path,
                                   const gw::platform::AclEdit& edit) override {
        return real_.changeAcl(path, edit);
    }
    gw::platform::Result<std::optional<bool>> userImmutable(const std::string& path) override {
        return real_.userImmutable(path);
    }
    gw::platform::Status setUserImmutable(const std::string&, bool) override {
        // The refusal comes without touching the file, whatever the lock is asked to become.
        return gw::platform::SysError::fromErrno(EPERM);
    }
    gw::platform::Result<std::string> resolveLinks(const std::string& path) override {
        return real_.resolveLinks(path);
    }
    gw::platform::Result<std::optional<std::string>> attribute(const std::string& path,
                                                               const std::string& name) override {
        return real_.attribute(path, name);
    }
    gw::platform::Status setAttribute(const std::string& path, const std::string& name,
                                      const std::optional<std::string>& value) override {
        return real_.setAttribute(path, name, value);
    }

  private:
    // The wrapped changes are held by reference and must outlive this object; the fixture owns
    // them.
    gw::platform::ItemChanges& real_;
};

// This gives device and inode joined by a colon. lstat reads a link itself, not its target,
// matching the "-identity" argument the helper is expected to receive.
std::string identityOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

class ResetControllerTest : public QObject {
    Q_OBJECT
    gw::test::ControllerFixture fixture_;
    // This refers into the fixture; it is the panel double whose scripted answers chooseFile
    // consumes.
    gw::test::ScriptedPanels& panels_ = fixture_.panels;
    gw::test::RecordingAlerts alerts_;
    // The sandbox is recreated before each test, so every test starts with an empty folder.
    std::unique_ptr<gw::test::Sandbox> sandbox_;

    std::unique_ptr<ResetController> makeController() {
        // Each controller reads the fixture's settings when built, so a second controller sees
        // options saved by the first.
        return std::make_unique<ResetController>(fixture_.services());
    }
    // Counts published records from now on.
    static std::unique_ptr<QSignalSpy> refreshes(ResetController& controller) {
        // The spy counts infoChanged from its creation on, so signals emitted while loading the
        // file are left out.
        return std::make_unique<QSignalSpy>(&controller, &ResetController::infoChanged);
    }
    void outsideChmod(const std::string& path, const char* mode) {
        // The mode is changed by a separate process, so the controller can only learn of it
        // through its monitoring.
        QCOMPARE(gw::test::runProcess({"chmod", mode, path}).status, 0);
    }
    bool sawAlert(const QString& title) const {
        // All alerts are searched by their title, not just the last one.
        for (const auto& alert : alerts_.requests()) {
            if (alert.messageText == title) {
                return true;
            }
        }
        return false;
    }

  private Q_SLOTS:
    void init() {
        // Settings are reset before every test, so stored options such as resetACLs can't carry
        // over.
        fixture_.freshSettings();
        sandbox_ = std::make_unique<gw::test::Sandbox>();
        alerts_.clear();
    }

    void freshControllerAndOptions() {
        auto controller = makeController();
        QCOMPARE(controller->mainString(), u"Grantwell 3"_s);
        QCOMPARE(controller->progressDisplayMessage(),
                 (ProgressMessage{u"Nothing to see"_s, u"Move along please"_s}));
        QCOMPARE(controller->progressState(), controllerProgressState::idle);
        QVERIFY(!controller->progressShow());
        QVERIFY(!controller->fileDetailsShow());
        QVERIFY(!controller->info().url);
        QVERIFY(!controller->hasFileTracker());
        // These are the defaults on fresh settings: nested items off, attributes and access lists
        // on.
        QCOMPARE(controller->resetNestedItems(), false);
        QCOMPARE(controller->resetAttributes(), true);
        QCOMPARE(controller->resetACLs(), true);

        QSignalSpy changed(controller.get(), &ResetController::resetACLsChanged);
        controller->setResetACLs(false);
        // The setter emits its change signal once, and the value is written to the settings file
        // under ResetController.resetACLs, where a new controller reads it back.
        QCOMPARE(changed.count(), 1);
        QSettings reread(fixture_.settings().fileName(), QSettings::IniFormat);
        QCOMPARE(reread.value(u"ResetController.resetACLs"_s).toBool(), false);
        QCOMPARE(makeController()->resetACLs(), false);
    }

    void loadingDecidesOnMonitoring_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("monitored");
        QTest::newRow("file") << QByteArray("file") << true;
        QTest::newRow("folder") << QByteArray("folder") << false;
        QTest::newRow("fifo") << QByteArray("fifo") << false;
        QTest::newRow("dangling link") << QByteArray("link") << false;
    }
    void loadingDecidesOnMonitoring() {
        QFETCH(QByteArray, kind);
        QFETCH(bool, monitored);
        std::string path;
        if (kind == "file")
            path = sandbox_->file("item name");
        if (kind == "folder")
            path = sandbox_->folder("item name");
        if (kind == "fifo")
            path = sandbox_->fifo("item name");
        if (kind == "link")
            path = sandbox_->link("item name", "nowhere");
        auto controller = makeController();
        // Whatever was monitored before goes with the item it belonged to.
        controller->loadFile(sandbox_->file("previous"));
        QVERIFY(controller->hasFileTracker());
        controller->loadFile(path);
        // Only the regular file is expected to be monitored; a folder, a FIFO and a dangling link
        // are not.
        QCOMPARE(controller->hasFileTracker(), monitored);
        QCOMPARE(controller->mainString(), u"item name"_s);
        QCOMPARE(controller->info().url, std::optional<std::string>(path));
        // The details appear after loading, possibly through the event loop, hence the retried
        // check.
        QTRY_VERIFY(controller->fileDetailsShow());
        QVERIFY(alerts_.requests().empty());
    }

    void outsideChangesRefreshOnce() {
        const std::string path = sandbox_->file("watched", "", 0644);
        auto controller = makeController();
        controller->loadFile(path);
        auto spy = refreshes(*controller);
        outsideChmod(path, "640");
        // The two changes come 50 ms apart, inside one half-second coalescing window, so they must
        // produce one refresh.
        QTest::qWait(50);
        outsideChmod(path, "600");
        QTest::qWait(kRefreshWaitMs);
        QCOMPARE(spy->count(), 1);
        // After the second change the mode is 600, so the group lost read.
        QVERIFY(!controller->info().group.read);
        // The refresh itself is not a change.
        QTest::qWait(kRefreshWaitMs);
        QCOMPARE(spy->count(), 1);
    }

    void eventsWithoutADateChangeRefreshNothing() {
        const std::string path = sandbox_->file("quiet");
        auto controller = makeController();
        controller->loadFile(path);
        auto spy = refreshes(*controller);
        // Both events are delivered by hand while the file itself is unchanged; without a change
        // of date nothing is published.
        controller->handleFileSystemEvent(watch_event::kAttributes);
        controller->handleFileSystemEvent(watch_event::kWrite);
        QTest::qWait(kRefreshWaitMs);
        QCOMPARE(spy->count(), 0);
    }

    void clearingDuringAPendingRefresh() {
        const std::string path = sandbox_->file("cleared");
        auto controller = makeController();
        controller->loadFile(path);
        outsideChmod(path, "644");
        // Clearing comes while the refresh from the change above is still pending; that refresh
        // must not bring back the item.
        QTest::qWait(150);
        controller->clearFile();
        QTest::qWait(kRefreshWaitMs);
        QVERIFY(!controller->info().url);
        QCOMPARE(controller->info().name, u"Unknown"_s);
        // With no item, the main string falls back to the bare title, without the version shown at
        // start.
        QCOMPARE(controller->mainString(), u"Grantwell"_s);
        QVERIFY(!controller->fileDetailsShow());
        QVERIFY(!controller->hasFileTracker());
    }

    void monitorCreatedDuringAResetWaitsForItsEnd() {
        const std::string first = sandbox_->file("first");
        const std::string second = sandbox_->file("second", "", 0600);
        auto controller = makeController();
        controller->loadFile(first);
        // The second file is loaded while monitoring is suspended; its monitor must hold back
        // until the reset ends.
        controller->suspendMonitoringForReset();
        controller->loadFile(second);
        auto spy = refreshes(*controller);
        outsideChmod(second, "644");
        QTest::qWait(kRefreshWaitMs);
        QCOMPARE(spy->count(), 0);
        controller->resumeMonitoringAfterReset();
        QTRY_COMPARE_WITH_TIMEOUT(spy->count(), 1, 2000);
        // The mode went from 0600 to 0644, so others can now read, which shows the refresh after
        // resume read the new mode.
        QVERIFY(controller->info().other.read);
    }

    void choosingAFile() {
        const std::string path = sandbox_->file("chosen");
        auto controller = makeController();
        // The first answer is a dismissed panel that loads nothing; the second answer chooses the
        // file.
        panels_.answers = {std::nullopt, path};
        controller->chooseFile();
        QTest::qWait(50);
        QVERIFY(!controller->info().url);
        controller->chooseFile();
        QTRY_COMPARE(controller->info().url, std::optional<std::string>(path));
        QCOMPARE(panels_.openPanels, 2);
    }

    void togglingPermissionBits() {
        const std::string path = sandbox_->file("bits", "", 0644);
        auto controller = makeController();
        controller->loadFile(path);
        // 2U << 6 is 0200, owner write, so 0644 becomes 0644 ^ 0200 = 0444 and the next toggle
        // brings it back.
        controller->manuallyTogglePermission(2U << 6);
        QCOMPARE(gw::test::modeOf(path), 0444U);
        QTRY_VERIFY(!controller->info().owner.write);
        controller->manuallyTogglePermission(2U << 6);
        QCOMPARE(gw::test::modeOf(path), 0644U);
        QTRY_VERIFY(controller->info().owner.write);
        QVERIFY(alerts_.requests().empty());

        // A toggle flips its bit and nothing else: the special bits stay,
        // and are flipped themselves only when asked.
        struct Case {
            mode_t start;
            unsigned bit;
            mode_t expected;
        };
        // Each case flips exactly one bit. For example, 06755 with 4U (others read) gives 06751
        // with both set-id bits kept, and 06755 with 02000 gives 04755.
        for (const Case& row :
             {Case{04755, 2U << 3, 04775}, Case{02775, 2U << 3, 02755}, Case{01777, 2U, 01775},
              Case{06755, 4U, 06751}, Case{04755, 4U, 04751}, Case{04755, 04000, 0755},
              Case{0755, 02000, 02755}, Case{06755, 02000, 04755}, Case{01777, 01000, 0777},
              Case{0640, 01000, 01640}}) {
            ::chmod(path.c_str(), row.start);
            controller->reloadFile();
            // Waiting until the reloaded info shows the start mode keeps the toggle from acting on
            // the info of the previous case.
            QTRY_COMPARE(controller->info().group.write, (row.start & 020) != 0);
            QTRY_COMPARE(controller->info().special.bits, row.start & 07000U);
            controller->manuallyTogglePermission(row.bit);
            QCOMPARE(gw::test::modeOf(path), row.expected);
        }

        // A shift past the mode gives no bit: the diagnostic alert, and
        // nothing written.
        ::chmod(path.c_str(), 0751);
        controller->reloadFile();
        // A toggle of 0 matches no permission bit; the diagnostic alert is expected and the mode
        // must stay 0751.
        controller->manuallyTogglePermission(0);
        QTRY_VERIFY(sawAlert(u"Something went wrong"_s));
        QVERIFY(alerts_.requests().front().informativeText.startsWith(
            u"Probably a value, level combination doesn't match.\nFileInfo.manuallyTogglePermission(_:)\n\nVersion: "_s));
        QCOMPARE(gw::test::modeOf(path), 0751U);
    }

    void aDiskThatStoresNoPermissions() {
        const std::string path = sandbox_->file("on a stick", "", 0644);
        gw::test::ScriptedAccessFacts facts;
        gw::platform::StepFacts folder;
        folder.kind = gw::platform::FileKind::Directory;
        folder.mode = 0755;
        folder.mount = gw::platform::MountFacts{"/", "ext4", {}};
        gw::platform::StepFacts item;
        item.kind = gw::platform::FileKind::Regular;
        item.mode = 0644;
        // The item sits on a vfat mount whose mode comes from mount options, while its folder is
        // on ext4.
        item.mount =
            gw::platform::MountFacts{"/media/stick", "vfat", {"rw", "uid=0", "fmask=0022"}};
        facts.place(path, item, folder);
        // The scripted facts are used only while the controller is built, then removed so later
        // controllers use the real ones.
        fixture_.access = &facts;
        auto controller = makeController();
        fixture_.access = nullptr;
        controller->loadFile(path);
        QVERIFY(!controller->permissionsAreStored());
        const QString reason =
            u"This disk doesn't store permissions (vfat); they come from its mount options: "
            "uid=0, fmask=0022"_s;
        // Nothing is changed, and the user learns why.
        controller->manuallyTogglePermission(2U << 6);
        QCOMPARE(gw::test::modeOf(path), 0644U);
        QTRY_VERIFY(sawAlert(u"Unable to alter the permissions"_s));
        QCOMPARE(alerts_.requests().back().informativeText, reason);
        // The lock is refused on the same disk, with its own title.
        controller->toggleLock();
        QTRY_VERIFY(sawAlert(u"Unable to toggle file lock"_s));
        QVERIFY(!gw::test::isImmutable(path));
        // The access explanation carries the same sentence as the alert.
        QCOMPARE(controller->accessExplanation()->noPermissionSupport, std::optional(reason));
    }

    void togglingTheLock() {
        const std::string path = sandbox_->file("lockable");
        auto controller = makeController();
        controller->loadFile(path);
        controller->toggleLock();
        // Skipped where the first toggle left no immutable flag, which means the file system lacks
        // it.
        if (!gw::test::isImmutable(path)) {
            QSKIP("this file system has no immutable flag");
        }
        QTRY_COMPARE(controller->info().lockedUser, gw::inspection::variableValue::yes);
        controller->toggleLock();
        QVERIFY(!gw::test::isImmutable(path));
        QTRY_COMPARE(controller->info().lockedUser, gw::inspection::variableValue::no);

        // A link can't carry the lock: nothing is written, nothing fails.
        controller->loadFile(sandbox_->link("lockable link", path));
        // The toggle on a link must neither write to the target nor raise an alert.
        controller->toggleLock();
        QTest::qWait(50);
        QVERIFY(alerts_.requests().empty());
        QVERIFY(!gw::test::isImmutable(path));
    }

    void refusalsOfAnOrdinaryUser() {
        if (gw::test::runningAsRoot()) {
            // Run as root, the test repeats itself as an ordinary user in a child process and
            // passes only if that run passes.
            const auto run = gw::test::rerunAsNobody("refusalsOfAnOrdinaryUser");
            QVERIFY2(run.status == 0, (run.output + run.errors).c_str());
            return;
        }
        auto controller = makeController();
        controller->loadFile("/etc/passwd");
        const auto before = controller->info().owner;
        // 1U is others execute. Flipping it on a file the user doesn't own must be refused with
        // EPERM and leave the info unchanged.
        controller->manuallyTogglePermission(1U);
        QTRY_VERIFY(sawAlert(u"Unable to alter the permissions"_s));
        QCOMPARE(alerts_.requests().back().informativeText, systemMessage(EPERM));
        // Refusals are shown as critical alerts with a beep.
        QVERIFY(alerts_.requests().back().critical && alerts_.requests().back().beep);
        QCOMPARE(controller->info().owner.write, before.write);

        alerts_.clear();
        controller->loadFile(sandbox_->file("mine"));
        controller->toggleLock();
        QTRY_VERIFY(sawAlert(u"Unable to toggle file lock"_s));
        QCOMPARE(alerts_.requests().back().informativeText, systemMessage(EPERM));

        // An item the user can't read is shown, unmonitored, without a word.
        alerts_.clear();
        // Mode 0200 gives the owner write only, so the item can't be read: it is still shown,
        // untracked, and no alert is raised.
        controller->loadFile(sandbox_->file("unreadable", "", 0200));
        QVERIFY(!controller->hasFileTracker());
        QCOMPARE(controller->mainString(), u"unreadable"_s);
        QTest::qWait(50);
        QVERIFY(alerts_.requests().empty());
    }

    void findingTheOriginal() {
        const std::string target = sandbox_->file("target.txt");
        const std::string middle = sandbox_->link("middle", target);
        auto controller = makeController();
        controller->loadFile(sandbox_->link("outer", middle));
        // A chain of two links resolves to the final target, not to the middle link.
        controller->getOriginalFile();
        QCOMPARE(controller->info().url, std::optional<std::string>(target));

        const std::string dangling = sandbox_->link("dangling", "nowhere");
        controller->loadFile(dangling);
        controller->getOriginalFile();
        QTRY_VERIFY(sawAlert(u"Unable to find original file"_s));
        // The alert text starts with the ENOENT message and a line break; the item loaded stays
        // the link.
        QVERIFY(
            alerts_.requests().back().informativeText.startsWith(systemMessage(ENOENT) + u'\n'));
        QCOMPARE(controller->info().url, std::optional<std::string>(dangling));

        alerts_.clear();
        // The link points at itself; resolving it must fail and leave the item loaded.
        const std::string loop = sandbox_->link("loop", "loop");
        controller->loadFile(loop);
        controller->getOriginalFile();
        QTRY_VERIFY(sawAlert(u"Unable to find original file"_s));
        QCOMPARE(controller->info().url, std::optional<std::string>(loop));

        // A plain file is not resolvable: nothing happens.
        alerts_.clear();
        controller->loadFile(target);
        controller->getOriginalFile();
        QTest::qWait(50);
        QVERIFY(alerts_.requests().empty());
    }

    void changingTheOwner() {
        if (!gw::test::runningAsRoot()) {
            QSKIP("the substitute runs the helper with this test's rights");
        }
        // The name holds quotes, command substitution, backticks and a newline. The expected
        // argument list shows the path is passed as one argument, not through a shell.
        const std::string path = sandbox_->file("own'er $(id) `x` \"q\"\nnew line");
        auto controller = std::make_unique<ResetController>(fixture_.services(VOSKER_PATH));
        controller->loadFile(path);
        OwnerChangeSheet sheet(*controller);
        sheet.open();
        QVERIFY(sheet.shown());
        // The sheet opens on the file's current owner.
        QCOMPARE(sheet.name(), u"root"_s);

        {
            SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
            // The owner it has: nothing is run (a chown would strip set-id bits).
            sheet.set();
            QVERIFY(!sheet.shown());
            QVERIFY(elevation.receivedCommands().empty());
            sheet.open();
            // A name with shell syntax is refused as no such account; the sheet stays open and no
            // command in it runs.
            sheet.setName(u"nobody; touch /tmp/gw-owner-pwned"_s);
            sheet.set();
            QTRY_VERIFY_WITH_TIMEOUT(sawAlert(u"Unable to change the file owner"_s), 5000);
            QCOMPARE(alerts_.requests().back().informativeText,
                     u"There is no user account named \"nobody; touch /tmp/gw-owner-pwned\""_s);
            QVERIFY(sheet.shown());
            QVERIFY(!QFile::exists(u"/tmp/gw-owner-pwned"_s));

            sheet.setName(u"nobody"_s);
            sheet.set();
            QTRY_VERIFY_WITH_TIMEOUT(!sheet.shown(), 5000);
            QCOMPARE(gw::test::ownerOf(path), 65534U);
            QTRY_COMPARE(controller->info().owner.name, u"nobody"_s);
            const auto commands = elevation.receivedCommands();
            // Both attempts reached the elevation program, the refused name and this one; the last
            // one is checked word by word.
            QCOMPARE(commands.size(), 2U);
            // Root runs the helper's own command on the inode shown, no shell.
            const std::vector<std::string> expected{gw::platform::withFoldersResolved(VOSKER_PATH),
                                                    "owner",
                                                    "-username",
                                                    "nobody",
                                                    "-identity",
                                                    identityOf(path),
                                                    path};
            QCOMPARE(commands.back(), expected);
        }
        {
            SubstituteElevation elevation(SubstituteElevation::Behaviour::Dismiss);
            alerts_.clear();
            sheet.open();
            sheet.setName(u"root"_s);
            // With the prompt dismissed the sheet closes without an alert, and the owner stays as
            // before.
            sheet.set();
            QTRY_VERIFY_WITH_TIMEOUT(!sheet.shown(), 5000);
            QTest::qWait(50);
            QVERIFY(alerts_.requests().empty());
            QCOMPARE(gw::test::ownerOf(path), 65534U);
        }
        sheet.cancel();
        QVERIFY(!sheet.shown());
    }

    // An ordinary user can't change the lock: the helper's lock command runs
    // behind the prompt instead, and a dismissed prompt changes nothing.
    void lockAsksForAdministratorRights() {
        if (!gw::test::runningAsRoot()) {
            QSKIP("the substitute runs the helper with this test's rights");
        }
        const std::string path = sandbox_->file("to lock", "x", 0644);
        // Setting and clearing the flag once probes whether the file system supports it, and
        // leaves the file unlocked.
        if (!gw::test::setImmutable(path, true) || !gw::test::setImmutable(path, false)) {
            QSKIP("this file system has no immutable flag");
        }
        LockRefusingChanges refusing(fixture_.changes);
        // The refusing changes are in use only while the controller is built, then the fixture
        // goes back to the real ones for later controllers.
        fixture_.changesInUse = &refusing;
        auto controller = std::make_unique<ResetController>(fixture_.services(VOSKER_PATH));
        fixture_.changesInUse = &fixture_.changes;
        controller->loadFile(path);
        {
            SubstituteElevation elevation(SubstituteElevation::Behaviour::Dismiss);
            controller->toggleLock();
            // The dismissed prompt got exactly one command, and after a short wait the file is
            // still unlocked and no alert was raised.
            QTRY_COMPARE(elevation.receivedCommands().size(), 1U);
            QTest::qWait(100);
            QVERIFY(!gw::test::isImmutable(path));
            QVERIFY(alerts_.requests().empty());
        }
        // Each pass toggles once, locking and then unlocking, and checks both the file and the
        // published info.
        for (const bool lock : {true, false}) {
            SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
            controller->toggleLock();
            QTRY_COMPARE_WITH_TIMEOUT(gw::test::isImmutable(path), lock, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(
                controller->info().lockedUser,
                lock ? gw::inspection::variableValue::yes : gw::inspection::variableValue::no,
                kRefreshWaitMs * 2);
            const std::vector<std::string> expected{gw::platform::withFoldersResolved(VOSKER_PATH),
                                                    lock ? "lock" : "unlock", "-identity",
                                                    identityOf(path), path};
            QCOMPARE(elevation.receivedCommands().front(), expected);
        }
        QVERIFY(alerts_.requests().empty());
    }

    // The system's items are not reset, given away or locked from the window:
    // the sentence says why before any prompt, and nothing changes. Probes
    // made in the system's folders, never its own files.
    void systemItemsAreNotOffered_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a new file under /etc") << u"/etc"_s << true;
        QTest::newRow("a new file under /usr/local") << u"/usr/local"_s << true;
        QTest::newRow("a new file under /var/lib") << u"/var/lib"_s << true;
        QTest::newRow("a file in /tmp (allowed)") << QString() << false;
    }

    void systemItemsAreNotOffered() {
        if (!gw::test::runningAsRoot()) {
            QSKIP("only root may make probes in the system's folders");
        }
        QFETCH(QString, folder);
        QFETCH(bool, refused);
        // The probe is named with the process id, so runs at the same time don't collide; the
        // shell's umask 077 creates it as 0600.
        std::string path = folder.isEmpty() ? sandbox_->file("mine", "x", 0600)
                                            : folder.toStdString() + "/grantwell-probe-" +
                                                  std::to_string(::getpid());
        if (!folder.isEmpty()) {
            QVERIFY(gw::test::runProcess({"sh", "-c", "umask 077; echo probe > '" + path + "'"})
                        .status == 0);
        }
        // The custom deleter works as a scope guard that clears the immutable flag and removes the
        // probe on any exit, including a failed QVERIFY. It is null for the /tmp case, which the
        // sandbox cleans up.
        const std::unique_ptr<const std::string, void (*)(const std::string*)> removed(
            folder.isEmpty() ? nullptr : &path, [](const std::string* probe) {
                gw::test::runProcess({"chattr", "-i", *probe});
                ::unlink(probe->c_str());
            });
        // The substitute would run any command it got; the test expects it to get none.
        SubstituteElevation elevation(SubstituteElevation::Behaviour::Run);
        auto controller = std::make_unique<ResetController>(fixture_.services(VOSKER_PATH));
        controller->loadFile(path);
        QCOMPARE(controller->systemItemReason().has_value(), refused);
        if (!refused)
            return;
        const QString sentence = QString::fromStdString(path) +
                                 u" belongs to the system: resetting it could stop the computer "
                                 u"from working"_s;
        QCOMPARE(*controller->systemItemReason(), sentence);
        controller->resetPermissions();
        QTRY_VERIFY(sawAlert(u"Unable to reset the permissions"_s));
        QCOMPARE(alerts_.requests().back().informativeText, sentence);
        QVERIFY(!controller->progressShow());
        controller->toggleLock();
        QTRY_VERIFY(sawAlert(u"Unable to toggle file lock"_s));
        OwnerChangeSheet sheet(*controller);
        sheet.open();
        // For a system item the owner sheet does not open; an alert says why instead.
        QVERIFY(!sheet.shown());
        QTRY_VERIFY(sawAlert(u"Unable to change the file owner"_s));
        QTest::qWait(100);
        QVERIFY(elevation.receivedCommands().empty());
        QCOMPARE(gw::test::ownerOf(path), 0U);
        QCOMPARE(gw::test::modeOf(path), 0600U);
        // The probe keeps its owner, mode and lock state, showing that nothing was written.
        QVERIFY(!gw::test::isImmutable(path));
    }

    void alertsAttachToTheWindowWhileItExists() {
        auto controller = makeController();
        controller->showAlert(u"Title"_s, u"Message"_s);
        auto window = std::make_unique<QObject>();
        controller->setParentWindow(window.get());
        controller->showAlert(u"Title"_s, u"Message"_s);
        QTRY_COMPARE(alerts_.requests().size(), 2U);
        // The alert shown before a window existed has no sheet parent; the one after is attached
        // to the window.
        QCOMPARE(alerts_.requests()[0].sheetParent.data(), nullptr);
        QCOMPARE(alerts_.requests()[1].sheetParent.data(), window.get());
        for (const auto& alert : alerts_.requests()) {
            QCOMPARE(alert.messageText, u"Title"_s);
            QCOMPARE(alert.informativeText, u"Message"_s);
            QVERIFY(alert.critical && alert.beep);
        }
        window.reset();
        // Destroying the window clears the controller's reference to it.
        QVERIFY(controller->parentWindow() == nullptr);
    }
};

// This is the full application main, since the alerts can attach to a window.
QTEST_MAIN(ResetControllerTest)
#include "tst_reset_controller.moc"
