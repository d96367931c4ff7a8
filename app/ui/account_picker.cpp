/*
 * A name field with completion over the listed accounts plus an add button; pick resolves the
 * typed text to one account and emits picked with its group flag and id, or shows a message under
 * the field. The completion list is rebuilt from accounts_ whenever the system-accounts box is
 * toggled, and the event filter turns Return in the field into a call to pick.
 */
#include "app/ui/account_picker.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace gw::ui {

AccountPicker::AccountPicker(std::vector<platform::AccountListing> accounts, QWidget* parent)
    : QWidget(parent), accounts_(std::move(accounts)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(u"aclAddName"_s);
    name_->setPlaceholderText(
        QCoreApplication::translate("account_picker", "Name of a person or group"));
    name_->setAccessibleName(
        QCoreApplication::translate("account_picker", "Person or group to add"));
    completion_ = new QStringListModel(this);
    auto* completer = new QCompleter(completion_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    name_->setCompleter(completer);
    name_->installEventFilter(this);
    row->addWidget(name_, 1);
    auto* add = new QPushButton(
        QCoreApplication::translate("account_picker", "Add Person or Group..."), this);
    add->setObjectName(u"aclAdd"_s);
    add->setAutoDefault(false);
    row->addWidget(add);
    column->addLayout(row);
    systemAccounts_ =
        new QCheckBox(QCoreApplication::translate("account_picker", "Show system accounts"), this);
    column->addWidget(systemAccounts_);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setVisible(false);
    column->addWidget(problem_);
    setFocusProxy(name_);
    connect(add, &QPushButton::clicked, this, &AccountPicker::pick);
    connect(systemAccounts_, &QCheckBox::toggled, this, &AccountPicker::refreshCompletion);
    refreshCompletion();
}

void AccountPicker::refreshCompletion() {
    QStringList names;
    // System accounts are offered only while the box is checked; groups get " (group)" and persons
    // with a full name get it in parentheses, the two forms pick strips again.
    for (const auto& account : accounts_) {
        if (account.system && !systemAccounts_->isChecked())
            continue;
        QString text = QString::fromStdString(account.name);
        if (account.isGroup)
            text += QCoreApplication::translate("account_picker", " (group)");
        else if (!account.fullName.empty())
            text += u" ("_s + QString::fromStdString(account.fullName) + u")"_s;
        names << text;
    }
    completion_->setStringList(names);
}

void AccountPicker::pick() {
    QString typed = name_->text().trimmed();
    if (typed.isEmpty()) {
        // An empty field only takes focus back; nothing is emitted.
        name_->setFocus();
        return;
    }
    // "bob (Bob Smith)" and "devs (group)" as the completion offers them;
    // a name typed alone is a person's first, then a group's.
    const bool asGroup = typed.endsWith(QCoreApplication::translate("account_picker", " (group)"));
    // Everything from the first " (" on is dropped, so "bob (Bob Smith)" becomes "bob".
    if (const auto open = typed.indexOf(u" ("_s); open > 0)
        typed = typed.left(open);
    const std::string name = typed.toStdString();
    const platform::AccountListing* chosen = nullptr;
    for (const auto& account : accounts_) {
        // Persons match by name or full name, groups by name only. A later match replaces the
        // chosen one when none is chosen yet, when the chosen one is a group and no group was
        // asked for, or when a group is asked for and this is one: with a person and a group both
        // named devs, "devs" picks the person and "devs (group)" the group, in either listing
        // order.
        const bool named = account.name == name || (!account.isGroup && account.fullName == name);
        if (named && (!chosen || (chosen->isGroup && !asGroup) || (account.isGroup && asGroup)))
            chosen = &account;
    }
    if (!chosen) {
        problem_->setText(QCoreApplication::translate("account_picker",
                                                      "There is no person or group named \"%1\"")
                              .arg(typed));
        problem_->setVisible(true);
        return;
    }
    // Clearing the field and hiding the message before emitting leaves the picker ready for the
    // next name.
    name_->clear();
    problem_->setVisible(false);
    Q_EMIT picked(chosen->isGroup, chosen->id);
}

// Return in the field adds the person, and only that: the dialog's default
// button must not write a half-made edit.
bool AccountPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // While the completion popup shows, Return is left to the completer to choose an entry;
        // otherwise returning true keeps the key from reaching the dialog.
        const auto* popup = name_->completer() ? name_->completer()->popup() : nullptr;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(popup && popup->isVisible())) {
            pick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace gw::ui
