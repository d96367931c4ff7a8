#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "app/controller/change.h"
#include "app/controller/reset_controller.h"

namespace gw::controller {

class ChangeRunner;
class NewLocationReset;
struct ChangeOutcome;

// The reset of the item shown, from the command to its outcome, and the
// progress panel that shows it: with the user's rights, then as
// administrator, then, if need be, on a copy at a place the user chooses.
// The controller publishes its state as its own.
class ResetFlow : public QObject {
    Q_OBJECT

  public:
    ResetFlow(ResetController& controller, ChangeRunner& runner, ControllerServices& services);
    ~ResetFlow() override;

    controllerProgressState progressState() const { return progressState_; }
    bool progressShow() const { return progressShow_; }
    const ProgressMessage& progressDisplayMessage() const { return progressDisplayMessage_; }
    std::optional<double> progressFraction() const { return progressFraction_; }
    // From the start of a reset to its outcome.
    bool running() const { return running_; }

    // The reset of the item at `url` with the controller's options; an empty
    // path gives only the helper's command, as the options alone make it.
    Change resetChange(const std::string& url) const;

    void resetPermissions();
    void resetAtNewLocation();
    // The rights of every file and every folder inside the folder shown,
    // through the same walk and panel as the nested reset.
    void setEnclosedRights(std::optional<mode_t> files, std::optional<mode_t> folders);
    // An access-list edit on the folder and everything inside it: the same
    // panel, progress, Cancel and undo as the rights inside.
    void setAccessInside(const std::string& entries);
    void cancelPressed();
    void donePressed();
    // The panel back to where it starts.
    void clear();

    static const ProgressMessage& idleMessage();

  Q_SIGNALS:
    void progressStateChanged();
    void progressShowChanged();
    void progressDisplayMessageChanged();
    void progressFractionChanged();
    void newLocationPanelShown(bool shown);

  private:
    void runInside(const Change& change, const QString& failureTitle, const QString& working);
    bool beginReset();
    void runHelper(const std::string& url, bool allowEscalation);
    void chooseNewLocation(const std::string& url);
    void helperFinished(const ChangeOutcome& outcome, const std::string& url);
    void reportProgress(const QString& title, const QString& detail);
    void reportCount(quint64 done, quint64 total);
    // `said`: the helper's output, whose lines on lost special rights are shown.
    void resetCompleted(const QString& said);
    void resetFailed(const QString& reason);
    void setProgressState(controllerProgressState state);
    void setProgressShow(bool show);
    void setProgressDisplayMessage(ProgressMessage message);
    void setProgressFraction(std::optional<double> fraction);

    ResetController& controller_;
    ChangeRunner& runner_;
    ControllerServices& services_;
    std::unique_ptr<NewLocationReset> newLocation_;
    controllerProgressState progressState_ = controllerProgressState::idle;
    bool progressShow_ = false;
    ProgressMessage progressDisplayMessage_;
    std::optional<double> progressFraction_;
    bool running_ = false;
    QString failureTitle_;  // what the panel says when the run fails
};

}  // namespace gw::controller
