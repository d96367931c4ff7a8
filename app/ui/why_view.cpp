/*
 * Shows why the current user can or cannot act on the loaded item, and lets the user type another
 * account name to see the verdicts for that account. Sentences come from inspection helpers in
 * plain and HTML form; folders that block access become numbered links whose paths are kept in
 * links_, and openBlocker loads the clicked one through the controller. refresh rebuilds the
 * user's rows on each infoChanged and reruns checkAs while a name is typed. checkAs rebuilds the
 * other account's rows and, for each refused action, adds a button that opens an AccessPlanDialog
 * and applies the plan when it is accepted. fill splices the new labels and buttons into the Tab
 * order around the account field.
 */
#include "app/ui/why_view.h"

#include "app/inspection/path_display.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/manual_changes.h"
#include "app/controller/reset_controller.h"
#include "app/ui/access_plan_dialog.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/theme.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

using inspection::pathText;

// The label shows the HTML but carries the plain sentence as its accessible name, which
// sentences() returns.
QLabel* sentenceLabel(const QString& html, const QString& plain) {
    auto* label = textLabel(QString(), 12, QFont::Normal, colors::secondary());
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setAccessibleName(plain);
    label->setWordWrap(true);
    // Only sentences with links are Tab stops.
    label->setTextInteractionFlags(html.contains(u"<a "_s) ? Qt::TextBrowserInteraction
                                                           : Qt::TextSelectableByMouse);
    return label;
}

// Where `path` stands in `text` as a whole path, not as the start of a
// longer one ("/srv" in "/srv/data"); -1 when it doesn't.
qsizetype wholePathAt(const QString& text, const QString& path) {
    // For text "/srv/data, /srv:" and path "/srv", the hit at 0 is followed by '/' and skipped;
    // the hit at 11 is followed by ':' at 15, so 11 is returned.
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype end = at + path.size();
        if (end == text.size() || text[end] == u' ' || text[end] == u',' || text[end] == u';' ||
            text[end] == u')' || text[end] == u':')
            return at;
    }
    return -1;
}

}  // namespace

WhyView::WhyView(controller::ResetController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Holds the current user's rows; refresh shows it only when at least one row was added.
    mine_ = new QWidget(this);
    mineRows_ = new QVBoxLayout(mine_);
    mineRows_->setContentsMargins(0, 0, 0, 0);
    mineRows_->setSpacing(4);
    column->addWidget(mine_);

    auto* row = new QHBoxLayout;
    auto* label = textLabel(QCoreApplication::translate("why_view", "Check as\u2026"), 11,
                            QFont::Normal, colors::secondary());
    row->addWidget(label);
    account_ = new QLineEdit(this);
    account_->setObjectName(u"checkAs"_s);
    account_->setPlaceholderText(QCoreApplication::translate("why_view", "account name"));
    account_->setAccessibleName(QCoreApplication::translate("why_view", "Check as"));
    account_->setClearButtonEnabled(true);
    label->setBuddy(account_);
    // Account names are read once here; the completer matches them without regard to case.
    auto* completer = new QCompleter(controller_.accountNames(), account_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    account_->setCompleter(completer);
    row->addWidget(account_, 1);
    column->addLayout(row);
    auto* other = new QWidget(this);
    otherRows_ = new QVBoxLayout(other);
    otherRows_->setContentsMargins(0, 0, 0, 0);
    otherRows_->setSpacing(4);
    column->addWidget(other);

    // Lets eventFilter catch Return typed in the field before the window's shortcut does.
    account_->installEventFilter(this);
    // Picking a suggestion checks that account at once.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this]() { checkAs(); });
    // Emptying the field removes the other account's rows and emits an empty name; typing alone
    // does not check, only Return or a picked suggestion does.
    connect(account_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty()) {
            clearLayout(otherRows_);
            Q_EMIT accountChecked(QString());
        }
    });
    connect(&controller_, &controller::ResetController::infoChanged, this, &WhyView::refresh);
    refresh();
}

// Return in the window resets the item. Typed in the field it checks the
// account; on a sentence it opens the link that has the focus.
bool WhyView::eventFilter(QObject* watched, QEvent* event) {
    // Both event types are handled: accepting ShortcutOverride keeps the window's Return shortcut
    // from firing, and the KeyPress that follows does the work.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    event->accept();
    if (event->type() == QEvent::ShortcutOverride)
        return true;  // the key goes to the widget, not to the window's shortcut
    if (watched == account_) {
        checkAs();
        return true;
    }
    // For a sentence label, returning false lets the label handle the key itself.
    return false;
}

// Returns the accessible names of the labels, the user's rows before the other account's; buttons
// are skipped because qobject_cast to QLabel gives null for them.
QStringList WhyView::sentences() const {
    QStringList texts;
    for (QVBoxLayout* rows : {mineRows_, otherRows_}) {
        for (int i = 0; i < rows->count(); ++i) {
            if (auto* label = qobject_cast<QLabel*>(rows->itemAt(i)->widget()))
                texts << label->accessibleName();
        }
    }
    return texts;
}

void WhyView::refresh() {
    // links_ is emptied only here; the checkAs rerun below appends the other account's links after
    // the user's.
    links_.clear();
    clearLayout(mineRows_);
    const auto& explanation = controller_.accessExplanation();
    // Without an explanation or a loaded item the whole view is hidden.
    const bool show = explanation && controller_.info().url;
    if (show)
        fill(mineRows_, *explanation, true);
    mine_->setVisible(show && mineRows_->count() > 0);
    setVisible(show);
    if (show && !account_->text().trimmed().isEmpty())
        checkAs();
}

void WhyView::checkAs() {
    clearLayout(otherRows_);
    const QString name = account_->text().trimmed();
    if (name.isEmpty())
        return;
    // No explanation means no such account; the signal then carries an empty name, as when the
    // field is cleared.
    const auto explanation = controller_.explainFor(name);
    Q_EMIT accountChecked(explanation ? name : QString());
    if (!explanation) {
        // The HTML form escapes the name, while the plain form keeps it as typed for the
        // accessible name.
        otherRows_->addWidget(sentenceLabel(
            QCoreApplication::translate("why_view", "There is no account \u201c%1\u201d.")
                .arg(name.toHtmlEscaped()),
            QCoreApplication::translate("why_view", "There is no account \u201c%1\u201d.")
                .arg(name)));
        return;
    }
    fill(otherRows_, *explanation, false);
}

void WhyView::fill(QVBoxLayout* rows, const inspection::AccessExplanation& explanation,
                   bool refusedOnly) {
    // New sentences join the Tab order where they are shown: the user's just
    // before the field, another account's just after it.
    QWidget* previous = rows == otherRows_ ? account_ : account_->previousInFocusChain();
    // A blocker on the loaded item itself gets no link, since that item is already shown.
    const std::string item = controller_.info().url.value_or(std::string());
    for (const auto& verdict : explanation.actions) {
        if (refusedOnly && verdict.allowed)
            continue;
        const QString plain = inspection::verdictSentence(explanation, verdict);
        // Each folder that stands in the way is a link that loads it, made
        // inside its own reason, on its whole path.
        const QString html = inspection::verdictSentenceHtml(
            explanation, verdict, [this, &item](const inspection::AccessBlocker& blocker) {
                QString text = blocker.text.toHtmlEscaped();
                if (blocker.path == item)
                    return text;
                const QString shown = pathText(blocker.path).toHtmlEscaped();
                // The escaped displayed path is searched in the escaped reason; if it is not there
                // as a whole path, the reason stays without a link.
                const qsizetype at = wholePathAt(text, shown);
                if (at < 0)
                    return text;
                // The link number is the path's position in links_: with 2 paths stored, the next
                // link is "blocker:2" and its path goes in at index 2.
                const int number = static_cast<int>(links_.size());
                links_.push_back(blocker.path);
                text.replace(at, shown.size(),
                             u"<a href=\"blocker:%1\">%2</a>"_s.arg(number).arg(shown));
                return text;
            });
        auto* label = sentenceLabel(html, plain);
        label->installEventFilter(this);
        connect(label, &QLabel::linkActivated, this, &WhyView::openBlocker);
        rows->addWidget(label);
        // Only labels that can take focus join the chain.
        if (label->focusPolicy() != Qt::NoFocus) {
            setTabOrder(previous, label);
            previous = label;
        }
        // For another account: the least change that would let it.
        if (rows == otherRows_ && !verdict.allowed) {
            auto* let = new QPushButton(QCoreApplication::translate("why_view", "Let %1 do this...")
                                            .arg(explanation.accountName),
                                        this);
            let->setAccessibleName(
                QCoreApplication::translate("why_view", "Let %1 %2...")
                    .arg(explanation.accountName, inspection::actionKey(verdict.action)));
            connect(let, &QPushButton::clicked, this,
                    [this, account = explanation.accountName, action = verdict.action]() {
                        letDo(account, action);
                    });
            rows->addWidget(let, 0, Qt::AlignLeft);
            setTabOrder(previous, let);
            previous = let;
        }
    }
    // Closes the chain back onto the field when any of the user's widgets were added.
    if (rows == mineRows_ && previous != account_->previousInFocusChain())
        setTabOrder(previous, account_);
    // The note follows only when at least one row was added.
    if (const QString note = inspection::securityModulesNote(explanation);
        !note.isEmpty() && rows->count() > 0) {
        rows->addWidget(sentenceLabel(note.toHtmlEscaped(), note));
    }
}

void WhyView::letDo(const QString& account, inspection::AccessAction action) {
    // When no plan comes back, or no item is loaded, no dialog opens.
    const auto plan = controller_.planFor(account, action);
    const auto& url = controller_.info().url;
    if (!plan || !url)
        return;
    auto* dialog = new AccessPlanDialog(account, inspection::actionKey(action), *url, *plan,
                                        controller_.manualChanges().accessFacts(), window());
    // The dialog deletes itself when closed, so nothing else has to free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, plan = *plan]() { controller_.manualChanges().applyPlan(plan); });
    dialog->open();
}

void WhyView::openBlocker(const QString& link) {
    bool ok = false;
    // sizeof "blocker:" counts the terminating null, so subtracting 1 gives the 8-character
    // prefix; "blocker:3" yields "3" and number 3.
    const int number = link.mid(int(sizeof "blocker:") - 1).toInt(&ok);
    // Numbers that fail to parse or fall outside links_ are ignored.
    if (ok && number >= 0 && number < static_cast<int>(links_.size())) {
        // The path is copied rather than referenced, so it stays valid even if links_ is cleared
        // while the file loads.
        const std::string path = links_[static_cast<size_t>(number)];
        controller_.loadFile(path);
    }
}

}  // namespace gw::ui
