#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>

#include "acl_store.h"

namespace gw::platform {
namespace {

unsigned permBits(acl_entry_t entry) {
    acl_permset_t permset = nullptr;
    if (acl_get_permset(entry, &permset) != 0) {
        return 0;
    }
    return (acl_get_perm(permset, ACL_READ) == 1 ? 4u : 0u) |
           (acl_get_perm(permset, ACL_WRITE) == 1 ? 2u : 0u) |
           (acl_get_perm(permset, ACL_EXECUTE) == 1 ? 1u : 0u);
}

struct BaseEntries {
    unsigned user = 0, group = 0, other = 0, mask = 7;
};

std::optional<BaseEntries> baseEntries(const Item& item) {
    acl_t acl = item.ioFd() >= 0 ? acl_get_fd(item.ioFd())
                                 : acl_get_file(item.descriptorPath().c_str(), ACL_TYPE_ACCESS);
    if (!acl) {
        return std::nullopt;
    }
    BaseEntries base;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_get_tag_type(entry, &tag);
        switch (tag) {
            case ACL_USER_OBJ:
                base.user = permBits(entry);
                break;
            case ACL_GROUP_OBJ:
                base.group = permBits(entry);
                break;
            case ACL_OTHER:
                base.other = permBits(entry);
                break;
            case ACL_MASK:
                base.mask = permBits(entry);
                break;
            default:
                break;
        }
    }
    acl_free(acl);
    return base;
}

// The access ACL reduced to its three base entries. The owning group keeps
// only what the mask let it have, so nobody gains a permission on the way
// (rebuilding from st_mode would hand the group the mask's bits).
bool reduceAccessAcl(const Item& item, std::optional<mode_t> resetMode) {
    const std::string path = item.descriptorPath();
    const auto entries = baseEntries(item);
    if (!entries) {
        return false;
    }
    const mode_t mode =
        resetMode ? (*resetMode & 0777)
                  : static_cast<mode_t>((entries->user << 6) |
                                        ((entries->group & entries->mask) << 3) | entries->other);
    acl_t base = acl_from_mode(mode);
    if (!base) {
        return false;
    }
    const bool ok = (item.ioFd() >= 0 ? acl_set_fd(item.ioFd(), base)
                                      : acl_set_file(path.c_str(), ACL_TYPE_ACCESS, base)) == 0;
    acl_free(base);
    return ok;
}

// libacl's tags and ours, both ways.
std::optional<AclTag> tagOf(acl_tag_t tag) {
    switch (tag) {
        case ACL_USER_OBJ:
            return AclTag::owner;
        case ACL_USER:
            return AclTag::user;
        case ACL_GROUP_OBJ:
            return AclTag::owningGroup;
        case ACL_GROUP:
            return AclTag::group;
        case ACL_MASK:
            return AclTag::mask;
        case ACL_OTHER:
            return AclTag::other;
        default:
            return std::nullopt;
    }
}

acl_tag_t libaclTag(AclTag tag) {
    switch (tag) {
        case AclTag::owner:
            return ACL_USER_OBJ;
        case AclTag::user:
            return ACL_USER;
        case AclTag::owningGroup:
            return ACL_GROUP_OBJ;
        case AclTag::group:
            return ACL_GROUP;
        case AclTag::mask:
            return ACL_MASK;
        case AclTag::other:
            return ACL_OTHER;
    }
    return ACL_UNDEFINED_TAG;
}

// An O_PATH descriptor has no acl_get_fd; its /proc path reaches the same
// inode without a lookup anyone can redirect.
acl_t readList(const Item& item, acl_type_t type) {
    if (type == ACL_TYPE_ACCESS && item.ioFdIfOpen() >= 0)
        return acl_get_fd(item.ioFdIfOpen());
    return acl_get_file(item.descriptorPath().c_str(), type);
}

Result<AclRows> rowsOf(const Item& item, acl_type_t type) {
    acl_t acl = readList(item, type);
    if (!acl)
        return SysError::fromErrno(errno);
    AclRows rows;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_get_tag_type(entry, &tag);
        const auto ours = tagOf(tag);
        if (!ours)
            continue;
        AclRow row{*ours, 0, permBits(entry)};
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = acl_get_qualifier(entry);
            if (!qualifier) {
                acl_free(acl);
                return SysError::fromErrno(errno);
            }
            row.id = *static_cast<unsigned*>(qualifier);
            acl_free(qualifier);
        }
        rows.push_back(row);
    }
    acl_free(acl);
    return rows;
}

acl_t listOf(const AclRows& rows) {
    acl_t acl = acl_init(static_cast<int>(rows.size()));
    if (!acl)
        return nullptr;
    for (const auto& row : rows) {
        acl_entry_t entry = nullptr;
        acl_permset_t permset = nullptr;
        bool made = acl_create_entry(&acl, &entry) == 0 &&
                    acl_set_tag_type(entry, libaclTag(row.tag)) == 0 &&
                    acl_get_permset(entry, &permset) == 0 && acl_clear_perms(permset) == 0;
        if (made && (row.tag == AclTag::user || row.tag == AclTag::group)) {
            const unsigned id = row.id;
            made = acl_set_qualifier(entry, &id) == 0;
        }
        if (made && (row.rights & 4))
            made = acl_add_perm(permset, ACL_READ) == 0;
        if (made && (row.rights & 2))
            made = acl_add_perm(permset, ACL_WRITE) == 0;
        if (made && (row.rights & 1))
            made = acl_add_perm(permset, ACL_EXECUTE) == 0;
        if (!made || acl_set_permset(entry, permset) != 0) {
            acl_free(acl);
            return nullptr;
        }
    }
    return acl;
}

Status writeList(const Item& item, acl_type_t type, const AclRows& rows) {
    const std::string path = item.descriptorPath();
    if (type == ACL_TYPE_DEFAULT && rows.empty())
        return acl_delete_def_file(path.c_str()) == 0 ? Status() : SysError::fromErrno(errno);
    acl_t acl = listOf(rows);
    if (!acl)
        return SysError::fromErrno(errno);
    if (acl_valid(acl) != 0) {
        acl_free(acl);
        return SysError::withText("The access list would not be valid", EINVAL);
    }
    const bool ok = (type == ACL_TYPE_ACCESS && item.ioFdIfOpen() >= 0
                         ? acl_set_fd(item.ioFdIfOpen(), acl)
                         : acl_set_file(path.c_str(), type, acl)) == 0;
    const int error = errno;
    acl_free(acl);
    return ok ? Status() : SysError::fromErrno(error);
}

}  // namespace

Result<AclPair> LinuxAclStore::readAcls(const Item& item) {
    if (item.isLink())
        return SysError::withText("A link has no access list of its own", EINVAL);
    auto access = rowsOf(item, ACL_TYPE_ACCESS);
    if (!access)
        return access.error();
    AclPair pair{std::move(access.value()), {}};
    if (item.kind() == FileKind::Directory) {
        auto newItems = rowsOf(item, ACL_TYPE_DEFAULT);
        if (!newItems)
            return newItems.error();
        pair.newItems = std::move(newItems.value());
    }
    return pair;
}

Status LinuxAclStore::writeAcls(const Item& item, const AclPair& before, const AclPair& after) {
    if (item.isLink())
        return SysError::withText("A link has no access list of its own", EINVAL);
    if (before.access != after.access)
        if (auto written = writeList(item, ACL_TYPE_ACCESS, after.access); written.failed())
            return written;
    if (before.newItems != after.newItems)
        return writeList(item, ACL_TYPE_DEFAULT, after.newItems);
    return {};
}

bool aclIsStored(const Item& item, const char* attribute) {
    if (item.ioFd() >= 0) {
        return ::fgetxattr(item.ioFd(), attribute, nullptr, 0) >= 0;
    }
    return ::getxattr(item.descriptorPath().c_str(), attribute, nullptr, 0) >= 0;
}

int LinuxAclStore::removeAcl(const Item& item) {
    return remove(item, std::nullopt);
}

int LinuxAclStore::removeAclKeepingMode(const Item& item, mode_t mode) {
    return remove(item, mode);
}

std::optional<unsigned> LinuxAclStore::owningGroupEntry(const Item& item) {
    if (item.isLink() || !aclIsStored(item, kAccessAclAttribute)) {
        return std::nullopt;
    }
    const auto entries = baseEntries(item);
    return entries ? std::optional<unsigned>(entries->group) : std::nullopt;
}

int LinuxAclStore::remove(const Item& item, std::optional<mode_t> mode) {
    if (item.isLink()) {
        return 0;  // links carry no ACL; never act on the target
    }
    bool ok = true;
    if (aclIsStored(item, kAccessAclAttribute)) {
        ok = reduceAccessAcl(item, mode) && ok;
    }
    if (item.kind() == FileKind::Directory && aclIsStored(item, kDefaultAclAttribute)) {
        ok = acl_delete_def_file(item.descriptorPath().c_str()) == 0 && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace gw::platform
