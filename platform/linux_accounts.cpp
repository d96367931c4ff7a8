/*
 * Looks up users and groups in the system account databases through the reentrant getpw*_r and
 * getgr*_r calls, each made through lookup, which grows the caller's buffer as needed. Ids without
 * an entry come back as decimal text. userNamed remembers its last answer under a lock, and
 * groupNamed accepts either a name or a decimal id.
 */
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "accounts.h"

namespace gw::platform {
namespace {

// getpw*_r / getgr*_r want a caller buffer whose needed size is only known
// by trying: grow it while the call answers ERANGE.
template <class Record, class Call>
bool lookup(Record& record, Call call) {
    // Buffers of 1 KiB, then 4, 16, 64 and 256 KiB and 1 MiB; an ERANGE at 1 MiB ends the tries as
    // not found. Any other error, or no matching entry, also gives false.
    std::vector<char> buffer(1024);
    for (;;) {
        Record* found = nullptr;
        const int rc = call(&record, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return rc == 0 && found != nullptr;
    }
}

}  // namespace

std::string LinuxAccounts::loginName() {
    return userName(::geteuid());
}

// Only the last name asked is remembered, a miss included, so asking for the same name again
// returns the earlier answer without a lookup. The lock covers both the cache and the lookup.
std::optional<Account> LinuxAccounts::userNamed(const std::string& name) {
    const std::lock_guard held(lookupLock_);
    if (lastLookup_ && lastLookup_->first == name) {
        return lastLookup_->second;
    }
    passwd pw{};
    Account account;
    const bool ok = lookup(pw, [&](passwd* rec, char* buf, size_t len, passwd** out) {
        const int rc = ::getpwnam_r(name.c_str(), rec, buf, len, out);
        if (rc == 0 && *out) {
            account = Account{rec->pw_name, rec->pw_uid, rec->pw_gid};
        }
        return rc;
    });
    lastLookup_.emplace(name, ok ? std::optional<Account>(account) : std::nullopt);
    return lastLookup_->second;
}

std::string LinuxAccounts::userName(uid_t uid) {
    passwd pw{};
    std::string name;
    const bool ok = lookup(pw, [&](passwd* rec, char* buf, size_t len, passwd** out) {
        const int rc = ::getpwuid_r(uid, rec, buf, len, out);
        if (rc == 0 && *out) {
            name = rec->pw_name;
        }
        return rc;
    });
    // Without an account, the uid in decimal stands in for the name.
    return ok ? name : std::to_string(uid);
}

std::string LinuxAccounts::groupName(gid_t gid) {
    group gr{};
    std::string name;
    const bool ok = lookup(gr, [&](group* rec, char* buf, size_t len, group** out) {
        const int rc = ::getgrgid_r(gid, rec, buf, len, out);
        if (rc == 0 && *out) {
            name = rec->gr_name;
        }
        return rc;
    });
    return ok ? name : std::to_string(gid);
}

std::optional<gid_t> LinuxAccounts::groupNamed(const std::string& name) {
    // An embedded NUL would cut the name short at c_str().
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    group gr{};
    std::optional<gid_t> found;
    const bool ok = lookup(gr, [&](group* rec, char* buf, size_t len, group** out) {
        const int rc = ::getgrnam_r(name.c_str(), rec, buf, len, out);
        if (rc == 0 && *out)
            found = rec->gr_gid;
        return rc;
    });
    if (ok && found)
        return found;
    // An id: digits only, within gid_t, and never the "no group" value -1.
    if (name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Ten digits at most stay within unsigned long long, so stoull can't throw; an id equal to the
    // no-group value, 4294967295 for a 32-bit gid_t, is refused.
    const unsigned long long id = std::stoull(name);
    if (id >= static_cast<unsigned long long>(static_cast<gid_t>(-1)))
        return std::nullopt;
    return static_cast<gid_t>(id);
}

}  // namespace gw::platform
