#pragma once

#include <sys/types.h>

#include <optional>

#include "acl_changes.h"
#include "item.h"
#include "sys_error.h"

namespace gw::platform {

// POSIX access control lists.
class AclStore {
  public:
    virtual ~AclStore() = default;
    // Removes every extended entry, as "setfacl -b" does: 0 on success (also
    // when there was nothing to remove), 1 on failure.
    virtual int removeAcl(const Item& item) = 0;
    // The same for a reset that has just set the mode: the item keeps that
    // mode once the ACL is gone. With an ACL in place chmod only sets its
    // mask, and the owning group's old entry would otherwise come back as
    // the group bits (a folder reset to 755 ending up 705).
    virtual int removeAclKeepingMode(const Item& item, mode_t mode) {
        (void)mode;
        return removeAcl(item);
    }
    // The owning group's own entry (rwx as 0-7) when the item has a stored
    // access ACL: its mode's group bits are then the mask, which can be wider.
    // None without an ACL, or when it can't be read.
    virtual std::optional<unsigned> owningGroupEntry(const Item& item) {
        (void)item;
        return std::nullopt;
    }
    // The item's access list (made from its mode where none is stored) and,
    // for a folder, its default list.
    virtual Result<AclPair> readAcls(const Item& item) {
        (void)item;
        return SysError::withText("Access lists are not supported here", 95);
    }
    // Writes the lists of AFTER that differ from BEFORE (what readAcls gave),
    // the access list first; an empty default list is removed. Then reads
    // them back: lists that did not hold as written are a failure.
    virtual Status writeAcls(const Item& item, const AclPair& before, const AclPair& after) {
        (void)item, (void)before, (void)after;
        return SysError::withText("Access lists are not supported here", 95);
    }
};

// The attributes the kernel keeps a file's access ACL and a folder's
// default ACL in.
inline constexpr const char* kAccessAclAttribute = "system.posix_acl_access";
inline constexpr const char* kDefaultAclAttribute = "system.posix_acl_default";

// Whether the item has the ACL stored in this attribute (one of the two
// above). libacl's own reads synthesise an ACL from the mode when none is
// stored.
bool aclIsStored(const Item& item, const char* attribute);

class LinuxAclStore final : public AclStore {
  public:
    int removeAcl(const Item& item) override;
    int removeAclKeepingMode(const Item& item, mode_t mode) override;
    std::optional<unsigned> owningGroupEntry(const Item& item) override;
    Result<AclPair> readAcls(const Item& item) override;
    Status writeAcls(const Item& item, const AclPair& before, const AclPair& after) override;

  private:
    int remove(const Item& item, std::optional<mode_t> mode);
};

}  // namespace gw::platform
