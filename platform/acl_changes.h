#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "accounts.h"

namespace gw::platform {

// The kinds of entry a POSIX ACL holds, in the order the kernel keeps them.
enum class AclTag { owner, user, owningGroup, group, mask, other };

// One entry: rights as three bits (read 4, write 2, execute 1).
struct AclRow {
    AclTag tag = AclTag::owner;
    unsigned id = 0;  // the named user's or group's id; 0 for the others
    unsigned rights = 0;
    bool operator==(const AclRow&) const = default;
};
using AclRows = std::vector<AclRow>;

// An item's two lists: what is allowed now, and what new items inside a
// folder start with (empty: none stored).
struct AclPair {
    AclRows access;
    AclRows newItems;
    bool operator==(const AclPair&) const = default;
};

// One entry of an edit, as "setfacl -m" and "-x" take it.
struct AclChangeEntry {
    std::string text;       // as written: what an error names
    bool newItems = false;  // "d:": the folder's default list
    bool removal = false;   // "-u:eve": the entry goes
    AclTag tag = AclTag::owner;
    unsigned id = 0;
    unsigned rights = 0;
    bool searchOnFolders = false;  // "X": execute for folders and for what can already run
    bool wholeList = false;        // "-d": the default list goes, as setfacl -k
};

struct AclChangeSet {
    std::vector<AclChangeEntry> entries;
};

// Whether an entry names a person or a group.
bool isNamedAclTag(AclTag tag);
// The entry of TAG and ID in ROWS; none where there is none.
const AclRow* findAclRow(const AclRows& rows, AclTag tag, unsigned id);
AclRow* findAclRow(AclRows& rows, AclTag tag, unsigned id);
// In the order the kernel keeps them.
void sortAclRows(AclRows& rows);
// As libacl's acl_calc_mask: the union of the group class, a mask made only
// where a named entry needs one, kept where there is one.
void recomputeAclMask(AclRows& rows);

// The entries that turn WAS into NOW, as parseAclChanges takes them:
// removals of named entries (and of the mask) gone from NOW, then every
// entry NOW holds differently; LIST in front of each ("d:" for the default
// list). A mask is named only with MASKGIVEN: otherwise it is left to be
// worked out. SEARCHONLY writes execute as "X". NAMEOF names a named entry.
using AclNameOf = std::function<std::string(AclTag tag, unsigned id)>;
std::string aclEntriesBetween(const AclRows& was, const AclRows& now, const std::string& list,
                              bool maskGiven, bool searchOnly, const AclNameOf& nameOf);

// "u:bob:rw-,g:devs:r-x,-u:eve,m::rwx,d:g:devs:rwx": entries separated by
// commas; "u", "g", "m", "o" or their long words; "d:" or "default:" for
// the default list; a leading "-" removes a named entry, and "-d" (or
// "-default") the whole default list. Rights are letters
// from "rwxX-", each at most once, or one octal digit. Strict: a name with
// no account, a bad letter, an entry given twice or the base entries
// removed is an error naming the entry, and there is no edit at all.
std::variant<AclChangeSet, std::string> parseAclChanges(const std::string& spec,
                                                        Accounts& accounts);

// What the edit makes of an item's lists, as setfacl would: an entry
// changed in place or added, a removal of an absent entry ignored, a
// default list started from the access list's base entries, and each list's
// mask recomputed as the union of its group class unless the edit sets it.
// CANRUN: the item is a folder or has an execute bit (for "X"). An edit of
// the default list on anything but a folder is an error naming the entry;
// with SKIPNEWITEMS those entries are left out instead (files inside a tree).
std::variant<AclPair, std::string> applyAclChanges(const AclPair& current, const AclChangeSet& edit,
                                                   bool folder, bool canRun,
                                                   bool skipNewItems = false);

// "rw-", as getfacl prints rights; "r-X" for SEARCHONLY's execute.
std::string aclRightsText(unsigned rights, bool searchOnly = false);

// The lists as the kernel keeps them in system.posix_acl_access and
// system.posix_acl_default (a version, then tag, rights and id of each
// entry, little-endian). None for bytes that aren't a list in that form.
std::optional<AclRows> decodeAclAttribute(const std::string& bytes);
std::string encodeAclAttribute(const AclRows& rows);
// The access list a mode stands for where none is stored.
AclRows aclRowsFromMode(mode_t mode);

// The mode's nine bits an access list stands for (the mask as the group's
// where there is one).
mode_t aclModeBits(const AclRows& access);

}  // namespace gw::platform
