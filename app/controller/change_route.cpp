#include "app/controller/change_route.h"

namespace gw::controller {

ChangeRoute routeFor(const Change& change) {
    using Kind = Change::Kind;
    switch (change.kind) {
        case Kind::mode:
            // Everything inside: a walk, Vosker's, with the user's rights first.
            if (change.reachesInside())
                return {.ownRights = true,
                        .administratorAction = "com.ambrel.grantwell.mode",
                        .prompt = prompts::kMode};
            // The owner may; anyone else asks the administrator, as for the lock.
            return {.ownRights = true,
                    .inWindow = true,
                    .administratorAction = "com.ambrel.grantwell.mode",
                    .prompt = prompts::kMode};
        case Kind::group:
            // The owner may give it to a group the owner is in; any other
            // group is the administrator's to give.
            return {.ownRights = true,
                    .inWindow = true,
                    .administratorAction = "com.ambrel.grantwell.group",
                    .prompt = prompts::kGroup};
        case Kind::attribute:
            // The owner may; nobody is asked for more.
            return {.ownRights = true, .inWindow = true};
        case Kind::accessList:
            // The owner edits in the window; a whole tree is Vosker's walk;
            // anyone else asks the administrator. A list put back whole (an
            // undo in the window) has no helper command and no one to ask.
            if (!change.helperCommand())
                return {.ownRights = true, .inWindow = true};
            return {.ownRights = true,
                    .inWindow = !change.reachesInside() && change.aclEntries.empty() &&
                                change.aclSteps.empty(),
                    .administratorAction = "com.ambrel.grantwell.acl",
                    .prompt = prompts::kAcl};
        case Kind::lock:
            // Only root may change the lock on Linux, but root may be the
            // one running the window.
            return {.ownRights = true,
                    .inWindow = true,
                    .administratorAction =
                        change.locked ? "com.ambrel.grantwell.lock" : "com.ambrel.grantwell.unlock",
                    .prompt = prompts::kLock};
        case Kind::owner:
            return {.ownRights = false,
                    .administratorAction = "com.ambrel.grantwell.owner",
                    .prompt = prompts::kOwner};
        case Kind::reset:
            return {.ownRights = true,
                    .administratorAction = "com.ambrel.grantwell.reset",
                    .prompt = prompts::kReset};
        case Kind::restore:
            // Taken back with the rights it was made with.
            if (change.asAdministrator)
                return {.ownRights = false,
                        .administratorAction = "com.ambrel.grantwell.restore",
                        .prompt = prompts::kUndo};
            return {.ownRights = true, .administratorAction = std::nullopt};
    }
    return {};
}

}  // namespace gw::controller
