/*
 * Reads and changes extended attributes of items on Linux, showing XattrView callers only the
 * "user." namespace by adding and stripping that prefix. Single-item calls go through the item's
 * open descriptor when there is one and through its path otherwise, and the reads of unknown size
 * go through readSized. The two tree walks use nftw, whose callback takes no user data. So
 * copyAttributeThroughout and removeAttributeThroughout hand the full attribute name, the two
 * roots and the first failure to their callbacks through thread-local variables, which are set
 * before the walk and cleared after it.
 */
#include <ftw.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "attribute_reading.h"
#include "xattr_view.h"

namespace gw::platform {
namespace {

constexpr std::string_view kUserPrefix = "user.";

}  // namespace

// -1 marks a list that could not be read; an empty list gives 0.
int64_t XattrView::nameListLength(const Item& item) {
    const auto list = names(item);
    return list ? nameListLength(*list) : -1;
}

int64_t XattrView::nameListLength(const std::vector<std::string>& names) {
    int64_t length = 0;
    for (const auto& name : names) {
        // Each name counts its bytes plus one NUL terminator: {"a", "bc"} gives 2 + 3 = 5.
        length += static_cast<int64_t>(name.size()) + 1;
    }
    return length;
}

bool XattrView::has(const Item& item, const std::string& name) {
    const auto list = names(item);
    // A failed listing answers false, the same as an absent name.
    return list && std::find(list->begin(), list->end(), name) != list->end();
}

Result<std::vector<std::string>> listAttributeNames(const Item& item, int attempts) {
    // Kept in a local so the lambda, which captures by reference, reads a path that lives for the
    // whole call.
    const std::string path = item.descriptorPath();
    const auto raw = readSized(
        [&](char* buf, size_t size) {
            return item.ioFdIfOpen() >= 0 ? ::flistxattr(item.ioFdIfOpen(), buf, size)
                                          : ::listxattr(path.c_str(), buf, size);
        },
        attempts);
    if (!raw) {
        if (raw.error().code == ENOTSUP) {
            return std::vector<std::string>{};  // no attributes on this file system
        }
        return raw.error();
    }
    return splitNames(raw->data(), raw->size());
}

std::vector<std::string> userAttributeNames(const std::vector<std::string>& every) {
    std::vector<std::string> result;
    for (const auto& name : every) {
        // The strict length test drops a bare "user." with nothing after it: "user.tag" gives
        // "tag", and "system.posix_acl_access" is dropped.
        if (name.size() > kUserPrefix.size() && name.starts_with(kUserPrefix)) {
            result.push_back(name.substr(kUserPrefix.size()));
        }
    }
    return result;
}

Result<std::vector<std::string>> LinuxXattrView::names(const Item& item) {
    // Lists afresh each time, unlike everyName, which may reuse names the item has already seen.
    auto all = listAttributeNames(item);
    if (!all) {
        return all.error();
    }
    return userAttributeNames(*all);
}

Result<std::vector<std::string>> XattrView::everyName(const Item&) {
    // The base answer is ENOTSUP, which views without a full listing keep.
    return SysError::fromErrno(ENOTSUP);
}

Result<std::vector<std::string>> LinuxXattrView::everyName(const Item& item) {
    // Names an earlier look at this very handle listed, a moment ago.
    if (const auto& seen = item.attributeNamesSeen()) {
        return *seen;
    }
    return listAttributeNames(item);
}

Result<std::vector<char>> LinuxXattrView::value(const Item& item, const std::string& name) {
    const std::string path = item.descriptorPath();
    // Callers pass names without the prefix, so "tag" is read as "user.tag".
    const std::string fullName = std::string(kUserPrefix) + name;
    return readSized([&](char* buf, size_t size) {
        return item.ioFd() >= 0 ? ::fgetxattr(item.ioFd(), fullName.c_str(), buf, size)
                                : ::getxattr(path.c_str(), fullName.c_str(), buf, size);
    });
}

Status LinuxXattrView::remove(const Item& item, const std::string& name) {
    const std::string fullName = std::string(kUserPrefix) + name;
    const int rc = item.ioFd() >= 0
                       ? ::fremovexattr(item.ioFd(), fullName.c_str())
                       : ::removexattr(item.descriptorPath().c_str(), fullName.c_str());
    // errno is read straight after the failing call, before anything else can change it.
    if (rc != 0) {
        return SysError::fromErrno(errno);
    }
    return {};
}

Result<std::optional<std::vector<char>>> readAttribute(const Item& item, const char* fullName) {
    const std::string path = item.descriptorPath();
    auto value = readSized([&](char* buf, size_t size) {
        return item.ioFd() >= 0 ? ::fgetxattr(item.ioFd(), fullName, buf, size)
                                : ::getxattr(path.c_str(), fullName, buf, size);
    });
    if (!value) {
        // A missing attribute and a file system without attributes both mean no value rather than
        // a failure; other errors pass through.
        if (value.error().code == ENODATA || value.error().code == ENOTSUP)
            return std::optional<std::vector<char>>();
        return value.error();
    }
    return std::optional<std::vector<char>>(*value);
}

namespace {

// nftw's callback has no user pointer; the walk runs on one thread at a time.
thread_local const std::string* walkedName = nullptr;
// Holds the first failure met in a walk; later failures are dropped, so the earliest one is
// reported.
thread_local Status walkFailure;

// Removes the attribute named by walkedName from one entry; lremovexattr acts on a link itself and
// never on its target.
int removeFromEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_SL || type == FTW_SLN) {
        return 0;  // links carry no user attributes and are never followed
    }
    // An entry without the attribute (ENODATA), or on a file system without attributes (ENOTSUP),
    // is not a failure.
    if (::lremovexattr(path, walkedName->c_str()) != 0 && errno != ENODATA && errno != ENOTSUP &&
        walkFailure.ok()) {
        walkFailure = SysError::fromErrno(errno);
    }
    // Returning 0 keeps nftw walking after a failure, so the rest of the tree is still tried.
    return 0;
}

thread_local const std::string* copyFrom = nullptr;
thread_local const std::string* copyTo = nullptr;

int copyToEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_SL || type == FTW_SLN) {
        return 0;
    }
    // A 256-byte first try reads small values in one call. ERANGE means the value is bigger, so
    // its size is asked with a null buffer and the value is read again.
    std::vector<char> value(256);
    ssize_t length = ::lgetxattr(path, walkedName->c_str(), value.data(), value.size());
    if (length < 0 && errno == ERANGE) {
        length = ::lgetxattr(path, walkedName->c_str(), nullptr, 0);
        value.resize(length > 0 ? static_cast<size_t>(length) : 0);
        length = ::lgetxattr(path, walkedName->c_str(), value.data(), value.size());
    }
    if (length < 0) {
        return 0;  // the original has none
    }
    // The relative part is cut by the length of `from`: with from "/a", the entry "/a/x/y" is
    // written to `to` + "/x/y".
    const std::string copy = *copyTo + std::string(path).substr(copyFrom->size());
    // Flags 0 creates the attribute on the copy, or replaces it there.
    if (::lsetxattr(copy.c_str(), walkedName->c_str(), value.data(), static_cast<size_t>(length),
                    0) != 0 &&
        walkFailure.ok()) {
        walkFailure = SysError::fromErrno(errno);
    }
    return 0;
}

}  // namespace

Status copyAttributeThroughout(const std::string& from, const std::string& to,
                               const std::string& name) {
    const std::string fullName = std::string(kUserPrefix) + name;
    walkedName = &fullName;
    copyFrom = &from;
    copyTo = &to;
    walkFailure = {};
    // 32 bounds the directories nftw keeps open at once, and FTW_PHYS reports links as themselves.
    // The callbacks always return 0, so a nonzero result means nftw itself failed, for example on
    // an unreadable root, and that errno is kept.
    if (::nftw(from.c_str(), copyToEntry, 32, FTW_PHYS) != 0 && walkFailure.ok()) {
        walkFailure = SysError::fromErrno(errno);
    }
    // Cleared so no thread-local still points at this call's locals after it returns.
    walkedName = nullptr;
    copyFrom = copyTo = nullptr;
    // exchange returns the failure and resets the thread-local together, so nothing carries over
    // to the next walk.
    return std::exchange(walkFailure, {});
}

Status removeAttributeThroughout(const std::string& root, const std::string& name) {
    const std::string fullName = std::string(kUserPrefix) + name;
    walkedName = &fullName;
    walkFailure = {};
    // The same walk as in copyAttributeThroughout, with the removing callback.
    if (::nftw(root.c_str(), removeFromEntry, 32, FTW_PHYS) != 0 && walkFailure.ok()) {
        walkFailure = SysError::fromErrno(errno);
    }
    walkedName = nullptr;
    return std::exchange(walkFailure, {});
}

}  // namespace gw::platform
