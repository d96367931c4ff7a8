/*
 * Answers every helper service from the items table, keyed by path. Calls that change something
 * append a text line to calls. setMode, setOwnerGroupMode and setImmutable also update the
 * scripted item, so a later open or read sees the change. Failures come from per-item flags and
 * map to fixed errno values. Accounts are fixed: the login and only known user is mia (501, group
 * 20), and the only known group is staff (20).
 */
#include "scripted_helper.h"

#include <cerrno>

namespace gw::test {

using platform::Result;
using platform::Status;
using platform::SysError;

// Returns a pointer into the map; it stays valid until that entry is erased, even when other items
// are added.
ScriptedItem* ScriptedHelper::find(const std::string& path) {
    const auto it = items.find(path);
    return it == items.end() ? nullptr : &it->second;
}

std::optional<platform::Account> ScriptedHelper::userNamed(const std::string& name) {
    if (name == "mia") {
        return platform::Account{"mia", 501, 20};
    }
    return std::nullopt;
}

std::optional<gid_t> ScriptedHelper::groupNamed(const std::string& name) {
    if (name == "staff") {
        return 20;
    }
    return std::nullopt;
}

Result<bool> ScriptedHelper::checkReachable(const std::string& path) {
    // Reachability only means the path is in the table; kind and mode play no part.
    if (!find(path)) {
        return SysError::fromErrno(ENOENT);
    }
    return true;
}

Result<bool> ScriptedHelper::isVolumeRoot(const std::string& path) {
    // Only the literal "/" counts as a volume root, so "//" or "/." do not.
    return path == "/";
}

Result<platform::Item> ScriptedHelper::open(const std::string& path) {
    const ScriptedItem* item = find(path);
    if (!item) {
        return SysError::fromErrno(ENOENT);
    }
    platform::Item opened(path, item->kind);
    // The item is built from the scripted identity, link count and mode as they are at this
    // moment.
    opened.setFacts(item->identity, item->links, false, 0, item->mode);
    return opened;
}

Status ScriptedHelper::setOwner(const platform::Item& item, uid_t uid) {
    // Records the change without altering the item, unlike setMode.
    calls.push_back("owner " + item.path() + " " + std::to_string(uid));
    return {};
}

Status ScriptedHelper::setGroup(const platform::Item& item, gid_t gid) {
    calls.push_back("group " + item.path() + " " + std::to_string(gid));
    return {};
}

Status ScriptedHelper::setMode(const platform::Item& item, mode_t mode) {
    calls.push_back("mode " + item.path() + " " + std::to_string(mode));
    find(item.path())->mode = mode;
    return {};
}

Status ScriptedHelper::setOwnerGroupMode(const platform::Item& item, uid_t uid, gid_t gid,
                                         mode_t mode) {
    // Modes are logged in decimal: 0644 appears as "420".
    calls.push_back("owner " + item.path() + " " + std::to_string(uid) + ":" + std::to_string(gid) +
                    " " + std::to_string(mode));
    find(item.path())->mode = mode;
    return {};
}

Result<platform::KernelLocks> ScriptedHelper::read(const platform::Item& item) {
    const ScriptedItem* scripted = find(item.path());
    // A scripted lock state is reported only when the flags are readable; the second lock is
    // always false.
    if (scripted->flagsUnreadable) {
        return SysError::fromErrno(EACCES);
    }
    return platform::KernelLocks{scripted->immutable, false};
}

Status ScriptedHelper::setImmutable(const platform::Item& item, bool immutable) {
    ScriptedItem* scripted = find(item.path());
    // A refusal is checked before recording, so a refused call leaves calls and immutable
    // unchanged.
    if (scripted->lockRefused) {
        return SysError::fromErrno(EPERM);
    }
    calls.push_back(std::string(immutable ? "lock " : "unlock ") + item.path());
    scripted->immutable = immutable;
    return {};
}

Result<std::vector<std::string>> ScriptedHelper::names(const platform::Item& item) {
    const ScriptedItem* scripted = find(item.path());
    if (scripted->listingFails) {
        return SysError::fromErrno(EIO);
    }
    std::vector<std::string> list;
    // Names come out in map order, which is sorted, not the order a test inserted them.
    for (const auto& [name, value] : scripted->xattrs) {
        list.push_back(name);
    }
    return list;
}

Result<std::vector<char>> ScriptedHelper::value(const platform::Item& item,
                                                const std::string& name) {
    const ScriptedItem* scripted = find(item.path());
    const auto it = scripted->xattrs.find(name);
    if (it == scripted->xattrs.end()) {
        // An absent attribute answers ENODATA, as a missing extended attribute does.
        return SysError::fromErrno(ENODATA);
    }
    return std::vector<char>(it->second.begin(), it->second.end());
}

Status ScriptedHelper::remove(const platform::Item& item, const std::string& name) {
    ScriptedItem* scripted = find(item.path());
    // A refused name stays in xattrs and is not recorded.
    if (scripted->refusedRemovals.count(name)) {
        return SysError::fromErrno(EPERM);
    }
    // Only the attribute name is recorded, not the item's path.
    calls.push_back("remove " + name);
    scripted->xattrs.erase(name);
    return {};
}

int ScriptedHelper::removeAcl(const platform::Item& item) {
    // Recorded whatever the outcome; the scripted aclCode is returned unchanged as the result.
    calls.push_back("acl " + item.path());
    return find(item.path())->aclCode;
}

Result<platform::ContentType> ScriptedHelper::contentType(const std::string& path) {
    const ScriptedItem* item = find(path);
    if (!item) {
        return SysError::fromErrno(ENOENT);
    }
    // Classification is left to the platform, using the scripted kind and mode.
    return platform::classifyContentType(path, item->kind, item->mode);
}

Result<std::vector<unsigned char>> ScriptedHelper::firstBytes(const std::string& path, size_t) {
    const ScriptedItem* item = find(path);
    if (!item) {
        return SysError::fromErrno(ENOENT);
    }
    if (item->headUnreadable) {
        return SysError::fromErrno(EACCES);
    }
    // A readable head is always empty, whatever count was asked for.
    return std::vector<unsigned char>{};
}

}  // namespace gw::test
