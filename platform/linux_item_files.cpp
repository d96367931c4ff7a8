/*
 * Opens and inspects Linux file-system items through O_PATH descriptors, so that later reads and
 * changes act on the inode that was found rather than on whatever a path names afterwards. open
 * can refuse any symbolic link on the way and can run the lookup under a requesting account's
 * file-system identity. It then hands the descriptor to itemFrom, which reads one statx into the
 * Item and marks files and folders for a read descriptor opened only when needed. Children,
 * parents and listings are reached relative to a folder's descriptor. Owner, group and mode
 * changes go through the descriptor and are read back, so a change the disk silently dropped comes
 * back as a failure.
 */
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/openat2.h>
#include <poll.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "helper_services.h"
#include "item.h"
#include "path_text.h"

namespace gw::platform {

// Only the type bits count, because S_IFMT masks the permission bits off; any type not listed here
// becomes Other.
FileKind fileKindFromMode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileKind::Regular;
        case S_IFDIR:
            return FileKind::Directory;
        case S_IFLNK:
            return FileKind::SymbolicLink;
        case S_IFIFO:
            return FileKind::Fifo;
        case S_IFSOCK:
            return FileKind::Socket;
        case S_IFCHR:
            return FileKind::CharDevice;
        case S_IFBLK:
            return FileKind::BlockDevice;
        default:
            return FileKind::Other;
    }
}

// Writes device, then inode, in decimal with a colon between them: device 2049 and inode 131 give
// "2049:131", which parseIdentity reads back.
std::string identityText(const ItemIdentity& identity) {
    return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

// Accepts only a number, a colon and a number, with both parts non-empty and every character used.
// "2049:131" parses, while ":131", "2049:" and "2049:131x" give nullopt. The first colon splits
// the text, so "1:2:3" fails at the inode because from_chars stops at the second colon.
std::optional<ItemIdentity> parseIdentity(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return std::nullopt;
    }
    ItemIdentity identity;
    const char* end = text.data() + text.size();
    const auto device = std::from_chars(text.data(), text.data() + colon, identity.device);
    const auto inode = std::from_chars(text.data() + colon + 1, end, identity.inode);
    if (device.ec != std::errc() || device.ptr != text.data() + colon || inode.ec != std::errc() ||
        inode.ptr != end) {
        return std::nullopt;
    }
    return identity;
}

namespace {

// Kernels before 5.6 have no openat2: one component at a time, each opened
// relative to the folder before it and never followed.
UniqueFd openComponentByComponent(const std::string& path) {
    // Starts from the root's descriptor and skips the first character, so the path is read as
    // absolute; openWithoutLinks checks for the leading '/' before calling this.
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    size_t start = 1;
    while (current.valid() && start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        // Empty names from doubled slashes and "." are skipped; ".." is opened like any other
        // name.
        if (name.empty() || name == ".") {
            continue;
        }
        // A component is last when only slashes follow it, so in "/a/b/" the name b counts as
        // last.
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        // With O_PATH, O_NOFOLLOW opens a link as itself instead of failing. A link in the middle
        // is therefore caught by the check below, and a link as the last component becomes the
        // item.
        UniqueFd next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            return next;
        }
        if (!last) {
            struct stat st {};
            if (::fstatat(next.get(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
                return UniqueFd();
            }
            // A link before the last component fails with ELOOP, the same errno openat2 gives
            // under RESOLVE_NO_SYMLINKS, so open reports both cases alike.
            if (S_ISLNK(st.st_mode)) {
                errno = ELOOP;
                return UniqueFd();
            }
        }
        current = std::move(next);
    }
    // For "/" alone the loop never runs, and the root's own descriptor is returned.
    return current;
}

// Root's file-system identity taken over by one account for as long as it
// lives: the kernel then checks search permission (mode bits and ACLs) as it
// would for that account. setfsuid/setfsgid are the calling thread's; the
// supplementary groups are the process's, put back on the way out.
class LookupIdentity {
  public:
    // Every early return leaves taken_ false. The destructor still resets the fs ids, and it
    // restores groups only once setgroups has succeeded.
    explicit LookupIdentity(uid_t uid) {
        const struct passwd* account = ::getpwuid(uid);
        if (!account) {
            return;  // nobody to be: taken() stays false, nothing is looked up
        }
        const gid_t gid = account->pw_gid;
        // When 32 entries are too few, getgrouplist returns -1 and writes the needed count into
        // count, so one retry at that size is made.
        int count = 32;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        if (::getgrouplist(account->pw_name, gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<size_t>(count));
            if (::getgrouplist(account->pw_name, gid, groups.data(), &count) < 0) {
                return;
            }
        }
        groups.resize(static_cast<size_t>(count));
        // The current supplementary groups are saved before they are replaced, so the destructor
        // can put them back.
        const int saved = ::getgroups(0, nullptr);
        if (saved < 0) {
            return;
        }
        saved_.resize(static_cast<size_t>(saved));
        if (::getgroups(saved, saved_.data()) != saved) {
            return;
        }
        if (::setgroups(groups.size(), groups.data()) != 0) {
            return;
        }
        groupsSet_ = true;
        ::setfsgid(gid);
        ::setfsuid(uid);
        // Both answer the previous value: asking again says whether it held.
        taken_ = static_cast<uid_t>(::setfsuid(uid)) == uid &&
                 static_cast<gid_t>(::setfsgid(gid)) == gid;
    }
    // Sets the thread's file-system ids back to the effective ids, so lookups after the scope run
    // as the process itself again.
    ~LookupIdentity() {
        ::setfsuid(::geteuid());
        ::setfsgid(::getegid());
        if (groupsSet_) {
            ::setgroups(saved_.size(), saved_.data());
        }
    }
    LookupIdentity(const LookupIdentity&) = delete;
    LookupIdentity& operator=(const LookupIdentity&) = delete;
    bool taken() const { return taken_; }

  private:
    std::vector<gid_t> saved_;
    bool groupsSet_ = false;
    bool taken_ = false;
};

}  // namespace

// Refuses empty or relative paths with EINVAL. openat2 resolves the whole path in the kernel with
// no symbolic or /proc magic link anywhere, while O_PATH with O_NOFOLLOW still lets a final link
// open as itself. Only ENOSYS, meaning no openat2, falls back to the component walk; any other
// error, ELOOP among them, is returned as it is.
UniqueFd openWithoutLinks(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return UniqueFd();
    }
    struct open_how how {};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) {
        return UniqueFd(static_cast<int>(fd));
    }
    if (errno != ENOSYS) {
        return UniqueFd();
    }
    return openComponentByComponent(path);
}

// Resolves links and ".." in the folder part but keeps the last name as given, so a final link is
// not followed. If /var/run links to /run, "/var/run/x" gives "/run/x". A folder realpath can't
// resolve leaves the path unchanged, and a folder resolving to "/" gives "/x", not "//x".
std::string withFoldersResolved(const std::string& path) {
    const std::string name = lastPathComponent(path);
    if (name.empty() || name == "/" || name == "." || name == "..") {
        return path;
    }
    char* folder = ::realpath(parentPath(path).c_str(), nullptr);
    if (!folder) {
        return path;
    }
    std::string resolved(folder);
    std::free(folder);
    return (resolved == "/" ? "" : resolved) + "/" + name;
}

// O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a final link. fstat on
// the opened descriptor then decides, so anything but a regular file fails with EINVAL; size is
// filled only when given.
UniqueFd openRegularFile(const std::string& path, off_t* size) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return UniqueFd();
    }
    if (size) {
        *size = st.st_size;
    }
    return fd;
}

std::string descriptorPathOf(int fd) {
    // The calling thread's own table: a thread may have one of its own
    // (Vosker's walkers), where /proc/self would name the first thread's.
    return "/proc/thread-self/fd/" + std::to_string(fd);
}

// Opening the /proc entry of an O_PATH descriptor yields a real read descriptor for the same
// inode, even after a rename. There is no O_NOFOLLOW here because that entry is itself a link to
// be followed.
UniqueFd reopenForReading(int pathFd) {
    return UniqueFd(
        ::open(descriptorPathOf(pathFd).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// The read descriptor is opened on first use, and only for items marked with readWhenAsked. A
// failed reopen is not tried again. Because the method is const, both members it writes must be
// mutable.
int Item::ioFd() const {
    if (readWhenAsked_ && !ioFd_.valid() && fd_.valid()) {
        readWhenAsked_ = false;  // asked once: a refusal stands
        ioFd_ = reopenForReading(fd_.get());
    }
    return ioFd_.get();
}

std::string Item::descriptorPath() const {
    return descriptorPathOf(fd_.get());
}

// lstat does not follow a final link, so a dangling link still counts as reachable; the answer is
// true or the errno.
Result<bool> LinuxItemFiles::checkReachable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return SysError::fromErrno(errno);
    }
    return true;
}

// The kernel's mount-root attribute is used whenever the attribute mask says statx knows it.
Result<bool> LinuxItemFiles::isVolumeRoot(const std::string& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &stx) != 0) {
        return SysError::fromErrno(errno);
    }
    if (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // Older kernels: the root, or an item on another device than its parent.
    const std::string parent = parentPath(path);
    // When parentPath returns the path itself, the path is the root, which is always a volume
    // root.
    if (parent == path) {
        return true;
    }
    // A link is never counted as a volume root.
    if ((stx.stx_mode & S_IFMT) == S_IFLNK) {
        return false;
    }
    struct stat parentStat {};
    if (::stat(parent.c_str(), &parentStat) != 0) {
        return SysError::fromErrno(errno);
    }
    // Otherwise an item on a different device from its parent is a mount point; stat follows links
    // within the parent path.
    return ::makedev(stx.stx_dev_major, stx.stx_dev_minor) != parentStat.st_dev;
}

namespace {

// What one statx of an inode tells: every fact an Item keeps.
void setFactsFrom(Item& item, const struct statx& stx) {
    const bool mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                           (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    // Only the permission, set-id and sticky bits (07777) are kept as the mode; the type is
    // already held as the Item's kind.
    item.setFacts(ItemIdentity{makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino},
                  stx.stx_nlink, mountRoot, stx.stx_uid, stx.stx_mode & 07777, stx.stx_gid);
    // Immutability and birth time become nullopt wherever the kernel or disk doesn't report them,
    // so "unknown" stays distinct from "no".
    item.setLockAndBirth((stx.stx_attributes_mask & STATX_ATTR_IMMUTABLE)
                             ? std::optional<bool>((stx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0)
                             : std::nullopt,
                         (stx.stx_mask & STATX_BTIME)
                             ? std::optional(std::pair(static_cast<int64_t>(stx.stx_btime.tv_sec),
                                                       stx.stx_btime.tv_nsec))
                             : std::nullopt);
}

// Every fact setFactsFrom stores: the basic stats plus birth time.
constexpr unsigned kItemFacts = STATX_BASIC_STATS | STATX_BTIME;

// The item a fresh O_PATH descriptor holds, with a read descriptor for files
// and folders (never for devices or FIFOs, which could block).
Result<Item> itemFrom(std::string path, UniqueFd fd) {
    struct statx stx {};
    // AT_EMPTY_PATH makes statx describe the descriptor's own inode, even when that inode is a
    // link.
    if (::statx(fd.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, kItemFacts, &stx) != 0) {
        return SysError::fromErrno(errno);
    }
    const FileKind kind = fileKindFromMode(stx.stx_mode);
    Item item(std::move(path), kind, std::move(fd));
    if (kind == FileKind::Regular || kind == FileKind::Directory) {
        // This only marks the item; the read descriptor is opened later, in ioFd, on first use.
        item.readWhenAsked();
    }
    setFactsFrom(item, stx);
    return item;
}

}  // namespace

// Accepts 1 to 9 decimal digits only, so stoul can't throw and the value fits uid_t. "1000" gives
// 1000, while "-1", " 1000" and "1234567890" give nullopt.
std::optional<uid_t> pkexecRequester() {
    const char* text = ::getenv("PKEXEC_UID");
    if (!text || !*text ||
        std::string_view(text).find_first_not_of("0123456789") != std::string_view::npos ||
        std::string_view(text).size() > 9)
        return std::nullopt;
    return static_cast<uid_t>(std::stoul(text));
}

// Root uses the fixed privileged folder; any other account uses the per-user folder, which may be
// absent.
std::optional<std::string> ownSnapshotFolder() {
    if (::geteuid() == 0)
        return std::string(kPrivilegedSnapshotFolder);
    return userSnapshotFolder();
}

// An absolute XDG_STATE_HOME wins, otherwise $HOME/.local/state is used. Relative values are
// ignored, and with neither variable usable the answer is nullopt.
std::optional<std::string> userSnapshotFolder() {
    if (const char* state = ::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/grantwell/undo";
    if (const char* home = ::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/state/grantwell/undo";
    return std::nullopt;
}

bool standardOutputReaderGone() {
    pollfd watch{STDOUT_FILENO, POLLOUT, 0};
    // poll with a zero timeout returns at once. The result is true only when stdout reports an
    // error or a hang-up, as a pipe whose reader closed does; a full pipe gives false.
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLERR | POLLHUP)) != 0;
}

// Each descriptor is copied with F_DUPFD_CLOEXEC, so the copy owns its own. The read descriptor is
// copied only when reading is asked for and it is already open. A failed copy of a descriptor that
// existed is an error, while a missing one stays missing. Every recorded fact, down to the
// attribute names seen, is carried over, so the copy needs no fresh statx.
Result<Item> duplicateItem(const Item& item, bool reading) {
    const auto duplicate = [](int fd) {
        return fd < 0 ? UniqueFd() : UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    };
    UniqueFd fd = duplicate(item.fd());
    UniqueFd ioFd = reading ? duplicate(item.ioFdIfOpen()) : UniqueFd();
    if ((item.fd() >= 0 && !fd.valid()) || (reading && item.ioFdIfOpen() >= 0 && !ioFd.valid()))
        return SysError::fromErrno(errno);
    Item copy(item.path(), item.kind(), std::move(fd), std::move(ioFd));
    if (copy.ioFdIfOpen() < 0 && copy.fd() >= 0 && copy.isRegularOrFolder())
        copy.readWhenAsked();
    copy.setFacts(item.identity(), item.linkCount(), item.isMountRoot(), item.owner(), item.mode(),
                  item.group());
    if (item.lockAndBirthKnown())
        copy.setLockAndBirth(item.immutable(), item.born());
    copy.setCarriesAttributes(item.carriesAttributes());
    if (item.attributeNamesSeen())
        copy.noteAttributeNames(*item.attributeNamesSeen());
    return copy;
}

// Each base version answers ENOTSUP; LinuxItemFiles supplies every one of these five.
Result<Item> ItemFiles::openChild(const Item&, const std::string&) {
    return SysError::fromErrno(ENOTSUP);
}

Result<std::vector<std::string>> ItemFiles::childNames(const Item&) {
    return SysError::fromErrno(ENOTSUP);
}

Result<Item> ItemFiles::openParent(const Item&, const ItemIdentity&) {
    return SysError::fromErrno(ENOTSUP);
}

Result<Item> ItemFiles::glanceAtChild(const Item&, const std::string&) {
    return SysError::fromErrno(ENOTSUP);
}

Result<std::vector<std::string>> ItemFiles::childFolderNames(const Item&, uint64_t&) {
    return SysError::fromErrno(ENOTSUP);
}

namespace {

// listxattrat (Linux 6.13): an entry's attribute list by its folder's
// descriptor and its name, without a lookup through /proc.
constexpr long kListxattrat = 465;

// Tries listxattrat until a call gives ENOSYS or EINVAL. From then on every thread uses llistxattr
// on the /proc path, which does not follow a final link; an atomic flag holds that choice. A
// zero-sized call returns only the list's length.
ssize_t attributeListLength(const Item& folder, const std::string& name) {
    static std::atomic<bool> direct = true;
    if (direct) {
        const ssize_t length =
            ::syscall(kListxattrat, folder.fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, nullptr, 0);
        if (length >= 0 || (errno != ENOSYS && errno != EINVAL))
            return length;
        direct = false;
    }
    const std::string path = descriptorPathOf(folder.fd()) + "/" + name;
    return ::llistxattr(path.c_str(), nullptr, 0);
}

}  // namespace

Result<Item> LinuxItemFiles::glanceAtChild(const Item& folder, const std::string& name) {
    // Empty names, ".", ".." and any name with a slash are refused, so the entry looked at is
    // always a direct child.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return SysError::fromErrno(EINVAL);
    }
    struct statx stx {};
    if (::statx(folder.fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, kItemFacts, &stx) != 0) {
        return SysError::fromErrno(errno);
    }
    // The Item gets no descriptor here, only facts from statx relative to the folder and the /proc
    // path it was seen by.
    Item item(name, fileKindFromMode(stx.stx_mode));
    setFactsFrom(item, stx);
    item.setLookedAtBy(descriptorPathOf(folder.fd()) + "/" + name);
    // By the name inside the folder's own descriptor, never following the
    // entry if it is a link: the length of the name list is all it takes.
    const ssize_t length = attributeListLength(folder, name);
    // The flag is set only when the answer is known: a length, or ENOTSUP, where -1 gives false.
    // Other errors leave it unset, so a later look asks again.
    if (length >= 0 || errno == ENOTSUP) {
        item.setCarriesAttributes(length > 0);
    }
    return item;
}

Result<Item> LinuxItemFiles::openChild(const Item& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return SysError::fromErrno(EINVAL);
    }
    // O_PATH with O_NOFOLLOW opens a child link as itself; the item's path is the bare name.
    UniqueFd fd(::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        return SysError::fromErrno(errno);
    }
    return itemFrom(name, std::move(fd));
}

namespace {

// The names of a folder's entries that KEEP takes, "." and ".." left out.
template <class Keep>
Result<std::vector<std::string>> readNames(const Item& folder, Keep keep) {
    // A descriptor of its own: closedir closes what fdopendir was given.
    const int listing = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return SysError::fromErrno(errno);
    }
    // fdopendir takes over the descriptor only when it succeeds, so on failure listing is closed
    // here.
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        const int error = errno;
        ::close(listing);
        return SysError::fromErrno(error);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; resetting errno before each call tells
    // the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && keep(*entry))
            names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        return SysError::fromErrno(error);
    }
    return names;
}

}  // namespace

Result<std::vector<std::string>> LinuxItemFiles::childNames(const Item& folder) {
    return readNames(folder, [](const dirent&) { return true; });
}

Result<std::vector<std::string>> LinuxItemFiles::childFolderNames(const Item& folder,
                                                                  uint64_t& others) {
    // The listing's own word for what each entry is; a disk that gives none
    // (DT_UNKNOWN) leaves the entry to be looked at.
    return readNames(folder, [&](const dirent& entry) {
        // Entries known not to be folders are only counted. others is added to, never reset, so a
        // caller can keep a running total over many folders.
        if (entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN)
            return true;
        ++others;
        return false;
    });
}

Result<Item> LinuxItemFiles::openParent(const Item& folder, const ItemIdentity& expected) {
    // ".." is opened from the folder's descriptor, not from its path, and its identity is checked
    // below against what the caller expects.
    UniqueFd fd(::openat(folder.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return SysError::fromErrno(errno);
    }
    auto parent = itemFrom("..", std::move(fd));
    // A different identity means the folder moved meanwhile, and EXDEV is returned rather than
    // acting on another parent; a failure from itemFrom passes through unchanged.
    if (parent && parent->identity() != expected) {
        return SysError::withText("The folder was moved while it was being reset", EXDEV);
    }
    return parent;
}

Result<Item> LinuxItemFiles::open(const std::string& path) {
    const auto lookUp = [&] {
        return policy_ == LinkPolicy::NoneOnTheWay
                   ? openWithoutLinks(path)
                   : UniqueFd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    };
    UniqueFd fd;
    if (lookUpAs_) {
        // The borrowed identity lasts only for the lookup; the descriptor it yields is then used
        // under the process's own identity.
        int lookupError = 0;
        {
            const LookupIdentity identity(*lookUpAs_);
            if (!identity.taken()) {
                return SysError::withText("The asking account's identity could not be taken",
                                          EPERM);
            }
            fd = lookUp();
            lookupError = errno;
        }
        errno = lookupError;  // putting root's identity back may have set it
    } else {
        fd = lookUp();
    }
    if (!fd.valid()) {
        // Under NoneOnTheWay, ELOOP means a link before the last component, since a final link
        // opens as itself with O_PATH and O_NOFOLLOW.
        if (errno == ELOOP && policy_ == LinkPolicy::NoneOnTheWay) {
            return SysError::withText(
                "The path holds a symbolic link before its last component, so it was not "
                "followed",
                ELOOP);
        }
        return SysError::fromErrno(errno);
    }
    return itemFrom(path, std::move(fd));
}

namespace {

// fchmodat2 (Linux 6.6): a mode set through an O_PATH descriptor itself.
constexpr long kFchmodat2 = 452;

}  // namespace

// Tries three ways in order: fchmod on the read descriptor if one is already open, then fchmodat2
// on the O_PATH descriptor, then chmod of its /proc path. The last is used for good once fchmodat2
// gives ENOSYS or EINVAL. Returns 0, or -1 with errno set, as chmod does.
int changeModeOf(const Item& item, mode_t mode) {
    if (item.ioFdIfOpen() >= 0)
        return ::fchmod(item.ioFdIfOpen(), mode);
    static std::atomic<bool> direct = true;
    if (direct) {
        if (::syscall(kFchmodat2, item.fd(), "", mode, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOSYS && errno != EINVAL)
            return -1;
        direct = false;
    }
    return ::chmod(item.descriptorPath().c_str(), mode);
}

// Reads the owner and mode back from the inode, since success from the call alone is not trusted.
// The change time read here is handed to the item.
Status changeHeld(const Item& item, std::optional<uid_t> uid, std::optional<unsigned> mode) {
    struct statx stx {};
    if (::statx(item.fd(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                STATX_UID | STATX_MODE | STATX_CTIME, &stx) != 0) {
        return SysError::fromErrno(errno);
    }
    if (stx.stx_mask & STATX_CTIME)
        item.noteChangeReadBack(
            std::pair(static_cast<int64_t>(stx.stx_ctime.tv_sec), stx.stx_ctime.tv_nsec));
    // Some disks (FAT mounted "quiet", for one) answer success and keep
    // what they had.
    if (uid && stx.stx_uid != *uid) {
        return SysError::withText("The change did not hold: the item still belongs to user " +
                                      std::to_string(stx.stx_uid),
                                  0);
    }
    // Only the 0777 bits are compared, so a set-id bit the kernel dropped is not a failure: asking
    // for 04755 and reading 0755 passes.
    if (mode && (stx.stx_mode & 0777u) != (*mode & 0777u)) {
        char kept[8];
        // Three octal digits and the terminator fit in kept; 0640 prints "640".
        std::snprintf(kept, sizeof kept, "%03o", stx.stx_mode & 0777u);
        return SysError::withText(
            std::string("The change did not hold: the item kept mode ") + kept, 0);
    }
    return {};
}

Status LinuxItemFiles::setOwner(const Item& item, uid_t uid) {
    // A gid of -1 leaves the group unchanged. AT_EMPTY_PATH with AT_SYMLINK_NOFOLLOW changes the
    // descriptor's own inode, even when it is a link.
    if (::fchownat(item.fd(), "", uid, static_cast<gid_t>(-1),
                   AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    return changeHeld(item, uid, std::nullopt);
}

Status LinuxItemFiles::setGroup(const Item& item, gid_t gid) {
    if (::fchownat(item.fd(), "", static_cast<uid_t>(-1), gid,
                   AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    struct stat st {};
    // The group is read back here directly, since changeHeld compares only owner and mode.
    if (::fstatat(item.fd(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    if (st.st_gid != gid) {
        return SysError::withText(
            "The change did not hold: the item still belongs to group " + std::to_string(st.st_gid),
            0);
    }
    return {};
}

Status LinuxItemFiles::setMode(const Item& item, mode_t mode) {
    // A link is refused before any call is made.
    if (item.isLink()) {
        return SysError::withText("A symbolic link has no permissions of its own", EOPNOTSUPP);
    }
    const int rc = changeModeOf(item, mode);
    if (rc != 0) {
        return SysError::fromErrno(errno);
    }
    return changeHeld(item, std::nullopt, mode);
}

Status LinuxItemFiles::setOwnerGroupMode(const Item& item, uid_t uid, gid_t gid, mode_t mode) {
    // Owner and group are set first, because chown may clear set-id bits that the mode set
    // afterwards puts back. A link stops after the chown, and its ownership is not read back.
    if (::fchownat(item.fd(), "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    if (item.isLink()) {
        return {};
    }
    const int rc = changeModeOf(item, mode);
    if (rc != 0) {
        return SysError::fromErrno(errno);
    }
    // A reset that did not hold (a disk that answers yes and keeps what it
    // had) is a failure, not a success.
    return changeHeld(item, uid, mode);
}

}  // namespace gw::platform
