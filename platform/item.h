#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sys_error.h"
#include "unique_fd.h"

namespace gw::platform {

enum class FileKind {
    Regular,
    Directory,
    SymbolicLink,
    Fifo,
    Socket,
    CharDevice,
    BlockDevice,
    Other
};

FileKind fileKindFromMode(mode_t mode);

// Which inode an item is: what the window showed, checked again before
// anything is changed.
struct ItemIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ItemIdentity&) const = default;
};

// "DEVICE:INODE" in decimal, as the helper's -identity option takes it.
std::string identityText(const ItemIdentity& identity);
std::optional<ItemIdentity> parseIdentity(const std::string& text);

// The path naming exactly the inode behind a descriptor (its /proc entry).
std::string descriptorPathOf(int fd);

// A read descriptor for the inode an O_PATH descriptor holds, opened
// through its /proc entry so no path is looked up again. Invalid (errno
// set) when the caller may not read it. Only for files and folders: opening
// a device or FIFO can block or have effects.
UniqueFd reopenForReading(int pathFd);

class Item;
// Whether a change reached the disk: the item read back has the owner and
// the nine permission bits asked for; an error naming what it kept if not.
Status changeHeld(const Item& item, std::optional<uid_t> uid, std::optional<unsigned> mode);

// One file-system item, opened without following its final symbolic link.
// Everything done to the item goes through this handle, so a path swapped
// after it was opened is never acted on. Scripted platforms make handles
// without a descriptor and key on the path.
class Item {
  public:
    Item(std::string path, FileKind kind, UniqueFd fd = UniqueFd(), UniqueFd ioFd = UniqueFd())
        : path_(std::move(path)), kind_(kind), fd_(std::move(fd)), ioFd_(std::move(ioFd)) {}

    const std::string& path() const { return path_; }
    FileKind kind() const { return kind_; }
    int fd() const { return fd_.get(); }
    // The same inode opened for reading, when it is a file or folder the
    // caller may read: the f*() calls on it cost no path walk. -1 otherwise.
    // Opened the first time it is asked for where the item was opened to
    // be read when needed: most entries of a walk never need it.
    int ioFd() const;
    // Without opening it: -1 when it is not open (yet).
    int ioFdIfOpen() const { return ioFd_.get(); }
    void readWhenAsked() { readWhenAsked_ = true; }
    bool isLink() const { return kind_ == FileKind::SymbolicLink; }
    bool isDevice() const {
        return kind_ == FileKind::CharDevice || kind_ == FileKind::BlockDevice;
    }
    const ItemIdentity& identity() const { return identity_; }
    nlink_t linkCount() const { return linkCount_; }
    void setFacts(ItemIdentity identity, nlink_t linkCount, bool mountRoot = false, uid_t owner = 0,
                  std::optional<mode_t> mode = std::nullopt,
                  std::optional<gid_t> group = std::nullopt) {
        identity_ = identity;
        linkCount_ = linkCount;
        mountRoot_ = mountRoot;
        owner_ = owner;
        mode_ = mode;
        group_ = group;
    }
    // The owner, group and mode bits (07777) when the item was opened; no
    // mode or group for an item made without one (a test's).
    uid_t owner() const { return owner_; }
    std::optional<gid_t> group() const { return group_; }
    std::optional<mode_t> mode() const { return mode_; }
    // What the same look at the inode showed besides: whether it is locked
    // (none where the disk doesn't say) and when it was born (none where
    // the disk keeps no birth time).
    void setLockAndBirth(std::optional<bool> immutable,
                         std::optional<std::pair<int64_t, uint32_t>> born) {
        immutable_ = immutable;
        born_ = born;
        lockAndBirthKnown_ = true;
    }
    bool lockAndBirthKnown() const { return lockAndBirthKnown_; }
    std::optional<bool> immutable() const { return immutable_; }
    std::optional<std::pair<int64_t, uint32_t>> born() const { return born_; }
    // Whether the inode carries any extended attribute or ACL, where a look
    // just before it was opened said so: most entries carry none, and
    // whoever knows that needn't ask each attribute call. None: not known.
    void setCarriesAttributes(std::optional<bool> carries) { carriesAttributes_ = carries; }
    // For an item only looked at, not opened: the path it was looked at by
    // (its folder's descriptor path and its name), for a judgement that
    // only reads. Empty for an opened item.
    void setLookedAtBy(std::string path) { lookedAtBy_ = std::move(path); }
    const std::string& lookedAtBy() const { return lookedAtBy_; }
    std::optional<bool> carriesAttributes() const { return carriesAttributes_; }
    // The change time read back right after the latest change through this
    // handle was checked to hold (none before any): what the kernel set,
    // known without asking again.
    void noteChangeReadBack(std::pair<int64_t, uint32_t> time) const { changeReadBack_ = time; }
    // Every attribute name (in full) as a listing through this handle found
    // them when its state was recorded: the change that follows needn't list
    // them again.
    void noteAttributeNames(std::vector<std::string> names) const {
        attributeNamesSeen_ = std::move(names);
    }
    const std::optional<std::vector<std::string>>& attributeNamesSeen() const {
        return attributeNamesSeen_;
    }
    std::optional<std::pair<int64_t, uint32_t>> changeReadBack() const { return changeReadBack_; }
    // Another file system (or a bind mount) is mounted here.
    bool isMountRoot() const { return mountRoot_; }
    bool isRegularOrFolder() const {
        return kind_ == FileKind::Regular || kind_ == FileKind::Directory;
    }
    // A path naming exactly this descriptor's inode, for the calls that take
    // a path only (xattrs, libacl, chmod). It never follows the item's own
    // link: for a symbolic link it names the link.
    std::string descriptorPath() const;

  private:
    std::string path_;
    FileKind kind_;
    UniqueFd fd_;
    mutable UniqueFd ioFd_;
    mutable bool readWhenAsked_ = false;
    ItemIdentity identity_;
    nlink_t linkCount_ = 1;
    bool mountRoot_ = false;
    uid_t owner_ = 0;
    std::optional<mode_t> mode_;
    std::optional<gid_t> group_;
    std::optional<bool> immutable_;
    std::optional<std::pair<int64_t, uint32_t>> born_;
    std::string lookedAtBy_;
    std::optional<bool> carriesAttributes_;
    bool lockAndBirthKnown_ = false;
    mutable std::optional<std::pair<int64_t, uint32_t>> changeReadBack_;
    mutable std::optional<std::vector<std::string>> attributeNamesSeen_;
};

// Finding and opening items, and changing their ownership and mode.
class ItemFiles {
  public:
    virtual ~ItemFiles() = default;
    // True when something is at the path (a dangling link is something);
    // an error says why the path could not be looked at.
    virtual Result<bool> checkReachable(const std::string& path) = 0;
    virtual Result<bool> isVolumeRoot(const std::string& path) = 0;
    virtual Result<Item> open(const std::string& path) = 0;
    // Owner and group first: chown clears set-id bits, so the mode goes last.
    // A symbolic link keeps its mode (Linux links have none).
    virtual Status setOwnerGroupMode(const Item& item, uid_t uid, gid_t gid, mode_t mode) = 0;
    // The owner alone, as chown NAME does; the group stays.
    virtual Status setOwner(const Item& item, uid_t uid) = 0;
    // The group alone, as chgrp does; the owner stays.
    virtual Status setGroup(const Item& item, gid_t gid) = 0;
    // The mode bits (07777) alone, as chmod does; a link has none to set.
    virtual Status setMode(const Item& item, mode_t mode) = 0;

    // For walking a tree through descriptors: an entry of a folder, looked up
    // in it and never followed if it is a link (its path is the name alone),
    // and the names a folder holds, "." and ".." left out. Scripted services
    // that don't walk answer ENOTSUP.
    virtual Result<Item> openChild(const Item& folder, const std::string& name);
    virtual Result<std::vector<std::string>> childNames(const Item& folder);
    // The folder above, checked to be the one expected: a tree moved while
    // it is walked is never climbed out of.
    virtual Result<Item> openParent(const Item& folder, const ItemIdentity& expected);
    // A look at an entry of a folder without opening it: its facts, lock and
    // whether it carries attributes, on an item with no descriptor. Only to
    // leave alone an entry already as it should be; anything acted on is
    // opened and judged again. Scripted services answer ENOTSUP.
    virtual Result<Item> glanceAtChild(const Item& folder, const std::string& name);
    // For counting: the names of the entries that are (or may be) folders;
    // OTHERS grows by the count of the rest, none of them looked at.
    // Scripted services answer ENOTSUP.
    virtual Result<std::vector<std::string>> childFolderNames(const Item& folder, uint64_t& others);
};

// The same item on descriptors of its own (the same open files): one handle
// may wait to be changed while the other walks on inside it. Without
// READING, only its handle: a read descriptor is opened again when asked.
Result<Item> duplicateItem(const Item& item, bool reading = true);

// Sets an item's mode without opening it for reading (fchmod refuses O_PATH
// descriptors): through the descriptor where the kernel can (fchmodat2,
// Linux 6.6), else its /proc path, which reaches the same inode and nothing
// else. -1 with errno on failure.
int changeModeOf(const Item& item, mode_t mode);

// How far a path may lean on symbolic links while it is opened.
enum class LinkPolicy {
    // Folders on the way may be links; only the last component is not followed.
    FinalComponentOnly,
    // No component may be a link (the last one is opened as the link itself):
    // what root uses, so that a folder swapped for a link while the
    // administrator prompt is up leads nowhere.
    NoneOnTheWay,
};

class LinuxItemFiles final : public ItemFiles {
  public:
    explicit LinuxItemFiles(LinkPolicy policy = LinkPolicy::FinalComponentOnly,
                            std::optional<uid_t> lookUpAs = std::nullopt)
        : policy_(policy), lookUpAs_(lookUpAs) {}

    Result<bool> checkReachable(const std::string& path) override;
    Result<bool> isVolumeRoot(const std::string& path) override;
    Result<Item> open(const std::string& path) override;
    Result<Item> openChild(const Item& folder, const std::string& name) override;
    Result<std::vector<std::string>> childNames(const Item& folder) override;
    Result<Item> openParent(const Item& folder, const ItemIdentity& expected) override;
    Result<Item> glanceAtChild(const Item& folder, const std::string& name) override;
    Result<std::vector<std::string>> childFolderNames(const Item& folder,
                                                      uint64_t& others) override;
    Status setOwnerGroupMode(const Item& item, uid_t uid, gid_t gid, mode_t mode) override;
    Status setOwner(const Item& item, uid_t uid) override;
    Status setGroup(const Item& item, gid_t gid) override;
    Status setMode(const Item& item, mode_t mode) override;

  private:
    LinkPolicy policy_;
    // As root for someone: a path given is looked up with that account's
    // file-system identity (its groups included), so that root finds no
    // name the asking person could not have found, and tells nothing of
    // what a folder closed to them holds. What was found is then acted on
    // with root's rights.
    std::optional<uid_t> lookUpAs_;
};

// A regular file opened for reading, judged by the descriptor after a
// non-blocking open that doesn't follow a final link: a FIFO, device or
// socket swapped in is never waited on. Invalid (errno set, EINVAL for
// anything but a regular file) otherwise; `size` gets the file's size.
UniqueFd openRegularFile(const std::string& path, off_t* size = nullptr);

// PATH with every folder on the way resolved and the last component kept as
// it is (a final link stays the link); PATH itself when a folder can't be.
std::string withFoldersResolved(const std::string& path);

// Opens PATH (absolute) as O_PATH without following a symbolic link in any
// component; a link as the last component is opened as the link. ELOOP
// when a folder on the way is a link.
UniqueFd openWithoutLinks(const std::string& path);

}  // namespace gw::platform
