#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/content_types.h"

namespace vosker {

// Whether an item keeps its execute bits (755) or loses them (644).
bool shouldBeExecutable(const std::string& path, gw::platform::ContentTypes& types,
                        std::ostream& out);

// The same for an entry met inside a tree, judged through its descriptors:
// its name's extension, its mode and its first bytes. A link keeps what it
// has (Linux links have no mode), and nothing is read through it.
bool shouldBeExecutable(const gw::platform::Item& item, gw::platform::ContentTypes& types,
                        std::ostream& out);

// What an entry's content type (by its kind, name and mode) says without
// reading it: none where its first bytes have to, as for a file without an
// extension.
std::optional<bool> executableWithoutReading(const gw::platform::Item& item,
                                             gw::platform::ContentType type);

}  // namespace vosker
