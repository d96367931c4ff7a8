#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "acl_changes.h"
#include "file_flags.h"
#include "item.h"
#include "item_state.h"
#include "sys_error.h"

namespace gw::platform {

// The single changes a user makes by hand from the window, with the user's
// own rights. Each call opens the item without following its final link, so
// a path swapped meanwhile is never acted on.
// What a single change alters, read before it so that it can be put back.
struct ItemBasics {
    mode_t mode = 0;  // the permission and special bits
    uid_t owner = 0;
    gid_t group = 0;
    // A program's set-id bits and file capabilities (regular files only).
    SpecialRights special = {};
};

// One edit of an access list, in the words setfacl takes: entries to add or
// change ("u:alice:rw-", "g:staff:r-x", "m::r--"), entries to remove
// ("u:alice", "g:staff"), or the whole list replaced ("u::rw-,g::r--,o::---";
// empty: no default list at all). The mask is recalculated, as setfacl
// does, unless an edit sets it.
struct AclEdit {
    bool defaultAcl = false;  // the list new items inside a folder get
    std::vector<std::string> modify{};
    std::vector<std::string> remove{};
    std::optional<std::string> replace{};
    bool operator==(const AclEdit&) const = default;
};

class ItemChanges {
  public:
    virtual ~ItemChanges() = default;
    // The item itself, not a link's target.
    virtual Result<ItemBasics> basics(const std::string& path) = 0;
    // The nine permission bits and the special bits as given; a symbolic link
    // has no mode of its own and refuses.
    virtual Status setPermissions(const std::string& path, mode_t mode) = 0;
    // The owning group, by name or decimal id, as chgrp takes it.
    virtual Status setGroup(const std::string& path, const std::string& group) = 0;
    // The access list (or the default list) in setfacl's short text form,
    // "u::rw-,g::r--,o::---"; empty for a folder without a default list.
    virtual Result<std::string> aclText(const std::string& path, bool defaultAcl) = 0;
    virtual Status changeAcl(const std::string& path, const AclEdit& edit) = 0;
    // Both lists as rows, for an editor: the access list (from the mode where
    // none is stored) and a folder's default list.
    virtual Result<AclPair> aclLists(const std::string& path) {
        (void)path;
        return SysError::withText("Access lists can't be read here", 95);
    }
    // The lock (immutable flag); no value for items that can't carry it.
    virtual Result<std::optional<bool>> userImmutable(const std::string& path) = 0;
    virtual Status setUserImmutable(const std::string& path, bool locked) = 0;
    // One of the user's extended attributes ("user." namespace, named
    // without the prefix): its bytes, or no value where the item has none.
    virtual Result<std::optional<std::string>> attribute(const std::string& path,
                                                         const std::string& name) = 0;
    // Sets it to VALUE, or removes it where there is none.
    virtual Status setAttribute(const std::string& path, const std::string& name,
                                const std::optional<std::string>& value) = 0;
    // The path with every symbolic link in it resolved; an error for a
    // dangling or looping link.
    virtual Result<std::string> resolveLinks(const std::string& path) = 0;
};

class LinuxItemChanges final : public ItemChanges {
  public:
    Result<ItemBasics> basics(const std::string& path) override;
    Status setPermissions(const std::string& path, mode_t mode) override;
    Status setGroup(const std::string& path, const std::string& group) override;
    Result<std::string> aclText(const std::string& path, bool defaultAcl) override;
    Status changeAcl(const std::string& path, const AclEdit& edit) override;
    Result<AclPair> aclLists(const std::string& path) override;
    Result<std::optional<bool>> userImmutable(const std::string& path) override;
    Status setUserImmutable(const std::string& path, bool locked) override;
    Result<std::optional<std::string>> attribute(const std::string& path,
                                                 const std::string& name) override;
    Status setAttribute(const std::string& path, const std::string& name,
                        const std::optional<std::string>& value) override;
    Result<std::string> resolveLinks(const std::string& path) override;

  private:
    LinuxItemFiles files_;
    LinuxFileFlags flags_;
};

}  // namespace gw::platform
