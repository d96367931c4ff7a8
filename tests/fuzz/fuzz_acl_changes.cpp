// An access-list edit as anyone may type it into the window or pass to
// Vosker behind the administrator prompt: any bytes. Whatever is accepted
// must make lists the kernel would take. The same bytes as a stored list
// (anyone owning a file on a disk brought in wrote it) must decode to a
// list that encodes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "platform/acl_changes.h"

namespace {

using gw::platform::AclPair;
using gw::platform::AclRows;
using gw::platform::AclTag;

class FewAccounts final : public gw::platform::Accounts {
  public:
    std::string loginName() override { return "bob"; }
    std::optional<gw::platform::Account> userNamed(const std::string& name) override {
        if (name == "bob")
            return gw::platform::Account{"bob", 1001, 1001};
        if (name == "eve")
            return gw::platform::Account{"eve", 1002, 1002};
        return std::nullopt;
    }
    std::string userName(uid_t uid) override { return std::to_string(uid); }
    std::string groupName(gid_t gid) override { return std::to_string(gid); }
    std::optional<gid_t> groupNamed(const std::string& name) override {
        if (name == "devs")
            return 2001;
        return std::nullopt;
    }
};

// What acl_valid asks of a list: one owner, owning group and others entry,
// no entry twice, a mask wherever a named entry is.
void requireValid(const AclRows& rows, bool mayBeEmpty) {
    if (rows.empty() && mayBeEmpty)
        return;
    std::set<std::pair<AclTag, unsigned>> seen;
    int base = 0;
    bool named = false, mask = false;
    for (const auto& row : rows) {
        if (!seen.insert({row.tag, row.id}).second || row.rights > 7)
            std::abort();
        base +=
            row.tag == AclTag::owner || row.tag == AclTag::owningGroup || row.tag == AclTag::other;
        named = named || row.tag == AclTag::user || row.tag == AclTag::group;
        mask = mask || row.tag == AclTag::mask;
    }
    if (base != 3 || (named && !mask))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FewAccounts accounts;
    const std::string spec(reinterpret_cast<const char*>(data), size);
    if (const auto stored = gw::platform::decodeAclAttribute(spec)) {
        if (gw::platform::decodeAclAttribute(gw::platform::encodeAclAttribute(*stored)) != stored)
            std::abort();
    }
    auto parsed = gw::platform::parseAclChanges(spec, accounts);
    const auto* changes = std::get_if<gw::platform::AclChangeSet>(&parsed);
    if (!changes)
        return 0;
    const AclPair start{{{AclTag::owner, 0, 6},
                         {AclTag::user, 1002, 7},
                         {AclTag::owningGroup, 0, 4},
                         {AclTag::mask, 0, 5},
                         {AclTag::other, 0, 0}},
                        {}};
    for (const bool folder : {false, true}) {
        auto applied = gw::platform::applyAclChanges(start, *changes, folder, folder, !folder);
        if (const auto* lists = std::get_if<AclPair>(&applied)) {
            requireValid(lists->access, false);
            requireValid(lists->newItems, true);
        }
    }
    return 0;
}
