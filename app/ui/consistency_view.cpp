#include "app/ui/consistency_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/manual_changes.h"
#include "app/controller/reset_controller.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/theme.h"

namespace gw::ui {

ConsistencyView::ConsistencyView(controller::ResetController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    connect(&controller_, &controller::ResetController::infoChanged, this,
            &ConsistencyView::refresh);
    refresh();
}

void ConsistencyView::refresh() {
    // Rebuilt while a fix button's click is still being delivered: the
    // old rows go later, as clearLayout lets them.
    clearLayout(rows_);
    const auto& warnings = controller_.consistencyWarnings();
    const bool changeable = controller_.info().url && controller_.permissionsAreStored() &&
                            !controller_.systemItemReason();
    for (const auto& warning : warnings) {
        // The sentence has the whole width; its button sits under its end.
        auto* row = new QVBoxLayout;
        row->setSpacing(2);
        auto* sentence = textLabel(warning.sentence, 11, QFont::Normal, colors::orange(), this);
        sentence->setWordWrap(true);
        row->addWidget(sentence);
        auto* fix = new QPushButton(warning.fixLabel, this);
        fix->setCursor(Qt::PointingHandCursor);
        fix->setEnabled(changeable);
        fix->setToolTip(warning.sentence);
        // The warning is copied: the list is rebuilt when the fix lands.
        connect(fix, &QPushButton::clicked, this,
                [this, warning]() { controller_.manualChanges().applyFix(warning); });
        row->addWidget(fix, 0, Qt::AlignRight);
        rows_->addLayout(row);
    }
    setVisible(!warnings.empty());
}

}  // namespace gw::ui
