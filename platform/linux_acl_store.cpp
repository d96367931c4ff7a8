#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>

#include "acl_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "xattr_view.h"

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

// One stored list, raw; none where the item keeps none.
// An item only looked at is read by the name it was looked at by, never
// following a link there: what is read only decides whether it needs opening.
Result<std::optional<AclRows>> storedList(const Item& item, const char* attribute) {
    std::optional<std::string> bytes;
    if (item.fd() < 0 && !item.lookedAtBy().empty()) {
        std::string value(512, '\0');
        ssize_t size = -1;
        for (int attempt = 0; attempt < 4; ++attempt) {
            size = ::lgetxattr(item.lookedAtBy().c_str(), attribute, value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
            value.resize(value.size() * 8);
        }
        if (size < 0 && errno != ENODATA && errno != ENOTSUP)
            return SysError::fromErrno(errno);
        if (size >= 0)
            bytes = value.substr(0, static_cast<size_t>(size));
    } else {
        auto value = readAttribute(item, attribute);
        if (!value)
            return value.error();
        if (*value)
            bytes = std::string(value.value()->begin(), value.value()->end());
    }
    if (!bytes)
        return std::optional<AclRows>();
    auto rows = decodeAclAttribute(*bytes);
    if (!rows)
        return SysError::withText("The access list stored on it is not one the kernel writes",
                                  EINVAL);
    return std::optional<AclRows>(std::move(*rows));
}

// The item's mode as it is now, not as it was opened: a list written
// without named entries is kept in the mode alone.
Result<mode_t> currentMode(const Item& item) {
    struct statx stx {};
    if (::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MODE, &stx) != 0)
        return SysError::fromErrno(errno);
    return static_cast<mode_t>(stx.stx_mode & 07777);
}

// MODE: the item's mode where it is known still to hold; then a look that
// found no attribute on the item spares asking for its lists.
Result<AclPair> readLists(const Item& item, std::optional<mode_t> mode) {
    if (item.isLink())
        return SysError::withText("A link has no access list of its own", EINVAL);
    AclPair pair;
    // Most entries of a tree carry no attribute at all: nothing to ask.
    if (mode && item.carriesAttributes() == false) {
        pair.access = aclRowsFromMode(*mode);
        return pair;
    }
    auto access = storedList(item, kAccessAclAttribute);
    if (!access)
        return access.error();
    if (access.value()) {
        pair.access = std::move(*access.value());
    } else {
        if (!mode) {
            auto now = currentMode(item);
            if (!now)
                return now.error();
            mode = *now;
        }
        pair.access = aclRowsFromMode(*mode);
    }
    if (item.kind() == FileKind::Directory) {
        auto newItems = storedList(item, kDefaultAclAttribute);
        if (!newItems)
            return newItems.error();
        if (newItems.value())
            pair.newItems = std::move(*newItems.value());
    }
    return pair;
}

// Through the item's own descriptor where it is open for reading, else its
// /proc path: never a path anyone can redirect.
Status writeList(const Item& item, const char* attribute, const AclRows& rows) {
    int rc = 0;
    if (rows.empty()) {
        rc = item.ioFd() >= 0 ? ::fremovexattr(item.ioFd(), attribute)
                              : ::removexattr(item.descriptorPath().c_str(), attribute);
        if (rc != 0 && errno == ENODATA)
            rc = 0;
    } else {
        const std::string bytes = encodeAclAttribute(rows);
        rc = item.ioFd() >= 0 ? ::fsetxattr(item.ioFd(), attribute, bytes.data(), bytes.size(), 0)
                              : ::setxattr(item.descriptorPath().c_str(), attribute, bytes.data(),
                                           bytes.size(), 0);
    }
    return rc == 0 ? Status() : SysError::fromErrno(errno);
}

}  // namespace

Result<AclPair> LinuxAclStore::readAcls(const Item& item) {
    return readLists(item, item.mode());
}

Status LinuxAclStore::writeAcls(const Item& item, const AclPair& before, const AclPair& after) {
    if (item.isLink())
        return SysError::withText("A link has no access list of its own", EINVAL);
    if (before.access != after.access)
        if (auto written = writeList(item, kAccessAclAttribute, after.access); written.failed())
            return written;
    if (before.newItems != after.newItems)
        if (auto written = writeList(item, kDefaultAclAttribute, after.newItems); written.failed())
            return written;
    // Read back as the kernel now keeps them: a file system may take a list
    // and keep less of it.
    const auto kept = readLists(item, std::nullopt);
    if (!kept)
        return kept.error();
    if (*kept != after)
        return SysError::withText("The access list was written but did not hold as it was set",
                                  EIO);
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
