/*
 * Applies an ACL edit to one entry through the services' list reader and writer: plan reads the
 * current lists and computes the edited pair, changeAcl writes only when the two differ, and
 * aclAlreadySet runs the same plan to tell whether anything would change. Both use the same rule
 * for which kinds of entry take a list.
 */
#include "acl_change.h"

#include <optional>
#include <variant>

namespace vosker {
namespace {

using gw::platform::AclPair;
using gw::platform::FileKind;
using gw::platform::Item;

// Only regular files and folders take a list; links, devices, pipes and sockets do not.
bool takesAnAcl(const Item& item) {
    return item.kind() == FileKind::Regular || item.kind() == FileKind::Directory;
}

// The lists the item has and the ones the edit makes of them; a text where
// the edit can't apply.
struct Planned {
    AclPair before;
    AclPair after;
};

std::variant<Planned, std::string> plan(const Item& item, const gw::platform::AclChangeSet& edit,
                                        bool top, const gw::platform::HelperServices& services) {
    auto current = services.acls.readAcls(item);
    if (!current)
        return "Its access list could not be read: " + current.error().description;
    const bool folder = item.kind() == FileKind::Directory;
    // A file is runnable when any execute bit is set, so 0744 is and 0644 is not; a file with no
    // known mode is not. A folder always is.
    const bool canRun = folder || (item.mode() && (*item.mode() & 0111) != 0);
    auto applied = gw::platform::applyAclChanges(*current, edit, folder, canRun, !top);
    if (auto* problem = std::get_if<std::string>(&applied))
        return std::move(*problem);
    return Planned{current.value(), std::get<AclPair>(applied)};
}

ResetOutcome failure(std::string message) {
    return ResetOutcome{1, std::move(message)};
}

}  // namespace

ResetOutcome changeAcl(const Item& item, const gw::platform::AclChangeSet& edit, bool top,
                       const gw::platform::HelperServices& services) {
    // A link named by the command is refused; one met inside a tree is passed over with success by
    // the next check.
    if (item.isLink() && top)
        return failure("The item is a symbolic link, which has no access list of its own");
    if (!takesAnAcl(item) && !top)
        return ResetOutcome{0, "S'all good"};
    auto planned = plan(item, edit, top, services);
    if (auto* problem = std::get_if<std::string>(&planned))
        return failure(std::move(*problem));
    const auto& [before, after] = std::get<Planned>(planned);
    // Equal lists mean nothing is written, so a second run on an already edited entry writes
    // nothing.
    if (before == after)
        return ResetOutcome{0, "S'all good"};
    if (auto written = services.acls.writeAcls(item, before, after); written.failed())
        return failure("Unable to change the access list: " + written.error().description);
    return ResetOutcome{0, "S'all good"};
}

bool aclAlreadySet(const Item& item, const gw::platform::AclChangeSet& edit,
                   const gw::platform::HelperServices& services) {
    if (!takesAnAcl(item))
        return true;
    auto planned = plan(item, edit, false, services);
    const auto* both = std::get_if<Planned>(&planned);
    // A failed plan, such as an unreadable list, answers false, so the entry is not counted as
    // already set.
    return both && both->before == both->after;
}

}  // namespace vosker
