/*
 * Drives a reset or an inside-the-folder change of the item shown, from its start to its outcome,
 * and publishes the progress panel's state as properties with change signals. beginReset refuses a
 * second run, fills the panel and suspends the controller's monitoring; runHelper or runInside
 * then hand a Change to the controller's runChange, whose callback reaches helperFinished, which
 * routes to resetCompleted, resetFailed or a choice of new location. The runner's progress and
 * counted signals update the panel text and fraction while it works. running_, set by beginReset,
 * is cleared only by resetCompleted or resetFailed, which also resume monitoring.
 */
#include "app/controller/reset_flow.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include "app/controller/change_runner.h"
#include "app/controller/helper_output.h"
#include "app/controller/new_location_reset.h"
#include "basalt/desktop/alerts.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

const ProgressMessage& ResetFlow::idleMessage() {
    // A function-local static, so it is built and translated at the first call only, and later
    // calls return that same message.
    static const ProgressMessage message{
        QCoreApplication::translate("reset_controller", "Nothing to see"),
        QCoreApplication::translate("reset_controller", "Move along please")};
    return message;
}

ResetFlow::ResetFlow(ResetController& controller, ChangeRunner& runner,
                     ControllerServices& services)
    : controller_(controller),
      runner_(runner),
      services_(services),
      newLocation_(std::make_unique<NewLocationReset>(services)),
      progressDisplayMessage_(idleMessage()) {
    connect(&runner_, &ChangeRunner::progress, this, &ResetFlow::reportProgress);
    connect(&runner_, &ChangeRunner::counted, this, &ResetFlow::reportCount);
    connect(newLocation_.get(), &NewLocationReset::panelShown, this,
            &ResetFlow::newLocationPanelShown);
    connect(newLocation_.get(), &NewLocationReset::failed, this, &ResetFlow::resetFailed);
    // The copy at the new location is loaded and reset without escalation, and beginReset is not
    // called again: running_ is still true from the reset that asked for the new location.
    connect(newLocation_.get(), &NewLocationReset::copied, this, [this](const std::string& copy) {
        controller_.loadFile(copy);
        runHelper(copy, false);
    });
}

ResetFlow::~ResetFlow() = default;

Change ResetFlow::resetChange(const std::string& url) const {
    // The item the record shows, and only while it still is that item.
    const auto& info = controller_.info();
    // When the path is empty or names another item, no identity is passed, so the change never
    // carries the identity of a different item.
    const bool shown = !url.empty() && info.url == url;
    // Other people's items inside stay theirs unless the person chose to
    // take them.
    const bool deep = controller_.resetNestedItems() && !controller_.enclosedUnlistable();
    // keepOtherOwners can only be true for a deep change on a real path. The keep flags are the
    // reverse of the controller's reset options.
    return Change::resetTo(
        url, shown ? info.identity : std::nullopt, services_.loginName.toStdString(),
        {.deep = deep,
         .keepACLs = !controller_.resetACLs(),
         .keepAttributes = !controller_.resetAttributes(),
         .keepOtherOwners = deep && !url.empty() && !controller_.takeOtherPeoplesItems(),
         .makeReadableByOthers = controller_.makeReadableByOthers()});
}

bool ResetFlow::beginReset() {
    // Refuses without touching the panel, so the run already shown stays on it.
    if (running_ || runner_.running()) {
        return false;  // one change at a time; the panel shows the running one
    }
    // With no path, the refusal comes before running_ is set and monitoring is suspended, so there
    // is nothing to undo.
    if (!controller_.info().url) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("reset_flow", "Unable to reset the permissions"),
            QCoreApplication::translate("reset_flow", "File is invalid"), QString(), true);
        return false;
    }
    setProgressDisplayMessage(
        {QCoreApplication::translate("reset_flow", "Resetting file permissions..."),
         controller_.mainString()});
    setProgressState(controllerProgressState::working);
    setProgressShow(true);
    running_ = true;
    // The default failure title; runInside replaces it right after this returns.
    failureTitle_ = QCoreApplication::translate("reset_flow", "Unable to reset the permissions");
    // Every true return must end in resetCompleted or resetFailed, the only places that resume
    // monitoring and clear running_.
    controller_.suspendMonitoringForReset();
    return true;
}

void ResetFlow::setEnclosedRights(std::optional<mode_t> files, std::optional<mode_t> folders) {
    const auto& info = controller_.info();
    // Silently does nothing unless the shown item is a folder and at least one mode is given.
    if (!info.url || !info.typeIsFolder || (!files && !folders))
        return;
    runInside(
        Change::enclosedRights(*info.url, info.identity, files, folders),
        QCoreApplication::translate("reset_flow", "Unable to set the rights inside"),
        QCoreApplication::translate("reset_flow", "Setting the rights of everything inside..."));
}

void ResetFlow::setAccessInside(const std::string& entries) {
    const auto& info = controller_.info();
    if (!info.url || !info.typeIsFolder || entries.empty())
        return;
    runInside(Change::accessEntries(*info.url, info.identity, entries, true),
              QCoreApplication::translate("reset_flow", "Unable to change the access lists"),
              QCoreApplication::translate("reset_flow",
                                          "Changing the access list of everything inside..."));
}

// A change to everything inside the folder on the reset's own panel, with
// its progress, Cancel and undo; never offered a copy elsewhere.
void ResetFlow::runInside(const Change& change, const QString& failureTitle,
                          const QString& working) {
    // beginReset has set the reset's own title and message; the next lines replace them with this
    // change's wording.
    if (!beginReset())
        return;
    failureTitle_ = failureTitle;
    setProgressDisplayMessage({working, controller_.mainString()});
    // No fraction until reportCount supplies a nonzero total.
    setProgressFraction(std::nullopt);
    controller_.runChange(
        change,
        [this, url = change.path](const ChangeOutcome& outcome) { helperFinished(outcome, url); },
        {.offerNewLocation = false});
}

void ResetFlow::resetPermissions() {
    // The system's items are reset by nobody: said before any prompt. A copy
    // elsewhere ("Reset to...") is no longer the system's, and stays offered.
    if (const auto& reason = controller_.systemItemReason(); reason && !running_) {
        controller_.showAlert(
            QCoreApplication::translate("reset_flow", "Unable to reset the permissions"), *reason);
        return;
    }
    // Reaching inside a folder is asked once first: Return alone resets.
    const auto& info = controller_.info();
    // Symbolic links and folders whose contents are unlistable are never treated as deep, so they
    // are reset without a question.
    const bool deep = info.typeIsFolder && !info.typeIsSymbolicLink &&
                      controller_.resetNestedItems() && !controller_.enclosedUnlistable();
    // A run in progress also skips the question, because beginReset then refuses, and no prompt is
    // raised over a running change.
    if (!deep || running_ || runner_.running()) {
        if (beginReset())
            runHelper(*info.url, true);
        return;
    }
    platform::AlertRequest question;
    // When no count is known, the wording leaves out the number. A count above the int range is
    // clamped for %Ln, for example 5,000,000,000 becomes 2147483647.
    const auto count = controller_.enclosedItems();
    question.messageText =
        count ? QCoreApplication::translate(
                    "reset_flow", "Reset %Ln item(s) inside %1?", nullptr,
                    static_cast<int>(std::min<quint64>(*count, std::numeric_limits<int>::max())))
                    .arg(info.name)
              : QCoreApplication::translate("reset_flow", "Reset everything inside %1?")
                    .arg(info.name);
    const bool acls = controller_.resetACLs();
    const bool attributes = controller_.resetAttributes();
    // One of four texts, from the two reset options: both, ACLs only, attributes only, or neither.
    question.informativeText =
        acls && attributes
            ? QCoreApplication::translate(
                  "reset_flow", "Their access lists and extended attributes will be removed.")
        : acls ? QCoreApplication::translate("reset_flow", "Their access lists will be removed.")
        : attributes ? QCoreApplication::translate("reset_flow",
                                                   "Their extended attributes will be removed.")
                     : QCoreApplication::translate("reset_flow",
                                                   "Their owner and permissions will be reset.");
    question.sheetParent = controller_.parentWindow();
    question.confirmButton = QCoreApplication::translate("reset_flow", "Reset");
    // The QPointer makes a late answer do nothing once the flow is gone. The path captured when
    // asking must still be the shown item's path.
    question.answered = [self = QPointer<ResetFlow>(this), url = *info.url](bool yes) {
        // The item shown may have changed while the question was up, or
        // the window gone.
        if (yes && self && self->controller_.info().url == url && self->beginReset())
            self->runHelper(url, true);
    };
    basalt::presentAlert(std::move(question));
}

void ResetFlow::resetAtNewLocation() {
    // No system-item check here, so a copy elsewhere stays possible for the system's items.
    if (beginReset())
        chooseNewLocation(*controller_.info().url);
}

void ResetFlow::chooseNewLocation(const std::string& url) {
    newLocation_->chooseNewLocation(url, controller_.parentWindow(), controller_.resetACLs(),
                                    controller_.resetAttributes());
}

void ResetFlow::runHelper(const std::string& url, bool allowEscalation) {
    setProgressFraction(std::nullopt);
    // Direct resets may escalate to administrator; the copy made at a new location does not.
    controller_.runChange(
        resetChange(url),
        [this, url](const ChangeOutcome& outcome) { helperFinished(outcome, url); },
        {.allowEscalation = allowEscalation});
}

void ResetFlow::helperFinished(const ChangeOutcome& outcome, const std::string& url) {
    using Result = ChangeOutcome::Result;
    switch (outcome.result) {
        case Result::done:
            resetCompleted(outcome.output);
            return;
        // running_ stays true and the panel stays working while the user picks a place.
        case Result::newLocationWanted:
            chooseNewLocation(url);
            return;
        case Result::stopped:
            // For example, done 120 of total 500 reads "Stopped after 120 of 500 item(s)": %Ln
            // takes the clamped total, and %1 takes the locale-formatted done count.
            resetFailed(QCoreApplication::translate(
                            "reset_flow", "Stopped after %1 of %Ln item(s)", nullptr,
                            static_cast<int>(
                                std::min<quint64>(outcome.total, std::numeric_limits<int>::max())))
                            .arg(QLocale().toString(outcome.done)));
            return;
        case Result::failed:
        case Result::dismissed:
            resetFailed(outcome.reason);
            return;
    }
}

void ResetFlow::cancelPressed() {
    // Only a working panel reacts; a complete or error panel is left to donePressed.
    if (progressState_ != controllerProgressState::working) {
        return;
    }
    // A walk through a folder stops between two entries and says how far it
    // got; anything else can't be stopped, and only the panel goes.
    if (runner_.stoppable() && progressFraction_) {
        runner_.cancel();
        return;
    }
    // The panel shows complete while the change goes on; running_ stays true, so new resets are
    // refused until the outcome arrives.
    setProgressState(controllerProgressState::complete);
}

void ResetFlow::donePressed() {
    setProgressState(controllerProgressState::idle);
    setProgressShow(false);
}

// Leaves running_ and the fraction untouched.
void ResetFlow::clear() {
    setProgressShow(false);
    setProgressState(controllerProgressState::idle);
    setProgressDisplayMessage(idleMessage());
}

void ResetFlow::reportProgress(const QString& title, const QString& detail) {
    engineLog("progress: " + title.toStdString() + "; " + detail.toStdString());
    setProgressDisplayMessage({title, detail});
}

void ResetFlow::reportCount(quint64 done, quint64 total) {
    // A zero total would divide by zero, and counts that arrive after cancel or completion must
    // not move the panel again.
    if (progressState_ != controllerProgressState::working || total == 0)
        return;
    // Keeps the title and replaces the detail: done 40 of total 200 gives "40 of 200" and a
    // fraction of 0.2.
    setProgressDisplayMessage({progressDisplayMessage_.title,
                               QCoreApplication::translate("reset_flow", "%1 of %2")
                                   .arg(QLocale().toString(done), QLocale().toString(total))});
    // Clamping done to total caps the fraction at 1: done 7 of total 5 gives 1.0.
    setProgressFraction(static_cast<double>(std::min(done, total)) / static_cast<double>(total));
}

void ResetFlow::resetCompleted(const QString& said) {
    engineLog("Reset Completed");
    // What a program lost is said after, as it was before.
    QString detail = controller_.mainString();
    // Only the lines about removed special rights are appended under the main string, each on its
    // own line; blank lines are skipped.
    for (const auto& line : said.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"Special rights removed from "_s) ||
            line.contains(u" lost its special rights: "_s) ||
            line.contains(u" lost their special rights: "_s))
            detail += u'\n' + line;
    }
    setProgressDisplayMessage(
        {QCoreApplication::translate("reset_flow", "Grantwell Completed"), detail});
    setProgressState(controllerProgressState::complete);
    basalt::beep();
    // The refresh is scheduled before monitoring resumes and before running_ is cleared.
    controller_.scheduleRefresh();
    running_ = false;
    controller_.resumeMonitoringAfterReset();
}

void ResetFlow::resetFailed(const QString& reason) {
    engineLog("Reset Failed, reason: " + reason.toStdString());
    setProgressDisplayMessage({failureTitle_, reason});
    setProgressState(controllerProgressState::error);
    basalt::beep();
    running_ = false;
    controller_.resumeMonitoringAfterReset();
}

void ResetFlow::setProgressState(controllerProgressState state) {
    if (progressState_ != state) {
        progressState_ = state;
        Q_EMIT progressStateChanged();
    }
}

void ResetFlow::setProgressShow(bool show) {
    if (progressShow_ != show) {
        progressShow_ = show;
        Q_EMIT progressShowChanged();
    }
}

void ResetFlow::setProgressDisplayMessage(ProgressMessage message) {
    // Written with a negated ==, so ProgressMessage needs only operator==.
    if (!(progressDisplayMessage_ == message)) {
        progressDisplayMessage_ = std::move(message);
        Q_EMIT progressDisplayMessageChanged();
    }
}

void ResetFlow::setProgressFraction(std::optional<double> fraction) {
    if (progressFraction_ != fraction) {
        progressFraction_ = fraction;
        Q_EMIT progressFractionChanged();
    }
}

}  // namespace gw::controller
