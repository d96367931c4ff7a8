#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/inspection/access_explanation.h"
#include "platform/acl_changes.h"

namespace gw::inspection {

// One access-list change of a plan: on the item or on a folder in the way.
struct PlanStep {
    std::string path;
    // Vosker's acl entries for it: "u:bob:--x", "u:bob:r--,m::r--".
    std::string entries;
    // In words: "let bob pass through /srv (search only: the folder's
    // list stays closed to bob)".
    QString words;
    // The place's access list as it is and as the step leaves it: what a
    // preview judges.
    platform::AclRows before;
    platform::AclRows after;
};

// The smallest access-list change that lets one account do one action:
// search-only entries for it on the folders in the way, one named entry on
// the item (or the holding folder, to delete), each mask widened only by
// the rights needed. Judged again with the steps applied until the action
// is allowed. Where no access list can do it (a read-only disk, one that
// keeps no permissions, a lock, a sticky folder, a security module), it
// says why and has no steps.
struct AccessPlan {
    std::vector<PlanStep> steps;
    // The item itself is locked and must be unlocked first (to save or
    // delete it); a lock on a folder is never lifted for a plan.
    bool unlock = false;
    bool alreadyAllowed = false;
    std::optional<QString> impossible;
};

AccessPlan planAccess(const std::string& path, const platform::AccountFacts& account,
                      AccessAction action, platform::AccessFacts& facts);

}  // namespace gw::inspection
