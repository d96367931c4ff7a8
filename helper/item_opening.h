#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/helper_services.h"
#include "run_settings.h"

namespace vosker {

// The item a request names, opened once and checked before anything is
// changed: the inode the caller showed (when given), and, as root, neither
// a device node nor a file with other hard links, which an ordinary user can
// make point at another account's data. The text is the item's failure.
// As root an item of the system's is refused too; `verb` says what was asked
// ("resetting", "changing") in that refusal.
std::variant<gw::platform::Item, std::string> openItem(const ItemRequest& request,
                                                       const gw::platform::HelperServices& services,
                                                       const std::string& verb = "changing");

// The refusals alone, for an item opened some other way (an entry of a tree,
// at `path`). Without a path only the kinds of item are refused: a restore
// puts the system's own items back as they were.
std::optional<std::string> refusal(const gw::platform::Item& item,
                                   const gw::platform::HelperServices& services,
                                   const std::optional<std::string>& path = std::nullopt,
                                   const std::string& verb = "changing");

}  // namespace vosker
