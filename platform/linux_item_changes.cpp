/*
 * Applies the changes a user asks for to one item and reads back the values those changes touch:
 * permissions, group, access lists, the immutable flag and user extended attributes. Each public
 * call opens the path through files_ once and then acts on the opened Item, through its read
 * descriptor when it has one and its descriptor path otherwise. changeAcl builds a working list
 * from a replacement text or the current list, merges added entries, deletes named ones,
 * recomputes the mask unless one was given, validates, writes, then rereads to confirm the kernel
 * kept exactly that list. Acl owns each acl_t so early returns free it.
 */
#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts.h"
#include "acl_store.h"
#include "item_changes.h"
#include "item_state.h"
#include "xattr_view.h"

namespace gw::platform {

namespace {

// An access list freed however its user leaves.
struct Acl {
    acl_t acl = nullptr;
    explicit Acl(acl_t value = nullptr) : acl(value) {}
    Acl(const Acl&) = delete;
    Acl& operator=(const Acl&) = delete;
    ~Acl() { reset(nullptr); }
    // Frees the list held so far before taking the new one.
    void reset(acl_t value) {
        if (acl)
            acl_free(acl);
        acl = value;
    }
};

// Each entry of `acl` with its tag, in order, until `visit` answers false;
// false when it did.
template <class Visit>
bool eachEntry(acl_t acl, Visit visit) {
    acl_entry_t entry = nullptr;
    // A null list visits nothing and counts as finished, returning true.
    for (int which = ACL_FIRST_ENTRY; acl && acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_get_tag_type(entry, &tag);
        if (!visit(entry, tag))
            return false;
    }
    return true;
}

// The item's list, through its descriptor: never a path that could have
// been swapped since the item was opened.
acl_t readAcl(const Item& item, bool defaultAcl) {
    // acl_get_fd reads only the access list, so the default list always goes by the descriptor
    // path.
    if (!defaultAcl && item.ioFd() >= 0)
        return acl_get_fd(item.ioFd());
    return acl_get_file(item.descriptorPath().c_str(),
                        defaultAcl ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS);
}

int writeAcl(const Item& item, bool defaultAcl, acl_t acl) {
    if (!defaultAcl && item.ioFd() >= 0)
        return acl_set_fd(item.ioFd(), acl);
    return acl_set_file(item.descriptorPath().c_str(),
                        defaultAcl ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl);
}

std::string shortText(acl_t acl) {
    // Entries come out comma-separated and abbreviated, e.g. "u::rw-,g::r--,o::r--"; a failed
    // conversion gives an empty string.
    char* text = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE);
    if (!text)
        return {};
    std::string result(text);
    acl_free(text);
    return result;
}

// The entry of `acl` with the same tag (and, for named entries, the same
// id) as `like`; none when there is none.
acl_entry_t sameEntry(acl_t acl, acl_entry_t like) {
    acl_tag_t wanted = ACL_UNDEFINED_TAG;
    acl_get_tag_type(like, &wanted);
    const bool named = wanted == ACL_USER || wanted == ACL_GROUP;
    unsigned long wantedId = 0;
    // For a named entry whose id can't be read nothing is looked for, and none is returned.
    if (named) {
        void* id = acl_get_qualifier(like);
        if (!id)
            return nullptr;
        wantedId = wanted == ACL_USER ? *static_cast<uid_t*>(id) : *static_cast<gid_t*>(id);
        acl_free(id);
    }
    acl_entry_t found = nullptr;
    eachEntry(acl, [&](acl_entry_t entry, acl_tag_t tag) {
        if (tag != wanted)
            return true;
        if (named) {
            void* id = acl_get_qualifier(entry);
            // A candidate whose id can't be read gets ~0UL, a value no uid or gid widens to, so it
            // matches nothing.
            const unsigned long have =
                !id ? ~0UL
                    : (tag == ACL_USER ? *static_cast<uid_t*>(id) : *static_cast<gid_t*>(id));
            if (id)
                acl_free(id);
            if (have != wantedId)
                return true;
        }
        found = entry;
        return false;
    });
    return found;
}

// Entries as setfacl takes them; a removal names no rights, so none are
// given for the parse.
std::optional<Acl> parsedEntries(const std::string& text, bool removal) {
    // Exactly one entry per text: empty text or text with a comma or newline is refused. For a
    // removal "u:1000" is parsed as "u:1000:---".
    if (text.empty() || text.find_first_of(",\n") != std::string::npos)
        return std::nullopt;
    acl_t parsed = acl_from_text((removal ? text + ":---" : text).c_str());
    if (!parsed)
        return std::nullopt;
    return std::optional<Acl>(std::in_place, parsed);
}

Status unreadableEntry(const std::string& text) {
    // Fails with EINVAL, quoting the text as given.
    return SysError::withText("\"" + text + "\" is not an entry setfacl takes", EINVAL);
}

// A new default list starts from the owner, owning group and others of the
// access list, as setfacl starts one.
acl_t baseOfAccessList(const Item& item) {
    Acl access(readAcl(item, false));
    // Only the three base entries are copied, no named entries and no mask; an unreadable access
    // list gives an empty base, since eachEntry visits nothing.
    acl_t base = acl_init(3);
    eachEntry(access.acl, [&](acl_entry_t entry, acl_tag_t tag) {
        acl_entry_t copy = nullptr;
        if ((tag == ACL_USER_OBJ || tag == ACL_GROUP_OBJ || tag == ACL_OTHER) &&
            acl_create_entry(&base, &copy) == 0)
            acl_copy_entry(copy, entry);
        return true;
    });
    return base;
}

}  // namespace

Result<ItemBasics> LinuxItemChanges::basics(const std::string& path) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    struct stat st {};
    // Stats the opened descriptor, so the values describe the item that was opened, not whatever
    // the path names now.
    if (::fstatat(item->fd(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    return ItemBasics{st.st_mode & 07777, st.st_uid, st.st_gid, specialRights(*item)};
}

Status LinuxItemChanges::setPermissions(const std::string& path, mode_t mode) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    if (item->isLink()) {
        return SysError::fromErrno(EOPNOTSUPP);
    }
    // fchmod refuses O_PATH descriptors; the /proc path names the same inode.
    const int rc = item->ioFd() >= 0 ? ::fchmod(item->ioFd(), mode)
                                     : ::chmod(item->descriptorPath().c_str(), mode);
    if (rc != 0) {
        return SysError::fromErrno(errno);
    }
    return changeHeld(*item, std::nullopt, mode);
}

Status LinuxItemChanges::setGroup(const std::string& path, const std::string& group) {
    // The group is resolved before the item is opened, so an unknown name fails without touching
    // the file.
    const auto gid = LinuxAccounts().groupNamed(group);
    if (!gid) {
        return SysError::withText("There is no group named \"" + group + "\"", EINVAL);
    }
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    return files_.setGroup(*item, *gid);
}

Result<std::string> LinuxItemChanges::aclText(const std::string& path, bool defaultAcl) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    if (item->isLink()) {
        return SysError::fromErrno(EOPNOTSUPP);
    }
    Acl acl(readAcl(*item, defaultAcl));
    if (!acl.acl) {
        return SysError::fromErrno(errno);
    }
    // A list with no entries, such as a folder without a default list, gives an empty string
    // rather than an error.
    return acl_entries(acl.acl) > 0 ? shortText(acl.acl) : std::string();
}

Result<AclPair> LinuxItemChanges::aclLists(const std::string& path) {
    auto item = files_.open(path);
    if (!item)
        return item.error();
    return LinuxAclStore().readAcls(*item);
}

Status LinuxItemChanges::changeAcl(const std::string& path, const AclEdit& edit) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    // A link has no list of its own; its target is not what was shown.
    if (item->isLink() || (edit.defaultAcl && item->kind() != FileKind::Directory)) {
        return SysError::fromErrno(EOPNOTSUPP);
    }
    // An empty replacement of the default list deletes it outright instead of writing a list.
    if (edit.replace && edit.defaultAcl && edit.replace->empty()) {
        if (acl_delete_def_file(item->descriptorPath().c_str()) != 0) {
            return SysError::fromErrno(errno);
        }
        return {};
    }
    Acl acl(edit.replace ? acl_from_text(edit.replace->c_str()) : readAcl(*item, edit.defaultAcl));
    if (!acl.acl) {
        // A replacement that acl_from_text rejects is reported as an unreadable entry; a failed
        // read reports errno.
        return edit.replace ? unreadableEntry(*edit.replace) : SysError::fromErrno(errno);
    }
    if (!edit.replace && edit.defaultAcl && acl_entries(acl.acl) == 0) {
        // Editing an empty default list starts from the access list's base entries, so the result
        // has the entries a valid list needs.
        acl.reset(baseOfAccessList(*item));
    }
    // A replacement text keeps whatever mask it states; otherwise a mask entry among the added
    // entries keeps the one given.
    bool maskGiven = static_cast<bool>(edit.replace);
    for (const auto& text : edit.modify) {
        const auto parsed = parsedEntries(text, false);
        if (!parsed)
            return unreadableEntry(text);
        const bool added = eachEntry(parsed->acl, [&](acl_entry_t entry, acl_tag_t tag) {
            maskGiven = maskGiven || tag == ACL_MASK;
            acl_entry_t target = sameEntry(acl.acl, entry);
            // An entry with the same tag and id is overwritten in place, otherwise one is
            // appended; a failed create stops the walk and errno is reported.
            if (!target && acl_create_entry(&acl.acl, &target) != 0)
                return false;
            acl_copy_entry(target, entry);
            return true;
        });
        if (!added)
            return SysError::fromErrno(errno);
    }
    for (const auto& text : edit.remove) {
        const auto parsed = parsedEntries(text, true);
        if (!parsed)
            return unreadableEntry(text);
        // The owner, the owning group and others always have an entry.
        const bool named = eachEntry(parsed->acl, [&](acl_entry_t entry, acl_tag_t tag) {
            // A base or mask tag ends the walk with false and so fails; a named entry not in the
            // list is passed over without error.
            if (tag != ACL_USER && tag != ACL_GROUP)
                return false;
            if (acl_entry_t found = sameEntry(acl.acl, entry))
                acl_delete_entry(acl.acl, found);
            return true;
        });
        if (!named)
            return SysError::withText("\"" + text + "\" can't be removed: only named entries can",
                                      EINVAL);
    }
    // The mask becomes the union of the owning group and all named entries, e.g. g::r-- and
    // u:1000:rw- give m::rw-.
    if (!maskGiven && acl_calc_mask(&acl.acl) != 0) {
        return SysError::fromErrno(errno);
    }
    // Checked before writing, so a list missing a base entry or with a named entry repeated never
    // reaches the file system.
    if (acl_valid(acl.acl) != 0) {
        return SysError::withText("The access list " + shortText(acl.acl) + " is not valid",
                                  EINVAL);
    }
    if (writeAcl(*item, edit.defaultAcl, acl.acl) != 0) {
        return SysError::fromErrno(errno);
    }
    Acl after(readAcl(*item, edit.defaultAcl));
    // A file system may accept a list yet keep a different one; any difference on reread is
    // reported with the list as it is now.
    if (!after.acl || acl_cmp(after.acl, acl.acl) != 0) {
        return SysError::withText("The change did not hold: the access list is " +
                                  (after.acl ? shortText(after.acl) : std::string("unreadable")));
    }
    return {};
}

Result<std::optional<bool>> LinuxItemChanges::userImmutable(const std::string& path) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    // Only regular files and folders are asked; any other kind gives no answer rather than an
    // error.
    if (!item->isRegularOrFolder()) {
        return std::optional<bool>();
    }
    auto locks = flags_.read(*item);
    if (!locks) {
        return locks.error();
    }
    return std::optional<bool>(locks->immutable);
}

Status LinuxItemChanges::setUserImmutable(const std::string& path, bool locked) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    return flags_.setImmutable(*item, locked);
}

Result<std::optional<std::string>> LinuxItemChanges::attribute(const std::string& path,
                                                               const std::string& name) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    const auto value = LinuxXattrView().value(*item, name);
    if (!value) {
        // A missing attribute is reported as none, not as a failure.
        if (value.error().code == ENODATA)
            return std::optional<std::string>();
        return value.error();
    }
    return std::optional<std::string>(std::string(value->begin(), value->end()));
}

Status LinuxItemChanges::setAttribute(const std::string& path, const std::string& name,
                                      const std::optional<std::string>& value) {
    auto item = files_.open(path);
    if (!item) {
        return item.error();
    }
    if (!value) {
        return LinuxXattrView().remove(*item, name);
    }
    // Values are written only under the "user." namespace; flags 0 create the attribute or replace
    // an existing value.
    const std::string fullName = "user." + name;
    const int rc = item->ioFd() >= 0 ? ::fsetxattr(item->ioFd(), fullName.c_str(), value->data(),
                                                   value->size(), 0)
                                     : ::setxattr(item->descriptorPath().c_str(), fullName.c_str(),
                                                  value->data(), value->size(), 0);
    if (rc != 0) {
        return SysError::fromErrno(errno);
    }
    return {};
}

Result<std::string> LinuxItemChanges::resolveLinks(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        // Unlike resolvingSymlinks, a failure here is returned with errno rather than hidden
        // behind the unresolved path.
        return SysError::fromErrno(errno);
    }
    return std::string(resolved.get());
}

}  // namespace gw::platform
