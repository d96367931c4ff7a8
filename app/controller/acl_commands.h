#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/item_changes.h"

namespace gw::controller {

// A word of a command line as a person would type it: plain words bare,
// anything else quoted.
std::string typed(const std::string& word);

// An access-list edit in words and as the commands a skilled user types.
// Items and entries come already quoted for a shell where they need it.

// "Change the access list: give u:alice:rw-; remove g:staff"
QString aclWords(const platform::AclEdit& edit);
// The edit as one list of entries for Vosker's acl command: "d:" on each
// entry of the default list, "-" on each removal. A list put back whole has
// no such form.
std::optional<std::string> aclSpec(const platform::AclEdit& edit);
// Vosker's entries as setfacl takes them: runs of -m and -x in order, "-d"
// as -k; -R for everything inside.
std::vector<std::string> entryCommands(const std::string& entries, const std::string& item,
                                       bool inside);
std::vector<std::string> aclCommands(const platform::AclEdit& edit, const std::string& item,
                                     bool inside);

}  // namespace gw::controller
