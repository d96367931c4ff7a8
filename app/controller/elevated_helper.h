#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basalt/desktop/authorization.h"
#include "platform/item.h"

namespace gw::controller {

// The application's one way to act as administrator: Vosker, by absolute
// path, with the given arguments, behind the prompt of Grantwell's own
// polkit action. Blocks until the prompt and the helper are done: run it
// off the main thread. `outputLine` hears the helper's lines as they come
// (false: stop listening, which stops a walk).
basalt::ScriptOutcome runHelperAsAdministrator(
    const std::string& helper, const std::vector<std::string>& arguments, const char* prompt,
    const std::function<bool(std::string_view line)>& outputLine = nullptr);

// The arguments that name one item to the helper: the inode the window
// shows, then the path with its folders resolved (the last component as it
// is, so that a link is acted on as the link).
std::vector<std::string> itemArguments(const std::string& path,
                                       const std::optional<platform::ItemIdentity>& identity);

}  // namespace gw::controller
