#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

namespace gw::inspection {

// One extended attribute's value as a person can read it: the text where
// it is UTF-8 made of printable characters, else its bytes in hex; a long
// value shortened, with the whole kept for whoever asks.
struct AttributeValue {
    QString name;
    QString shown;  // at most a line's worth
    QString whole;
    bool shortened = false;  // shown is less than the whole
    bool isText = false;
    bool readable = true;  // false: the value itself could not be read
    int64_t size = 0;
    bool operator==(const AttributeValue&) const = default;
};

// BYTES as text where they are UTF-8 made of printable characters (newlines
// and tabs too where LINE_BREAKS), one trailing NUL dropped; none otherwise.
std::optional<QString> printableText(const QByteArray& bytes, bool lineBreaks);

AttributeValue attributeValue(const QString& name, const std::optional<QByteArray>& value);

}  // namespace gw::inspection
