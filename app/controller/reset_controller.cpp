/*
 * Keeps the record of the item shown up to date and publishes it to the window, together with the
 * reset options and the progress of a reset. Loading builds a FileInfo and passes it to setInfo,
 * which judges the explanation anew and starts the enclosed count. For anything but a folder, the
 * item's attributes are also watched through a FileMonitor, whose events are coalesced into one
 * queued refreshInfo. Each change goes through runChange to the single ChangeRunner, whose
 * finished signal reaches the one stored callback. The reset and the manual edits are passed on to
 * ResetFlow and ManualChanges, and ResetFlow's progress signals are re-emitted as the controller's
 * own.
 */
#include "app/controller/reset_controller.h"

#include <ostream>

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include "app/controller/manual_changes.h"
#include "app/controller/reset_flow.h"
#include "basalt/desktop/alerts.h"
#include "basalt/diagnostics.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

// Attribute events are coalesced for this long into one refresh.
constexpr int kRefreshDelayMs = 500;

}  // namespace

// Members are initialised in declaration order, so services_ is moved in before mainIcon_,
// explanation_ and runner_ read from it, and history_ exists before runner_ takes it.
ResetController::ResetController(ControllerServices services, const std::optional<std::string>& url,
                                 QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      mainString_(QCoreApplication::translate("reset_controller", "Grantwell 3")),
      mainIcon_(services_.applicationIcon),
      explanation_(services_.access, services_.changes),
      runner_(services_.changes, services_.helperPath, ChangeRunner::systemPlatform(), history_),
      resetFlow_(std::make_unique<ResetFlow>(*this, runner_, services_)),
      manualChanges_(std::make_unique<ManualChanges>(*this, services_)) {
    connect(&enclosedCount_, &EnclosedItemCount::changed, this,
            &ResetController::enclosedItemsChanged);
    connect(&history_, &UndoHistory::changed, this, &ResetController::undoAvailableChanged);
    history_.keepIn(services_.settings);  // a reset can be taken back after a restart
    connect(&runner_, &ChangeRunner::finished, this, &ResetController::changeFinished);
    // The reset's panel state is published as the controller's own.
    const ResetFlow* flow = resetFlow_.get();
    connect(flow, &ResetFlow::progressStateChanged, this, &ResetController::progressStateChanged);
    connect(flow, &ResetFlow::progressShowChanged, this, &ResetController::progressShowChanged);
    connect(flow, &ResetFlow::progressDisplayMessageChanged, this,
            &ResetController::progressDisplayMessageChanged);
    connect(flow, &ResetFlow::progressFractionChanged, this,
            &ResetController::progressFractionChanged);
    connect(flow, &ResetFlow::newLocationPanelShown, this, &ResetController::newLocationPanelShown);
    // The first item is loaded last, after every connection is made, so the enclosed count it
    // starts already forwards enclosedItemsChanged.
    if (url) {
        loadFile(*url);
    }
}

ResetController::~ResetController() = default;

bool ResetController::option(const char* key, bool fallback) const {
    // A key that was never written gives the fallback: nested items start off, while attributes
    // and ACLs start on.
    return services_.settings.value(QString::fromLatin1(key), fallback).toBool();
}

void ResetController::setOption(const char* key, bool value, void (ResetController::*changed)()) {
    const QString name = QString::fromLatin1(key);
    // had is needed because value() of a missing key reads as false. For example, resetACLs()
    // reads true with no key; setResetACLs(false) then finds old false, but had is false, so
    // resetACLsChanged is still sent.
    const bool had = services_.settings.contains(name);
    const bool old = services_.settings.value(name).toBool();
    services_.settings.setValue(name, value);
    // sync writes the value to storage at once instead of waiting for Qt to do it later.
    services_.settings.sync();
    if (!had || old != value) {
        Q_EMIT(this->*changed)();
    }
}

bool ResetController::resetNestedItems() const {
    return option(kResetNestedItemsKey, false);
}
bool ResetController::resetAttributes() const {
    return option(kResetAttributesKey, true);
}
bool ResetController::resetACLs() const {
    return option(kResetACLsKey, true);
}
void ResetController::setResetNestedItems(bool value) {
    setOption(kResetNestedItemsKey, value, &ResetController::resetNestedItemsChanged);
}
void ResetController::setResetAttributes(bool value) {
    setOption(kResetAttributesKey, value, &ResetController::resetAttributesChanged);
}
void ResetController::setResetACLs(bool value) {
    setOption(kResetACLsKey, value, &ResetController::resetACLsChanged);
}

void ResetController::setTakeOtherPeoplesItems(bool take) {
    if (takeOtherPeoplesItems_ != take) {
        takeOtherPeoplesItems_ = take;
        Q_EMIT takeOtherPeoplesItemsChanged();
    }
}

void ResetController::setMakeReadableByOthers(bool open) {
    if (makeReadableByOthers_ != open) {
        makeReadableByOthers_ = open;
        Q_EMIT makeReadableByOthersChanged();
    }
}

void ResetController::setInfo(inspection::FileInfo info) {
    // Both were chosen for one item only.
    if (info.url != info_.url) {
        setTakeOtherPeoplesItems(false);
        setMakeReadableByOthers(false);
    }
    info_ = std::move(info);
    // The explanation is judged before the headline check below, which reads its current result.
    explanation_.judge(info_.url);
    // The headline agrees with the "why" below it when that knows more.
    if (info_.accessUndetermined && explanation_.current()) {
        if (auto headline = inspection::unreachableHeadline(*explanation_.current()))
            info_.accessSummary.second = std::move(*headline);
    }
    // The count belongs to the item: a new one's starts before anyone looks.
    const bool folder = info_.url && info_.typeIsFolder && !info_.typeIsSymbolicLink;
    // Only a real folder, not a symbolic link to one, is given a path. The login name lets the
    // count sort entries into the user's own and other people's.
    enclosedCount_.count(folder ? info_.url : std::nullopt, services_.loginName.toStdString());
    Q_EMIT infoChanged();
    Q_EMIT undoAvailableChanged();  // undo follows the item shown
}

void ResetController::setFileDetailsShow(bool show) {
    if (fileDetailsShow_ != show) {
        fileDetailsShow_ = show;
        Q_EMIT fileDetailsShowChanged();
    }
}

void ResetController::setMainString(const QString& text) {
    if (mainString_ != text) {
        mainString_ = text;
        Q_EMIT mainStringChanged();
    }
}

void ResetController::setMainIcon(const QIcon& icon) {
    // Unlike the other setters, this one makes no equality check: the icon is stored and announced
    // on every call.
    mainIcon_ = icon;
    Q_EMIT mainIconChanged();
}

void ResetController::setQuickLookURL(std::optional<std::string> url) {
    if (quickLookURL_ != url) {
        quickLookURL_ = std::move(url);
        Q_EMIT quickLookURLChanged();
    }
}

void ResetController::publishNameAndIcon() {
    if (info_.icon) {
        // A supplied iconForName is preferred; otherwise the name is looked up in the icon theme.
        // A null result keeps whatever icon was shown before.
        const QIcon icon = services_.iconForName ? services_.iconForName(*info_.icon)
                                                 : QIcon::fromTheme(*info_.icon);
        if (!icon.isNull()) {
            setMainIcon(icon);
        }
    }
    setMainString(info_.name);
}

void ResetController::loadFile(const std::string& url) {
    setInfo(inspection::FileInfo(url, services_.inspection));
    Q_EMIT itemLoaded(url);
    // Only items that are not folders are watched for attribute changes.
    if (!info_.typeIsFolder) {
        auto monitor =
            FileMonitor::create(url, platform::watch_event::kAttributes,
                                [this](FileSystemEvents event) { handleFileSystemEvent(event); });
        // An item that can't be monitored is still shown; the window's
        // activation check stands in for the monitor.
        if (monitor) {
            fileTracker_ = std::move(monitor.value());
            // A monitor created while a reset has monitoring suspended starts paused, so loading
            // an item during a reset keeps the suspension in force.
            if (fileTrackerIsPaused_) {
                fileTracker_->pause();
            }
        } else {
            fileTracker_.reset();
        }
    } else {
        // The previous item's monitor would only report on an item no longer
        // shown, and would keep the activation check from standing in.
        fileTracker_.reset();
    }
    publishNameAndIcon();
    // Showing the details is deferred with a zero timer, so it happens on a later pass of the
    // event loop than infoChanged.
    QTimer::singleShot(0, this, [this]() { setFileDetailsShow(true); });
}

void ResetController::clearFile() {
    setInfo(inspection::FileInfo());
    if (services_.applicationName) {
        setMainString(*services_.applicationName);
    }
    setMainIcon(services_.applicationIcon);
    fileTracker_.reset();
    setFileDetailsShow(false);
    resetFlow_->clear();
}

void ResetController::reloadFile() {
    if (info_.url) {
        // The URL is copied first because loadFile replaces info_, which holds the very string a
        // reference would point into.
        const std::string url = *info_.url;
        loadFile(url);
    }
}

void ResetController::chooseFile() {
    // The guarded pointer turns the callback into a no-op if the controller is destroyed while the
    // panel is open.
    QPointer<ResetController> self(this);
    services_.panels.chooseItem(parentWindow_, [self](std::optional<std::string> path) {
        if (self && path) {
            self->loadFile(*path);
        }
    });
}

bool ResetController::attributesHaveChanged() {
    if (!info_.url) {
        return false;
    }
    // The disk's attribute modification date is compared with the one in the record. A failed
    // lookup or a missing disk date counts as no change; a record without a date, set against a
    // disk date, counts as a change.
    const auto values = services_.inspection.resourceValues(*info_.url);
    if (!values) {
        basalt::diagnostics() << "ResetController."
                              << "attributesHaveChanged()"
                              << " can't get attributeModificationDate\n";
        return false;
    }
    if (!values->attributeModificationDate) {
        return false;
    }
    return !info_.attributesModified ||
           *info_.attributesModified != *values->attributeModificationDate;
}

void ResetController::handleFileSystemEvent(FileSystemEvents event) {
    basalt::diagnostics() << "ResetController.handleFileSystemEvent(event:)\n";
    // Events that are not about attributes, events arriving while a refresh is pending, and events
    // whose date matches the record are all ignored.
    if (!(event & platform::watch_event::kAttributes) || awaitingAttributeUpdate_ ||
        !attributesHaveChanged()) {
        return;
    }
    // Everything that arrives in the next half second is one change.
    awaitingAttributeUpdate_ = true;
    // The flag is cleared only when the timer fires, so each half-second window queues at most one
    // refresh. For example, events at 0, 100 and 400 ms give a single refresh at about 500 ms.
    QTimer::singleShot(kRefreshDelayMs, this, [this]() {
        scheduleRefresh();
        awaitingAttributeUpdate_ = false;
    });
}

void ResetController::scheduleRefresh() {
    // The call is queued, so the refresh runs after the current event handling finishes rather
    // than inside the caller.
    QMetaObject::invokeMethod(this, &ResetController::refreshInfo, Qt::QueuedConnection);
}

void ResetController::refreshInfo() {
    if (!info_.url) {
        return;  // cleared meanwhile: nothing to refresh
    }
    // The monitor is paused around the refresh, so none of its events arrive while the record is
    // being replaced.
    if (fileTracker_) {
        fileTracker_->pause();
    }
    // The refresh starts from a copy of the current record, so setInfo sees the same url and keeps
    // the choices made for this item.
    inspection::FileInfo refreshed = info_;
    refreshed.refresh(services_.inspection);
    setInfo(std::move(refreshed));
    if (fileTracker_) {
        fileTracker_->resume();
    }
    publishNameAndIcon();
}

void ResetController::showAlert(const QString& title, const QString& message) {
    platform::AlertRequest request;
    request.messageText = title;
    request.informativeText = message;
    request.critical = true;
    request.beep = true;
    // parentWindow_ is a QPointer, so a window that has been destroyed yields null here.
    request.sheetParent = parentWindow_;
    basalt::presentAlert(std::move(request));
}

controllerProgressState ResetController::progressState() const {
    // The progress getters and buttons only pass through to ResetFlow, which owns that state.
    return resetFlow_->progressState();
}
bool ResetController::progressShow() const {
    return resetFlow_->progressShow();
}
const ProgressMessage& ResetController::progressDisplayMessage() const {
    return resetFlow_->progressDisplayMessage();
}
std::optional<double> ResetController::progressFraction() const {
    return resetFlow_->progressFraction();
}
void ResetController::progressCancelPressed() {
    resetFlow_->cancelPressed();
}
void ResetController::progressDonePressed() {
    resetFlow_->donePressed();
}

void ResetController::suspendMonitoringForReset() {
    // The flag makes suspend and resume idempotent: a second suspend does nothing, and only the
    // first resume after a suspend restarts the monitor.
    if (fileTrackerIsPaused_) {
        return;
    }
    fileTrackerIsPaused_ = true;
    if (fileTracker_) {
        fileTracker_->pause();
    }
}

void ResetController::resumeMonitoringAfterReset() {
    if (!fileTrackerIsPaused_) {
        return;
    }
    fileTrackerIsPaused_ = false;
    if (fileTracker_) {
        fileTracker_->resume();
    }
}

// Every change travels the runner; the controller says what it means for
// the item shown.

bool ResetController::runChange(const Change& change,
                                std::function<void(const ChangeOutcome&)> done,
                                ChangeRunner::Options options) {
    // Only one change runs at a time. A second call is refused before its callback is stored, so
    // the running change keeps its own callback.
    if (runner_.running())
        return false;
    changeDone_ = std::move(done);
    return runner_.run(change, options);
}

void ResetController::changeFinished(const ChangeOutcome& outcome) {
    // exchange empties changeDone_ before the callback runs, so a callback that stores a new one
    // through runChange is not wiped afterwards.
    if (auto done = std::exchange(changeDone_, nullptr))
        done(outcome);
}

// The reset: Vosker with the user's rights, then as administrator, then on a
// copy; its flow owns the progress panel.

std::vector<std::string> ResetController::helperArguments() const {
    // These are the helper command of a reset change built with default options.
    return *resetFlow_->resetChange({}).helperCommand();
}

void ResetController::resetPermissions() {
    resetFlow_->resetPermissions();
}

void ResetController::resetAtNewLocation() {
    resetFlow_->resetAtNewLocation();
}

bool ResetController::undoAvailable() const {
    // Only history entries recorded for this URL and identity count, so an entry from another
    // identity at the same path is not offered.
    return info_.url && history_.latestFor(*info_.url, info_.identity).has_value();
}

QString ResetController::undoTitle() const {
    const auto entry = info_.url ? history_.latestFor(*info_.url, info_.identity) : std::nullopt;
    return entry ? entry->done.undoTitle() : QCoreApplication::translate("change", "Undo Reset");
}

void ResetController::undoReset() {
    // Undo does nothing while a reset is running, for the latest entry here and for a chosen entry
    // below.
    if (!resetFlow_->running())
        historyUndo_.undoLatest();
}

void ResetController::undoHistoryEntry(size_t index) {
    if (!resetFlow_->running())
        historyUndo_.undoEntry(index);
}

// The single changes the user makes by hand from the detail panels.

void ResetController::manuallyTogglePermission(unsigned bit) {
    manualChanges_->manuallyTogglePermission(bit);
}

void ResetController::toggleLock() {
    manualChanges_->toggleLock();
}

void ResetController::getOriginalFile() {
    manualChanges_->getOriginalFile();
}

}  // namespace gw::controller
