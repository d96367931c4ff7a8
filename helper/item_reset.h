#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/helper_services.h"
#include "platform/item_state.h"
#include "run_settings.h"

namespace vosker {

struct ResetOutcome {
    int status = 0;       // 0 success, 1 failure
    std::string message;  // "S'all good", or what the driver prints after "error: "
    // What the item carried beyond its nine bits and no longer does.
    gw::platform::SpecialRights lost = {};
    // When its last change was made, where that change was read back and
    // nothing came after it: a record of the change needn't ask again.
    std::optional<std::pair<int64_t, uint32_t>> changedAt = std::nullopt;
};

// Brings one item back to a plain state: unlocked, no quarantine record,
// owned by the owner and the owner's primary group, 755 or 644 (less for
// the group or others where they had nothing), no extended attributes, no ACL. Acts on the item
// itself, never on a link's target and never on a path swapped after it was opened.
ResetOutcome resetItem(const ItemRequest& request, const RunSettings& settings,
                       const gw::platform::HelperServices& services, std::ostream& out);

// The plain mode (755 or 644) narrowed so that the group and others get no
// rights where they had none: a reset repairs the owner's access and never
// opens a private item ("-makeReadableByOthers" skips this).
mode_t keptPrivate(mode_t plain, std::optional<mode_t> current,
                   std::optional<unsigned> owningGroupEntry);

// Whether a reset would leave ITEM as it is (owned by UID and GID, its
// plain mode, no attribute, ACL or lock), judged from its facts alone: an
// entry whose content would have to be read to say is not.
bool alreadyReset(const gw::platform::Item& item, const RunSettings& settings,
                  gw::platform::ContentTypes& types, uid_t uid, gid_t gid);

// Whether "mode -deep" would leave an entry inside as it is.
bool enclosedRightsAlreadySet(const gw::platform::Item& item, const RunSettings& settings);

// The same for an item already opened and checked. Inside a tree the mode
// is judged through the item's descriptors, not its path.
enum class ModeJudgement { byPath, byDescriptor };
// How the item a command names is judged: as root through its descriptor,
// never by a path whose folders the user controls; otherwise by its path,
// which for a link is its target's.
ModeJudgement topItemJudgement(const gw::platform::HelperServices& services);
ResetOutcome resetOpenedItem(const gw::platform::Item& item, const RunSettings& settings,
                             const gw::platform::HelperServices& services, std::ostream& out,
                             ModeJudgement judgement);

// The owner alone ("owner" command), and the lock ("lock", "unlock"), on an
// item the driver has opened and checked as it does for a reset.
// The account "-username" names: a login name, or a decimal id as chown
// also takes it.
std::optional<uid_t> accountId(const std::string& name,
                               const gw::platform::HelperServices& services);
ResetOutcome changeOwner(const gw::platform::Item& item, uid_t owner, const RunSettings& settings,
                         const gw::platform::HelperServices& services, std::ostream& out);
// The "group" command: the owning group alone, as chgrp gives it; like the
// owner, an item already in the group is left alone.
ResetOutcome changeGroup(const gw::platform::Item& item, gid_t group, const RunSettings& settings,
                         const gw::platform::HelperServices& services, std::ostream& out);
// The "mode" command: the bits -set turns on and -clear turns off, on the
// mode the item has when it is opened; every other bit, the special ones
// included, stays.
ResetOutcome changeMode(const gw::platform::Item& item, const RunSettings& settings,
                        const gw::platform::HelperServices& services, std::ostream& out);
// "mode -deep": a file inside gets -files, a folder -folders (the nine
// rights replaced, special bits named added, the others kept); a link, a
// device, a socket or a pipe is left as it is.
ResetOutcome setEnclosedRights(const gw::platform::Item& item, const RunSettings& settings,
                               const gw::platform::HelperServices& services);
ResetOutcome changeLock(const gw::platform::Item& item, bool locked, const RunSettings& settings,
                        const gw::platform::HelperServices& services, std::ostream& out);

}  // namespace vosker
