/*
 * Builds the panel that describes the loaded item inside a rounded frame: an access verdict with
 * its icon and explanation, the rights grid, switches for what a reset covers, buttons that open
 * the enclosed-rights and access-list dialogs, and sections for warnings, ACL entries and extended
 * attributes. Each switch is bound both ways to a controller choice through bindChoice, so it
 * always shows the controller's value. Two refreshes keep the panel current. infoChanged runs
 * refresh, which also runs refreshNested. enclosedItemsChanged runs refreshNested alone, updating
 * the folder-only controls and the count of enclosed items. Dialog results reach the controller
 * only when the dialog is accepted.
 */
#include "app/ui/file_details_view.h"

#include <algorithm>
#include <limits>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/manual_changes.h"
#include "app/controller/reset_controller.h"
#include "app/controller/reset_flow.h"
#include "app/ui/acl_editor_dialog.h"
#include "app/ui/attribute_row.h"
#include "app/ui/attribute_view_pretty.h"
#include "app/ui/enclosed_rights_dialog.h"
#include "app/ui/gw_status_view.h"
#include "app/ui/new_items_view.h"
#include "app/ui/permissions_view.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/theme.h"
#include "app/ui/why_view.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

using inspection::variableValue;

// Maps the access verdict to an icon name and a colour. Any value not listed falls back to a
// question mark in the primary colour.
std::pair<QString, QColor> verdictSymbol(variableValue value) {
    switch (value) {
        case variableValue::no:
            return {u"lock.circle.fill"_s, colors::primary()};
        case variableValue::yes:
            return {u"checkmark.circle.fill"_s, colors::green()};
        case variableValue::yesButAlso:
            return {u"checkmark.circle.trianglebadge.exclamationmark"_s, colors::orange()};
        case variableValue::error:
            return {u"exclamationmark.triangle.fill"_s, colors::yellow()};
        default:
            return {u"questionmark.circle"_s, colors::primary()};
    }
}

// A section's header: the bold title and a small "Reset" switch.
QWidget* sectionHeader(const QString& title, QCheckBox*& resetSwitch) {
    // resetSwitch is an out-parameter: the caller's pointer is set to the new box, and the
    // constructor later binds that box to a controller choice.
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(textLabel(title, 13, QFont::Bold));
    row->addStretch(1);
    resetSwitch = new QCheckBox(QCoreApplication::translate("file_details_view", "Reset"));
    QFont font = resetSwitch->font();
    font.setPointSizeF(11);
    resetSwitch->setFont(font);
    row->addWidget(resetSwitch);
    return header;
}

// Returns an empty section widget with no margins and hands back its column through content. The
// caller fills the column, then adds or hides the widget as one piece.
QWidget* section(QVBoxLayout*& content) {
    auto* widget = new QWidget;
    content = new QVBoxLayout(widget);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    return widget;
}

// A check box that shows one of the controller's choices and sets it, both
// ways: a click sets the choice, a choice changed elsewhere ticks the box.
using Controller = controller::ResetController;
void bindChoice(QCheckBox* box, Controller& controller, bool (Controller::*value)() const,
                void (Controller::*set)(bool), void (Controller::*changed)()) {
    // The box takes its first state from the controller before any connection exists, so this
    // setChecked triggers no setter.
    box->setChecked((controller.*value)());
    // A click calls the setter, and the changed signal then sets the same value again. setChecked
    // emits nothing for an unchanged state, so the round trip stops there.
    QObject::connect(box, &QCheckBox::toggled, &controller, set);
    QObject::connect(&controller, changed, box,
                     [box, &controller, value]() { box->setChecked((controller.*value)()); });
}

// A count as the translation system takes it.
int countOf(quint64 count) {
    // translate takes its count as an int, so larger counts are clamped to the largest int. For
    // example, 5,000,000,000 becomes 2,147,483,647 instead of wrapping to a wrong or negative
    // number.
    constexpr auto most = static_cast<quint64>(std::numeric_limits<int>::max());
    return static_cast<int>(count < most ? count : most);
}

}  // namespace

FileDetailsView::FileDetailsView(controller::ResetController& controller,
                                 controller::OwnerChangeSheet& ownerSheet, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new RoundedPanel(14, this);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    auto* verdict = new QHBoxLayout;
    verdict->setSpacing(8);
    // Starts as a question mark. refresh replaces it with the symbol for the real verdict.
    verdictIcon_ = new GWStatusView(u"questionmark.circle"_s, 18, colors::primary(), panel);
    verdict->addWidget(verdictIcon_);
    verdictText_ = textLabel(QString(), 13, QFont::Medium);
    verdictText_->setObjectName(u"verdict"_s);
    verdictText_->setWordWrap(true);
    verdict->addWidget(verdictText_, 1);
    column->addLayout(verdict);
    why_ = new WhyView(controller_, panel);
    column->addWidget(why_);
    column->addWidget(divider(panel));

    permissions_ = new PermissionsView(controller_, ownerSheet, panel);
    column->addSpacing(4);
    column->addWidget(permissions_);

    // For a folder: whether a reset goes through everything inside it.
    nested_ = new QCheckBox(panel);
    nested_->setObjectName(u"includeEnclosedItems"_s);
    column->addWidget(nested_);
    // The choice is bound once here. refreshNested later only changes the box's visibility,
    // enabled state and text.
    bindChoice(nested_, controller_, &Controller::resetNestedItems,
               &Controller::setResetNestedItems, &Controller::resetNestedItemsChanged);
    connect(&controller_, &controller::ResetController::enclosedItemsChanged, this,
            &FileDetailsView::refreshNested);
    // Rights for everything inside, apart from a reset.
    rightsInside_ = new QPushButton(
        QCoreApplication::translate("file_details_view", "Rights for Everything Inside..."), panel);
    column->addWidget(rightsInside_, 0, Qt::AlignLeft);
    connect(rightsInside_, &QPushButton::clicked, this, [this]() {
        // The URL is read at click time, because the loaded item may have changed since the view
        // was built. With no item, no dialog opens.
        const auto& url = controller_.info().url;
        if (!url)
            return;
        auto* dialog = new EnclosedRightsDialog(*url, window());
        // The dialog deletes itself only on close, so the accepted handler can still read its two
        // modes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, [this, dialog]() {
            // The chosen modes are handed to the reset flow rather than applied here.
            controller_.resetFlow().setEnclosedRights(dialog->filesMode(), dialog->foldersMode());
        });
        dialog->open();
    });

    // Who may use the item, edited as a list: named people and groups, the
    // mask, what new items inside get.
    editAccess_ = new QPushButton(
        QCoreApplication::translate("file_details_view", "Edit Access List..."), panel);
    editAccess_->setObjectName(u"editAccessList"_s);
    column->addWidget(editAccess_, 0, Qt::AlignLeft);
    connect(editAccess_, &QPushButton::clicked, this, &FileDetailsView::editAccessList);

    // Other people's items inside stay theirs unless the person takes them.
    others_ = new QLabel(panel);
    others_->setObjectName(u"otherPeoplesItems"_s);
    others_->setWordWrap(true);
    column->addWidget(others_);
    takeOthers_ = new QCheckBox(
        QCoreApplication::translate("file_details_view", "Make them mine too"), panel);
    takeOthers_->setObjectName(u"takeOtherPeoplesItems"_s);
    column->addWidget(takeOthers_);
    bindChoice(takeOthers_, controller_, &Controller::takeOtherPeoplesItems,
               &Controller::setTakeOtherPeoplesItems, &Controller::takeOtherPeoplesItemsChanged);

    // A reset opens nothing that was closed to the group or others unless
    // the person asks for it.
    openToOthers_ = new QCheckBox(
        QCoreApplication::translate("file_details_view", "Make readable by others"), panel);
    openToOthers_->setObjectName(u"makeReadableByOthers"_s);
    column->addWidget(openToOthers_);
    bindChoice(openToOthers_, controller_, &Controller::makeReadableByOthers,
               &Controller::setMakeReadableByOthers, &Controller::makeReadableByOthersChanged);

    QVBoxLayout* warningContent = nullptr;
    warnings_ = section(warningContent);
    warningContent->addWidget(divider());
    auto* rows = new QWidget;
    warningRows_ = new QVBoxLayout(rows);
    warningRows_->setContentsMargins(0, 0, 0, 0);
    warningContent->addWidget(rows);
    column->addWidget(warnings_);

    QVBoxLayout* aclContent = nullptr;
    aclSection_ = section(aclContent);
    aclContent->addWidget(divider());
    aclContent->addWidget(sectionHeader(
        QCoreApplication::translate("file_details_view", "Access Control Lists"), aclSwitch_));
    aclMessage_ = textLabel(QString(), 12, QFont::Normal, colors::secondary());
    aclContent->addWidget(aclMessage_);
    aclRows_ = new QVBoxLayout;
    aclContent->addLayout(aclRows_);
    column->addWidget(aclSection_);

    QVBoxLayout* attributeContent = nullptr;
    attributesSection_ = section(attributeContent);
    attributeContent->addWidget(divider());
    attributeContent->addWidget(sectionHeader(
        QCoreApplication::translate("file_details_view", "Attributes"), attributesSwitch_));
    attributesMessage_ = textLabel(
        QCoreApplication::translate("file_details_view", "Not allowed to see the Attributes"), 12,
        QFont::Normal, colors::secondary());
    attributeContent->addWidget(attributesMessage_);
    attributeRows_ = new QVBoxLayout;
    attributeContent->addLayout(attributeRows_);
    column->addWidget(attributesSection_);

    auto* newItems = new NewItemsView(controller_, panel);
    column->addWidget(newItems);
    // The account that WhyView checks is passed on to the new-items section.
    connect(why_, &WhyView::accountChecked, newItems, &NewItemsView::setAccount);

    // The two switches are bound here, after both sections exist, because sectionHeader is what
    // creates them.
    bindChoice(aclSwitch_, controller_, &Controller::resetACLs, &Controller::setResetACLs,
               &Controller::resetACLsChanged);
    bindChoice(attributesSwitch_, controller_, &Controller::resetAttributes,
               &Controller::setResetAttributes, &Controller::resetAttributesChanged);
    connect(&controller_, &controller::ResetController::infoChanged, this,
            &FileDetailsView::refresh);
    // Fills every part of the panel for the item already loaded.
    refresh();
}

void FileDetailsView::editAccessList() {
    const auto& info = controller_.info();
    auto& changes = controller_.manualChanges();
    const auto lists = changes.accessLists();
    // When there is no item, or its access list can't be read, an alert is shown instead of the
    // dialog.
    if (!info.url || !lists) {
        controller_.showAlert(
            QCoreApplication::translate("file_details_view", "Unable to read the access list"),
            QCoreApplication::translate("file_details_view",
                                        "The item's access list could not be read."));
        return;
    }
    auto* dialog =
        new AclEditorDialog(*info.url, *lists, info.typeIsFolder, controller_.enclosedItems(),
                            changes.accessFacts(), changes.accountListing(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog]() {
        // The edited entries, and the dialog's inside value, reach manualChanges only on accept.
        // Cancel leaves everything as it was.
        controller_.manualChanges().changeAccess(dialog->entries(), dialog->inside());
    });
    dialog->open();
}

void FileDetailsView::refreshNested() {
    const auto& info = controller_.info();
    // A symbolic link to a folder doesn't count as a folder here, so the folder-only controls stay
    // hidden for it.
    const bool folder = info.url && info.typeIsFolder && !info.typeIsSymbolicLink;
    nested_->setVisible(folder);
    rightsInside_->setVisible(folder);
    // The button stays visible but is disabled for a system item, or where permissions aren't
    // stored.
    rightsInside_->setEnabled(folder && !controller_.systemItemReason() &&
                              controller_.permissionsAreStored());
    // Links carry no list of their own; a disk without permissions none at all.
    editAccess_->setVisible(info.url && !info.typeIsSymbolicLink);
    editAccess_->setEnabled(!controller_.systemItemReason() && controller_.permissionsAreStored());
    const quint64 othersItems = controller_.otherPeoplesItems();
    const auto& people = controller_.otherPeople();
    QStringList names;
    // At most three names are listed, followed by a count of the rest. For example, five people
    // show three names and "2 more".
    for (size_t i = 0; i < people.size() && i < 3; ++i)
        names << QString::fromStdString(people[i]);
    if (people.size() > 3) {
        // Not `names << translate(..., n - 3)`: lupdate never gets past it.
        const int more = countOf(people.size() - 3);
        names.append(QCoreApplication::translate("file_details_view", "%Ln more", nullptr, more));
    }
    const QString items = QCoreApplication::translate(
        "file_details_view", "%Ln item(s) belong(s) to", nullptr, countOf(othersItems));
    const QString whom = QCoreApplication::translate("file_details_view", "%Ln other people: %1",
                                                     nullptr, countOf(people.size()));
    others_->setText(items + u' ' + whom.arg(names.join(u", "_s)));
    // The owners line and its switch appear only for a folder that holds at least one item
    // belonging to someone else.
    const bool showOthers = folder && othersItems > 0;
    others_->setVisible(showOthers);
    takeOthers_->setVisible(showOthers);
    openToOthers_->setVisible(info.url.has_value());
    const auto count = controller_.enclosedItems();
    const QString label =
        QCoreApplication::translate("file_details_view", "Include enclosed items");
    // The switch is disabled when the folder can't be listed, whatever its text says.
    nested_->setEnabled(!controller_.enclosedUnlistable());
    // The cases are checked in order. With no total but a partial count above 0, the text shows
    // "counting… n". With no total and no partial count, it shows "counting…". Next comes a folder
    // that can't be listed, then a total at or above kEnclosedLimit, shown as "more than", and
    // otherwise the exact count.
    if (const auto sofar = controller_.enclosedSoFar(); !count && sofar && *sofar > 0) {
        nested_->setText(label +
                         QCoreApplication::translate("file_details_view", " (counting\u2026 %1)")
                             .arg(QLocale().toString(*sofar)));
    } else if (!count) {
        nested_->setText(label +
                         QCoreApplication::translate("file_details_view", " (counting\u2026)"));
    } else if (controller_.enclosedUnlistable()) {
        nested_->setText(label + QCoreApplication::translate("file_details_view",
                                                             " (this folder can't be listed)"));
    } else if (*count >= controller::ResetController::kEnclosedLimit) {
        // A count at the controller's limit is shown only as a lower bound.
        nested_->setText(label + QCoreApplication::translate("file_details_view",
                                                             " (more than %Ln item(s))", nullptr,
                                                             countOf(*count)));
    } else {
        nested_->setText(label + QCoreApplication::translate("file_details_view", " (%Ln item(s))",
                                                             nullptr, countOf(*count)));
    }
}

void FileDetailsView::refresh() {
    const auto& info = controller_.info();
    // refreshNested runs first, so the folder controls match the new item before the sections
    // below are rebuilt.
    refreshNested();
    const auto [symbol, color] = verdictSymbol(info.accessSummary.first);
    verdictIcon_->setSymbol(symbol, color);
    verdictText_->setText(info.accessSummary.second);

    // Warning rows are rebuilt from scratch on each refresh, so no row from an earlier item is
    // left behind.
    clearLayout(warningRows_);
    for (const auto& warning : info.warnings) {
        warningRows_->addWidget(makeWarningView(warning));
    }
    // The section appears only when the record flags warnings and the list actually holds some.
    warnings_->setVisible(info.warningsHave && !info.warnings.isEmpty());

    using inspection::FileACLStatus;
    // The ACL section is hidden only when the item has no ACL. An unknown status or leftover
    // detritus still shows it, with a message.
    aclSection_->setVisible(info.ACLStatus != FileACLStatus::noACLs);
    const QString aclText =
        info.ACLStatus == FileACLStatus::unknown
            ? QCoreApplication::translate("file_details_view", "Don't have permission to view")
        : info.ACLStatus == FileACLStatus::hasACLdetritus
            ? QCoreApplication::translate("file_details_view",
                                          "Contains ACL detritus, can be removed")
            : QString();
    aclMessage_->setText(aclText);
    aclMessage_->setVisible(!aclText.isEmpty());
    clearLayout(aclRows_);
    // What the item allows, then apart what new items inside start with.
    for (const bool newItems : {false, true}) {
        bool headed = false;
        for (const auto& item : info.prettyACLS) {
            if (inspection::isForNewItems(item) != newItems)
                continue;
            if (newItems && !headed)
                aclRows_->addWidget(textLabel(
                    QCoreApplication::translate("file_details_view", "New items inside get"), 12,
                    QFont::DemiBold));
            headed = true;
            aclRows_->addWidget(makePrettyACLView(item));
        }
    }

    using inspection::FileXattrStatus;
    // The attributes section is hidden only when the item has no attributes. When they can't be
    // read, the "not allowed" message shows in place of rows.
    attributesSection_->setVisible(info.xattrsStatus != FileXattrStatus::noXattrs);
    attributesMessage_->setVisible(info.xattrsStatus == FileXattrStatus::unknown);
    clearLayout(attributeRows_);
    for (const auto& item : info.prettyAttrs) {
        attributeRows_->addWidget(new AttributeViewPretty(item));
    }
    // Every attribute, explained or not, with its value and its own Remove.
    const bool removable = controller_.permissionsAreStored() && !controller_.systemItemReason();
    for (const auto& value : info.attributeValues) {
        // Each row's Remove button captures the attribute name by value, so it keeps its name when
        // info is replaced.
        attributeRows_->addWidget(new AttributeRow(value, removable, [this, name = value.name]() {
            controller_.manualChanges().removeAttribute(name);
        }));
    }
}

}  // namespace gw::ui
