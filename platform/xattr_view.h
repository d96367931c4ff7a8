#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "item.h"
#include "sys_error.h"

namespace gw::platform {

// The extended attributes a user can see and own: the "user." namespace,
// named without its prefix. ACLs (system.*), security.* and trusted.* are
// never part of it.
class XattrView {
  public:
    virtual ~XattrView() = default;
    virtual Result<std::vector<std::string>> names(const Item& item) = 0;
    virtual Result<std::vector<char>> value(const Item& item, const std::string& name) = 0;
    virtual Status remove(const Item& item, const std::string& name) = 0;
    // Every attribute name in full, of every namespace the caller may see
    // ("user.tag", "system.posix_acl_access"). Scripted views answer ENOTSUP.
    virtual Result<std::vector<std::string>> everyName(const Item& item);

    // Byte length of the view's NUL-terminated name list; -1 when it can't
    // be listed.
    int64_t nameListLength(const Item& item);
    static int64_t nameListLength(const std::vector<std::string>& names);
    bool has(const Item& item, const std::string& name);
};

// Of every attribute name in full, the user's, named without "user.".
std::vector<std::string> userAttributeNames(const std::vector<std::string>& every);

// Every attribute name in full the caller may see, of every namespace:
// through the item's read descriptor where it is open, else its /proc path
// (a list is no reason to open it); none on a file system without them.
// A list that keeps growing under it is asked at most ATTEMPTS times.
Result<std::vector<std::string>> listAttributeNames(const Item& item, int attempts = 8);

class LinuxXattrView final : public XattrView {
  public:
    Result<std::vector<std::string>> names(const Item& item) override;
    Result<std::vector<char>> value(const Item& item, const std::string& name) override;
    Status remove(const Item& item, const std::string& name) override;
    Result<std::vector<std::string>> everyName(const Item& item) override;
};

// One attribute of any namespace, named in full ("security.capability",
// "security.selinux"): the layers a user sees on an item but doesn't own.
// No value where the item has none or its file system keeps none.
Result<std::optional<std::vector<char>>> readAttribute(const Item& item, const char* fullName);

// The quarantine record of files that came from the internet or a Mac.
inline constexpr const char* kQuarantineAttribute = "com.apple.quarantine";

// Removes one attribute from an item and everything inside it, never
// following a symbolic link. Items without it are fine; the first other
// failure is reported, after the rest of the tree has been tried.
Status removeAttributeThroughout(const std::string& root, const std::string& name);

// Gives every item of the copy at `to` the attribute its original under
// `from` has (the same relative path), never following a symbolic link.
// The first failure is reported, after the rest of the tree has been tried.
Status copyAttributeThroughout(const std::string& from, const std::string& to,
                               const std::string& name);

}  // namespace gw::platform
