/*
 * Shows, for a folder, what the controller forecasts that new items made inside it will get, for
 * the chosen account and umask. There is an editable octal umask field next to the forecast.
 * Typing a umask replaces the account's own, and clearing the field returns to it. refresh runs on
 * each item change, account change and edit. The whole view hides itself whenever there is no
 * forecast.
 */
#include "app/ui/new_items_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/controller/reset_controller.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/theme.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

NewItemsView::NewItemsView(controller::ResetController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(divider());
    column->addWidget(textLabel(QCoreApplication::translate("new_items_view", "New items here"), 13,
                                QFont::Bold));

    auto* row = new QHBoxLayout;
    // Given a stretch of 1, so the "made by" text takes the row's spare width.
    forWhom_ = textLabel(QString(), 11, QFont::Normal, colors::secondary());
    row->addWidget(forWhom_, 1);
    auto* umaskLabel = textLabel(QCoreApplication::translate("new_items_view", "umask"), 11,
                                 QFont::Normal, colors::secondary());
    row->addWidget(umaskLabel);
    umaskField_ = new QLineEdit(this);
    umaskField_->setObjectName(u"umask"_s);
    umaskField_->setAccessibleName(QCoreApplication::translate("new_items_view", "umask"));
    umaskField_->setToolTip(QCoreApplication::translate(
        "new_items_view", "The rights a program's new items leave out, in octal (022, 002, 077)"));
    // Accepts one to four octal digits, such as "22" or "0022".
    umaskField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-7]{1,4}"_s), umaskField_));
    // About five digits wide, plus room for the frame.
    umaskField_->setMaximumWidth(umaskField_->fontMetrics().horizontalAdvance(u"00000"_s) + 16);
    umaskLabel->setBuddy(umaskField_);
    row->addWidget(umaskField_);
    column->addLayout(row);

    sentences_ = textLabel(QString(), 12, QFont::Normal, colors::primary());
    sentences_->setObjectName(u"newItems"_s);
    sentences_->setWordWrap(true);
    sentences_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(sentences_);

    // What is typed is the umask from then on; an empty field gives the
    // account's own back.
    connect(umaskField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Parsed as octal and masked to nine bits. "0022" gives 022, while "7777" parses to 07777
        // and keeps 0777, so a fourth leading digit never counts. An empty field gives nullopt,
        // the account's own umask.
        umask_ = text.isEmpty() ? std::nullopt : std::optional(text.toUInt(nullptr, 8) & 0777u);
        refresh();
    });
    connect(&controller_, &controller::ResetController::infoChanged, this, &NewItemsView::refresh);
    refresh();
}

void NewItemsView::setAccount(const QString& account) {
    // Surrounding spaces are dropped, so a name typed with spaces forecasts the same account.
    account_ = account.trimmed();
    refresh();
}

void NewItemsView::refresh() {
    const auto& info = controller_.info();
    // Only a real folder is forecast: a symbolic link to one, a file, or no item shows nothing.
    const bool folder = info.url && info.typeIsFolder && !info.typeIsSymbolicLink;
    // The controller may also return no forecast for a folder; either way the view hides.
    const auto forecast = folder ? controller_.newItemsFor(account_, umask_) : std::nullopt;
    setVisible(forecast.has_value());
    if (!forecast)
        return;
    forWhom_->setText(QCoreApplication::translate("new_items_view", "Made by %1's programs")
                          .arg(forecast->account));
    // Rewritten unless the person is typing a value of their own, which keeps the field from being
    // overwritten under the cursor. The umask is shown as three zero-padded octal digits, so 18 is
    // shown as "022".
    if (!umaskField_->hasFocus() || !umask_)
        umaskField_->setText(u"%1"_s.arg(forecast->umask, 3, 8, QChar(u'0')));
    // One sentence per line.
    sentences_->setText(forecast->sentences.join(u'\n'));
}

}  // namespace gw::ui
