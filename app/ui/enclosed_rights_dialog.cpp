/*
 * Asks which of the nine Unix rights to give to the files inside a folder and, separately, to the
 * folders inside, using two checkable groups of nine boxes. The groups start at 0644 for files and
 * 0755 for folders. Unchecking a group leaves that kind of item as it is, which filesMode and
 * foldersMode report as nullopt. Every toggle of a box or group rebuilds the preview from a
 * controller Change for this folder, showing its words and the commands it would run. The dialog
 * only gathers the two modes, and the caller reads them after accept.
 */
#include "app/ui/enclosed_rights_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/change.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

// The bits run in reading order, from owner read to others execute, so index row * 3 + column
// matches the grid. For example, index 4 is group write, 020.
constexpr unsigned kBit[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};

mode_t modeOf(QCheckBox* const (&boxes)[9]) {
    // ORs in the bit of every checked box. For example, owner read and write plus group read and
    // others read gives 0400|0200|040|04 = 0644.
    mode_t mode = 0;
    for (int i = 0; i < 9; ++i) {
        if (boxes[i]->isChecked())
            mode |= kBit[i];
    }
    return mode;
}

}  // namespace

EnclosedRightsDialog::EnclosedRightsDialog(const std::string& folder, QWidget* parent)
    : QDialog(parent), folder_(folder) {
    setWindowTitle(QCoreApplication::translate("enclosed_rights", "Rights for Everything Inside"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(QCoreApplication::translate(
        "enclosed_rights",
        "Every file and folder inside gets these rights; the folder itself, links and other "
        "disks mounted inside are left as they are. Undo puts back what each had."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    // Wide enough for the sentences to read well; a long path wraps.
    setMinimumWidth(460);
    files_ = makeGroup(QCoreApplication::translate("enclosed_rights", "Files inside"),
                       QCoreApplication::translate("enclosed_rights", "Files"), 0644, fileBits_);
    folders_ =
        makeGroup(QCoreApplication::translate("enclosed_rights", "Folders inside"),
                  QCoreApplication::translate("enclosed_rights", "Folders"), 0755, folderBits_);
    // The walk goes on inside each folder with its owner's rights.
    folderBits_[0]->setEnabled(false);
    // Index 2 is owner execute. Together with index 0, owner read, it keeps the checked state it
    // got from 0755 and can't be cleared.
    folderBits_[2]->setEnabled(false);
    folderBits_[0]->setToolTip(QCoreApplication::translate(
        "enclosed_rights", "A folder's owner keeps read and execute, or nobody could go on"));
    // The two locked boxes share one tooltip.
    folderBits_[2]->setToolTip(folderBits_[0]->toolTip());
    column->addWidget(files_);
    column->addWidget(folders_);
    preview_ = new QLabel(this);
    preview_->setObjectName(u"enclosedRightsPreview"_s);
    preview_->setWordWrap(true);
    // Ignored width lets the label shrink with the dialog and wrap long command lines, so they
    // don't widen the window.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(preview_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    auto* apply = buttons->addButton(QCoreApplication::translate("enclosed_rights", "Set Rights"),
                                     QDialogButtonBox::AcceptRole);
    apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    for (QGroupBox* group : {files_, folders_}) {
        // Set Rights is disabled when both groups are unchecked, because there would be nothing to
        // set. Toggling single boxes never changes this.
        connect(group, &QGroupBox::toggled, this, [this, apply]() {
            updatePreview();
            apply->setEnabled(filesMode() || foldersMode());
        });
    }
    // Fills the preview for the starting modes before the dialog is shown.
    updatePreview();
}

// Builds a 4 by 4 grid, with rights across the top row and classes down the first column. Each box
// is stored at index row * 3 + column, so modeOf can read it back. start sets which boxes begin
// ticked.
QGroupBox* EnclosedRightsDialog::makeGroup(const QString& title, const QString& who, mode_t start,
                                           QCheckBox* (&boxes)[9]) {
    auto* group = new QGroupBox(title, this);
    group->setCheckable(true);
    group->setChecked(true);
    auto* grid = new QGridLayout(group);
    const QString classes[3] = {QCoreApplication::translate("enclosed_rights", "Owner"),
                                QCoreApplication::translate("enclosed_rights", "Group"),
                                QCoreApplication::translate("enclosed_rights", "Others")};
    const QString rights[3] = {QCoreApplication::translate("enclosed_rights", "read"),
                               QCoreApplication::translate("enclosed_rights", "write"),
                               QCoreApplication::translate("enclosed_rights", "execute")};
    for (int column = 0; column < 3; ++column)
        grid->addWidget(new QLabel(rights[column]), 0, column + 1, Qt::AlignCenter);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(classes[row]), row + 1, 0);
        for (int column = 0; column < 3; ++column) {
            const int index = row * 3 + column;
            auto* box = new QCheckBox(group);
            // A name such as "Files Group write" tells a screen reader which of the eighteen boxes
            // has focus.
            box->setAccessibleName(who + u' ' + classes[row] + u' ' + rights[column]);
            box->setChecked((start & kBit[index]) != 0);
            connect(box, &QCheckBox::toggled, this, &EnclosedRightsDialog::updatePreview);
            boxes[index] = box;
            grid->addWidget(box, row + 1, column + 1, Qt::AlignCenter);
        }
    }
    return group;
}

std::optional<mode_t> EnclosedRightsDialog::filesMode() const {
    // nullopt means leave the files alone. This is not the same as a mode of 0, which would take
    // away every right.
    return files_->isChecked() ? std::optional(modeOf(fileBits_)) : std::nullopt;
}

std::optional<mode_t> EnclosedRightsDialog::foldersMode() const {
    return folders_->isChecked() ? std::optional(modeOf(folderBits_)) : std::nullopt;
}

void EnclosedRightsDialog::updatePreview() {
    // The second argument is always empty here. The preview is rebuilt from the current modes on
    // every toggle.
    const auto change =
        controller::Change::enclosedRights(folder_, std::nullopt, filesMode(), foldersMode());
    QStringList lines;
    for (const auto& command : change.commands())
        lines << QString::fromStdString(command);
    preview_->setText(change.words() + u"\n"_s + lines.join(u'\n'));
}

}  // namespace gw::ui
