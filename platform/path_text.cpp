/*
 * Byte-level helpers that name parts of a path and show names safely on one line of text.
 * lastPathComponent, parentPath and pathExtension all trim trailing slashes first through one
 * shared helper, so "a/b/" and "a/b" give the same answers. pathExtension builds on
 * lastPathComponent.
 */
#include "path_text.h"

namespace gw::platform {
namespace {

std::string_view trimTrailingSlashes(std::string_view path) {
    // Stops at one character, so "///" trims to "/" rather than to empty.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    path = trimTrailingSlashes(path);
    if (path == "/") {
        return "/";
    }
    const auto slash = path.rfind('/');
    // With no slash the whole path is the name: "a.txt" gives "a.txt", while "/x/b/" gives "b".
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentPath(std::string_view path) {
    path = trimTrailingSlashes(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        // A bare name lies in the current folder.
        return ".";
    }
    if (slash == 0) {
        // A slash at index 0 means the parent is the root: "/x" gives "/", and "/" itself also
        // gives "/".
        return "/";
    }
    // Repeated slashes before the last name are trimmed too: "a//b" gives "a".
    return std::string(trimTrailingSlashes(path.substr(0, slash)));
}

std::string pathExtension(std::string_view path) {
    const std::string name = lastPathComponent(path);
    const auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz"; only the last dot counts.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot + 1);
}

std::string printable(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char raw : text) {
        // Compared unsigned, so bytes from 0x80 up pass through untouched and are not read as
        // negative control values.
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
                    // The high nibble, then the low one: byte 0x1b prints as \x1b.
                    shown += kHex[c >> 4];
                    shown += kHex[c & 15];
                } else {
                    shown += raw;
                }
        }
    }
    return shown;
}

}  // namespace gw::platform
