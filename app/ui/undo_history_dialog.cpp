/*
 * Lists the controller's undo history in a five-column tree, newest first, and undoes a chosen
 * entry when the Undo button is clicked or a row is activated. fill rebuilds the whole list from
 * UndoHistory::entries on construction and on each changed signal, storing each row's position in
 * entries under kIndexRole. undoChosen reads that index back and passes it to undoHistoryEntry.
 * The Undo button is enabled only while a row is current.
 */
#include "app/ui/undo_history_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/controller/reset_controller.h"
#include "app/inspection/path_display.h"

namespace gw::ui {

namespace {

// Role under which column 0 of each row keeps its index into the history's entries.
constexpr int kIndexRole = Qt::UserRole;

}  // namespace

UndoHistoryDialog::UndoHistoryDialog(controller::ResetController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setWindowTitle(QCoreApplication::translate("undo_history", "Undo History"));
    list_ = new QTreeWidget(this);
    list_->setAccessibleName(QCoreApplication::translate("undo_history", "Changes"));
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels({QCoreApplication::translate("undo_history", "Item"),
                            QCoreApplication::translate("undo_history", "Time"),
                            QCoreApplication::translate("undo_history", "Change"),
                            QCoreApplication::translate("undo_history", "Items"),
                            QCoreApplication::translate("undo_history", "Rights")});
    // The time, count and rights whole; a long path gives way in its middle.
    list_->setTextElideMode(Qt::ElideMiddle);
    // Column 0 (Item) stretches instead of the last one, so the path takes the spare width; Time,
    // Items and Rights fit their content, and Change starts at 220 pixels.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (const int column : {1, 3, 4})
        list_->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    list_->header()->resizeSection(2, 220);
    undo_ = new QPushButton(QCoreApplication::translate("undo_history", "Undo"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(undo_, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(720, 320);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(undo_, &QPushButton::clicked, this, &UndoHistoryDialog::undoChosen);
    // Activating a row undoes it just as the Undo button does.
    connect(list_, &QTreeWidget::itemActivated, this, &UndoHistoryDialog::undoChosen);
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this]() { undo_->setEnabled(list_->currentItem() != nullptr); });
    connect(&controller_.undoHistory(), &controller::UndoHistory::changed, this,
            &UndoHistoryDialog::fill);
    fill();
}

void UndoHistoryDialog::fill() {
    // Clearing drops the current row; it is set again below.
    list_->clear();
    const auto& entries = controller_.undoHistory().entries();
    // index-- > 0 tests before decrementing, so 3 entries give 2, 1, 0 and none give no pass; the
    // last entry, the newest, becomes the top row.
    for (size_t index = entries.size(); index-- > 0;) {
        const auto& entry = entries[index];
        const QString path = inspection::pathText(entry.done.path);
        auto* row = new QTreeWidgetItem(
            list_,
            {path, entry.facts.whenText(), entry.done.words(),
             QLocale().toString(entry.facts.entries),
             entry.facts.elevated ? QCoreApplication::translate("undo_history", "As administrator")
                                  : QCoreApplication::translate("undo_history", "Yours")});
        row->setToolTip(0, path);
        // The index into entries is stored, not the row position: with rows reversed, row 0 holds
        // entries.size() - 1.
        row->setData(0, kIndexRole, QVariant::fromValue<qulonglong>(index));
    }
    // The newest change is selected, so Undo acts on it unless another row is chosen.
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    undo_->setEnabled(list_->currentItem() != nullptr);
}

void UndoHistoryDialog::undoChosen() {
    // With no current row nothing happens.
    if (const QTreeWidgetItem* row = list_->currentItem())
        controller_.undoHistoryEntry(static_cast<size_t>(row->data(0, kIndexRole).toULongLong()));
}

}  // namespace gw::ui
