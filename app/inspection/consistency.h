#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "platform/access_facts.h"

namespace gw::inspection {

// A combination of rights that rarely means what its owner wanted, said as
// a sentence, with the one change that mends it.
struct ConsistencyWarning {
    QString sentence;
    QString fixLabel;
    // The fix is one mode bit turned on or off (as a click on the grid or
    // the special bits does)...
    unsigned toggleBit = 0;
    // ...or entries added to a folder's default ACL ("u:bob:rwx").
    std::vector<std::string> defaultAclEntries;
    bool operator==(const ConsistencyWarning&) const = default;
};

// ITEM as the kernel sees it and, where known, the folder holding it.
std::vector<ConsistencyWarning> consistencyWarnings(
    const platform::StepFacts& item, const platform::StepFacts* parent,
    const std::function<std::string(uid_t)>& userName,
    const std::function<std::string(gid_t)>& groupName);

}  // namespace gw::inspection
