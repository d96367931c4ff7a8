#pragma once

#include <string>
#include <string_view>

namespace gw::platform {

// Paths are bytes; these helpers never decode them.

// The last path component, ignoring trailing slashes; "/" for the root.
std::string lastPathComponent(std::string_view path);
// The folder holding the item; the root is its own parent.
std::string parentPath(std::string_view path);
// The name's extension: the text after its last dot, empty for "name",
// ".hidden" and "name.".
std::string pathExtension(std::string_view path);

// A name as Grantwell prints it on a line of text: control characters and
// backslashes escaped (\n, \t, \r, \\, \xNN), so no file name can end a
// line or forge one ("progress 5 5"). Other bytes, UTF-8 included, stay as
// they are.
std::string printable(std::string_view text);

}  // namespace gw::platform
