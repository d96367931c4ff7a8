#pragma once

#include <string>
#include <string_view>

namespace vosker {

// A name as Vosker prints it: control characters and backslashes escaped
// (\n, \t, \r, \\, \xNN), so no file name can end a line or forge one
// ("progress 5 5"). Other bytes, UTF-8 included, stay as they are.
std::string printable(std::string_view text);

}  // namespace vosker
