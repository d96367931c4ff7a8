#include <fcntl.h>
#include <linux/fs.h>
#include <openssl/evp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "acl_store.h"
#include "attribute_reading.h"
#include "file_flags.h"
#include "item_state.h"
#include "xattr_view.h"

namespace gw::platform {
namespace {

// The attribute calls for an item: through its read descriptor when it has
// one, else through its /proc path (which names the inode itself).
struct Attributes {
    const Item& item;

    ssize_t get(const std::string& name, char* buffer, size_t size) const {
        return item.ioFd() >= 0
                   ? ::fgetxattr(item.ioFd(), name.c_str(), buffer, size)
                   : ::getxattr(item.descriptorPath().c_str(), name.c_str(), buffer, size);
    }
    int set(const std::string& name, const std::string& value) const {
        return item.ioFd() >= 0
                   ? ::fsetxattr(item.ioFd(), name.c_str(), value.data(), value.size(), 0)
                   : ::setxattr(item.descriptorPath().c_str(), name.c_str(), value.data(),
                                value.size(), 0);
    }
    int remove(const std::string& name) const {
        return item.ioFd() >= 0 ? ::fremovexattr(item.ioFd(), name.c_str())
                                : ::removexattr(item.descriptorPath().c_str(), name.c_str());
    }
};

// A value read whole, however it grows meanwhile; none when it isn't there.
Result<std::optional<std::string>> readValue(const Attributes& attributes,
                                             const std::string& name) {
    const auto raw =
        readSized([&](char* buffer, size_t size) { return attributes.get(name, buffer, size); }, 4);
    if (!raw) {
        if (raw.error().code == ENODATA || raw.error().code == ENOTSUP)
            return std::optional<std::string>();
        return raw.error();
    }
    return std::optional<std::string>(std::string(raw->begin(), raw->end()));
}

constexpr const char* kCapability = "security.capability";

// The attributes a restore owns outright: those not recorded go.
bool ownedOnRestore(const std::string& name) {
    return name.starts_with("user.") || name.starts_with("trusted.") || name == kCapability;
}

// A record lists an entry's attribute names (the ACLs' among them where
// they are set) at most this many times while the list keeps growing.
constexpr int kListAttempts = 4;

}  // namespace

std::string SpecialRights::words() const {
    std::string text;
    const auto add = [&](bool present, const char* word) {
        if (present)
            text += (text.empty() ? "" : ", ") + std::string(word);
    };
    add(setUserId, "set-user-ID");
    add(setGroupId, "set-group-ID");
    add(capabilities, "file capabilities");
    return text;
}

SpecialRights specialRights(const Item& item) {
    SpecialRights rights;
    if (item.kind() != FileKind::Regular)
        return rights;
    // The mode read when the item was opened, or read now.
    std::optional<mode_t> mode = item.mode();
    if (!mode) {
        struct statx stx {};
        if (::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MODE, &stx) != 0)
            return rights;
        mode = stx.stx_mode & 07777;
    }
    rights.setUserId = (*mode & S_ISUID) != 0;
    rights.setGroupId = (*mode & S_ISGID) != 0;
    // Capabilities work only on programs: a file no one may run needs no look.
    if ((*mode & 0111) && item.carriesAttributes() != false) {
        if (const auto& seen = item.attributeNamesSeen()) {
            rights.capabilities = std::find(seen->begin(), seen->end(), kCapability) != seen->end();
        } else {
            const Attributes attributes{item};
            rights.capabilities = attributes.get(kCapability, nullptr, 0) > 0;
        }
    }
    return rights;
}

Result<ChangeStamp> changeStamp(const Item& item, bool withGeneration) {
    struct statx stx {};
    if (::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_CTIME, &stx) != 0) {
        return SysError::fromErrno(errno);
    }
    ChangeStamp stamp;
    stamp.seconds = stx.stx_ctime.tv_sec;
    stamp.nanos = stx.stx_ctime.tv_nsec;
    // A file system that keeps no generations (tmpfs) says so for every
    // item: asked once per disk, not once per entry of a large tree.
    thread_local std::optional<dev_t> withoutGenerations;
    const dev_t device = item.identity().device;
    int generation = 0;
    if (withGeneration && withoutGenerations != device && item.ioFd() >= 0) {
        if (::ioctl(item.ioFd(), FS_IOC_GETVERSION, &generation) == 0)
            stamp.generation = static_cast<uint32_t>(generation);
        else if (errno == ENOTTY || errno == ENOTSUP || errno == EOPNOTSUPP)
            withoutGenerations = device;
    }
    return stamp;
}

Result<std::string> contentDigest(const Item& item) {
    if (item.kind() != FileKind::Regular || item.ioFd() < 0) {
        return SysError::fromErrno(EINVAL);
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return SysError::withText("The content could not be digested", EIO);
    }
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(item.ioFd(), buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SysError::fromErrno(errno);
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got));
        at += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return SysError::withText("The content could not be digested", EIO);
    }
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::optional<std::pair<int64_t, uint32_t>> birthTime(const Item& item) {
    struct statx stx {};
    if (::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx) != 0 ||
        !(stx.stx_mask & STATX_BTIME)) {
        return std::nullopt;
    }
    return std::pair(static_cast<int64_t>(stx.stx_btime.tv_sec), stx.stx_btime.tv_nsec);
}

Result<ItemState> captureState(const Item& item) {
    ItemState state;
    if (item.lockAndBirthKnown() && item.mode() && item.group()) {
        // The look that opened it, a moment ago, saw all of this.
        state.uid = item.owner();
        state.gid = *item.group();
        state.mode = *item.mode();
        state.born = item.born();
        state.immutable = item.immutable().value_or(false);
    } else {
        struct statx stx {};
        if (::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                    STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
            return SysError::fromErrno(errno);
        }
        state.uid = stx.stx_uid;
        state.gid = stx.stx_gid;
        state.mode = stx.stx_mode & 07777u;
        if (stx.stx_mask & STATX_BTIME) {
            state.born =
                std::pair(static_cast<int64_t>(stx.stx_btime.tv_sec), stx.stx_btime.tv_nsec);
        }
        // The lock is among statx's attributes: no ioctl needed to read it.
        state.immutable = (stx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
                          (stx.stx_attributes & STATX_ATTR_IMMUTABLE);
    }
    if (!item.isRegularOrFolder() || item.carriesAttributes() == false) {
        // Links and the like carry no ACL, attribute or lock here; an entry
        // just seen to carry none needn't be asked.
        return state;
    }
    // The ACLs are among the names listed where they are set: one call says
    // what most entries carry, which is nothing.
    const Attributes attributes{item};
    auto names = listAttributeNames(item, kListAttempts);
    if (!names)
        return names.error();
    item.noteAttributeNames(*names);
    for (const auto& name : *names) {
        auto value = readValue(attributes, name);
        if (!value)
            return value.error();
        if (!*value)
            continue;  // gone meanwhile
        if (name == kAccessAclAttribute)
            state.accessAcl = std::move(*value.value());
        else if (name == kDefaultAclAttribute)
            state.defaultAcl = std::move(*value.value());
        else
            state.attributes.emplace_back(name, std::move(*value.value()));
    }
    if (item.kind() != FileKind::Directory)
        state.defaultAcl.reset();
    return state;
}

bool isPrivilegeAttribute(const std::string& name) {
    return name == kCapability;
}

bool carriesPrivilege(const ItemState& state) {
    return (state.mode & (S_ISUID | S_ISGID)) != 0 ||
           std::any_of(state.attributes.begin(), state.attributes.end(),
                       [](const auto& entry) { return isPrivilegeAttribute(entry.first); });
}

Status restoreState(const Item& item, const ItemState& state) {
    // One look at the entry as it is now decides what is set again: not
    // taken from the look made when it was opened, as a restore may set an
    // entry twice (its special rights taken back the second time). An owner
    // or a mode already as recorded is not set again: the change time stays,
    // so an older snapshot of the same entries still finds them as it left
    // them.
    struct statx current {};
    const bool known = ::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                               STATX_UID | STATX_GID | STATX_MODE, &current) == 0;
    // The lock is asked of the item itself only where that look can't say.
    const bool knownUnlocked = known && (current.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
                               !(current.stx_attributes & STATX_ATTR_IMMUTABLE);
    LinuxFileFlags flags;
    if (item.isRegularOrFolder() && !knownUnlocked) {
        if (auto locks = flags.read(item); locks && locks->immutable) {
            if (auto unlocked = flags.setImmutable(item, false); unlocked.failed())
                return unlocked;
        }
    }
    const bool ownerDiffers =
        !known || current.stx_uid != state.uid || current.stx_gid != state.gid;
    if (ownerDiffers &&
        ::fchownat(item.fd(), "", state.uid, state.gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    if (!item.isRegularOrFolder()) {
        return {};  // a link has no mode of its own
    }
    // A chown may have taken set-id bits away: the mode is then set anyway.
    if ((ownerDiffers || (current.stx_mode & 07777) != state.mode) &&
        changeModeOf(item, state.mode) != 0) {
        return SysError::fromErrno(errno);
    }
    const Attributes attributes{item};
    auto present = listAttributeNames(item, kListAttempts);
    if (!present)
        return present.error();
    const auto isPresent = [&](const std::string& name) {
        return std::find(present->begin(), present->end(), name) != present->end();
    };
    // An ACL not recorded is removed only where there is one.
    const auto putBack = [&](const char* name, const std::optional<std::string>& value) -> Status {
        if (!value && !isPresent(name))
            return {};
        const int done = value ? attributes.set(name, *value) : attributes.remove(name);
        if (done != 0 && !(!value && (errno == ENODATA || errno == ENOTSUP)))
            return SysError::fromErrno(errno);
        return {};
    };
    if (auto put = putBack(kAccessAclAttribute, state.accessAcl); put.failed())
        return put;
    if (item.kind() == FileKind::Directory) {
        if (auto put = putBack(kDefaultAclAttribute, state.defaultAcl); put.failed())
            return put;
    }
    for (const auto& name : *present) {
        if (name == kAccessAclAttribute || name == kDefaultAclAttribute)
            continue;
        const bool kept = std::any_of(state.attributes.begin(), state.attributes.end(),
                                      [&](const auto& entry) { return entry.first == name; });
        if (!kept && ownedOnRestore(name) && attributes.remove(name) != 0 && errno != ENODATA)
            return SysError::fromErrno(errno);
    }
    for (const auto& [name, value] : state.attributes) {
        // A label the system keeps is written only where it differs: writing
        // even its own value back may be refused.
        if (!ownedOnRestore(name)) {
            const auto now = readValue(attributes, name);
            if (now && *now == value)
                continue;
        }
        if (attributes.set(name, value) != 0)
            return SysError::fromErrno(errno);
    }
    if (state.immutable) {
        return flags.setImmutable(item, true);
    }
    return {};
}

}  // namespace gw::platform
