#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/item.h"
#include "run_settings.h"

namespace vosker {

struct ParseOutcome {
    RunSettings settings;
    // A fatal error met while parsing: the run ends with it at once.
    std::optional<std::string> fatal;
};

// Examines arguments 2 and on, in order, printing the per-argument lines.
// `settings` comes in with its login name already set. As root (`privileged`)
// a path is looked at only through the link-free opening, and one with a
// ".." step is refused.
// The command word as anyone but pkexec's policy may write it.
std::string lowered(std::string text);

ParseOutcome parseArguments(const std::vector<std::string>& args, RunSettings settings,
                            gw::platform::ItemFiles& files, bool privileged, std::ostream& out);

}  // namespace vosker
