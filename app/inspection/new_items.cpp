/*
 * Predicts the owner, group, mode and ACLs a new file and a new folder would get inside a given
 * folder. A folder with the setgid bit passes its group on, and new folders get the bit too. A
 * non-empty default ACL replaces the umask and is narrowed against the requested mode (0666 for
 * files, 0777 for folders). forecastNewItems builds both items, then surprisesOf lists settings
 * whose outcome a user might not expect; describeNewItems turns the forecast into one sentence per
 * item followed by those remarks.
 */
#include "app/inspection/new_items.h"

#include <algorithm>

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace gw::inspection {

namespace {

using platform::AclEntryFacts;
using Tag = AclEntryFacts::Tag;

constexpr unsigned kSetGroupId = 02000;

// Bit 4 is r, 2 is w, 1 is x; for example 5 gives "r-x".
QString rightsText(unsigned rights) {
    return QString(rights & 4 ? u'r' : u'-') + (rights & 2 ? u'w' : u'-') +
           (rights & 1 ? u'x' : u'-');
}

// The kernel's posix_acl_create_masq: the requested mode and the default
// ACL narrow each other. True where the ACL says more than a mode can (a
// named entry or a mask), and is then kept as the item's access ACL.
bool maskWithMode(std::vector<AclEntryFacts>& acl, unsigned& modeBits) {
    // For example, default ACL user::rwx, group::r-x, other::--- with mode 0666: the owner entry
    // becomes rw-, other strips the mode to 0660, then the group entry becomes r-- and the mode
    // 0640, and the result is false.
    unsigned mode = modeBits & 0777u;
    bool notEquivalent = false;
    AclEntryFacts* groupObj = nullptr;
    AclEntryFacts* mask = nullptr;
    for (auto& entry : acl) {
        switch (entry.tag) {
            case Tag::userObj:
                entry.rights &= (mode >> 6) & 7u;
                mode &= (entry.rights << 6) | ~0700u;
                break;
            case Tag::user:
            case Tag::group:
                notEquivalent = true;
                break;
            case Tag::groupObj:
                groupObj = &entry;
                break;
            case Tag::other:
                entry.rights &= mode & 7u;
                mode &= entry.rights | ~07u;
                break;
            case Tag::mask:
                mask = &entry;
                notEquivalent = true;
                break;
        }
    }
    // With a mask, the mask takes the group-class role and is narrowed, while the owning group's
    // entry keeps its rights.
    if (AclEntryFacts* groupClass = mask ? mask : groupObj) {
        groupClass->rights &= (mode >> 3) & 7u;
        mode &= (groupClass->rights << 3) | ~070u;
    }
    // Bits above 0777 in the input are kept as they were.
    modeBits = (modeBits & ~0777u) | (mode & 0777u);
    return notEquivalent;
}

NewItem create(bool folderItem, const platform::StepFacts& folder,
               const platform::AccountFacts& account, unsigned umask) {
    NewItem item;
    item.owner = account.uid;
    const bool inherits = (folder.mode & kSetGroupId) != 0;
    item.group = inherits ? folder.gid : account.primaryGroup;
    item.mode = folderItem ? 0777u : 0666u;
    // The umask plays no part on this path. A folder copies the folder's default ACL unnarrowed;
    // the narrowed copy becomes its access ACL only when maskWithMode returns true.
    if (folder.defaultAcl && !folder.defaultAcl->empty()) {
        std::vector<AclEntryFacts> acl = *folder.defaultAcl;
        if (maskWithMode(acl, item.mode))
            item.acl = std::move(acl);
        if (folderItem)
            item.defaultAcl = *folder.defaultAcl;
    } else {
        item.mode &= ~umask & 0777u;
    }
    // Added after masking, and only for folders; files never get setgid this way.
    if (folderItem && inherits)
        item.mode |= kSetGroupId;
    return item;
}

// Returns the first entry with the tag, or null.
const AclEntryFacts* entryOf(const std::vector<AclEntryFacts>& acl, Tag tag) {
    const auto found =
        std::find_if(acl.begin(), acl.end(), [tag](const auto& e) { return e.tag == tag; });
    return found == acl.end() ? nullptr : &*found;
}

QStringList surprisesOf(const NewItemsForecast& forecast, const platform::StepFacts& folder,
                        const platform::AccountFacts& account, const GroupNames& groupName) {
    QStringList said;
    // Three octal digits, zero-padded: a umask of 022 reads "022".
    const QString umaskText = u"%1"_s.arg(forecast.umask, 3, 8, QChar(u'0'));
    if (folder.defaultAcl && !folder.defaultAcl->empty()) {
        const auto& acl = *folder.defaultAcl;
        if (const AclEntryFacts* mask = entryOf(acl, Tag::mask)) {
            // The warning needs both a mask without w and some named or group entry that grants w,
            // which the mask then removes.
            const bool groupClassWrites =
                std::any_of(acl.begin(), acl.end(), [](const AclEntryFacts& e) {
                    return (e.tag == Tag::user || e.tag == Tag::group || e.tag == Tag::groupObj) &&
                           (e.rights & 2u);
                });
            if (groupClassWrites && !(mask->rights & 2u)) {
                said << QCoreApplication::translate(
                            "new_items", "New files lose group write: the default ACL's mask is %1")
                            .arg(rightsText(mask->rights));
            }
        }
        if (forecast.umask != 0) {
            said << QCoreApplication::translate(
                        "new_items",
                        "The umask %1 plays no part here: the folder's default ACL decides")
                        .arg(umaskText);
        }
    } else if ((folder.mode & 020u) && (forecast.umask & 020u) &&
               folder.gid != account.primaryGroup) {
        // A folder the group shares, and new items the group can't change.
        said << QCoreApplication::translate("new_items",
                                            "New files lose group write: the umask is %1")
                    .arg(umaskText);
    }
    // Without setgid, new items get the user's primary group; this is said only when the user also
    // belongs to the folder's group.
    if (!(folder.mode & kSetGroupId) && folder.gid != account.primaryGroup &&
        account.isMember(folder.gid)) {
        said << QCoreApplication::translate(
                    "new_items",
                    "New folders won't keep the group %1: the folder has no setgid bit, so new "
                    "items get %2")
                    .arg(QString::fromStdString(groupName(folder.gid)),
                         QString::fromStdString(groupName(account.primaryGroup)));
    }
    return said;
}

}  // namespace

// Returns a pointer into steps, valid only while that vector lives unchanged; null when the last
// step is unknown or not a directory.
const platform::StepFacts* walkedFolder(const std::vector<platform::PathStep>& steps) {
    if (steps.empty() || !steps.back().facts ||
        steps.back().facts->kind != platform::FileKind::Directory)
        return nullptr;
    return &*steps.back().facts;
}

NewItemsForecast forecastNewItems(const platform::StepFacts& folder,
                                  const platform::AccountFacts& account, unsigned umask,
                                  const GroupNames& groupName) {
    NewItemsForecast forecast;
    // Only the permission bits of the umask are kept, so 07022 becomes 022.
    forecast.umask = umask & 0777u;
    forecast.file = create(false, folder, account, forecast.umask);
    forecast.folder = create(true, folder, account, forecast.umask);
    forecast.surprises = surprisesOf(forecast, folder, account, groupName);
    return forecast;
}

QStringList aclEntryTexts(const std::vector<AclEntryFacts>& entries,
                          const std::function<std::string(uid_t)>& userName,
                          const GroupNames& groupName, const QString& prefix) {
    QStringList texts;
    for (const auto& entry : entries) {
        QString tag;
        switch (entry.tag) {
            case Tag::userObj:
                tag = u"user::"_s;
                break;
            case Tag::user:
                tag = u"user:"_s + QString::fromStdString(userName(entry.id)) + u':';
                break;
            case Tag::groupObj:
                tag = u"group::"_s;
                break;
            case Tag::group:
                tag = u"group:"_s + QString::fromStdString(groupName(entry.id)) + u':';
                break;
            case Tag::mask:
                tag = u"mask::"_s;
                break;
            case Tag::other:
                tag = u"other::"_s;
                break;
        }
        // The prefix is put before every entry, e.g. "user:<name>:rwx" with the prefix in front.
        texts << prefix + tag + rightsText(entry.rights);
    }
    return texts;
}

QStringList describeNewItems(const NewItemsForecast& forecast,
                             const std::function<std::string(uid_t)>& userName,
                             const GroupNames& groupName) {
    const auto describe = [&](const NewItem& item, const QString& kind) {
        // The numeric mode is padded to four octal digits, so the setgid bit shows, e.g.
        // "rwxrwsr-x (2775)".
        QString line = QCoreApplication::translate("new_items", "%1: %2, group %3, %4 (%5)")
                           .arg(kind, QString::fromStdString(userName(item.owner)),
                                QString::fromStdString(groupName(item.group)),
                                symbolicMode(item.mode), u"%1"_s.arg(item.mode, 4, 8, QChar(u'0')));
        if (!item.acl.empty()) {
            line += QCoreApplication::translate("new_items", ", access list %1")
                        .arg(aclEntryTexts(item.acl, userName, groupName).join(u", "_s));
        }
        if (!item.defaultAcl.empty()) {
            line += QCoreApplication::translate("new_items",
                                                "; what is made inside it starts from the "
                                                "same default ACL");
        }
        return line;
    };
    return QStringList{
               describe(forecast.file, QCoreApplication::translate("new_items", "A file")),
               describe(forecast.folder, QCoreApplication::translate("new_items", "A folder"))} +
           forecast.surprises;
}

// Setuid marks position 2, setgid 5, sticky 8, in lower case when that x is set and upper case
// when it isn't: 02775 gives "rwxrwsr-x", 01666 gives "rw-rw-rwT".
QString symbolicMode(unsigned mode) {
    QString text =
        rightsText((mode >> 6) & 7u) + rightsText((mode >> 3) & 7u) + rightsText(mode & 7u);
    const auto mark = [&](qsizetype at, bool set, QChar lower, QChar upper) {
        if (set)
            text[at] = text[at] == u'x' ? lower : upper;
    };
    mark(2, mode & 04000u, u's', u'S');
    mark(5, mode & 02000u, u's', u'S');
    mark(8, mode & 01000u, u't', u'T');
    return text;
}

}  // namespace gw::inspection
