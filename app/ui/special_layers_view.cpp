/*
 * Builds a panel that lists, in plain sentences, the special permission bits, capabilities and
 * security labels of the controller's current item, and behind a collapsible toggle offers three
 * checkboxes for the setuid, setgid and sticky bits. All state comes from the controller. refresh
 * reads its info, fills the sentence label, shows or hides the toggle and decides whether the
 * boxes can be changed and whether the program warning appears. The constructor runs refresh once
 * and again on each infoChanged signal. A box click asks the controller to flip that bit and
 * refreshes at once.
 */
#include "app/ui/special_layers_view.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controller/reset_controller.h"
#include "app/inspection/special_layers.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/theme.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

// Masks for the three boxes, in the same order as bits_, names and tips: index 0 setuid, 1 setgid,
// 2 sticky.
constexpr unsigned kBits[3] = {inspection::kSetUserId, inspection::kSetGroupId,
                               inspection::kSticky};

}  // namespace

SpecialLayersView::SpecialLayersView(controller::ResetController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // Made selectable by mouse so the sentences can be copied.
    facts_ = textLabel(QString(), 11, QFont::Normal, colors::primary(), this);
    facts_->setObjectName(u"specialLayers"_s);
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(facts_);

    // Closed by default: these bits are for people who know they want them.
    disclosure_ = new QToolButton(this);
    disclosure_->setText(QCoreApplication::translate("special_layers_view", "Special"));
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setCursor(Qt::PointingHandCursor);
    disclosure_->setToolTip(QCoreApplication::translate(
        "special_layers_view", "Set or clear the setuid, setgid and sticky bits"));
    layout->addWidget(disclosure_, 0, Qt::AlignLeft);

    // Holds the warning and the three boxes; it starts hidden and only the toggled handler below
    // shows it.
    bitsPanel_ = new QWidget(this);
    auto* bitsLayout = new QVBoxLayout(bitsPanel_);
    // The 18-pixel left margin indents the boxes relative to the toggle above them.
    bitsLayout->setContentsMargins(18, 0, 0, 0);
    bitsLayout->setSpacing(4);
    warning_ = textLabel(QString(), 11, QFont::Normal, colors::orange(), bitsPanel_);
    warning_->setWordWrap(true);
    warning_->setText(QCoreApplication::translate(
        "special_layers_view",
        "Setuid or setgid on a program lets anyone who may run it act with its owner's or "
        "group's rights while it runs. Set them only on programs you trust."));
    bitsLayout->addWidget(warning_);
    const QString names[3] = {QCoreApplication::translate("special_layers_view", "Setuid"),
                              QCoreApplication::translate("special_layers_view", "Setgid"),
                              QCoreApplication::translate("special_layers_view", "Sticky")};
    for (int index = 0; index < 3; ++index) {
        bits_[index] = new QCheckBox(names[index], bitsPanel_);
        bits_[index]->setCursor(Qt::PointingHandCursor);
        // The mask is copied into a local so the lambda captures the bit value, not the loop
        // index.
        const unsigned bit = kBits[index];
        // The box shows what the item has; a click asks for the change, and
        // the next look at the item shows whether it was made.
        connect(bits_[index], &QCheckBox::clicked, this, [this, bit]() {
            controller_.manuallyTogglePermission(bit);
            // QCheckBox has already flipped its own check state on click; refreshing at once
            // resets the box to what the controller reports, so a refused change does not stay
            // checked.
            refresh();
        });
        bitsLayout->addWidget(bits_[index]);
    }
    bitsPanel_->setVisible(false);
    layout->addWidget(bitsPanel_);
    // The arrow follows the toggle: right while closed, down while open.
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
        disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        bitsPanel_->setVisible(open);
    });

    connect(&controller_, &controller::ResetController::infoChanged, this,
            &SpecialLayersView::refresh);
    refresh();
}

void SpecialLayersView::refresh() {
    const auto& info = controller_.info();
    const auto& special = info.special;
    // The list starts with the bit sentences, then adds the capability line and then one line per
    // label; an empty list hides the label entirely.
    QStringList lines = special.bitSentences;
    // Capabilities are optional; when present, their text and the capability sentence fill the two
    // placeholders in that order.
    if (special.capabilities) {
        lines << QCoreApplication::translate("special_layers_view", "Capabilities: %1. %2")
                     .arg(*special.capabilities, special.capabilitySentence);
    }
    for (const auto& [kind, label] : special.labels) {
        lines
            << QCoreApplication::translate("special_layers_view", "%1 label: %2").arg(kind, label);
    }
    facts_->setText(lines.join(u'\n'));
    facts_->setVisible(!lines.isEmpty());

    // The toggle needs a loaded item with known permissions and is never shown for a symbolic
    // link; changing also needs stored permissions and no system-item reason, otherwise the boxes
    // are shown but disabled.
    const bool shown = info.url.has_value() && info.permissionsKnown;
    const bool changeable = shown && controller_.permissionsAreStored() &&
                            !controller_.systemItemReason() && !info.typeIsSymbolicLink;
    disclosure_->setVisible(shown && !info.typeIsSymbolicLink);
    // Tooltips are rebuilt on each refresh because the sentence depends on whether the item is a
    // folder.
    const QString tips[3] = {
        inspection::specialBitSentence(inspection::kSetUserId, info.typeIsFolder),
        inspection::specialBitSentence(inspection::kSetGroupId, info.typeIsFolder),
        inspection::specialBitSentence(inspection::kSticky, info.typeIsFolder)};
    for (int index = 0; index < 3; ++index) {
        // For example, when special.bits holds only the kSticky mask, only bits_[2] ends up
        // checked.
        bits_[index]->setChecked((special.bits & kBits[index]) != 0);
        bits_[index]->setEnabled(changeable);
        bits_[index]->setToolTip(tips[index]);
    }
    // Said before either is set on a program; folders and plain files have
    // nothing to run.
    const bool program =
        !info.typeIsFolder && (info.owner.execute || info.group.execute || info.other.execute);
    warning_->setVisible(program);
}

}  // namespace gw::ui
