#pragma once

#include <optional>
#include <string>

#include "app/controller/change.h"

namespace gw::controller {

// The administrator prompt's sentence for each kind of change, as the
// polkit policy has them.
namespace prompts {
inline constexpr auto kReset =
    "Please Authorize Grantwell as it currently doesn't have permission to reset these "
    "permissions.";
inline constexpr auto kOwner = "Please Authorize changing of the file owner";
inline constexpr auto kGroup = "Please Authorize Grantwell to give this item to another group";
inline constexpr auto kLock = "Please Authorize Grantwell to lock or unlock this item";
inline constexpr auto kMode = "Please Authorize Grantwell to change the permissions of this item";
inline constexpr auto kAcl = "Please Authorize Grantwell to change who may use this item";
inline constexpr auto kUndo = "Please Authorize Grantwell to undo the reset";
}  // namespace prompts

// Whose rights a change needs, decided before it runs.
struct ChangeRoute {
    bool ownRights = false;  // tried with the user's own rights first
    bool inWindow = false;   // made by the window's own process, not the helper
    // The polkit action asked for when the user's rights are not enough (or
    // not tried); none when no administrator can help.
    std::optional<std::string> administratorAction{};
    const char* prompt = nullptr;
};

ChangeRoute routeFor(const Change& change);

}  // namespace gw::controller
