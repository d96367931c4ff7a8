#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/controller/change.h"
#include "app/controller/change_runner.h"
#include "app/controller/controller_services.h"
#include "app/controller/enclosed_item_count.h"
#include "app/controller/file_monitor.h"
#include "app/controller/history_undo.h"
#include "app/controller/item_explanation.h"
#include "app/controller/undo_history.h"
#include "app/inspection/access_explanation.h"
#include "app/inspection/file_info.h"

namespace gw::controller {

class ResetFlow;
class ManualChanges;

// The two lines of the progress panel.
struct ProgressMessage {
    QString title;
    QString detail;
    bool operator==(const ProgressMessage&) const = default;
};

// The one observable object behind the window: the record of the item being
// examined, kept fresh while the item changes on disk, the reset options,
// and the progress of a reset. Main thread only.
class ResetController : public QObject {
    Q_OBJECT

  public:
    enum class controllerProgressState { idle, working, complete, error };
    Q_ENUM(controllerProgressState)

    static constexpr auto kResetNestedItemsKey = "ResetController.resetNestedItems";
    static constexpr auto kResetAttributesKey = "ResetController.resetAttributes";
    static constexpr auto kResetACLsKey = "ResetController.resetACLs";

    explicit ResetController(ControllerServices services,
                             const std::optional<std::string>& url = std::nullopt,
                             QObject* parent = nullptr);
    ~ResetController() override;

    // The window alerts and panels attach to as sheets; kept weakly.
    void setParentWindow(QObject* window) { parentWindow_ = window; }
    QObject* parentWindow() const { return parentWindow_; }

    const inspection::FileInfo& info() const { return info_; }
    bool resetNestedItems() const;
    bool resetAttributes() const;
    bool resetACLs() const;
    void setResetNestedItems(bool value);
    void setResetAttributes(bool value);
    void setResetACLs(bool value);
    controllerProgressState progressState() const;
    bool progressShow() const;
    const ProgressMessage& progressDisplayMessage() const;
    // How far a walk through a folder has come (0 to 1); none while unknown.
    std::optional<double> progressFraction() const;
    bool fileDetailsShow() const { return fileDetailsShow_; }
    const QString& mainString() const { return mainString_; }
    const QIcon& mainIcon() const { return mainIcon_; }
    const std::optional<std::string>& quickLookURL() const { return quickLookURL_; }
    void setQuickLookURL(std::optional<std::string> url);
    bool hasFileTracker() const { return fileTracker_ != nullptr; }
    bool isMonitoringPaused() const { return fileTracker_ && fileTracker_->isPaused(); }

    // What the user may do with the item and why not, judged anew with each
    // record; none without an item.
    const std::optional<inspection::AccessExplanation>& accessExplanation() const {
        return explanation_.current();
    }
    // The same for another account (a login name or a uid); none when there
    // is no such account.
    std::optional<inspection::AccessExplanation> explainFor(const QString& account) const {
        return explanation_.explainFor(account);
    }
    QStringList accountNames() const { return explanation_.accountNames(); }
    std::optional<inspection::AccessPlan> planFor(const QString& account,
                                                  inspection::AccessAction action) const {
        return explanation_.planFor(account, action);
    }
    const std::vector<inspection::ConsistencyWarning>& consistencyWarnings() const {
        return explanation_.consistency();
    }
    std::optional<ItemExplanation::NewItems> newItemsFor(const QString& account,
                                                         std::optional<unsigned> umask) const {
        return explanation_.newItemsFor(account, umask);
    }
    // False on a disk that stores no permissions: its rights come from the
    // mount options, and changing bits, owner or lock can't hold there.
    bool permissionsAreStored() const { return explanation_.permissionsAreStored(); }
    // Why the item is the system's: then it is not reset, given away or
    // locked; none for anything else.
    const std::optional<QString>& systemItemReason() const { return explanation_.systemReason(); }
    // Who may change the permissions when the user may not, said before a
    // click: "Only alice or an administrator can change these permissions".
    std::optional<QString> changeableOnlyBy() const {
        return inspection::changeableOnlyBy(info_.url.has_value(), info_.ownedByMe,
                                            info_.owner.name, services_.loginName);
    }
    // What a reset or a new owner would take from a program, said first.
    const std::optional<QString>& specialRightsWarning() const {
        return explanation_.specialRightsWarning();
    }

    // For a folder: how many entries a reset with "Include enclosed items"
    // touches, the folder included, counted in the background when the
    // folder is loaded (at most kEnclosedLimit); none while counting and for
    // anything else.
    std::optional<quint64> enclosedItems() const { return enclosedCount_.value(); }
    // While they are counted: how many so far.
    std::optional<quint64> enclosedSoFar() const { return enclosedCount_.sofar(); }
    // Of those, how many belong to other people, and who they are. A reset
    // with enclosed items leaves them theirs unless the person chooses to
    // take them (for this folder only).
    quint64 otherPeoplesItems() const { return enclosedCount_.othersEntries(); }
    const std::vector<std::string>& otherPeople() const { return enclosedCount_.others(); }
    // The folder can't be listed: the reset stays with the folder itself.
    bool enclosedUnlistable() const { return enclosedCount_.unlistable(); }
    bool takeOtherPeoplesItems() const { return takeOtherPeoplesItems_; }
    void setTakeOtherPeoplesItems(bool take);
    // A reset keeps an item closed to the group or others where it was,
    // unless the person chooses to open it (for this item only).
    bool makeReadableByOthers() const { return makeReadableByOthers_; }
    void setMakeReadableByOthers(bool open);
    static constexpr quint64 kEnclosedLimit = EnclosedItemCount::kLimit;

    // Loading and keeping the record fresh.
    void loadFile(const std::string& url);
    void clearFile();
    void reloadFile();
    void chooseFile();
    void scheduleRefresh();
    bool attributesHaveChanged();
    void handleFileSystemEvent(FileSystemEvents event);
    void showAlert(const QString& title, const QString& message);

    // Changes the user makes by hand.
    void manuallyTogglePermission(unsigned bit);
    // With the user's rights, then (the lock needs them) as administrator.
    void toggleLock();
    static constexpr auto kLockPrompt = ChangeRunner::kLockPrompt;
    void getOriginalFile();
    // The group change and the list of the user's own groups.
    ManualChanges& manualChanges() { return *manualChanges_; }
    // The rights of everything inside the folder shown, with the reset's panel.
    ResetFlow& resetFlow() { return *resetFlow_; }
    // Any change to the item shown, on the one road every change takes; `done`
    // hears how it ended. False (and `done` is not called) while another
    // change runs.
    bool runChange(const Change& change, std::function<void(const ChangeOutcome&)> done,
                   ChangeRunner::Options options = {});

    // The reset, with the user's rights first and as administrator when
    // that fails; then, if need be, on a copy at a place the user chooses.
    void resetPermissions();
    void resetAtNewLocation();
    std::vector<std::string> helperArguments() const;

    // Taking the item's last change back: for a reset, the helper puts back
    // what it recorded before it changed anything (as administrator when
    // the reset was).
    bool undoAvailable() const;
    void undoReset();
    // The Edit menu's words for it: "Undo Reset" when there is nothing to undo.
    QString undoTitle() const;
    static constexpr auto kUndoPrompt = ChangeRunner::kUndoPrompt;
    const UndoHistory& undoHistory() const { return history_; }
    // Takes back entry `index` of the history (the Undo History window's
    // choice), asking first when the item changed again since.
    void undoHistoryEntry(size_t index);

    // The progress panel's buttons.
    void progressCancelPressed();
    void progressDonePressed();

    // A reset suspends monitoring from its start to its end, whatever items
    // are loaded meanwhile; the end resumes it exactly once.
    void suspendMonitoringForReset();
    void resumeMonitoringAfterReset();

  Q_SIGNALS:
    // An item was loaded (the application adds it to the recent items).
    void itemLoaded(const std::string& url);
    void infoChanged();
    void resetNestedItemsChanged();
    void resetAttributesChanged();
    void resetACLsChanged();
    void progressStateChanged();
    void progressShowChanged();
    void progressDisplayMessageChanged();
    void progressFractionChanged();
    void enclosedItemsChanged();
    void takeOtherPeoplesItemsChanged();
    void makeReadableByOthersChanged();
    void undoAvailableChanged();
    void fileDetailsShowChanged();
    void mainStringChanged();
    void mainIconChanged();
    void quickLookURLChanged();
    // The new-location panel opens (true) and closes (false): the window
    // takes its progress sheet away meanwhile.
    void newLocationPanelShown(bool shown);

  private:
    void changeFinished(const ChangeOutcome& outcome);

    void refreshInfo();
    void setInfo(inspection::FileInfo info);
    void setFileDetailsShow(bool show);
    void setMainString(const QString& text);
    void setMainIcon(const QIcon& icon);
    void publishNameAndIcon();
    bool option(const char* key, bool fallback) const;
    void setOption(const char* key, bool value, void (ResetController::*changed)());

    ControllerServices services_;
    QPointer<QObject> parentWindow_;
    inspection::FileInfo info_;
    bool fileDetailsShow_ = false;
    QString mainString_;
    QIcon mainIcon_;
    std::optional<std::string> quickLookURL_;
    std::unique_ptr<FileMonitor> fileTracker_;
    bool awaitingAttributeUpdate_ = false;
    bool fileTrackerIsPaused_ = false;
    bool takeOtherPeoplesItems_ = false;
    bool makeReadableByOthers_ = false;
    ItemExplanation explanation_;
    EnclosedItemCount enclosedCount_;
    UndoHistory history_;
    HistoryUndo historyUndo_{*this, history_};
    ChangeRunner runner_;
    std::unique_ptr<ResetFlow> resetFlow_;
    std::unique_ptr<ManualChanges> manualChanges_;
    std::function<void(const ChangeOutcome&)> changeDone_;
};

using controllerProgressState = ResetController::controllerProgressState;

}  // namespace gw::controller
