/*
 * Builds the modal editor for one item's access list, with every change held in an AclDraft until
 * Apply. The constructor lays out one grid of entries (two for a folder: access and new items), an
 * AccountPicker for adding people and groups, a choice for a folder of whether the edit reaches
 * inside, a preview and Apply/Discard. Changes that add or remove entries call rebuild, which
 * recreates every row's widgets and records them in rows_ under (newItems, tag, id). Changes to
 * rights call only refresh, which sets the check boxes, mask notes and preview from
 * draft_.edited(). Apply is enabled only while entries() is non-empty.
 */
#include "app/ui/acl_editor_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/controller/change.h"
#include "app/inspection/acl_preview.h"
#include "app/ui/account_picker.h"
#include "app/ui/theme.h"

using namespace Qt::StringLiterals;

namespace gw::ui {
namespace {

using platform::AclTag;

// One bit per right, indexed like the read, write and execute boxes: a row's rights are the OR of
// its checked boxes, so read and execute give 4 | 1 = 5, and refresh tests each bit back with &.
constexpr unsigned kRight[3] = {4, 2, 1};

}  // namespace

// facts_ may be null: names then fall back to numbers and the preview has no lines about whom the
// edit touches.
AclEditorDialog::AclEditorDialog(std::string path, platform::AclPair lists, bool folder,
                                 std::optional<quint64> inside, platform::AccessFacts* facts,
                                 std::vector<platform::AccountListing> accounts, QWidget* parent)
    : QDialog(parent), path_(std::move(path)), draft_(std::move(lists), folder), facts_(facts) {
    setWindowTitle(QCoreApplication::translate("acl_editor", "Edit Access List"));
    // WindowModal blocks only the parent window and its ancestors, not the rest of the
    // application.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(600);
    auto* column = new QVBoxLayout(this);
    // The lists can be long (thirty entries and more): they scroll, the
    // window stays within the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the widget resizable and no horizontal bar, the lists panel takes the viewport's width
    // and scrolls only up and down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for a dozen entries before the lists scroll; the window still
    // fits a 1366x768 screen.
    scroll->setMinimumHeight(320);
    auto* listsPanel = new QWidget(scroll);
    auto* listColumn = new QVBoxLayout(listsPanel);
    listColumn->setContentsMargins(0, 0, 0, 0);
    // makeList also stores its grid in access_ or newItems_, which rebuild reads; the access list
    // comes first.
    listColumn->addWidget(makeList(false));
    if (folder)
        listColumn->addWidget(makeList(true));
    // Keeps short lists at the top of the scroll area instead of spread over it.
    listColumn->addStretch(1);
    scroll->setWidget(listsPanel);
    // Stretch factor 1 gives the lists all spare height when the dialog grows.
    column->addWidget(scroll, 1);

    // Whom to add: login names, full names and groups, as typed.
    picker_ = new AccountPicker(std::move(accounts), this);
    column->addWidget(picker_);
    // A picked account always goes into the access list, never into the new-items list. rebuild
    // must run before the lookup below, because the row's widgets exist only after it.
    connect(picker_, &AccountPicker::picked, this, [this](bool isGroup, unsigned id) {
        const AclTag tag = isGroup ? AclTag::group : AclTag::user;
        draft_.add(false, tag, id);
        rebuild();
        // Straight on to the new entry's rights, by keyboard too.
        if (const auto found = rows_.find({false, tag, id}); found != rows_.end())
            found->second.rights[0]->setFocus();
    });

    // For a file insideToo_ stays null, so inside() is false and the preview never speaks of items
    // inside.
    if (folder) {
        auto* only =
            new QRadioButton(QCoreApplication::translate("acl_editor", "This folder only"), this);
        only->setObjectName(u"aclThisFolderOnly"_s);
        // The edit starts limited to the folder itself; everything inside is reached only on
        // request.
        only->setChecked(true);
        // Counted before anything runs, so the person knows what "everything" is.
        insideToo_ = new QRadioButton(
            inside ? QCoreApplication::translate(
                         "acl_editor", "This folder and everything inside (%Ln item(s))", nullptr,
                         static_cast<int>(std::min<quint64>(*inside, 2147483647)))
                   : QCoreApplication::translate("acl_editor", "This folder and everything inside"),
            this);
        // The count is clamped to 2147483647, the largest int, because the %Ln plural form takes
        // an int; without a count the label gives no number.
        insideToo_->setObjectName(u"aclInsideToo"_s);
        column->addWidget(only);
        column->addWidget(insideToo_);
        // Only this button is connected: the two radio buttons are mutually exclusive, so choosing
        // either one toggles it and refresh runs.
        connect(insideToo_, &QRadioButton::toggled, this, &AclEditorDialog::refresh);
    }

    preview_ = new QLabel(this);
    preview_->setObjectName(u"aclPreview"_s);
    preview_->setWordWrap(true);
    // Plain text, so account names shown in the preview are never read as markup.
    preview_->setTextFormat(Qt::PlainText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // With Ignored width, long setfacl lines cannot widen the dialog; word wrap breaks them
    // instead.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(preview_);

    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(QCoreApplication::translate("acl_editor", "&Apply"),
                                QDialogButtonBox::AcceptRole);
    apply_->setObjectName(u"aclApply"_s);
    // Neither button is auto-default, so Return pressed in the dialog does not press Apply or
    // Discard.
    apply_->setAutoDefault(false);
    auto* discard = buttons->addButton(QCoreApplication::translate("acl_editor", "Discard"),
                                       QDialogButtonBox::RejectRole);
    discard->setObjectName(u"aclDiscard"_s);
    discard->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Runs last because it needs the grids, noNewItems_, apply_ and preview_, all set above.
    rebuild();
    picker_->setFocus();
}

// Returns a group box holding an empty grid; rows are added only by rebuild. The access box gets
// Remove All Extra Entries, and the new-items box gets the empty-list note and the Copy and Remove
// all buttons.
QWidget* AclEditorDialog::makeList(bool newItems) {
    auto* box =
        new QGroupBox(newItems ? QCoreApplication::translate("acl_editor", "New items inside get")
                               : QCoreApplication::translate("acl_editor", "Access"),
                      this);
    auto* column = new QVBoxLayout(box);
    // A reference to the member pointer, so the assignment below sets access_ or newItems_ itself.
    auto*& grid = newItems ? newItems_ : access_;
    grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    column->addLayout(grid);
    if (!newItems) {
        auto* extras = new QPushButton(
            QCoreApplication::translate("acl_editor", "Remove All Extra Entries"), box);
        extras->setObjectName(u"aclRemoveExtras"_s);
        extras->setAutoDefault(false);
        extras->setToolTip(QCoreApplication::translate(
            "acl_editor",
            "Every named person and group and the mask go; the owner, the owning "
            "group and everyone else keep their rights"));
        column->addWidget(extras, 0, Qt::AlignLeft);
        connect(extras, &QPushButton::clicked, this, [this]() {
            draft_.removeExtras();
            rebuild();
        });
        return box;
    }
    // rebuild shows this note only while the new-items list is empty.
    noNewItems_ = new QLabel(
        QCoreApplication::translate(
            "acl_editor",
            "Nothing of their own: new items get the usual rights of whoever makes them."),
        box);
    noNewItems_->setWordWrap(true);
    column->addWidget(noNewItems_);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(
        QCoreApplication::translate("acl_editor", "Copy from this folder's list"), box);
    copy->setObjectName(u"aclCopyToNewItems"_s);
    auto* clear = new QPushButton(QCoreApplication::translate("acl_editor", "Remove all"), box);
    clear->setObjectName(u"aclClearNewItems"_s);
    for (auto* button : {copy, clear}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Copying and clearing change which rows exist, so both handlers call rebuild rather than
    // refresh.
    connect(copy, &QPushButton::clicked, this, [this]() {
        draft_.copyAccessToNewItems();
        rebuild();
    });
    connect(clear, &QPushButton::clicked, this, [this]() {
        draft_.clearNewItems();
        rebuild();
    });
    return box;
}

// The four fixed entries get translated words. Named entries go through entryName, so a row shows
// the same name or number that entries() writes. The empty string after the switch is reached only
// by a tag value outside it.
QString AclEditorDialog::nameOf(AclTag tag, unsigned id) const {
    switch (tag) {
        case AclTag::owner:
            return QCoreApplication::translate("acl_editor", "Owner");
        case AclTag::owningGroup:
            return QCoreApplication::translate("acl_editor", "Owning group");
        case AclTag::other:
            return QCoreApplication::translate("acl_editor", "Everyone else");
        case AclTag::mask:
            return QCoreApplication::translate("acl_editor",
                                               "Most any named entry or group may get");
        case AclTag::user:
        case AclTag::group:
            return QString::fromStdString(entryName(tag, id));
    }
    return {};
}

// With no facts_, every name is empty, so user 1000 is shown and written as "1000".
std::string AclEditorDialog::entryName(AclTag tag, unsigned id) const {
    const std::string name = !facts_                ? std::string()
                             : tag == AclTag::group ? facts_->groupName(id)
                                                    : facts_->userName(id);
    // A name the entries can't carry is given by its number, as setfacl
    // takes it too.
    return name.empty() || name.find_first_of(":,") != std::string::npos ? std::to_string(id)
                                                                         : name;
}

// Deletes and recreates every row widget, so it runs only when rows are added or removed. rows_ is
// emptied first because it points at the widgets being deleted.
void AclEditorDialog::rebuild() {
    rows_.clear();
    const auto lists = draft_.edited();
    for (const bool newItems : {false, true}) {
        QGridLayout* grid = newItems ? newItems_ : access_;
        // newItems_ is null for a file, so only the access grid is rebuilt.
        if (!grid)
            continue;
        while (QLayoutItem* item = grid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto& rows = newItems ? lists.newItems : lists.access;
        // Row i goes on grid line i, so the draft's order is the order shown.
        for (size_t i = 0; i < rows.size(); ++i)
            addRow(grid, static_cast<int>(i), newItems, rows[i]);
        if (newItems)
            noNewItems_->setVisible(rows.empty());
    }
    // addRow leaves the boxes unchecked; refresh sets them from the draft.
    refresh();
}

// Grid columns: 0 the name, 1 to 3 the rights, 4 Remove (named entries only), 5 the mask note, 6
// Widen Mask.
void AclEditorDialog::addRow(QGridLayout* grid, int line, bool newItems,
                             const platform::AclRow& row) {
    const QString name = nameOf(row.tag, row.id);
    const QString shown = row.tag == AclTag::group
                              ? QCoreApplication::translate("acl_editor", "Group %1").arg(name)
                              : name;
    auto* label = new QLabel(shown, this);
    grid->addWidget(label, line, 0);
    // Zero-initialised; every member is filled in below.
    Row widgets{};
    // QT_TRANSLATE_NOOP keeps the English words and marks them, so translate below can look them
    // up at run time.
    static const char* const kWords[3] = {QT_TRANSLATE_NOOP("acl_editor", "read"),
                                          QT_TRANSLATE_NOOP("acl_editor", "write"),
                                          QT_TRANSLATE_NOOP("acl_editor", "execute")};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QCoreApplication::translate("acl_editor", kWords[i]), this);
        // "bob read", "New items: bob read": what a screen reader says.
        box->setAccessibleName(
            (newItems ? QCoreApplication::translate("acl_editor", "New items: %1 %2") : u"%1 %2"_s)
                .arg(name, QString::fromLatin1(kWords[i])));
        // These properties let keyPressEvent find the entry behind the focused box without looking
        // in rows_.
        box->setProperty("aclNewItems", newItems);
        box->setProperty("aclTag", static_cast<int>(row.tag));
        box->setProperty("aclId", row.id);
        grid->addWidget(box, line, 1 + i);
        widgets.rights[i] = box;
        // The key is captured by value and the Row looked up at toggle time, because rebuild
        // replaces the widgets. With read and write checked the draft gets 4 | 2 = 6.
        connect(box, &QCheckBox::toggled, this, [this, newItems, tag = row.tag, id = row.id]() {
            const Row& changed = rows_.at({newItems, tag, id});
            unsigned rights = 0;
            for (int j = 0; j < 3; ++j)
                rights |= changed.rights[j]->isChecked() ? kRight[j] : 0;
            draft_.setRights(newItems, tag, id, rights);
            // The set of rows is unchanged, so refresh is enough; it also updates the mask note
            // and the preview.
            refresh();
        });
    }
    // Only tags that isNamedAclTag accepts get a Remove button; the other rows can only change
    // their rights.
    if (platform::isNamedAclTag(row.tag)) {
        auto* remove = new QPushButton(QCoreApplication::translate("acl_editor", "Remove"), this);
        remove->setAccessibleName(
            QCoreApplication::translate("acl_editor", "Remove %1").arg(shown));
        remove->setAutoDefault(false);
        grid->addWidget(remove, line, 4);
        connect(remove, &QPushButton::clicked, this,
                [this, newItems, tag = row.tag, id = row.id]() {
                    draft_.remove(newItems, tag, id);
                    rebuild();
                });
    }
    widgets.note = new QLabel(this);
    widgets.note->setStyleSheet(u"color: %1"_s.arg(colors::orange().name()));
    grid->addWidget(widgets.note, line, 5);
    widgets.widen = new QPushButton(QCoreApplication::translate("acl_editor", "Widen Mask"), this);
    widgets.widen->setAccessibleName(
        QCoreApplication::translate("acl_editor", "Widen the mask for %1").arg(shown));
    widgets.widen->setAutoDefault(false);
    // Hidden until refresh finds that the mask cuts this entry.
    widgets.widen->setVisible(false);
    grid->addWidget(widgets.widen, line, 6);
    // Widens the mask by exactly the rights it withholds from this entry. With a mask of 4 (read)
    // and an entry of 6 (read, write), setMask gets 4 | 6 = 6. If the list has no mask row, mask
    // stays 0 and the entry's rights become the mask.
    connect(widgets.widen, &QPushButton::clicked, this,
            [this, newItems, tag = row.tag, id = row.id]() {
                const auto lists = draft_.edited();
                unsigned mask = 0, rights = 0;
                for (const auto& each : newItems ? lists.newItems : lists.access) {
                    if (each.tag == AclTag::mask)
                        mask = each.rights;
                    if (each.tag == tag && each.id == id)
                        rights = each.rights;
                }
                draft_.setMask(newItems, mask | rights);
                refresh();
            });
    // Stored under the same key that the toggle, Remove and Widen handlers look up.
    rows_[{newItems, row.tag, row.id}] = widgets;
}

// The check boxes as the draft has them (the mask follows the entries
// unless it was set), each cut entry said to be cut, the preview anew.
void AclEditorDialog::refresh() {
    const auto lists = draft_.edited();
    for (const bool newItems : {false, true}) {
        for (const auto& row : newItems ? lists.newItems : lists.access) {
            const auto found = rows_.find({newItems, row.tag, row.id});
            // Only rebuild adds widgets; a row of the draft that has none is passed over here.
            if (found == rows_.end())
                continue;
            for (int i = 0; i < 3; ++i) {
                // Blocked so that setChecked does not fire the toggle handler, which would write
                // to the draft and call refresh again.
                const QSignalBlocker quiet(found->second.rights[i]);
                found->second.rights[i]->setChecked((row.rights & kRight[i]) != 0);
            }
            // cutByMask gives the rights the mask leaves for this entry, or nothing when the mask
            // withholds none.
            const auto cut = draft_.cutByMask(newItems, row.tag, row.id);
            found->second.widen->setVisible(cut.has_value());
            found->second.note->setText(
                cut ? QCoreApplication::translate("acl_editor", "the mask leaves %1")
                          .arg(QString::fromStdString(platform::aclRightsText(*cut)))
                    : QString());
        }
    }
    // An empty entries string means nothing would change: Apply is disabled and the preview says
    // so.
    const std::string said = entries();
    apply_->setEnabled(!said.empty());
    if (said.empty()) {
        preview_->setText(QCoreApplication::translate("acl_editor", "Nothing is changed yet."));
        return;
    }
    QStringList lines;
    // Without facts_ there are no lines about whom the edit touches; the preview starts with the
    // note about items inside or with the setfacl heading.
    if (facts_)
        lines = inspection::aclEditEffects(path_, draft_.read(), lists, *facts_);
    if (inside())
        lines << QCoreApplication::translate(
            "acl_editor",
            "The same entries go to every file and folder inside (a file takes no "
            "default entries, and execute only where it can already run).");
    // The empty string becomes a blank line after join.
    lines << QString() << QCoreApplication::translate("acl_editor", "The same with setfacl:");
    // The commands are built from the same entries string and inside() that entries() and inside()
    // give.
    for (const auto& command :
         controller::Change::accessEntries(path_, std::nullopt, said, inside()).commands())
        lines << QString::fromStdString(command);
    preview_->setText(lines.join(u'\n'));
}

// Backspace removes as well. The properties exist only on the rights boxes made by addRow, so with
// focus anywhere else the key goes on to QDialog.
void AclEditorDialog::keyPressEvent(QKeyEvent* event) {
    // Delete on a named entry's check box takes the entry away.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        QWidget* focused = focusWidget();
        if (focused && focused->property("aclTag").isValid()) {
            const auto tag = static_cast<AclTag>(focused->property("aclTag").toInt());
            if (platform::isNamedAclTag(tag)) {
                draft_.remove(focused->property("aclNewItems").toBool(), tag,
                              focused->property("aclId").toUInt());
                rebuild();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

// entryName is passed in so the entries carry the same names or numbers the rows show.
std::string AclEditorDialog::entries() const {
    return draft_.entries([this](AclTag tag, unsigned id) { return entryName(tag, id); }, inside());
}

// Always false for a file, where insideToo_ is null.
bool AclEditorDialog::inside() const {
    return insideToo_ && insideToo_->isChecked();
}

}  // namespace gw::ui
