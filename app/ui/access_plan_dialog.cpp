/*
 * Builds the dialog's whole text once in its constructor from the plan: the plan's reason when it
 * is impossible, a one-line notice when there is nothing to do, and otherwise the unlock step,
 * each step with its effects, a closing sentence and the setfacl commands. The text sits in one
 * selectable plain label above the buttons. The dialog itself writes nothing; it only ends in
 * accept or reject, and Accept exists only when there is something to apply.
 */
#include "app/ui/access_plan_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/change.h"
#include "app/inspection/acl_preview.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

AccessPlanDialog::AccessPlanDialog(const QString& account, const QString& actionWords,
                                   const std::string& item, const inspection::AccessPlan& plan,
                                   platform::AccessFacts* facts, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(
        QCoreApplication::translate("access_plan_dialog", "Let %1 Do This").arg(account));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(520);
    auto* column = new QVBoxLayout(this);
    QStringList lines;
    // A plan that is neither impossible nor already allowed but has no steps and no unlock is
    // shown as already allowed and gets no Apply button.
    const bool offered =
        !plan.impossible && !plan.alreadyAllowed && (!plan.steps.empty() || plan.unlock);
    if (plan.impossible) {
        lines << *plan.impossible;
    } else if (!offered) {
        lines << QCoreApplication::translate("access_plan_dialog", "%1 may already %2.")
                     .arg(account, actionWords);
    } else {
        lines << QCoreApplication::translate("access_plan_dialog",
                                             "The smallest change that lets %1 %2:")
                     .arg(account, actionWords);
        if (plan.unlock)
            lines << u"\u2022 "_s +
                         QCoreApplication::translate("access_plan_dialog", "unlock it first");
        for (const auto& step : plan.steps) {
            lines << u"\u2022 "_s + step.words;
            // Effects are listed only when facts were given; each step's before and after entries
            // go to aclEditEffects with the second part of each left empty.
            if (facts) {
                for (const auto& effect : inspection::aclEditEffects(step.path, {step.before, {}},
                                                                     {step.after, {}}, *facts))
                    lines << u"    "_s + effect;
            }
        }
        // Each step above is judged alone; the plan was judged with all of
        // them in place.
        lines << QCoreApplication::translate("access_plan_dialog",
                                             "With every step in place, %1 can %2.")
                     .arg(account, actionWords);
        lines << QString()
              << QCoreApplication::translate("access_plan_dialog", "The same with setfacl:");
        // The lines are the commands of the Change built from this plan for the item, shown as
        // they are.
        for (const auto& command :
             controller::Change::accessPlan(item, std::nullopt, plan).commands())
            lines << QString::fromStdString(command);
    }
    auto* preview = new QLabel(lines.join(u'\n'), this);
    preview->setObjectName(u"planPreview"_s);
    // Plain text, so names and paths carried by the plan are never read as markup.
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(preview);
    auto* buttons = new QDialogButtonBox(this);
    if (offered) {
        auto* apply =
            buttons->addButton(QCoreApplication::translate("access_plan_dialog", "&Apply"),
                               QDialogButtonBox::AcceptRole);
        apply->setObjectName(u"planApply"_s);
    }
    // The reject button reads Discard when a plan is offered and Close otherwise.
    buttons->addButton(offered ? QCoreApplication::translate("access_plan_dialog", "Discard")
                               : QCoreApplication::translate("access_plan_dialog", "Close"),
                       QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

}  // namespace gw::ui
