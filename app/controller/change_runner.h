#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "app/controller/change.h"
#include "app/controller/change_route.h"
#include "app/controller/undo_history.h"
#include "basalt/desktop/authorization.h"
#include "platform/child_process.h"
#include "platform/item_changes.h"

namespace gw::controller {

// How one change ended.
struct ChangeOutcome {
    enum class Result {
        done,
        failed,
        dismissed,          // the administrator prompt was dismissed
        stopped,            // the user stopped a walk through a folder
        newLocationWanted,  // even the administrator could not: a copy elsewhere may do
    };
    Result result = Result::failed;
    Change change{};   // the change that ran
    QString reason{};  // failed: why, in the words the window shows
    // The administrator's run, when one was asked for.
    std::optional<basalt::ScriptOutcome> administrator{};
    bool elevated = false;         // done: as administrator
    std::optional<Change> undo{};  // done or stopped: how to take it back, when it can be
    QString output{};              // done: what the helper said (special rights removed, …)
    quint64 done = 0;              // stopped: how far the walk came
    quint64 total = 0;
};

// Runs one change at a time on the one road every change takes: with the
// user's own rights where they suffice, else the helper behind the
// administrator prompt (one prompt per change); what the change touches is
// recorded first, so that it can be undone; progress and Cancel for walks
// through folders; the change read back by whoever made it (a change that
// did not hold fails). It ends each run with exactly one finished().
class ChangeRunner : public QObject {
    Q_OBJECT

  public:
    // What the runner reaches the system through; tests script it.
    struct Platform {
        std::function<platform::ChildOutcome(const std::vector<std::string>& argv,
                                             const platform::ChildOptions& options)>
            runChild;
        std::function<basalt::ScriptOutcome(
            const std::string& helper, const std::vector<std::string>& arguments,
            const char* prompt, const std::function<bool(std::string_view)>& outputLine)>
            runAsAdministrator;
        std::function<std::string()> newSnapshotName;
    };
    static Platform systemPlatform();

    // A change that can be taken back goes into `history`.
    ChangeRunner(platform::ItemChanges& changes, std::string helper, Platform platform,
                 UndoHistory& history, QObject* parent = nullptr);

    static ChangeRoute routeFor(const Change& change) { return controller::routeFor(change); }

    struct Options {
        // False keeps a change to the user's own rights (the reset of a copy).
        bool allowEscalation = true;
        // A reset that even the administrator can't make ends in
        // newLocationWanted.
        bool offerNewLocation = true;
        // False for an undo: it is not itself recorded.
        bool undoable = true;
    };
    // False (and nothing runs) while another change is running.
    bool run(const Change& change, Options options);
    bool run(const Change& change) { return run(change, Options{}); }
    bool running() const { return current_.has_value(); }
    // Whether the running change reports how far it has come and can be
    // stopped between two entries.
    bool stoppable() const { return walking_; }
    void cancel();

    static constexpr auto kResetPrompt = prompts::kReset;
    static constexpr auto kOwnerPrompt = prompts::kOwner;
    static constexpr auto kGroupPrompt = prompts::kGroup;
    static constexpr auto kLockPrompt = prompts::kLock;
    static constexpr auto kModePrompt = prompts::kMode;
    static constexpr auto kUndoPrompt = prompts::kUndo;

  Q_SIGNALS:
    void progress(const QString& title, const QString& detail);
    // How far a walk through a folder has come.
    void counted(quint64 done, quint64 total);
    void finished(const gw::controller::ChangeOutcome& outcome);

  private:
    void runInWindow(bool allowEscalation);
    bool helperAvailable() const;
    void runHelper(bool allowEscalation);
    void helperFinished(const platform::ChildOutcome& task, bool allowEscalation);
    void runHelperWithAuthorization(bool offerNewLocation);
    void authorizationFinished(const basalt::ScriptOutcome& outcome, bool offerNewLocation);
    void finish(ChangeOutcome outcome);
    std::optional<Change> undoChange(bool elevated = false) const;
    std::vector<std::string> helperArguments() const;
    // Hears the helper's lines on the thread that waits for it: progress,
    // and whether it could record; false once the user has stopped it.
    std::function<bool(std::string_view)> lineListener();

    platform::ItemChanges& changes_;
    std::string helper_;
    Platform platform_;
    UndoHistory& history_;
    std::optional<Change> current_;
    bool undoable_ = true;
    std::string snapshot_;
    std::optional<platform::ItemBasics> before_;
    std::optional<std::string> aclBefore_;
    // attribute: what it held before (an inner none: the item had none).
    std::optional<std::optional<std::string>> attributeBefore_;
    bool offerNewLocation_ = true;
    bool walking_ = false;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<std::atomic<bool>> unrecorded_;
    quint64 done_ = 0;
    quint64 total_ = 0;
};

}  // namespace gw::controller
