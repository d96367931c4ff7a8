#include "app/controller/reset_controller.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTimer>

#include "app/controller/new_location_reset.h"
#include "basalt/desktop/alerts.h"
#include "basalt/diagnostics.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

const ProgressMessage kIdleMessage{
    QCoreApplication::translate("reset_controller", "Nothing to see"),
    QCoreApplication::translate("reset_controller", "Move along please")};

// Attribute events are coalesced for this long into one refresh.
constexpr int kRefreshDelayMs = 500;

unsigned modeFromRecord(const inspection::FileInfo& info) {
    const auto bits = [](const inspection::PermissionsBranch& branch) {
        return (branch.read ? 4U : 0U) | (branch.write ? 2U : 0U) | (branch.execute ? 1U : 0U);
    };
    return (bits(info.owner) << 6) | (bits(info.group) << 3) | bits(info.other);
}

}  // namespace

ResetController::ResetController(ControllerServices services, const std::optional<std::string>& url,
                                 QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      progressDisplayMessage_(kIdleMessage),
      mainString_(QCoreApplication::translate("reset_controller", "Grantwell 3")),
      mainIcon_(services_.applicationIcon),
      explanation_(services_.access),
      runner_(services_.changes, services_.helperPath, ChangeRunner::systemPlatform(), history_),
      newLocation_(std::make_unique<NewLocationReset>(services_)) {
    connect(&enclosedCount_, &EnclosedItemCount::changed, this,
            &ResetController::enclosedItemsChanged);
    connect(&history_, &UndoHistory::changed, this, &ResetController::undoAvailableChanged);
    connect(&runner_, &ChangeRunner::progress, this, &ResetController::reportProgress);
    connect(&runner_, &ChangeRunner::counted, this, &ResetController::reportCount);
    connect(&runner_, &ChangeRunner::finished, this, &ResetController::changeFinished);
    connect(newLocation_.get(), &NewLocationReset::panelShown, this,
            &ResetController::newLocationPanelShown);
    connect(newLocation_.get(), &NewLocationReset::failed, this, &ResetController::resetFailed);
    connect(newLocation_.get(), &NewLocationReset::copied, this, [this](const std::string& copy) {
        loadFile(copy);
        runHelper(copy, false);
    });
    if (url) {
        loadFile(*url);
    }
}

ResetController::~ResetController() = default;

bool ResetController::option(const char* key, bool fallback) const {
    return services_.settings.value(QString::fromLatin1(key), fallback).toBool();
}

void ResetController::setOption(const char* key, bool value, void (ResetController::*changed)()) {
    const QString name = QString::fromLatin1(key);
    const bool had = services_.settings.contains(name);
    const bool old = services_.settings.value(name).toBool();
    services_.settings.setValue(name, value);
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

void ResetController::setInfo(inspection::FileInfo info) {
    info_ = std::move(info);
    explanation_.judge(info_.url);
    Q_EMIT infoChanged();
    const bool folder = info_.url && info_.typeIsFolder && !info_.typeIsSymbolicLink;
    enclosedCount_.count(folder ? info_.url : std::nullopt);
}

void ResetController::setProgressState(controllerProgressState state) {
    if (progressState_ != state) {
        progressState_ = state;
        Q_EMIT progressStateChanged();
    }
}

void ResetController::setProgressShow(bool show) {
    if (progressShow_ != show) {
        progressShow_ = show;
        Q_EMIT progressShowChanged();
    }
}

void ResetController::setProgressDisplayMessage(ProgressMessage message) {
    if (!(progressDisplayMessage_ == message)) {
        progressDisplayMessage_ = std::move(message);
        Q_EMIT progressDisplayMessageChanged();
    }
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
    if (!info_.typeIsFolder) {
        auto monitor =
            FileMonitor::create(url, platform::watch_event::kAttributes,
                                [this](FileSystemEvents event) { handleFileSystemEvent(event); });
        // An item that can't be monitored is still shown; the window's
        // activation check stands in for the monitor.
        if (monitor) {
            fileTracker_ = std::move(monitor.value());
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
    setProgressShow(false);
    setProgressState(controllerProgressState::idle);
    setProgressDisplayMessage(kIdleMessage);
}

void ResetController::reloadFile() {
    if (info_.url) {
        const std::string url = *info_.url;
        loadFile(url);
    }
}

void ResetController::chooseFile() {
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
    if (!(event & platform::watch_event::kAttributes) || awaitingAttributeUpdate_ ||
        !attributesHaveChanged()) {
        return;
    }
    // Everything that arrives in the next half second is one change.
    awaitingAttributeUpdate_ = true;
    QTimer::singleShot(kRefreshDelayMs, this, [this]() {
        scheduleRefresh();
        awaitingAttributeUpdate_ = false;
    });
}

void ResetController::scheduleRefresh() {
    QMetaObject::invokeMethod(this, &ResetController::refreshInfo, Qt::QueuedConnection);
}

void ResetController::refreshInfo() {
    if (!info_.url) {
        return;  // cleared meanwhile: nothing to refresh
    }
    if (fileTracker_) {
        fileTracker_->pause();
    }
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
    request.sheetParent = parentWindow_;
    basalt::presentAlert(std::move(request));
}

void ResetController::progressCancelPressed() {
    if (progressState_ != controllerProgressState::working) {
        return;
    }
    // A walk through a folder stops between two entries and says how far it
    // got; anything else can't be stopped, and only the panel goes.
    if (runner_.stoppable() && progressFraction_) {
        runner_.cancel();
        return;
    }
    setProgressState(controllerProgressState::complete);
}

void ResetController::setProgressFraction(std::optional<double> fraction) {
    if (progressFraction_ != fraction) {
        progressFraction_ = fraction;
        Q_EMIT progressFractionChanged();
    }
}

void ResetController::progressDonePressed() {
    setProgressState(controllerProgressState::idle);
    setProgressShow(false);
}

void ResetController::suspendMonitoringForReset() {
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
                                std::function<void(const ChangeOutcome&)> done) {
    if (runner_.running())
        return false;
    changeDone_ = std::move(done);
    return runner_.run(change);
}

void ResetController::changeFinished(const ChangeOutcome& outcome) {
    if (auto done = std::exchange(changeDone_, nullptr))
        done(outcome);
}

// The reset: Vosker with the user's rights, then as administrator.

std::vector<std::string> ResetController::helperArguments() const {
    const Change reset = Change::resetTo({}, std::nullopt, services_.loginName.toStdString(),
                                         {.deep = resetNestedItems(),
                                          .keepACLs = !resetACLs(),
                                          .keepAttributes = !resetAttributes()});
    return *reset.helperCommand();
}

std::optional<std::string> ResetController::helperLocation() const {
    if (services_.helperPath.empty() || ::access(services_.helperPath.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return services_.helperPath;
}

bool ResetController::beginReset() {
    if (resetRunning_ || runner_.running()) {
        return false;  // one change at a time; the panel shows the running one
    }
    if (!info_.url) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("reset_flow", "Unable to reset the permissions"),
            QCoreApplication::translate("reset_flow", "File is invalid"), QString(), true);
        return false;
    }
    setProgressDisplayMessage(
        {QCoreApplication::translate("reset_flow", "Resetting file permissions..."), mainString_});
    setProgressState(controllerProgressState::working);
    setProgressShow(true);
    resetRunning_ = true;
    suspendMonitoringForReset();
    return true;
}

void ResetController::resetPermissions() {
    if (beginReset()) {
        const std::string url = *info_.url;
        runHelper(url, true);
    }
}

void ResetController::resetAtNewLocation() {
    if (beginReset()) {
        const std::string url = *info_.url;
        chooseNewLocation(url);
    }
}

void ResetController::chooseNewLocation(const std::string& url) {
    newLocation_->chooseNewLocation(url, parentWindow_, resetACLs(), resetAttributes());
}

void ResetController::runHelper(const std::string& url, bool allowEscalation) {
    // The item the record shows, and only while it still is that item.
    const bool shown = info_.url == url;
    const Change reset = Change::resetTo(url, shown ? info_.identity : std::nullopt,
                                         services_.loginName.toStdString(),
                                         {.deep = resetNestedItems(),
                                          .keepACLs = !resetACLs(),
                                          .keepAttributes = !resetAttributes()});
    setProgressFraction(std::nullopt);
    changeDone_ = [this, url](const ChangeOutcome& outcome) {
        using Result = ChangeOutcome::Result;
        switch (outcome.result) {
            case Result::done:
                resetCompleted();
                break;
            case Result::newLocationWanted:
                chooseNewLocation(url);
                break;
            case Result::stopped:
                resetFailed(
                    QCoreApplication::translate("reset_flow", "Stopped after %1 of %2 items")
                        .arg(QLocale().toString(outcome.done), QLocale().toString(outcome.total)));
                break;
            case Result::failed:
            case Result::dismissed:
                resetFailed(outcome.reason);
                break;
        }
    };
    runner_.run(reset, {.allowEscalation = allowEscalation});
}

bool ResetController::undoAvailable() const {
    return info_.url && history_.latestFor(*info_.url, info_.identity).has_value();
}

void ResetController::undoReset() {
    if (!info_.url || resetRunning_ || runner_.running())
        return;
    const auto entry = history_.latestFor(*info_.url, info_.identity);
    if (!entry)
        return;
    changeDone_ = [this, done = entry->done](const ChangeOutcome& outcome) {
        if (outcome.result == ChangeOutcome::Result::dismissed)
            return;
        if (outcome.result != ChangeOutcome::Result::done) {
            showAlert(done.kind == Change::Kind::reset
                          ? QCoreApplication::translate("reset_flow", "Unable to undo the reset")
                          : QCoreApplication::translate("reset_flow", "Unable to undo the change"),
                      outcome.reason.trimmed());
            return;
        }
        history_.forget(done);
        reloadFile();
    };
    runner_.run(entry->undo, {.offerNewLocation = false, .undoable = false});
}

void ResetController::reportProgress(const QString& title, const QString& detail) {
    basalt::diagnostics() << "ResetEngine_v4: progress: " << title.toStdString() << "; "
                          << detail.toStdString() << '\n';
    setProgressDisplayMessage({title, detail});
}

void ResetController::reportCount(quint64 done, quint64 total) {
    if (progressState_ != controllerProgressState::working || total == 0)
        return;
    setProgressDisplayMessage({progressDisplayMessage_.title,
                               QCoreApplication::translate("reset_flow", "%1 of %2")
                                   .arg(QLocale().toString(done), QLocale().toString(total))});
    setProgressFraction(static_cast<double>(std::min(done, total)) / static_cast<double>(total));
}

void ResetController::resetCompleted() {
    basalt::diagnostics() << "ResetEngine_v4: Reset Completed\n";
    setProgressDisplayMessage(
        {QCoreApplication::translate("reset_flow", "Grantwell Completed"), mainString_});
    setProgressState(controllerProgressState::complete);
    basalt::beep();
    scheduleRefresh();
    resetRunning_ = false;
    resumeMonitoringAfterReset();
}

void ResetController::resetFailed(const QString& reason) {
    basalt::diagnostics() << "ResetEngine_v4: Reset Failed, reason: " << reason.toStdString()
                          << '\n';
    setProgressDisplayMessage(
        {QCoreApplication::translate("reset_flow", "Unable to reset the permissions"), reason});
    setProgressState(controllerProgressState::error);
    basalt::beep();
    resetRunning_ = false;
    resumeMonitoringAfterReset();
}

// The single changes the user makes by hand from the detail panels.

bool ResetController::refusedOnThisDisk(const QString& title) {
    if (permissionsAreStored())
        return false;
    showAlert(title, explanation_.notStoredReason());
    return true;
}

void ResetController::manuallyTogglePermission(unsigned bit) {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to alter the permissions");
    if (!info_.url || refusedOnThisDisk(title)) {
        return;
    }
    // Rebuilt from the record, which is what the user is looking at: only the
    // nine permission bits take part.
    const unsigned current = modeFromRecord(info_);
    const unsigned changed = (current & bit) ? (current ^ bit) : (current | bit);
    if (changed == current) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("manual_changes", "Something went wrong"),
            QCoreApplication::translate("manual_changes",
                                        "Probably a value, level combination doesn't match."),
            u"FileInfo.manuallyTogglePermission(_:)"_s, true);
    }
    runChange(Change::modeBits(*info_.url, info_.identity, changed, 07777),
              [this, title](const ChangeOutcome& outcome) {
                  if (outcome.result == ChangeOutcome::Result::done)
                      scheduleRefresh();
                  else
                      showAlert(title, outcome.reason);
              });
}

void ResetController::toggleLock() {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to toggle file lock");
    if (!info_.url || refusedOnThisDisk(title)) {
        return;
    }
    auto locked = services_.changes.userImmutable(*info_.url);
    if (!locked) {
        showAlert(title, QString::fromLocal8Bit(locked.error().description));
        return;
    }
    // An item that can't carry the lock reports no value; nothing is written.
    if (!locked->has_value()) {
        scheduleRefresh();
        return;
    }
    runChange(Change::lock(*info_.url, info_.identity, !**locked),
              [this, title](const ChangeOutcome& outcome) {
                  if (outcome.result == ChangeOutcome::Result::done)
                      scheduleRefresh();
                  else if (outcome.result != ChangeOutcome::Result::dismissed)
                      showAlert(title, outcome.reason);
              });
}

void ResetController::getOriginalFile() {
    if (!info_.typeIsResolvable || !info_.url) {
        return;
    }
    // Linux has no alias files: anything resolvable here is a symbolic link.
    auto original = services_.changes.resolveLinks(*info_.url);
    if (!original) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("manual_changes", "Unable to find original file"),
            QString::fromLocal8Bit(original.error().description), u"FileInfo.getOriginalFile()"_s,
            true);
        return;
    }
    loadFile(original.value());
}

}  // namespace gw::controller
