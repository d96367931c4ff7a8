#include "app/controller/owner_change_sheet.h"

#include <QCoreApplication>

#include "app/controller/reset_controller.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

OwnerChangeSheet::OwnerChangeSheet(ResetController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {}

void OwnerChangeSheet::setName(const QString& name) {
    if (name_ != name) {
        name_ = name;
        Q_EMIT nameChanged();
    }
}

void OwnerChangeSheet::setShown(bool shown) {
    if (shown_ != shown) {
        shown_ = shown;
        Q_EMIT shownChanged();
    }
}

void OwnerChangeSheet::open() {
    if (!controller_.permissionsAreStored()) {
        controller_.showAlert(
            QCoreApplication::translate("owner_change", "Unable to change the file owner"),
            *controller_.accessExplanation()->noPermissionSupport);
        return;
    }
    if (const auto& reason = controller_.systemItemReason()) {
        controller_.showAlert(
            QCoreApplication::translate("owner_change", "Unable to change the file owner"),
            *reason);
        return;
    }
    setName(controller_.info().owner.name);
    setShown(true);
}

void OwnerChangeSheet::cancel() {
    setShown(false);
}

void OwnerChangeSheet::set() {
    const auto& info = controller_.info();
    if (!info.url) {
        return;
    }
    // Any chown, even to the owner it has, makes the kernel drop a
    // program's set-id bits and capabilities: a change of nothing is not made.
    if (name_.trimmed() == info.owner.name) {
        setShown(false);
        return;
    }
    controller_.runChange(Change::owner(*info.url, info.identity, name_.toStdString()),
                          [this](const ChangeOutcome& outcome) { finished(outcome); });
}

void OwnerChangeSheet::finished(const ChangeOutcome& outcome) {
    const QString title =
        QCoreApplication::translate("owner_change", "Unable to change the file owner");
    if (!outcome.administrator) {
        // The prompt was never reached (no helper to run).
        controller_.showAlert(title, outcome.reason);
        return;
    }
    // A dismissed prompt is the user's own answer: nothing to tell.
    if (outcome.result == ChangeOutcome::Result::dismissed) {
        setShown(false);
        return;
    }
    const auto [status, message] = basalt::authorizationStatus(*outcome.administrator);
    if (status == 0 || (status == 2 && message.isEmpty())) {
        controller_.scheduleRefresh();
        setShown(false);
        return;
    }
    // One plain sentence: Vosker's own reason when it ran and refused, the
    // runner's when nobody could be asked; never the statuses around them.
    QString sentence = outcome.reason;
    if (outcome.administrator->kind == basalt::ElevationResult::failed) {
        sentence = outcome.administrator->errorMessage.value_or(outcome.reason).trimmed();
        if (sentence.startsWith(u"error: "_s))
            sentence.remove(0, 7);
    }
    controller_.showAlert(title, sentence);
}

}  // namespace gw::controller
