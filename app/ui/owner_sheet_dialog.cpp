/*
 * A window-modal dialog that shows and edits the shared owner-change sheet. Name edits go to the
 * sheet, Set and Cancel call it, and closing the dialog cancels it. The sheet's shown state, in
 * turn, opens the dialog with its current name selected, or hides it.
 */
#include "app/ui/owner_sheet_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/owner_change_sheet.h"
#include "app/ui/rounded_panel.h"

namespace gw::ui {

OwnerSheetDialog::OwnerSheetDialog(controller::OwnerChangeSheet& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QCoreApplication::translate("owner_sheet", "Set the File Owner"));
    // Blocks only the window behind it, not the rest of the application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(textLabel(QCoreApplication::translate("owner_sheet", "Set the File Owner"),
                                13, QFont::Bold),
                      0, Qt::AlignHCenter);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QCoreApplication::translate("owner_sheet", "Name"));
    name_->setAccessibleName(QCoreApplication::translate("owner_sheet", "New owner's name"));
    column->addWidget(name_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QCoreApplication::translate("owner_sheet", "Cancel"), this);
    auto* set = new QPushButton(QCoreApplication::translate("owner_sheet", "Set"), this);
    cancel->setFixedWidth(60);
    set->setFixedWidth(60);
    // Return presses Set; Cancel is kept from becoming the default when it has focus.
    set->setDefault(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(set);
    column->addLayout(buttons);

    // textEdited fires only for the person's edits, so the setText at sheet opening doesn't echo
    // back into the sheet.
    connect(name_, &QLineEdit::textEdited, &model_, &controller::OwnerChangeSheet::setName);
    connect(cancel, &QPushButton::clicked, &model_, &controller::OwnerChangeSheet::cancel);
    connect(set, &QPushButton::clicked, &model_, &controller::OwnerChangeSheet::set);
    // Escape or the close button also cancels the sheet, so its shown state follows the dialog.
    connect(this, &QDialog::rejected, &model_, &controller::OwnerChangeSheet::cancel);
    connect(&model_, &controller::OwnerChangeSheet::shownChanged, this, [this]() {
        if (model_.shown()) {
            // The current name is selected, so typing replaces it.
            name_->setText(model_.name());
            name_->selectAll();
            open();
            // Opened by the mouse too, the name is typed at once.
            activateWindow();
            name_->setFocus(Qt::PopupFocusReason);
        } else if (isVisible()) {
            hide();
        }
    });
}

}  // namespace gw::ui
