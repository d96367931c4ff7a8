/*
 * Undoes recorded changes. undoLatest and undoEntry choose an entry of the shared UndoHistory, and
 * undoEntry asks for confirmation first when a newer change of the same item exists. takeBack runs
 * the entry's recorded undo through the ResetController. On success it removes the entry, reloads
 * the shown item and lists what the helper skipped; on failure the entry stays.
 */
#include "app/controller/history_undo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include "app/controller/helper_output.h"
#include "app/controller/reset_controller.h"
#include "app/inspection/path_display.h"
#include "basalt/desktop/alerts.h"
#include "platform/path_text.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

QString itemName(const Change& change) {
    // Only the last path component, as inspection::pathText renders it.
    return inspection::pathText(platform::lastPathComponent(change.path));
}

// "Reset", "Permission Change": the change's own name, as the Edit menu
// says it without its "Undo ".
QString changeName(const Change& change) {
    const QString undo = change.undoTitle();
    const QString prefix = QCoreApplication::translate("change", "Undo ");
    // When the translated prefix is absent, the whole title is used.
    return undo.startsWith(prefix) ? undo.mid(prefix.size()) : undo;
}

}  // namespace

void HistoryUndo::undoLatest() {
    const auto& info = controller_.info();
    // With nothing shown there is nothing to undo; an item without a history entry is left alone
    // too.
    if (!info.url)
        return;
    if (const auto entry = history_.latestFor(*info.url, info.identity))
        takeBack(*entry, false);
}

void HistoryUndo::undoEntry(size_t index) {
    if (index >= history_.entries().size())
        return;
    // Held by value, so the confirmation callback keeps the entry even if the history changes
    // while the question is open.
    const UndoHistory::Entry entry = history_.entries()[index];
    const auto newer = history_.newerOfTheSameItem(index);
    if (!newer) {
        takeBack(entry, false);
        return;
    }
    platform::AlertRequest question;
    question.messageText = QCoreApplication::translate("history_undo", "Undo the older %1 of %2?")
                               .arg(changeName(entry.done), itemName(entry.done));
    question.informativeText =
        QCoreApplication::translate(
            "history_undo",
            "A newer %1 of %2 came after it, at %3. Undoing the older change puts back what it "
            "recorded, over the newer change wherever they touched the same items.")
            .arg(changeName(newer->done), itemName(entry.done), newer->facts.whenText());
    question.sheetParent = controller_.parentWindow();
    question.confirmButton = QCoreApplication::translate("history_undo", "Undo");
    // The QPointer stops the undo if the controller is gone by the time the user answers;
    // declining does nothing.
    question.answered = [this, entry, alive = QPointer<ResetController>(&controller_)](bool yes) {
        if (yes && alive)
            takeBack(entry, true);
    };
    basalt::presentAlert(std::move(question));
}

void HistoryUndo::takeBack(const UndoHistory::Entry& entry, bool overNewer) {
    Change undo = entry.undo;
    // Only a restore carries the override; other kinds run as recorded even after the user
    // confirmed.
    undo.overNewerChanges = overNewer && undo.kind == Change::Kind::restore;
    const auto finished = [this, done = entry.done](const ChangeOutcome& outcome) {
        // A dismissed run shows nothing and keeps the entry.
        if (outcome.result == ChangeOutcome::Result::dismissed)
            return;
        // A failure keeps the entry so it can be tried again; the title depends on whether the
        // undone change was a reset.
        if (outcome.result != ChangeOutcome::Result::done) {
            controller_.showAlert(
                done.kind == Change::Kind::reset
                    ? QCoreApplication::translate("reset_flow", "Unable to undo the reset")
                    : QCoreApplication::translate("reset_flow", "Unable to undo the change"),
                outcome.reason.trimmed());
            return;
        }
        // The entry is forgotten only after success, then the item is reloaded so the panel shows
        // the restored state.
        history_.forget(done);
        controller_.reloadFile();
        // What changed since the snapshot is left as it is: say so, rather
        // than let the undo pass for whole.
        const QStringList skipped = skippedItems(outcome.output);
        // At most five skipped paths are listed, while %Ln is pluralised on the full count.
        if (!skipped.isEmpty())
            controller_.showAlert(
                QCoreApplication::translate("history_undo", "Only part of it was undone"),
                QCoreApplication::translate(
                    "history_undo", "%Ln item(s) changed since and were left as they are:", nullptr,
                    static_cast<int>(skipped.size())) +
                    u"\n"_s + skipped.mid(0, 5).join(u'\n'));
    };
    // The undo itself isn't recorded as undoable and offers no new location.
    controller_.runChange(undo, finished, {.offerNewLocation = false, .undoable = false});
}

}  // namespace gw::controller
