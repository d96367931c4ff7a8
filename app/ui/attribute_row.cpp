/*
 * Builds the row shown for one extended attribute: its name with its size in the tooltip, its
 * value underneath, and a Remove button on the right. A shortened value is shown escaped as rich
 * text followed by a Show All link; clicking the link replaces the label with value_.whole as
 * plain text, which is why the row keeps its own copy of the value. The button only calls the
 * callback it is given.
 */
#include "app/ui/attribute_row.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/inspection/pretty_attribute.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/theme.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

AttributeRow::AttributeRow(const inspection::AttributeValue& value, bool removable,
                           std::function<void()> remove, QWidget* parent)
    : QWidget(parent), value_(value) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* name = textLabel(value.name, 12, QFont::Medium);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name->setWordWrap(true);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hovering the name shows the attribute's size.
    name->setToolTip(inspection::attributeSizeText(value.size));
    text->addWidget(name);
    valueLabel_ = textLabel(QString(), 11, QFont::Normal, colors::secondary());
    valueLabel_->setWordWrap(true);
    // A long word (an address, a digest) must not widen the window.
    valueLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    valueLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
    // Shortened: a link gives the whole value in place.
    if (value.shortened) {
        valueLabel_->setTextFormat(Qt::RichText);
        // Escaped because the label is rich text here; after the swap to the whole value it is
        // plain text, which needs no escaping.
        valueLabel_->setText(value.shown.toHtmlEscaped() + u" <a href=\"all\">"_s +
                             QCoreApplication::translate("attribute_row", "Show All") + u"</a>"_s);
        connect(valueLabel_, &QLabel::linkActivated, this, [this]() {
            valueLabel_->setTextFormat(Qt::PlainText);
            valueLabel_->setText(value_.whole);
        });
    } else {
        valueLabel_->setTextFormat(Qt::PlainText);
        valueLabel_->setText(value.shown);
    }
    // The accessible name keeps the shortened value even after Show All.
    valueLabel_->setAccessibleName(value.name + u": "_s + value.shown);
    text->addWidget(valueLabel_);
    row->addLayout(text, 1);

    auto* removeButton = new QToolButton(this);
    removeButton->setText(QCoreApplication::translate("attribute_row", "Remove"));
    removeButton->setAccessibleName(
        QCoreApplication::translate("attribute_row", "Remove %1").arg(value.name));
    removeButton->setToolTip(
        QCoreApplication::translate("attribute_row",
                                    "Remove this attribute alone (Ctrl+Z puts it "
                                    "back)"));
    removeButton->setCursor(Qt::PointingHandCursor);
    // A disabled button emits no clicks, so remove is never called for an attribute that is not
    // removable.
    removeButton->setEnabled(removable);
    // The callback is moved into the lambda, which the connection keeps for as long as the button
    // lives.
    connect(removeButton, &QToolButton::clicked, this,
            [remove = std::move(remove)]() { remove(); });
    row->addWidget(removeButton, 0, Qt::AlignTop);
}

}  // namespace gw::ui
