#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/item.h"

namespace vosker {

// One path to act on, and the inode the caller showed for it, when given.
struct ItemRequest {
    std::string path;
    std::optional<gw::platform::ItemIdentity> identity;
    // "acl": the entries of the "-set" that came before the path (a plan
    // sets different entries on the folders in the way and on the item).
    std::optional<std::string> aclSpec = std::nullopt;
    bool operator==(const ItemRequest&) const = default;
};

// What the command line asked for; written while parsing, read-only after.
struct RunSettings {
    bool verbose = false;
    bool nestedScan = false;  // "-deep": the item and everything inside it
    bool progress = false;    // "-progress": "progress DONE TOTAL" lines while it runs
    std::optional<std::string> snapshotName;  // "-snapshot NAME": record for "restore"
    std::string ownerName;                    // the login name until "-username" says otherwise
    bool ownerGiven = false;                  // "-username" was used
    std::optional<std::string> groupName;     // "-groupname NAME": the "group" command's group
    std::vector<ItemRequest> pathList;
    bool preserveAttributes = false;
    bool preserveACLs = false;
    // "-keepOtherOwners": inside a tree, what belongs to another account than
    // the one items are given to is left as it is.
    bool keepOtherOwners = false;
    // "-makeReadableByOthers": the group and others get the plain rights even
    // where they had none; without it a closed item stays closed to them.
    bool makeReadableByOthers = false;
    // "mode": "-set OCTAL" and "-clear OCTAL", the bits turned on and off;
    // every other bit keeps what the item has.
    mode_t setBits = 0;
    mode_t clearBits = 0;
    // "mode -deep": "-files OCTAL" and "-folders OCTAL", the nine rights
    // every file and every folder inside the item gets (special bits named
    // are added; those not named stay). The item itself keeps its own.
    std::optional<mode_t> filesMode;
    std::optional<mode_t> foldersMode;
    // "acl": "-set SPEC", the entries setfacl -m and -x would take;
    // "-unlock": the item named is unlocked first (a plan to let someone
    // save a locked file; the snapshot locks it again on undo).
    std::optional<std::string> aclSpec;
    bool unlockFirst = false;
};

}  // namespace vosker
