/*
 * Runs one Change at a time and reports each result through the finished signal. run() first notes
 * what the change will touch: a snapshot name for helper work, or the item's basics, ACL text or
 * attribute value for a single fact. It then follows routeFor, making the change in-process
 * through ItemChanges, running the helper as a child with the user's rights, or running the helper
 * through runAsAdministrator. Helper runs go through runInBackground, and their completion
 * handlers decide whether to escalate. finish() builds the undo, records it in UndoHistory and
 * emits finished. current_ marks a running change, and cancelled_ and unrecorded_ are shared with
 * the line listener, which hears the helper on the waiting thread.
 */
#include "app/controller/change_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>

#include "app/controller/background.h"
#include "app/controller/elevated_helper.h"
#include "app/controller/helper_output.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

// The system's description is decoded with the local 8-bit encoding.
QString describe(const platform::SysError& error) {
    return QString::fromLocal8Bit(error.description);
}

// Unique enough for one user's snapshots, and only the letters a snapshot
// name may have.
std::string newSnapshotName() {
    // The name is the prefix, the UTC time to the millisecond, the process id and a random number
    // below 1000000, joined by hyphens. It never contains '/', so it passes the snapshot check
    // applied when a restore record is read.
    return QDateTime::currentDateTimeUtc()
               .toString(u"'reset-'yyyyMMdd-HHmmss-zzz"_s)
               .toStdString() +
           "-" + std::to_string(::getpid()) + "-" +
           std::to_string(QRandomGenerator::global()->bounded(1000000));
}

}  // namespace

ChangeRunner::Platform ChangeRunner::systemPlatform() {
    return Platform{
        .runChild =
            [](const std::vector<std::string>& argv, const platform::ChildOptions& options) {
                return platform::runChild(argv, options);
            },
        .runAsAdministrator = runHelperAsAdministrator,
        .newSnapshotName = newSnapshotName};
}

ChangeRunner::ChangeRunner(platform::ItemChanges& changes, std::string helper, Platform platform,
                           UndoHistory& history, QObject* parent)
    : QObject(parent),
      changes_(changes),
      helper_(std::move(helper)),
      platform_(std::move(platform)),
      history_(history) {}

// Refuses while a change is running. Otherwise every per-run member is reset here before anything
// starts.
bool ChangeRunner::run(const Change& change, Options options) {
    if (current_)
        return false;
    current_ = change;
    offerNewLocation_ = options.offerNewLocation;
    undoable_ = options.undoable;
    const bool allowEscalation = options.allowEscalation;
    // Fresh flags on each run, so a listener left over from an earlier run cannot stop or mark the
    // new one.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    unrecorded_ = std::make_shared<std::atomic<bool>>(false);
    done_ = total_ = 0;
    walking_ = false;
    // What the change touches is recorded first, for undo: by the helper, in
    // a snapshot, for a reset; here, as the value it had, for a single fact.
    // An access list Vosker edits is recorded even on one item: behind the
    // prompt, the window could not put the old list back itself.
    snapshot_ = change.kind == Change::Kind::reset || change.reachesInside() ||
                        (change.kind == Change::Kind::accessList && change.helperCommand())
                    ? platform_.newSnapshotName()
                    : std::string();
    // If a value cannot be read it stays empty, and the undo that depends on it is then
    // unavailable.
    before_.reset();
    aclBefore_.reset();
    if (change.kind == Change::Kind::mode || change.kind == Change::Kind::owner ||
        change.kind == Change::Kind::group) {
        if (auto basics = changes_.basics(change.path))
            before_ = *basics;
    }
    if (change.kind == Change::Kind::accessList) {
        if (auto text = changes_.aclText(change.path, change.acl.defaultAcl))
            aclBefore_ = *text;
    }
    attributeBefore_.reset();
    if (change.kind == Change::Kind::attribute) {
        if (auto value = changes_.attribute(change.path, change.attributeName))
            attributeBefore_ = *value;
    }
    // An in-window route wins first. Otherwise the helper must exist, and ownRights decides
    // whether the user's rights are tried before the prompt.
    const ChangeRoute route = routeFor(change);
    if (route.inWindow) {
        runInWindow(allowEscalation);
    } else if (!helperAvailable()) {
        finish({.result = ChangeOutcome::Result::failed,
                .reason =
                    QCoreApplication::translate("reset_run", "Couldn't find the helper process")});
    } else if (route.ownRights) {
        runHelper(allowEscalation);
    } else {
        runHelperWithAuthorization(offerNewLocation_);
    }
    return true;
}

// Before any run cancelled_ is null and this does nothing. During a run it only sets the flag,
// which the line listener and the completion handlers read.
void ChangeRunner::cancel() {
    if (cancelled_)
        cancelled_->store(true);
}

std::vector<std::string> ChangeRunner::helperArguments() const {
    // Assumes helperCommand() has a value. An access list without one is routed in the window with
    // no administrator action, so it never reaches this call.
    std::vector<std::string> arguments = *current_->helperCommand();
    if (current_->kind == Change::Kind::restore)
        return arguments;  // the snapshot's own entries name the items
    // The arguments are ordered as the command, then the snapshot name, then the item's own
    // arguments.
    if (!snapshot_.empty())
        arguments.insert(arguments.end(), {"-snapshot", snapshot_});
    if (!current_->namesItem())
        return arguments;  // the plan's folders, already named with their entries
    for (auto& argument : itemArguments(current_->path, current_->identity))
        arguments.push_back(std::move(argument));
    return arguments;
}

// Changes the window makes itself, with the user's rights; the platform
// reads each back. Where only root may change the lock, or only the owner
// the mode, the administrator is asked.
void ChangeRunner::runInWindow(bool allowEscalation) {
    using Kind = Change::Kind;
    const Change& change = *current_;
    // Bits not named keep what the item has: without knowing it, no mode
    // is written.
    if (change.kind == Kind::mode && !before_ && (change.setBits | change.clearBits) != 07777) {
        finish({.result = ChangeOutcome::Result::failed,
                .reason = QCoreApplication::translate(
                    "reset_run", "The item's current permissions could not be read")});
        return;
    }
    // The ItemChanges call is chosen by kind, and mode falls through to setPermissions. The 0
    // fallback is reached only when every bit is named, so it never leaks into the result.
    const auto set =
        change.kind == Kind::lock    ? changes_.setUserImmutable(change.path, change.locked)
        : change.kind == Kind::group ? changes_.setGroup(change.path, change.groupName)
        : change.kind == Kind::attribute
            ? changes_.setAttribute(change.path, change.attributeName, change.attributeValue)
        : change.kind == Kind::accessList
            ? changes_.changeAcl(change.path, change.acl)
            : changes_.setPermissions(change.path, change.modeFrom(before_ ? before_->mode : 0));
    // Only EPERM escalates, and only when escalation is allowed, the helper exists and the route
    // has an administrator action. The retry never offers a new location, and any other error
    // fails with the system's description.
    if (set.failed() && set.error().code == EPERM && allowEscalation && helperAvailable() &&
        routeFor(change).administratorAction) {
        runHelperWithAuthorization(false);
        return;
    }
    if (set.failed()) {
        finish({.result = ChangeOutcome::Result::failed, .reason = describe(set.error())});
        return;
    }
    finish({.result = ChangeOutcome::Result::done, .undo = undoChange()});
}

bool ChangeRunner::helperAvailable() const {
    // The helper must be configured and executable by this process.
    return !helper_.empty() && ::access(helper_.c_str(), X_OK) == 0;
}

// Part of the road for helper changes: Vosker with the user's rights.
void ChangeRunner::runHelper(bool allowEscalation) {
    std::vector<std::string> argv{helper_};
    const auto arguments = helperArguments();
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    walking_ = current_->reachesInside();
    // A walk asks the helper for progress lines, placed right after "-deep".
    if (walking_)
        argv.insert(std::find(argv.begin(), argv.end(), "-deep") + 1, "-progress");
    engineLog("Running Helper (unauthorized)");
    const auto line = lineListener();
    // The task captures copies of runChild, argv and the listener, so it reads none of the
    // runner's members while it waits.
    runInBackground(
        this,
        [run = platform_.runChild, argv, line]() {
            return run(argv, {.mergeOutput = true, .background = true, .outputLine = line});
        },
        [this, allowEscalation](const platform::ChildOutcome& task) {
            helperFinished(task, allowEscalation);
        });
}

void ChangeRunner::helperFinished(const platform::ChildOutcome& task, bool allowEscalation) {
    // Checked in order: failure to start, success, the user's stop, then escalation. A walk that
    // exits 0 after a late Cancel still counts as done.
    if (task.startError) {
        finish({.result = ChangeOutcome::Result::failed,
                .reason = QCoreApplication::translate("reset_run", "Couldn't run helper: ") +
                          describe(*task.startError)});
        return;
    }
    if (task.exitStatus == 0) {
        finish({.result = ChangeOutcome::Result::done,
                .undo = undoChange(),
                .output = QString::fromStdString(withoutProgressLines(task.output))});
        return;
    }
    if (cancelled_->load()) {
        // What the walk did before it stopped is in its snapshot.
        engineLog("Stopped by the user");
        finish({.result = ChangeOutcome::Result::stopped,
                .undo = undoChange(),
                .done = done_,
                .total = total_});
        return;
    }
    const QString reason = failureReason(task);
    engineLog((u"Unauthorized reset failed: "_s + reason).toStdString());
    // There is no retry for a copy's reset (allowEscalation false) or for a route with no
    // administrator action.
    if (!allowEscalation || !routeFor(*current_).administratorAction) {
        finish({.result = ChangeOutcome::Result::failed, .reason = reason});
        return;
    }
    Q_EMIT progress(
        QCoreApplication::translate("reset_run", "First attempt failed"),
        QCoreApplication::translate("reset_run", "Attempting again with privilege escalation"));
    // The retry uses the run's own offerNewLocation option.
    runHelperWithAuthorization(offerNewLocation_);
}

std::function<bool(std::string_view)> ChangeRunner::lineListener() {
    // The listener runs on the waiting thread, so it holds a QPointer and the shared flags rather
    // than touching members directly.
    QPointer<ChangeRunner> self(this);
    return [self, cancelled = cancelled_, unrecorded = unrecorded_](std::string_view text) {
        // 22 is the length of this prefix. Once the helper says it could not record, an unelevated
        // undo from the snapshot is withheld.
        if (text.substr(0, 22) == "Not recorded for undo:")
            unrecorded->store(true);
        if (const auto counts = parseProgressLine(text)) {
            // Counts are handed to the main thread as a queued call, and are dropped if the runner
            // is gone or no longer walking.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, counts]() {
                    if (self && self->walking_) {
                        self->done_ = counts->first;
                        self->total_ = counts->second;
                        Q_EMIT self->counted(counts->first, counts->second);
                    }
                },
                Qt::QueuedConnection);
        }
        // Returning false once cancelled tells the waiting side to stop the helper.
        return !cancelled->load();
    };
}

void ChangeRunner::runHelperWithAuthorization(bool offerNewLocation) {
    std::vector<std::string> arguments = helperArguments();
    // A walk says how far it has come behind the prompt too, and stops when
    // the user stops listening.
    walking_ = current_->reachesInside();
    if (walking_)
        arguments.insert(std::find(arguments.begin(), arguments.end(), "-deep") + 1, "-progress");
    engineLog("Running Helper (requesting authorization)");
    runInBackground(
        this,
        [run = platform_.runAsAdministrator, helper = helper_, arguments,
         prompt = routeFor(*current_).prompt,
         line = lineListener()]() { return run(helper, arguments, prompt, line); },
        [this, offerNewLocation](const basalt::ScriptOutcome& outcome) {
            authorizationFinished(outcome, offerNewLocation);
        });
}

void ChangeRunner::authorizationFinished(const basalt::ScriptOutcome& outcome,
                                         bool offerNewLocation) {
    using basalt::ElevationResult;
    // A Cancel that ends a run that neither succeeded nor was dismissed counts as stopped, with an
    // undo from the snapshot.
    if (cancelled_->load() && outcome.kind != ElevationResult::succeeded &&
        outcome.kind != ElevationResult::cancelled) {
        engineLog("Stopped by the user");
        finish({.result = ChangeOutcome::Result::stopped,
                .administrator = outcome,
                .elevated = true,
                .undo = undoChange(true),
                .done = done_,
                .total = total_});
        return;
    }
    // Every outcome from here is marked elevated. result keeps its default of failed unless a case
    // changes it.
    ChangeOutcome result{.administrator = outcome, .elevated = true};
    const QString message = outcome.errorMessage.value_or(QString());
    switch (outcome.kind) {
        case ElevationResult::succeeded:
            result.result = ChangeOutcome::Result::done;
            result.undo = undoChange(true);
            result.output = QString::fromStdString(withoutProgressLines(outcome.result));
            finish(std::move(result));
            return;
        case ElevationResult::cancelled:
            result.result = ChangeOutcome::Result::dismissed;
            result.reason = QCoreApplication::translate("reset_run", "Cancelled by customer");
            finish(std::move(result));
            return;
        // These cases stay failed with a fixed message and are never turned into
        // newLocationWanted.
        case ElevationResult::noAgent:
        case ElevationResult::noAuthority:
            // Nobody can be asked: not a refusal, and no copy is offered.
            engineLog((u"Escalation failed: "_s + message).toStdString());
            result.reason = QString::fromLatin1(outcome.kind == ElevationResult::noAgent
                                                    ? basalt::kNoAgentMessage
                                                    : basalt::kNoAuthorityMessage);
            finish(std::move(result));
            return;
        case ElevationResult::notStarted:
        case ElevationResult::untrusted:
            engineLog((u"Escalation failed: "_s + message).toStdString());
            result.reason = message;
            finish(std::move(result));
            return;
        case ElevationResult::notAuthorized:
        case ElevationResult::failed:
            break;
    }
    // Only a refusal or a failure behind the prompt reaches here. A reset with offerNewLocation
    // set then ends in newLocationWanted instead of failed.
    result.reason = basalt::authorizationStatus(outcome).second;
    engineLog(
        (u"Escalation failed: "_s + basalt::administratorFailureText(message, outcome.errorNumber))
            .toStdString());
    if (current_->kind == Change::Kind::reset && offerNewLocation) {
        Q_EMIT progress(
            QCoreApplication::translate("reset_run", "Authorized attempt failed"),
            QCoreApplication::translate(
                "reset_run", "Please select a different location to attempt the next reset."));
        result.result = ChangeOutcome::Result::newLocationWanted;
    }
    finish(std::move(result));
}

// How to take back the change just made, from what was recorded before it.
std::optional<Change> ChangeRunner::undoChange(bool elevated) const {
    const Change& change = *current_;
    switch (change.kind) {
        case Change::Kind::mode:
            // A walk is undone from its snapshot, unless the helper reported, without the prompt,
            // that it could not record. A single mode change puts back all twelve old bits.
            if (change.reachesInside() && (elevated || !unrecorded_->load()))
                return Change::restore(change.path, change.identity, snapshot_, elevated);
            if (before_ && !change.reachesInside())
                return Change::modeBits(change.path, change.identity, before_->mode, 07777);
            return std::nullopt;
        case Change::Kind::owner:
            if (before_)
                return Change::owner(change.path, change.identity, std::to_string(before_->owner));
            return std::nullopt;
        case Change::Kind::group:
            if (before_)
                return Change::group(change.path, change.identity, std::to_string(before_->group));
            return std::nullopt;
        case Change::Kind::accessList:
            // A snapshot restore applies only when a snapshot exists and the helper actually ran.
            // An edit made in the window puts back the whole earlier list instead.
            if (!snapshot_.empty() && (elevated || !routeFor(change).inWindow) &&
                (elevated || !unrecorded_->load()))
                return Change::restore(change.path, change.identity, snapshot_, elevated);
            if (aclBefore_ && routeFor(change).inWindow)
                return Change::accessList(
                    change.path, change.identity,
                    {.defaultAcl = change.acl.defaultAcl, .replace = *aclBefore_});
            return std::nullopt;
        case Change::Kind::lock:
            // A lock undo needs nothing recorded: it is simply the opposite state.
            return Change::lock(change.path, change.identity, !change.locked);
        case Change::Kind::attribute:
            // What it held, byte for byte; none where it had none.
            if (attributeBefore_)
                return Change::attribute(change.path, change.identity, change.attributeName,
                                         *attributeBefore_);
            return std::nullopt;
        case Change::Kind::reset:
            // The helper says when it could not keep its snapshot; behind the
            // prompt nothing is heard until the end, and the snapshot is kept.
            if (elevated || !unrecorded_->load())
                return Change::restore(change.path, change.identity, snapshot_, elevated);
            return std::nullopt;
        case Change::Kind::restore:
            return std::nullopt;
    }
    return std::nullopt;
}

void ChangeRunner::finish(ChangeOutcome outcome) {
    // The change is copied before current_ is cleared. running() is already false when finished is
    // emitted, so a handler may start the next run.
    outcome.change = *current_;
    // A walk counts the entries it went through in its progress lines.
    const quint64 entries = walking_ ? std::max<quint64>(done_, 1) : 1;
    current_.reset();
    walking_ = false;
    // Undos themselves are run with undoable false, so they never add a history entry.
    if (!undoable_)
        outcome.undo.reset();
    // A walk stopped half way can be taken back as far as it went.
    if ((outcome.result == ChangeOutcome::Result::done ||
         outcome.result == ChangeOutcome::Result::stopped) &&
        outcome.undo)
        history_.record(outcome.change, *outcome.undo,
                        {.entries = entries, .elevated = outcome.elevated});
    Q_EMIT finished(outcome);
}

}  // namespace gw::controller
