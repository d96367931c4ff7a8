#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "item.h"
#include "sys_error.h"

namespace gw::platform {

// What a reset changes of one item, as it was: enough to put it back
// exactly (the ACLs as the kernel stores them).
struct ItemState {
    uid_t uid = 0;
    gid_t gid = 0;
    unsigned mode = 0;
    bool immutable = false;
    std::optional<std::string> accessAcl;   // system.posix_acl_access, raw
    std::optional<std::string> defaultAcl;  // system.posix_acl_default, raw (folders)
    // Every other attribute, by full name ("user.tag", "security.capability"):
    // a reset removes the user's and a new owner takes the capabilities.
    std::vector<std::pair<std::string, std::string>> attributes;
    // When the inode was made, where the file system keeps it: an inode
    // number can be given to a new file once the old one is gone, a birth
    // time tells them apart.
    std::optional<std::pair<int64_t, uint32_t>> born;
    bool operator==(const ItemState&) const = default;
};

// What the kernel changes whenever the item changes, content or metadata:
// its change time, which nobody can set back, and the inode generation
// where the file system keeps one (a reused inode number gets a new one).
// The generation only WITHGENERATION: where the birth time is kept, it
// already tells a reused inode number apart, and reading the generation
// costs opening the item.
struct ChangeStamp {
    int64_t seconds = 0;
    uint32_t nanos = 0;
    std::optional<uint32_t> generation;
    bool operator==(const ChangeStamp&) const = default;
};
Result<ChangeStamp> changeStamp(const Item& item, bool withGeneration = true);

// A regular file's content, digested (SHA-256, hex): what proves later that
// the content is the one recorded.
Result<std::string> contentDigest(const Item& item);

// What a program carries beyond the nine permission bits, which a reset or a
// new owner takes away (the kernel drops them on any chown).
struct SpecialRights {
    bool setUserId = false;
    bool setGroupId = false;
    bool capabilities = false;  // security.capability
    bool any() const { return setUserId || setGroupId || capabilities; }
    // "set-user-ID, file capabilities"
    std::string words() const;
};
// For regular files; nothing for anything else.
SpecialRights specialRights(const Item& item);

Result<ItemState> captureState(const Item& item);
// Whether restoring an attribute of this name puts back a privilege, which
// only content proven unchanged may get.
bool isPrivilegeAttribute(const std::string& name);
// Whether the state gives its content a privilege: set-user-ID or
// set-group-ID bits, or such an attribute.
bool carriesPrivilege(const ItemState& state);
// The birth time alone (none where the file system keeps none): enough to
// tell whether an inode is still the one recorded.
std::optional<std::pair<int64_t, uint32_t>> birthTime(const Item& item);
// Owner and group, then the mode, the ACLs and the attributes, the lock
// last: a locked item takes no other change. User and trusted attributes
// and capabilities not in the state are removed; other namespaces (a
// security label) are only written where they differ.
Status restoreState(const Item& item, const ItemState& state);

}  // namespace gw::platform
