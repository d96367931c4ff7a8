#include "item_reset.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include <charconv>
#include <cstdio>

#include "executable_detection.h"
#include "item_opening.h"
#include "output_text.h"
#include "xattr_clearing.h"

namespace vosker {
namespace {

using gw::platform::HelperServices;
using gw::platform::Item;

ResetOutcome failure(std::string message) {
    return ResetOutcome{1, std::move(message)};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// Known to carry no attribute and no ACL: none of the calls that read or
// remove them is made.
bool bare(const Item& item) {
    return item.carriesAttributes() == false;
}

using Names = gw::platform::Result<std::vector<std::string>>;

// What an item carries, from one listing of its attribute names: the
// user's attributes (named without "user."), and whether an ACL may be set,
// so that none is asked for where the listing showed none.
struct Carried {
    Names userNames;
    bool mayHaveAcl = true;
};

Carried carriedBy(const Item& item, const HelperServices& services) {
    if (bare(item)) {
        return Carried{std::vector<std::string>{}, false};
    }
    const auto every = services.xattrs.everyName(item);
    if (!every) {
        return Carried{services.xattrs.names(item), true};
    }
    item.noteAttributeNames(*every);  // what the item carries, for the steps that ask
    const auto named = [&](const char* name) {
        return std::find(every->begin(), every->end(), name) != every->end();
    };
    return Carried{
        gw::platform::userAttributeNames(*every),
        named(gw::platform::kAccessAclAttribute) || named(gw::platform::kDefaultAclAttribute)};
}

// Step 2: the lock always goes; the quarantine record unless attributes are
// preserved. The lock is cleared first because an immutable file refuses
// attribute changes. The quarantine record, once removed, leaves NAMES.
std::optional<ResetOutcome> removeProtections(const Item& item, Names& names,
                                              const RunSettings& settings,
                                              const HelperServices& services, std::ostream& out) {
    // The lock as the item's own look at it saw it, where it did.
    const auto locks = item.immutable() ? gw::platform::Result<gw::platform::KernelLocks>(
                                              gw::platform::KernelLocks{*item.immutable(), false})
                                        : services.flags.read(item);
    if (!locks || !names) {
        return std::nullopt;  // unreadable: nothing to decide on, go on silently
    }
    const bool quarantined =
        std::find(names->begin(), names->end(), gw::platform::kQuarantineAttribute) != names->end();
    std::vector<std::string> removing;
    if (locks->immutable) {
        removing.emplace_back("file lock");
    }
    if (quarantined && !settings.preserveAttributes) {
        removing.emplace_back("quarantine");
    }
    if (removing.empty()) {
        if (settings.verbose) {
            out << "No need to update file lock, ACLs or quarantine info\n";
        }
        return std::nullopt;
    }
    gw::platform::Status status;
    if (locks->immutable) {
        status = services.flags.setImmutable(item, false);
    }
    if (status.ok() && quarantined && !settings.preserveAttributes) {
        status = services.xattrs.remove(item, gw::platform::kQuarantineAttribute);
        if (status.ok()) {
            std::erase(names.value(), std::string(gw::platform::kQuarantineAttribute));
        }
    }
    if (status.failed()) {
        return failure("Unable to remove " + joined(removing) +
                       ". Error: " + status.error().description);
    }
    if (settings.verbose) {
        out << "Reset " << joined(removing) << '\n';
    }
    return std::nullopt;
}

mode_t plainMode(bool executable) {
    return executable ? 0755 : 0644;
}

// The mode a reset gives: the plain one, kept private where the group or
// others had nothing, unless the item is to be opened to others.
mode_t resetMode(mode_t plain, std::optional<mode_t> current,
                 std::optional<unsigned> owningGroupEntry, const RunSettings& settings) {
    return settings.makeReadableByOthers ? plain : keptPrivate(plain, current, owningGroupEntry);
}

std::optional<ResetOutcome> resetOwnership(const Item& item, bool mayHaveAcl,
                                           const RunSettings& settings,
                                           const HelperServices& services, std::ostream& out,
                                           ModeJudgement judgement, mode_t& mode) {
    const bool executable = judgement == ModeJudgement::byPath
                                ? shouldBeExecutable(item.path(), services.contentTypes, out)
                                : shouldBeExecutable(item, services.contentTypes, out);
    const mode_t plain = plainMode(executable);
    // Only group bits can hide an ACL's closed owning group: asked only then.
    const bool groupBits = item.mode() && (*item.mode() & 0070) != 0 && mayHaveAcl;
    mode = resetMode(plain, item.mode(),
                     groupBits ? services.acls.owningGroupEntry(item) : std::nullopt, settings);
    if (settings.verbose && mode != plain) {
        out << ((mode & 0070)   ? "Kept closed to others\n"
                : (mode & 0007) ? "Kept closed to the group\n"
                                : "Kept closed to the group and others\n");
    }
    // "staff" on a Mac is the group every user is in: here, the owner's
    // primary group.
    const auto owner = services.accounts.userNamed(settings.ownerName);
    if (!owner) {
        return failure("Permissions Error: There is no user account named \"" +
                       printable(settings.ownerName) + "\"\n");
    }
    // Already so, and carrying nothing a chown would take away (a capability
    // goes with any chown): nothing to change.
    const bool already = bare(item) && item.owner() == owner->uid &&
                         item.group() == owner->primaryGroup &&
                         (item.isLink() || item.mode() == mode);
    if (const auto changed =
            already ? gw::platform::Status{}
                    : services.files.setOwnerGroupMode(item, owner->uid, owner->primaryGroup, mode);
        changed.failed()) {
        return failure("Permissions Error: " + changed.error().description + "\n");
    }
    if (settings.verbose) {
        out << "Reset File owner, group and permissions reset\n";
    }
    return std::nullopt;
}

}  // namespace

mode_t keptPrivate(mode_t plain, std::optional<mode_t> current,
                   std::optional<unsigned> owningGroupEntry) {
    if (!current) {
        return plain & 0700;  // nothing seen: nothing opened
    }
    // With an access ACL the group bits are the mask, not the owning
    // group's own rights; named entries go with the ACL anyway.
    const unsigned group = owningGroupEntry ? *owningGroupEntry : (*current >> 3) & 07;
    mode_t mode = plain;
    if (group == 0) {
        mode &= ~mode_t{0070};
    }
    if ((*current & 0007) == 0) {
        mode &= ~mode_t{0007};
    }
    return mode;
}

bool alreadyReset(const Item& item, const RunSettings& settings, gw::platform::ContentTypes& types,
                  uid_t uid, gid_t gid) {
    if (!bare(item) || item.immutable() != false || !item.mode() || !item.group() ||
        item.owner() != uid || *item.group() != gid) {
        return false;
    }
    if (item.isLink()) {
        return true;  // a link has no mode of its own
    }
    // Judged as the reset judges it, as far as that needs no reading.
    const auto type = types.contentTypeOf(item);
    const auto executable = type ? executableWithoutReading(item, *type) : std::nullopt;
    return executable &&
           *item.mode() == resetMode(plainMode(*executable), item.mode(), std::nullopt, settings);
}

bool enclosedRightsAlreadySet(const Item& item, const RunSettings& settings) {
    const auto& chosen = item.kind() == gw::platform::FileKind::Directory ? settings.foldersMode
                         : item.kind() == gw::platform::FileKind::Regular ? settings.filesMode
                                                                          : std::nullopt;
    return !chosen || (item.mode() && ((*item.mode() & 07000) | *chosen) == *item.mode());
}

ModeJudgement topItemJudgement(const HelperServices& services) {
    return services.privileged ? ModeJudgement::byDescriptor : ModeJudgement::byPath;
}

ResetOutcome resetItem(const ItemRequest& request, const RunSettings& settings,
                       const HelperServices& services, std::ostream& out) {
    auto opened = openItem(request, services);
    if (auto* refused = std::get_if<std::string>(&opened)) {
        return failure(std::move(*refused));
    }
    return resetOpenedItem(std::get<Item>(opened), settings, services, out,
                           topItemJudgement(services));
}

ResetOutcome resetOpenedItem(const Item& item, const RunSettings& settings,
                             const HelperServices& services, std::ostream& out,
                             ModeJudgement judgement) {
    // A program's special rights don't survive the new owner and mode: the
    // outcome says which went.
    // The attribute names, read once for every step that needs them.
    Carried carried = carriedBy(item, services);
    const auto special = gw::platform::specialRights(item);
    Names& names = carried.userNames;
    if (auto failed = removeProtections(item, names, settings, services, out)) {
        return *failed;
    }
    mode_t mode = 0;
    if (auto failed =
            resetOwnership(item, carried.mayHaveAcl, settings, services, out, judgement, mode)) {
        return *failed;
    }
    const bool clearing = !settings.preserveAttributes && names && !names->empty();
    if (settings.preserveAttributes) {
        if (settings.verbose) {
            out << "Attributes were not altered\n";
        }
    } else if (auto fatal = clearXattrs(item, names, services.xattrs, settings.verbose, out)) {
        return failure(*fatal);
    }
    if (settings.preserveACLs) {
        if (settings.verbose) {
            out << "ACLs were not altered\n";
        }
    } else if (!carried.mayHaveAcl) {
        if (settings.verbose) {
            out << "Cleared ACLs code: 0\n";
        }
    } else {
        // Not judged: an ACL that stays does not fail the item. The mode just
        // set is what the item keeps once its ACL is gone.
        const int code = services.acls.removeAclKeepingMode(item, mode);
        if (settings.verbose) {
            out << "Cleared ACLs code: " << code << '\n';
        }
    }
    // Nothing is changed after the owner and mode where there was nothing
    // else to remove.
    const bool changedAfter = clearing || (!settings.preserveACLs && carried.mayHaveAcl);
    return ResetOutcome{0, "S'all good", special,
                        changedAfter ? std::nullopt : item.changeReadBack()};
}

}  // namespace vosker

namespace vosker {

// A name, or a decimal id as chown also takes it.
std::optional<uid_t> accountId(const std::string& name, const HelperServices& services) {
    if (const auto account = services.accounts.userNamed(name)) {
        return account->uid;
    }
    uid_t uid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), uid);
    if (ec == std::errc() && end == name.data() + name.size() && !name.empty()) {
        return uid;
    }
    return std::nullopt;
}

ResetOutcome changeOwner(const Item& item, uid_t owner, const RunSettings& settings,
                         const HelperServices& services, std::ostream& out) {
    // The kernel drops a program's set-id bits and capabilities on any
    // chown, even to the owner it has: a change of nothing is not made.
    if (item.owner() == owner) {
        if (settings.verbose) {
            out << "Owner already " << printable(settings.ownerName) << '\n';
        }
        return ResetOutcome{0, "S'all good"};
    }
    const auto special = gw::platform::specialRights(item);
    if (const auto changed = services.files.setOwner(item, owner); changed.failed()) {
        return failure("Permissions Error: " + changed.error().description);
    }
    if (settings.verbose) {
        out << "Owner set to " << printable(settings.ownerName) << '\n';
    }
    // The kernel drops them on any new owner.
    return ResetOutcome{0, "S'all good", special};
}

ResetOutcome changeGroup(const Item& item, gid_t group, const RunSettings& settings,
                         const HelperServices& services, std::ostream& out) {
    // As for the owner, the kernel drops set-id bits and capabilities on
    // any chown: a change of nothing is not made.
    if (item.group() == group) {
        if (settings.verbose) {
            out << "Group already " << printable(*settings.groupName) << '\n';
        }
        return ResetOutcome{0, "S'all good"};
    }
    const auto special = gw::platform::specialRights(item);
    if (const auto changed = services.files.setGroup(item, group); changed.failed()) {
        return failure("Permissions Error: " + changed.error().description);
    }
    if (settings.verbose) {
        out << "Group set to " << printable(*settings.groupName) << '\n';
    }
    return ResetOutcome{0, "S'all good", special};
}

ResetOutcome changeMode(const Item& item, const RunSettings& settings,
                        const HelperServices& services, std::ostream& out) {
    if (!item.mode()) {
        return failure("The item's current permissions could not be read");
    }
    const mode_t mode = (*item.mode() & ~settings.clearBits) | settings.setBits;
    if (const auto changed = services.files.setMode(item, mode); changed.failed()) {
        return failure("Permissions Error: " + changed.error().description);
    }
    if (settings.verbose) {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
        out << "Permissions set to " << text << '\n';
    }
    return ResetOutcome{0, "S'all good"};
}

ResetOutcome setEnclosedRights(const Item& item, const RunSettings& settings,
                               const HelperServices& services) {
    if (!item.mode() || enclosedRightsAlreadySet(item, settings)) {
        return ResetOutcome{0, "S'all good"};
    }
    // Only a file or a folder with rights chosen for it is not already set.
    const auto& chosen = item.kind() == gw::platform::FileKind::Directory ? settings.foldersMode
                                                                          : settings.filesMode;
    const mode_t mode = (*item.mode() & 07000) | *chosen;
    if (const auto changed = services.files.setMode(item, mode); changed.failed()) {
        return failure("Permissions Error: " + changed.error().description);
    }
    return ResetOutcome{0, "S'all good"};
}

ResetOutcome changeLock(const Item& item, bool locked, const RunSettings& settings,
                        const HelperServices& services, std::ostream& out) {
    if (const auto changed = services.flags.setImmutable(item, locked); changed.failed()) {
        return failure((locked ? "Unable to lock the item: " : "Unable to unlock the item: ") +
                       changed.error().description);
    }
    if (settings.verbose) {
        out << (locked ? "Locked" : "Unlocked") << '\n';
    }
    return ResetOutcome{0, "S'all good"};
}

}  // namespace vosker
