/*
 * Shows an item's rights for owner, group and others as a 3×3 grid of clickable cells, under Read,
 * Write and Execute headers. Below the grid sit a deletable flag, the user lock, the system lock,
 * a sentence explaining limits, and two further views. A cell click toggles one mode bit through
 * the controller. The owner button opens the shared owner sheet, and the group button's menu lists
 * the user's groups or asks for another name. refresh rebuilds every state from the controller's
 * info on each infoChanged. Enabled states depend on whether the disk stores permissions, whether
 * they are known, and whether the item is the system's.
 */
#include "app/ui/permissions_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controller/manual_changes.h"
#include "app/controller/owner_change_sheet.h"
#include "app/controller/reset_controller.h"
#include "app/ui/consistency_view.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/special_layers_view.h"
#include "app/ui/status_check_box.h"
#include "app/ui/symbols.h"
#include "app/ui/theme.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

using inspection::variableValue;

// The size of every status cell in the grid and the flags row.
constexpr double kCell = 16;
constexpr unsigned kValues[3] = {4, 2, 1};  // read, write, execute
constexpr unsigned kLevels[3] = {6, 3, 0};  // owner, group, others

// A refused write is shown in orange, a refused read or execute quietly in the secondary colour.
void showRight(StatusCheckBox* cell, bool known, bool granted, bool writeColumn) {
    // Unknown is neither yes nor no: not the refusal's lock.
    if (!known) {
        cell->show(Qt::PartiallyChecked, u"questionmark.circle"_s, colors::secondary());
    } else if (granted) {
        cell->show(Qt::Checked, u"checkmark.circle.fill"_s, colors::green());
    } else {
        cell->show(Qt::Unchecked, u"lock.circle.fill"_s,
                   writeColumn ? colors::orange() : colors::secondary());
    }
}

// A lock reads as a lock: closed when set, open and quiet when not (a green
// check would read as "locked: yes"), a question mark when unknown.
void showLock(StatusCheckBox* cell, variableValue value) {
    // Any value other than yes or no counts as unknown.
    switch (value) {
        case variableValue::yes:
            cell->show(Qt::Checked, u"lock.circle.fill"_s, colors::orange());
            break;
        case variableValue::no:
            cell->show(Qt::Unchecked, u"lock.open.circle"_s, colors::secondary());
            break;
        default:
            cell->show(Qt::PartiallyChecked, u"questionmark.circle"_s, colors::secondary());
            break;
    }
}

// A name a person clicks or reaches with Tab to change it (the owner, the
// group): flat, as wide as the column allows, at the grid's text size.
QToolButton* nameButton(QWidget* parent, QFont::Weight weight, const QString& styleSheet) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Ignored horizontally, so a long name can shrink below its text width while the headers keep
    // theirs.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont font = button->font();
    font.setPointSizeF(13);
    font.setWeight(weight);
    button->setFont(font);
    button->setStyleSheet(styleSheet);
    return button;
}

}  // namespace

PermissionsView::PermissionsView(controller::ResetController& controller,
                                 controller::OwnerChangeSheet& ownerSheet, QWidget* parent)
    : QWidget(parent), controller_(controller), ownerSheet_(ownerSheet) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    // Column 0, the names, takes all extra width; the three right columns stay at their minimum.
    grid->setColumnStretch(0, 1);
    const QStringList headers{QCoreApplication::translate("permissions_view", "Read"),
                              QCoreApplication::translate("permissions_view", "Write"),
                              QCoreApplication::translate("permissions_view", "Execute")};
    for (int column = 0; column < 3; ++column) {
        auto* header = textLabel(headers[column], 11, QFont::DemiBold, colors::secondary());
        header->setAlignment(Qt::AlignCenter);
        // Whole at any width: the names give way, the headers don't.
        header->setMinimumWidth(std::max(44, header->sizeHint().width()));
        grid->addWidget(header, 0, column + 1, Qt::AlignHCenter);
    }

    // A flat button: the owner's name is what a person clicks or reaches with
    // Tab to give the item to someone else.
    owner_ = nameButton(this, QFont::Medium,
                        QCoreApplication::translate(
                            "permissions_view", "QToolButton { padding: 0px; text-align: left; }"));
    owner_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    owner_->setIcon(symbolIcon(u"person.circle.fill"_s, colors::primary()));
    owner_->setIconSize(QSize(16, 16));
    // Opens the shared owner-change sheet; the owner dialog follows that sheet's shown state.
    connect(owner_, &QToolButton::clicked, this, [this]() { ownerSheet_.open(); });
    grid->addWidget(owner_, 1, 0);

    // The group's name is a button too: the user's own groups need no
    // password, any other group is the administrator's to give.
    auto* groupCell = new QVBoxLayout;
    groupCell->setContentsMargins(22, 0, 0, 0);
    groupCell->setSpacing(0);
    group_ = nameButton(this, QFont::Normal,
                        u"QToolButton { padding: 0px; text-align: left; }"
                        u"QToolButton::menu-indicator { image: none; }"_s);
    // A click opens the menu at once; the stylesheet above hides its arrow.
    group_->setPopupMode(QToolButton::InstantPopup);
    auto* groups = new QMenu(group_);
    // Filled anew each time it opens, so the list and the check mark match the current group.
    connect(groups, &QMenu::aboutToShow, this, [this, groups]() { fillGroupMenu(groups); });
    group_->setMenu(groups);
    groupCell->addWidget(group_);
    maskNote_ = textLabel(QCoreApplication::translate("permissions_view", "ACL mask"), 10,
                          QFont::Normal, colors::secondary(), this);
    groupCell->addWidget(maskNote_);
    grid->addLayout(groupCell, 2, 0);
    auto* others = textLabel(u"others"_s, 13);
    others->setToolTip(
        u"For those that do not own the file or belong to the same permission group."_s);
    others->setContentsMargins(22, 0, 0, 0);
    grid->addWidget(others, 3, 0);

    const QStringList classes{QCoreApplication::translate("permissions_view", "Owner"),
                              QCoreApplication::translate("permissions_view", "Group"),
                              QCoreApplication::translate("permissions_view", "Others")};
    const QStringList rights{u"read"_s, u"write"_s, u"execute"_s};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Each cell is named and tipped with its class and right, for example "Group write".
            auto* cell = new StatusCheckBox(classes[row] + u' ' + rights[column], kCell, this);
            cell->setCursor(Qt::PointingHandCursor);
            cell->setToolTip(classes[row] + u' ' + rights[column]);
            // Rows are owner, group, others and columns are read, write, execute, matching kLevels
            // and kValues.
            cells_[row][column] = cell;
            grid->addWidget(cell, row + 1, column + 1, Qt::AlignCenter);
            // A right's value shifted by its class's level gives its mode bit: group write is 2 <<
            // 3 = 020 (16), and owner read is 4 << 6 = 0400 (256).
            const unsigned bit = kValues[column] << kLevels[row];
            connect(cell, &QCheckBox::clicked, this,
                    [this, bit]() { controller_.manuallyTogglePermission(bit); });
        }
    }

    // A divider spanning all four columns.
    grid->addWidget(divider(this), 4, 0, 1, 4);
    auto* flags = new QHBoxLayout;
    flags->setSpacing(8);
    // Facts, not controls: in the accessibility tree, read-only check boxes.
    deletable_ = new StatusCheckBox(
        QCoreApplication::translate("permissions_view", "Can be deleted"), kCell, this);
    // Disabled so it reads as a fact, not as something to click.
    deletable_->setEnabled(false);
    deletable_->setToolTip(QCoreApplication::translate(
        "permissions_view", "Indicates if the file can be deleted or not"));
    flags->addWidget(deletable_);
    flags->addStretch(1);
    auto* lockedLabel = textLabel(QCoreApplication::translate("permissions_view", "Locked"), 12,
                                  QFont::Normal, colors::secondary());
    flags->addWidget(lockedLabel);
    lock_ =
        new StatusCheckBox(QCoreApplication::translate("permissions_view", "Locked"), kCell, this);
    lockedLabel->setBuddy(lock_);
    lock_->setCursor(Qt::PointingHandCursor);
    lock_->setToolTip(QCoreApplication::translate("permissions_view", "Lock or unlock the file"));
    // Toggles the user lock; refresh disables it on disks that store no permissions and for system
    // items.
    connect(lock_, &QCheckBox::clicked, this, [this]() { controller_.toggleLock(); });
    flags->addWidget(lock_);
    flags->addSpacing(12);
    flags->addWidget(textLabel(QCoreApplication::translate("permissions_view", "System"), 12,
                               QFont::Normal, colors::secondary()));
    system_ = new StatusCheckBox(QCoreApplication::translate("permissions_view", "System lock"),
                                 kCell, this);
    // Read-only like deletable_: only its state is shown.
    system_->setEnabled(false);
    system_->setToolTip(QCoreApplication::translate(
        "permissions_view", "Locked by the system: only an administrator can change it"));
    flags->addWidget(system_);
    grid->addLayout(flags, 5, 0, 1, 4);

    // On a disk that stores no permissions nothing here can be changed.
    notStored_ = textLabel(QString(), 11, QFont::Normal, colors::secondary(), this);
    notStored_->setObjectName(u"permissionsNotStored"_s);
    notStored_->setWordWrap(true);
    grid->addWidget(notStored_, 6, 0, 1, 4);
    grid->addWidget(new SpecialLayersView(controller_, this), 7, 0, 1, 4);
    grid->addWidget(new ConsistencyView(controller_, this), 8, 0, 1, 4);

    connect(&controller_, &controller::ResetController::infoChanged, this,
            &PermissionsView::refresh);
    // First fill, before any infoChanged.
    refresh();
}

void PermissionsView::refresh() {
    const auto& info = controller_.info();
    owner_->setText(info.owner.name);
    owner_->setAccessibleName(QCoreApplication::translate("permissions_view", "Owner ") +
                              info.owner.name);
    owner_->setToolTip(
        info.ownedByMe
            ? QCoreApplication::translate("permissions_view", "You're the owner of this ") +
                  info.typeName
            : QCoreApplication::translate("permissions_view", "The owner of the file"));
    // With an access ACL the group bits are its mask, not the group's rights.
    const bool masked = inspection::hasAccessMask(info.prettyACLS);
    group_->setText(info.group.name);
    maskNote_->setVisible(masked);
    group_->setAccessibleName(
        QCoreApplication::translate("permissions_view", "Group ") + info.group.name +
        (masked ? QCoreApplication::translate("permissions_view", ", ACL mask") : QString()));
    group_->setToolTip(
        masked ? QCoreApplication::translate(
                     "permissions_view",
                     "An access list is set: this row is its mask, the most any named user or "
                     "group gets. The group's own rights are in the list below.")
               : QCoreApplication::translate("permissions_view",
                                             "The group that can access this file. Click to "
                                             "give it to another group."));
    // In the same order as the grid's rows and as kLevels.
    const inspection::PermissionsBranch* branches[3] = {&info.owner, &info.group, &info.other};
    for (int row = 0; row < 3; ++row) {
        // Unknown permissions put a question mark in every cell, whatever the bits say.
        showRight(cells_[row][0], info.permissionsKnown, branches[row]->read, false);
        showRight(cells_[row][1], info.permissionsKnown, branches[row]->write, true);
        showRight(cells_[row][2], info.permissionsKnown, branches[row]->execute, false);
    }
    if (info.isDeletable) {
        // A trash icon when it can be deleted, a red no-entry sign when it cannot.
        deletable_->show(Qt::Checked, u"trash"_s, colors::primary());
    } else {
        deletable_->show(Qt::Unchecked, u"nosign"_s, colors::red());
    }
    showLock(lock_, info.lockedUser);
    showLock(system_, info.lockedSystem);

    const bool stored = controller_.permissionsAreStored();
    for (auto& row : cells_) {
        // Cells are clickable only when the disk stores permissions and they are known.
        for (auto* cell : row)
            cell->setEnabled(stored && info.permissionsKnown);
    }
    // The system's items are locked or given away by nobody; the sentence
    // says why.
    const auto& systemReason = controller_.systemItemReason();
    // The lock and the owner need stored permissions and no system reason; the group needs an item
    // as well.
    lock_->setEnabled(stored && !systemReason);
    owner_->setEnabled(stored && !systemReason);
    group_->setEnabled(stored && !systemReason && info.url.has_value());
    const auto& explanation = controller_.accessExplanation();
    // And what a reset or a new owner would take from a program, said first.
    const auto& special = controller_.specialRightsWarning();
    const auto onlyBy = controller_.changeableOnlyBy();
    // The first case that applies wins: no support, then the system reason, then the
    // special-rights warning, then who alone may change it. So a system item on a disk that stores
    // permissions shows only the system reason, even with a warning.
    notStored_->setText(!stored        ? explanation->noPermissionSupport.value_or(QString())
                        : systemReason ? *systemReason
                        : special      ? *special
                        : onlyBy       ? *onlyBy
                                       : QString());
    // Visible only when one of those cases applies, so an empty sentence takes no room.
    notStored_->setVisible(!stored || systemReason || special || onlyBy);
}

void PermissionsView::fillGroupMenu(QMenu* menu) {
    // Cleared first, so entries don't pile up across openings.
    menu->clear();
    const QString current = controller_.info().group.name;
    auto& changes = controller_.manualChanges();
    // Each of the user's own groups is a checkable entry; only the current one is checked, and
    // choosing one changes the group directly.
    for (const QString& name : changes.ownGroups()) {
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setChecked(name == current);
        connect(action, &QAction::triggered, this,
                [&changes, name]() { changes.changeGroup(name); });
    }
    menu->addSeparator();
    QAction* other =
        menu->addAction(QCoreApplication::translate("permissions_view", "Other Group..."));
    // Asks in a window-modal input dialog over the top-level window, prefilled with the current
    // group and deleted on close.
    connect(other, &QAction::triggered, this, [this, &changes]() {
        auto* ask = new QInputDialog(window());
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setWindowTitle(QCoreApplication::translate("permissions_view", "Set the Group"));
        ask->setLabelText(QCoreApplication::translate(
            "permissions_view",
            "Give the item to the group (a group you're not in needs an administrator):"));
        ask->setTextValue(controller_.info().group.name);
        ask->setWindowModality(Qt::WindowModal);
        // textValueSelected fires only when the dialog is accepted, so cancelling changes nothing.
        connect(ask, &QInputDialog::textValueSelected, this,
                [&changes](const QString& name) { changes.changeGroup(name); });
        ask->open();
    });
}

}  // namespace gw::ui
