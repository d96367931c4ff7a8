/*
 * Makes text fit to show on one line: backslash, newline, tab and carriage return become
 * two-character escapes, other control bytes and DEL become \xHH in lower-case hex, and every
 * other byte, including those above 0x7f, is copied as it is.
 */
#include "output_text.h"

namespace vosker {

std::string printable(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        switch (c) {
            case '\\':
                shown += "\\\\";
                break;
            case '\n':
                shown += "\\n";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\r':
                shown += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    shown += "\\x";
                    shown += kHex[c >> 4];
                    shown += kHex[c & 15];
                } else {
                    shown += raw;
                }
        }
    }
    return shown;
}

}  // namespace vosker
