/*
 * Gathers what access checks need to know about a path and about accounts on Linux. walk resolves
 * a path one component at a time through folder descriptors, as the kernel would. For each step it
 * records the statx facts, the ACLs (read by name through getxattrat or a /proc fallback) and the
 * mount the item sits on, and it stops at the first error or after too many links. The object
 * caches the mount table, user and group names, the security modules and the protected_symlinks
 * setting. The mount table is reread only when the kernel flags a change; the rest is dropped and
 * reread after five seconds. Free functions convert between kernel ACL entries and editor rows,
 * and parse mountinfo and login.defs.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "access_facts.h"
#include "accounts.h"
#include "acl_changes.h"

namespace gw::platform {

// Maps each editor row's tag to the kernel's entry tag and keeps its id and rights; any tag that
// is not one of the five named here becomes other.
std::vector<AclEntryFacts> entryFactsOf(const AclRows& rows) {
    std::vector<AclEntryFacts> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) {
        using Tag = AclEntryFacts::Tag;
        const Tag tag = row.tag == AclTag::owner         ? Tag::userObj
                        : row.tag == AclTag::user        ? Tag::user
                        : row.tag == AclTag::owningGroup ? Tag::groupObj
                        : row.tag == AclTag::group       ? Tag::group
                        : row.tag == AclTag::mask        ? Tag::mask
                                                         : Tag::other;
        entries.push_back({tag, row.id, row.rights});
    }
    return entries;
}

// The inverse of entryFactsOf; any tag that is not one of the five named here again becomes other.
AclRows rowsOfEntries(const std::vector<AclEntryFacts>& entries) {
    AclRows rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) {
        using Tag = AclEntryFacts::Tag;
        const AclTag tag = entry.tag == Tag::userObj    ? AclTag::owner
                           : entry.tag == Tag::user     ? AclTag::user
                           : entry.tag == Tag::groupObj ? AclTag::owningGroup
                           : entry.tag == Tag::group    ? AclTag::group
                           : entry.tag == Tag::mask     ? AclTag::mask
                                                        : AclTag::other;
        // The kernel keeps an id of -1 on the entries that name nobody.
        rows.push_back({tag, isNamedAclTag(tag) ? entry.id : 0, entry.rights});
    }
    return rows;
}

// A stored list wins; without one, the rows are derived from the mode's owner, group and other
// bits.
AclRows accessRowsOf(const StepFacts& item) {
    return item.acl ? rowsOfEntries(*item.acl) : aclRowsFromMode(item.mode);
}

// Writes edited rows back into a step: the low nine bits of the mode are replaced by
// aclModeBits(rows) while the special bits stay, and an entry list is kept only for an extended
// list.
void setAccessRows(StepFacts& item, const AclRows& rows) {
    item.mode = (item.mode & ~0777u) | aclModeBits(rows);
    // Without a named entry or a mask the kernel keeps the list in the mode.
    const bool extended = std::any_of(rows.begin(), rows.end(), [](const AclRow& row) {
        return isNamedAclTag(row.tag) || row.tag == AclTag::mask;
    });
    // A minimal list (only owner, owning group and other) leaves acl empty, so accessRowsOf
    // derives it from the mode again.
    if (extended)
        item.acl = entryFactsOf(rows);
    else
        item.acl.reset();
}

// Linear search; caller() makes sure the primary group is in the list.
bool AccountFacts::isMember(gid_t gid) const {
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

// Splits on '/', drops empty and "." parts but keeps "..", which walk resolves itself: "/a//./b/"
// gives a, b.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(path);
    while (std::getline(stream, part, '/')) {
        if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

// mountinfo escapes space, tab, newline and backslash as three octal digits.
std::string unescapeOctal(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded, so "my\040disk" becomes "my
        // disk"; any other backslash is copied as it is.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<long>(i) + 1,
                        text.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Comma-separated options; empty ones are dropped.
std::vector<std::string> splitOptions(const std::string& text) {
    std::vector<std::string> options;
    std::string option;
    std::istringstream stream(text);
    while (std::getline(stream, option, ',')) {
        if (!option.empty())
            options.push_back(option);
    }
    return options;
}

// Matches whole options only, never a prefix of a longer one.
bool hasOption(const std::vector<std::string>& options, const char* name) {
    return std::find(options.begin(), options.end(), name) != options.end();
}

// The kernel's stored form, read as every other reader of a list reads it.
std::optional<std::vector<AclEntryFacts>> decodeAcl(const unsigned char* data, size_t size) {
    // A malformed attribute gives no list, the same as a missing one.
    const auto rows = decodeAclAttribute(std::string(reinterpret_cast<const char*>(data), size));
    if (!rows)
        return std::nullopt;
    return entryFactsOf(*rows);
}

// getxattrat(2), Linux 6.13: an attribute of a name in a folder, through the
// folder's descriptor. Older kernels answer ENOSYS, and the walk falls back
// to the folder's /proc path. The number is the same on every architecture
// that shares the common system call table.
#if defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetxattrat = 464;
#else
// On other architectures getAttributeAt starts out marked unsupported and always reads through
// /proc.
constexpr long kGetxattrat = -1;
#endif

// The argument block getxattrat takes: the buffer's address, its size and flags, passed together
// with the block's own size.
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Same result convention as lgetxattr: the byte count, or -1 with errno set. An empty name means
// the folder itself (AT_EMPTY_PATH), and links are never followed.
ssize_t getAttributeAt(int dir, const std::string& name, const char* attribute, void* buffer,
                       size_t size) {
    // Static, so one ENOSYS switches every later call in the process to the /proc path; an EBADF
    // diverts only that one call.
    static bool unsupported = kGetxattrat < 0;
    if (!unsupported) {
        XattrArgs args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
        const long rc = ::syscall(kGetxattrat, dir, name.empty() ? "" : name.c_str(),
                                  AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0),
                                  attribute, &args, sizeof args);
        // EBADF: the folder's own descriptor is O_PATH, which the call
        // can't read the folder itself through.
        if (rc >= 0 || (errno != ENOSYS && errno != EBADF))
            return rc;
        unsupported = errno == ENOSYS;
    }
    // Names the item through the folder's descriptor under /proc, so the lookup still starts from
    // that open folder rather than from a textual path.
    const std::string path =
        "/proc/self/fd/" + std::to_string(dir) + (name.empty() ? "" : "/") + name;
    return ::lgetxattr(path.c_str(), attribute, buffer, size);
}

// Reads one ACL attribute by name. There is no value where the item has none, where the read
// fails, or where the data doesn't decode.
std::optional<std::vector<AclEntryFacts>> readAcl(int dir, const std::string& name,
                                                  const char* attribute) {
    // Room for a 4-byte header and 64 eight-byte entries, so a short list takes a single call.
    unsigned char buffer[4 + 8 * 64];
    ssize_t size = getAttributeAt(dir, name, attribute, buffer, sizeof buffer);
    if (size >= 0) {
        return decodeAcl(buffer, static_cast<size_t>(size));
    }
    if (errno != ERANGE) {
        return std::nullopt;
    }
    // A long list: ask its size, then read it whole.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A size of zero, like an error, is taken as no list.
        size = getAttributeAt(dir, name, attribute, nullptr, 0);
        if (size <= 0)
            return std::nullopt;
        std::vector<unsigned char> large(static_cast<size_t>(size));
        size = getAttributeAt(dir, name, attribute, large.data(), large.size());
        if (size >= 0)
            return decodeAcl(large.data(), static_cast<size_t>(size));
        // ERANGE again means the list grew between the size query and the read: up to three tries,
        // then no value.
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The first line of a file, or empty if it can't be opened; enough for the single-value files
// under /proc and /sys.
std::string readSmallFile(const char* path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// getgrouplist returns -1 and sets found to the needed count when the array is too short. With 40
// groups: 32 slots are too few, found becomes 40, count becomes max(40, 128) = 128, and the second
// try fits. After four failing tries only the primary group is kept.
std::optional<AccountFacts> accountOf(const passwd& pw) {
    AccountFacts account{pw.pw_name, pw.pw_uid, pw.pw_gid, {}};
    int count = 32;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        int found = count;
        if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &found) >= 0) {
            groups.resize(static_cast<size_t>(found));
            account.groups = std::move(groups);
            return account;
        }
        count = std::max(found, count * 4);
    }
    account.groups = {pw.pw_gid};
    return account;
}

}  // namespace

// Each mountinfo line becomes an entry keyed by its mount id; lines without the "-" separator,
// with too few fields, or with a non-numeric id are skipped.
std::vector<MountEntry> parseMountInfo(const std::string& text) {
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        // id parent major:minor root mount-point options [optional...] - type source super
        const auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 6 || dash == words.end() || words.end() - dash < 3 ||
            dash - words.begin() < 6) {
            continue;
        }
        MountEntry entry;
        try {
            entry.id = static_cast<unsigned>(std::stoul(words[0]));
        } catch (const std::exception&) {
            continue;
        }
        entry.facts.mountPoint = unescapeOctal(words[4]);
        const auto mountOptions = splitOptions(words[5]);
        entry.facts.fsType = unescapeOctal(*(dash + 1));
        entry.facts.superOptions = splitOptions(*(dash + 3));
        // Read-only if either the mount or its superblock says so; noexec is taken from the
        // mount's own options only.
        entry.facts.readOnly =
            hasOption(mountOptions, "ro") || hasOption(entry.facts.superOptions, "ro");
        entry.facts.noexec = hasOption(mountOptions, "noexec");
        entries.push_back(std::move(entry));
    }
    return entries;
}

void LinuxAccessFacts::refreshMounts() {
    // The kernel flags the table's descriptor whenever anything is mounted,
    // unmounted or remounted: read it again only then.
    bool changed = !mountTable_.valid();
    if (!changed) {
        // A zero timeout: poll only reports whether the kernel has flagged the descriptor, without
        // waiting.
        pollfd watch{mountTable_.get(), POLLPRI, 0};
        changed = ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR));
    }
    if (changed) {
        // A failed open leaves the table empty; the descriptor stays invalid, so the next call
        // tries again.
        if (!mountTable_.valid())
            mountTable_.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        std::string text;
        // Reads from offset 0 each time, so the same watched descriptor yields the whole current
        // table.
        if (mountTable_.valid() && ::lseek(mountTable_.get(), 0, SEEK_SET) == 0) {
            char buffer[16384];
            ssize_t got = 0;
            while ((got = ::read(mountTable_.get(), buffer, sizeof buffer)) > 0)
                text.append(buffer, static_cast<size_t>(got));
        }
        // Replaces the whole table, so pointers from mountFor stay valid only until the next
        // refresh.
        mounts_ = parseMountInfo(text);
    }
}

// Linear search by mount id; with no match, a step's mount stays unset.
const MountFacts* LinuxAccessFacts::mountFor(unsigned mountId) {
    for (const auto& entry : mounts_) {
        if (entry.id == mountId)
            return &entry.facts;
    }
    return nullptr;
}

// Returns one step per item met: the root first, and each followed link as a step of its own. When
// the walk stops on an error, the last step carries an errno instead of facts.
std::vector<PathStep> LinuxAccessFacts::walk(const std::string& path, bool followFinalLink) {
    std::vector<PathStep> steps;
    refreshMounts();
    // Each component is looked up in the folder before it, through that
    // folder's descriptor: one lookup per component, as the kernel's own.
    UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // If the root can't be opened, the result is a single error step.
    if (!root.valid()) {
        steps.push_back(PathStep{"/", std::nullopt, errno});
        return steps;
    }
    // Records the facts of a name in folder dir (an empty name means dir itself) as a step at path
    // at.
    const auto record = [&](const std::string& at, int dir, const std::string& name,
                            const struct statx& stx) {
        StepFacts facts;
        facts.kind = fileKindFromMode(stx.stx_mode);
        // Keeps the permission and special bits; the file type goes into kind.
        facts.mode = stx.stx_mode & 07777u;
        facts.uid = stx.stx_uid;
        facts.gid = stx.stx_gid;
        // An attribute counts only where the mask says the file system reports it.
        const auto has = [&](uint64_t attribute) {
            return (stx.stx_attributes_mask & attribute) && (stx.stx_attributes & attribute);
        };
        facts.immutable = has(STATX_ATTR_IMMUTABLE);
        facts.appendOnly = has(STATX_ATTR_APPEND);
        facts.mountRoot = has(STATX_ATTR_MOUNT_ROOT);
        // Symbolic links carry no access list; only folders get a default list.
        if (facts.kind != FileKind::SymbolicLink) {
            facts.acl = readAcl(dir, name, "system.posix_acl_access");
        }
        if (facts.kind == FileKind::Directory) {
            facts.defaultAcl = readAcl(dir, name, "system.posix_acl_default");
        }
        // The mount is attached only when statx returned a mount id and the table knows that id.
        if (stx.stx_mask & STATX_MNT_ID) {
            if (const MountFacts* mount = mountFor(static_cast<unsigned>(stx.stx_mnt_id)))
                facts.mount = *mount;
        }
        steps.push_back(PathStep{at, std::move(facts), 0});
    };
    // Never follows a link or triggers an automount: the walk follows links itself, so it can
    // count them.
    const auto look = [&](int dir, const char* name, struct statx& stx) {
        return ::statx(dir, name,
                       AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH),
                       STATX_BASIC_STATS | STATX_MNT_ID, &stx) == 0;
    };

    struct statx stx {};
    if (!look(root.get(), "", stx)) {
        steps.push_back(PathStep{"/", std::nullopt, errno});
        return steps;
    }
    record("/", root.get(), "", stx);
    // dir is the folder the next component is looked up in; current is its textual path, used only
    // for reporting.
    UniqueFd dir(::dup(root.get()));
    std::string current;  // "" is the root
    // A deque, so a link's target components can be put in front of the parts still to come.
    std::deque<std::string> pending;
    for (auto& part : components(path))
        pending.push_back(std::move(part));
    int linksFollowed = 0;
    bool inFolder = true;  // where the lookup stands is a folder
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        // ".." opens the parent through the current descriptor, not from the text, and records no
        // step; at the root, opening ".." yields the root again.
        if (part == "..") {
            const auto slash = current.rfind('/');
            current = slash == std::string::npos ? std::string() : current.substr(0, slash);
            dir.reset(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!dir.valid()) {
                steps.push_back(PathStep{current.empty() ? "/" : current, std::nullopt, errno});
                return steps;
            }
            continue;
        }
        // Every folder on the way was searched: a lookup through a file
        // fails as the kernel's does.
        std::string next = current;
        next += '/';
        next += part;
        // A non-folder reached with components still left ends the walk with ENOTDIR.
        if (!inFolder) {
            steps.push_back(PathStep{next, std::nullopt, ENOTDIR});
            return steps;
        }
        // A folder with more to come is opened first and read through its
        // descriptor: one name lookup serves the look and the next step.
        UniqueFd inner;
        // O_PATH with O_NOFOLLOW opens a link itself, so the statx below describes the link, not
        // its target.
        if (!pending.empty()) {
            inner.reset(::openat(dir.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        // Where inner couldn't be opened, the lookup by name reports the error.
        const bool seen =
            inner.valid() ? look(inner.get(), "", stx) : look(dir.get(), part.c_str(), stx);
        if (!seen) {
            steps.push_back(PathStep{next, std::nullopt, errno});
            return steps;
        }
        // A link is followed when more comes after it, and at the end only if followFinalLink is
        // set; otherwise it is recorded as it stands.
        if (S_ISLNK(stx.stx_mode) && (!pending.empty() || followFinalLink)) {
            // The 41st link ends the walk with ELOOP.
            if (++linksFollowed > kMaxLinks) {
                steps.push_back(PathStep{next, std::nullopt, ELOOP});
                return steps;
            }
            std::string target(static_cast<size_t>(std::max<uint64_t>(stx.stx_size, 1)) + 1, '\0');
            const ssize_t length =
                ::readlinkat(dir.get(), part.c_str(), target.data(), target.size());
            if (length < 0) {
                steps.push_back(PathStep{next, std::nullopt, errno});
                return steps;
            }
            target.resize(static_cast<size_t>(length));
            record(next, dir.get(), part, stx);
            // An absolute target restarts at the root; a relative one continues from the folder
            // holding the link, which dir still is.
            if (!target.empty() && target.front() == '/') {
                current.clear();
                dir.reset(::dup(root.get()));
            }
            // The target's components go in front of the rest: /a/l/c with l pointing to x/y
            // continues as x, y, c inside /a.
            const auto parts = components(target);
            pending.insert(pending.begin(), parts.begin(), parts.end());
            // The lookup goes on from the link's folder (or from the root),
            // as the link says.
            continue;
        }
        // The attributes by name: they can't be read through an O_PATH
        // descriptor.
        record(next, dir.get(), part, stx);
        // The walk descends into inner only for a folder with more to come, the one case in which
        // inner was opened.
        inFolder = S_ISDIR(stx.stx_mode);
        if (inFolder && !pending.empty())
            dir = std::move(inner);
        current = next;
    }
    return steps;
}

// A string of digits is an id, anything else is a name. An id without an account still gets facts,
// with gid -1 and no groups, so it is treated as one of the others; an unknown name gives no
// value.
std::optional<AccountFacts> LinuxAccessFacts::account(const std::string& nameOrUid) {
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    const bool numeric =
        !nameOrUid.empty() && std::all_of(nameOrUid.begin(), nameOrUid.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
    if (numeric) {
        uid_t uid = 0;
        // Too many digits for unsigned long throw out_of_range, which gives no value.
        try {
            uid = static_cast<uid_t>(std::stoul(nameOrUid));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) {
            // An id with no account still has rights: those of "others".
            return AccountFacts{nameOrUid, uid, static_cast<gid_t>(-1), {}};
        }
    } else if (::getpwnam_r(nameOrUid.c_str(), &pw, buffer.data(), buffer.size(), &found) != 0 ||
               !found) {
        return std::nullopt;
    }
    return accountOf(pw);
}

// Uses the effective ids, since those decide access.
AccountFacts LinuxAccessFacts::caller() {
    AccountFacts account;
    account.uid = ::geteuid();
    account.primaryGroup = ::getegid();
    account.name = userName(account.uid);
    // The first call asks for the count and the second fills the list; a failing second call
    // leaves the list empty.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        account.groups.resize(static_cast<size_t>(count));
        const int got = ::getgroups(count, account.groups.data());
        account.groups.resize(static_cast<size_t>(std::max(got, 0)));
    }
    // getgroups may leave out the effective group, so it is added for isMember.
    if (!account.isMember(account.primaryGroup))
        account.groups.push_back(account.primaryGroup);
    return account;
}

// Every name in the password database, sorted, each listed once.
std::vector<std::string> LinuxAccessFacts::accountNames() {
    std::vector<std::string> names;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        names.emplace_back(pw->pw_name);
    }
    ::endpwent();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// People first, then groups, each part sorted by name; a person's full name is the gecos field up
// to its first comma.
std::vector<AccountListing> LinuxAccessFacts::accountListing() {
    // login.defs' usual range for people; ids outside it are the system's
    // (nobody's 65534 included).
    const auto isSystem = [](unsigned id) { return id < 1000 || id >= 60000; };
    std::vector<AccountListing> people, groups;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
        people.push_back({pw->pw_name, gecos.substr(0, gecos.find(',')), pw->pw_uid, false,
                          isSystem(pw->pw_uid)});
    }
    ::endpwent();
    ::setgrent();
    while (const group* gr = ::getgrent())
        groups.push_back({gr->gr_name, {}, gr->gr_gid, true, isSystem(gr->gr_gid)});
    ::endgrent();
    const auto byName = [](const AccountListing& a, const AccountListing& b) {
        return a.name < b.name;
    };
    std::sort(people.begin(), people.end(), byName);
    std::sort(groups.begin(), groups.end(), byName);
    people.insert(people.end(), groups.begin(), groups.end());
    return people;
}

// Rereads the security settings and drops the name caches at most once every five seconds, so an
// account renamed meanwhile shows its new name after that.
void LinuxAccessFacts::refreshSettings() {
    // Names and system settings change seldom; a window open for hours still
    // sees a change within seconds.
    const auto now = std::chrono::steady_clock::now();
    if (settingsRead_ && now - *settingsRead_ < std::chrono::seconds(5))
        return;
    settingsRead_ = now;
    userNames_.clear();
    groupNames_.clear();
    modules_.clear();
    // SELinux is listed only when enforcing; AppArmor only when its module reports enabled.
    if (readSmallFile("/sys/fs/selinux/enforce") == "1")
        modules_.emplace_back("SELinux");
    if (readSmallFile("/sys/module/apparmor/parameters/enabled") == "Y")
        modules_.emplace_back("AppArmor");
    protectedSymlinks_ = readSmallFile("/proc/sys/fs/protected_symlinks") == "1";
}

// Cached per id until the next refresh; where no account matches, LinuxAccounts gives the decimal
// id, and that is cached too.
std::string LinuxAccessFacts::userName(uid_t uid) {
    refreshSettings();
    auto found = userNames_.find(uid);
    if (found == userNames_.end()) {
        LinuxAccounts accounts;
        found = userNames_.emplace(uid, accounts.userName(uid)).first;
    }
    return found->second;
}

std::string LinuxAccessFacts::groupName(gid_t gid) {
    refreshSettings();
    auto found = groupNames_.find(gid);
    if (found == groupNames_.end()) {
        LinuxAccounts accounts;
        found = groupNames_.emplace(gid, accounts.groupName(gid)).first;
    }
    return found->second;
}

std::vector<std::string> LinuxAccessFacts::securityModules() {
    refreshSettings();
    return modules_;
}

// The umask login would apply according to login.defs. It is UMASK if that is octal with up to
// four digits, masked to nine bits, else 022. With USERGROUPS_ENAB (yes unless set otherwise), a
// non-root user whose primary group has the user's name gets group bits equal to the owner bits.
// Example: UMASK 022 gives 022 & ~070 = 002, plus (022 >> 3) & 070 = 0, so 002.
unsigned loginUmask(const std::string& loginDefs, const AccountFacts& account,
                    const std::string& primaryGroupName) {
    unsigned umask = 022;
    bool userGroups = true;
    std::istringstream lines(loginDefs);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        std::string value;
        // Lines without both a key and a value are skipped, as are comment lines.
        if (!(words >> key >> value) || key.front() == '#')
            continue;
        if (key == "UMASK" && value.find_first_not_of("01234567") == std::string::npos &&
            value.size() <= 4) {
            umask = static_cast<unsigned>(std::stoul(value, nullptr, 8)) & 0777u;
        } else if (key == "USERGROUPS_ENAB") {
            userGroups = value == "yes";
        }
    }
    if (userGroups && account.uid != 0 && account.name == primaryGroupName)
        umask = (umask & ~070u) | ((umask >> 3) & 070u);
    return umask;
}

// For the calling user, the live umask of this process; for anyone else, what login would give
// them.
unsigned LinuxAccessFacts::sessionUmask(const AccountFacts& account) {
    if (account.uid == ::geteuid()) {
        // Read, not set and set back: another thread may create a file
        // meanwhile.
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            // The value after "Umask:" is octal, and stoul skips the whitespace before it; without
            // that line the login.defs value is used.
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)) & 0777u;
        }
    }
    std::ifstream defs("/etc/login.defs");
    std::stringstream text;
    text << defs.rdbuf();
    return loginUmask(text.str(), account, groupName(account.primaryGroup));
}

// Cached with the other settings, so it is at most five seconds old.
bool LinuxAccessFacts::protectedSymlinks() {
    refreshSettings();
    return protectedSymlinks_;
}

}  // namespace gw::platform
