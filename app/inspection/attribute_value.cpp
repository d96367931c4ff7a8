#include "app/inspection/attribute_value.h"

#include <QCoreApplication>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace gw::inspection {

namespace {

constexpr qsizetype kShownCharacters = 80;
constexpr qsizetype kShownBytes = 16;

}  // namespace

std::optional<QString> printableText(const QByteArray& bytes, bool lineBreaks) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A trailing NUL is how many programs end a text they store.
    if (text.endsWith(QChar(0)))
        text.chop(1);
    for (const QChar c : text) {
        if (!c.isPrint() && !(lineBreaks && (c == u'\n' || c == u'\t')))
            return std::nullopt;
    }
    return text;
}

namespace {

// In groups of four bytes, so that a long value wraps like words do.
QString hexOf(const QByteArray& bytes) {
    QString hex;
    for (qsizetype at = 0; at < bytes.size(); at += 4)
        hex += (at ? u" "_s : QString()) + QString::fromLatin1(bytes.mid(at, 4).toHex());
    return hex;
}

}  // namespace

AttributeValue attributeValue(const QString& name, const std::optional<QByteArray>& value) {
    AttributeValue shown;
    shown.name = name;
    if (!value) {
        shown.readable = false;
        shown.shown = shown.whole = QCoreApplication::translate("attribute_value", "Unknown");
        return shown;
    }
    shown.size = value->size();
    if (const auto text = printableText(*value, true)) {
        shown.isText = true;
        shown.whole = *text;
        // One line: a newline ends what is shown; the one that ends the
        // text ends nothing.
        QString line = *text;
        while (line.endsWith(u'\n'))
            line.chop(1);
        const qsizetype newline = line.indexOf(u'\n');
        const qsizetype cut = std::min(newline < 0 ? line.size() : newline, kShownCharacters);
        shown.shortened = cut < line.size();
        shown.shown = shown.shortened ? line.left(cut) + u'\u2026' : line;
    } else {
        shown.whole = hexOf(*value);
        shown.shortened = value->size() > kShownBytes;
        shown.shown = shown.shortened ? hexOf(value->left(kShownBytes)) + u'\u2026' : shown.whole;
    }
    return shown;
}

}  // namespace gw::inspection
