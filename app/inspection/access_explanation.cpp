/*
 * Turns facts about the steps of a path and about an account into a verdict, with reasons, for
 * each thing the account might do with the item there. explainAccess walks the path twice when the
 * item is a link: once without following it, for deleting, and once following it, for the rest. It
 * then judges four actions, chosen by whether the item is a folder. For each action a Judge, which
 * holds the account and the wording, first checks the folders passed on the way and then the
 * checks that action needs. Each check appends its blockers in a fixed order. An action is allowed
 * only when nothing was appended and the item was seen. The remaining functions turn a verdict
 * into a sentence, a headline or a note.
 */
#include "access_explanation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <span>

#include <QCoreApplication>
#include <QFile>

#include "path_display.h"

using namespace Qt::StringLiterals;

namespace gw::inspection {
namespace {

using platform::AccessFacts;
using platform::AccountFacts;
using platform::AclEntryFacts;
using platform::FileKind;
using platform::PathStep;
using platform::StepFacts;

// Bit values within one rwx triplet, so they can be matched against a mode shifted to that
// triplet; write and execute together make 3.
constexpr unsigned kRead = 4, kWrite = 2, kExecute = 1;

// Keeps the special and permission bits, prints them in octal and pads to three digits: 0100640
// gives "640", 05 gives "005", 04755 gives "4755".
QString modeText(unsigned mode) {
    return QString::number(mode & 07777u, 8).rightJustified(3, u'0');
}

bool isFolder(const StepFacts& facts) {
    return facts.kind == FileKind::Directory;
}

// The kernel's permission check for one class of rights, and which part of
// the item's rights decided a refusal.
struct Permission {
    // Read only when granted is false; mode means the ordinary owner, group and other bits
    // decided.
    bool granted = false;
    BlockerCause cause = BlockerCause::mode;
};

// Requires every bit of want in the one class of rights that applies, tried in this order: the
// execute-bit rule, root, owner, an access-list named user, access-list groups, the owning group,
// and others. grants masks with want, so bits left above the triplet after a shift don't matter:
// mode 0750 >> 3 is 075, and 075 & 4 is 4, so read is granted to a group member.
Permission checkRights(const StepFacts& item, const AccountFacts& account, unsigned want) {
    const auto grants = [want](unsigned rights) { return (rights & want) == want; };
    // A non-folder with no x bit anywhere refuses execute even to root. Folders skip this rule, so
    // root still passes execute on a folder with mode 0600.
    if (want & kExecute && !isFolder(item) && (item.mode & 0111u) == 0) {
        return {false, BlockerCause::noExecuteBit};
    }
    // Root passes every check but execute, which needs some x bit.
    if (account.uid == 0) {
        return {true, BlockerCause::mode};
    }
    // The owner gets only the owner triplet, even where group or others would give more. The
    // access list is never consulted for the owner, so mode 0077 refuses the owner everything.
    if (account.uid == item.uid) {
        return {grants(item.mode >> 6), BlockerCause::mode};
    }
    if (item.acl) {
        // The mask caps named users and all groups. Without a mask entry it stays 7, so nothing is
        // taken away.
        unsigned mask = 7;
        for (const auto& entry : *item.acl) {
            if (entry.tag == AclEntryFacts::Tag::mask)
                mask = entry.rights;
        }
        for (const auto& entry : *item.acl) {
            // A named-user entry decides on its own. The cause is mask when the entry alone would
            // grant: an entry of rw (6) with mask r (4), asked for write, gives 6 & 4 = 4, so
            // write is refused, and since 6 grants write the cause is mask.
            if (entry.tag == AclEntryFacts::Tag::user && entry.id == account.uid) {
                return {grants(entry.rights & mask),
                        grants(entry.rights) ? BlockerCause::mask : BlockerCause::acl};
            }
        }
        // Every group entry the account belongs to counts, and one granting entry is enough.
        // groupObj stands for the item's owning group, so its gid is taken from the item.
        bool matched = false, granted = false, grantedUnmasked = false;
        for (const auto& entry : *item.acl) {
            const bool groupEntry =
                entry.tag == AclEntryFacts::Tag::groupObj || entry.tag == AclEntryFacts::Tag::group;
            const gid_t gid = entry.tag == AclEntryFacts::Tag::groupObj ? item.gid : entry.id;
            if (groupEntry && account.isMember(gid)) {
                matched = true;
                granted = granted || grants(entry.rights & mask);
                grantedUnmasked = grantedUnmasked || grants(entry.rights);
            }
        }
        if (matched) {
            return {granted, grantedUnmasked ? BlockerCause::mask : BlockerCause::acl};
        }
        // An access list with no entry matching the account falls back to the mode's low triplet.
        return {grants(item.mode), BlockerCause::mode};
    }
    // Without an access list, a member of the item's group is judged by the middle triplet only,
    // even if others get more.
    if (account.isMember(item.gid)) {
        return {grants(item.mode >> 3), BlockerCause::mode};
    }
    // Everyone else gets the low triplet, used unshifted.
    return {grants(item.mode), BlockerCause::mode};
}

// The texts name the account: "you", or its name.
struct Wording {
    // Held by reference, so a Wording, and the Judge that owns one, must not outlive the facts
    // handed to explainAccess.
    AccessFacts& facts;
    QString subject;  // "you" or the name, inside a clause
    QString Subject;  // at the start of a sentence

    QString owner(const StepFacts& item) const {
        return QString::fromStdString(facts.userName(item.uid));
    }
    QString group(const StepFacts& item) const {
        return QString::fromStdString(facts.groupName(item.gid));
    }
};

// The verb phrase that ends "don't let you …". Opening a folder means entering it, which is the
// execute right; opening a file means reading it.
QString rightWords(AccessAction action, bool folder) {
    switch (action) {
        case AccessAction::open:
            return folder ? QCoreApplication::translate("access_explanation", "enter it")
                          : QCoreApplication::translate("access_explanation", "read it");
        case AccessAction::save:
            return QCoreApplication::translate("access_explanation", "change it");
        case AccessAction::run:
            return QCoreApplication::translate("access_explanation", "run it");
        case AccessAction::list:
            return QCoreApplication::translate("access_explanation", "list what is in it");
        case AccessAction::create:
            return QCoreApplication::translate("access_explanation", "add items to it");
        case AccessAction::remove:
            return QCoreApplication::translate("access_explanation", "change what is in it");
    }
    // Reached only for a value outside the enum.
    return {};
}

// Keeps only the options that set ownership or permission masks, matched as prefixes. For the
// options rw, uid=1000, fmask=0022 it gives "uid=1000, fmask=0022".
QString relevantMountOptions(const platform::MountFacts& mount) {
    QStringList kept;
    for (const auto& option : mount.superOptions) {
        for (const char* key : {"uid=", "gid=", "umask=", "fmask=", "dmask="}) {
            if (option.rfind(key, 0) == 0)
                kept << QString::fromStdString(option);
        }
    }
    return kept.isEmpty() ? QCoreApplication::translate("access_explanation",
                                                        "none given, so the defaults apply")
                          : kept.join(u", "_s);
}

// An item without mount facts counts as storing permissions.
bool onDiskWithoutPermissions(const StepFacts& item) {
    return item.mount && storesNoPermissions(item.mount->fsType);
}

// Each method appends to out and none clears it, so the blockers from several calls pile up in the
// order the calls are made.
class Judge {
  public:
    Judge(const AccountFacts& account, Wording wording, bool protectedSymlinks)
        : account_(account), wording_(std::move(wording)), protectedSymlinks_(protectedSymlinks) {}

    // The folders a lookup passes (each searched), the links it follows,
    // and what could not be seen.
    void passFolders(std::span<const PathStep> chain, std::vector<AccessBlocker>& out) const {
        // The last folder passed: the one a following link sits in, which the sticky-link rule
        // needs.
        const PathStep* folder = nullptr;
        for (const auto& step : chain) {
            // A step that couldn't be read ends the walk, since nothing past it is known. Its
            // reason is added only when no earlier step has given one.
            if (!step.facts) {
                if (out.empty())
                    out.push_back(unseen(step));
                return;
            }
            // A link needs no search right of its own. Only the protected-link rule is checked,
            // and only once a folder has been passed.
            if (step.facts->kind == FileKind::SymbolicLink) {
                if (folder)
                    followLink(*folder, step, out);
                continue;
            }
            if (!isFolder(*step.facts))
                continue;
            folder = &step;
            // Passing through a folder needs only the search (execute) right. Every closed folder
            // is reported, not just the first.
            if (!checkRights(*step.facts, account_, kExecute).granted) {
                out.push_back(
                    {step.path, BlockerCause::folderClosed,
                     QCoreApplication::translate(
                         "access_explanation", "the folder %1 (owner %2, mode %3) is closed to %4")
                         .arg(pathText(step.path), wording_.owner(*step.facts),
                              modeText(step.facts->mode), wording_.subject)});
            }
        }
    }

    // Root is not spared: the rule guards against links planted for it.
    void followLink(const PathStep& folder, const PathStep& link,
                    std::vector<AccessBlocker>& out) const {
        // Refuses only in a folder that is sticky and writable by others, and only when neither
        // the follower nor the folder's owner owns the link. In /tmp (1777, owned by root), a link
        // owned by uid 1001 and followed by uid 1000 is blocked.
        const StepFacts& where = *folder.facts;
        const uid_t owner = link.facts->uid;
        if (!protectedSymlinks_ || !(where.mode & S_ISVTX) || !(where.mode & 0002) ||
            account_.uid == owner || where.uid == owner) {
            return;
        }
        out.push_back(
            {folder.path, BlockerCause::sticky,
             QCoreApplication::translate(
                 "access_explanation",
                 "the folder %1 is sticky and open to everyone, so the link %2 in it "
                 "is followed only for its owner (%3)")
                 .arg(pathText(folder.path), pathText(link.path), wording_.owner(*link.facts))});
    }

    AccessBlocker unseen(const PathStep& step) const {
        // A missing item gets its own wording; any other error is named by its strerror text.
        if (step.error == ENOENT) {
            return {step.path, BlockerCause::unknown,
                    QCoreApplication::translate("access_explanation", "%1 doesn't exist")
                        .arg(pathText(step.path))};
        }
        return {step.path, BlockerCause::unknown,
                QCoreApplication::translate(
                    "access_explanation",
                    "%1 could not be looked at (%2), so what lies past it isn't known")
                    .arg(pathText(step.path), QString::fromLocal8Bit(std::strerror(step.error)))};
    }

    // Checks the item's own rights. Refusals by the execute bit, the access list or the mask are
    // reported as such. A refusal by the mode on a disk without permissions is worded to point at
    // the mount options.
    void rights(const PathStep& step, AccessAction action, unsigned want,
                std::vector<AccessBlocker>& out) const {
        const StepFacts& item = *step.facts;
        const Permission permission = checkRights(item, account_, want);
        if (permission.granted)
            return;
        const QString words = rightWords(action, isFolder(item));
        switch (permission.cause) {
            case BlockerCause::noExecuteBit:
                out.push_back({step.path, permission.cause,
                               QCoreApplication::translate(
                                   "access_explanation",
                                   "it isn't marked as a program: no execute permission is set")});
                return;
            case BlockerCause::acl:
                out.push_back(
                    {step.path, permission.cause,
                     QCoreApplication::translate("access_explanation",
                                                 "its access list doesn't give %1 the right to %2")
                         .arg(wording_.subject, words)});
                return;
            case BlockerCause::mask:
                out.push_back(
                    {step.path, permission.cause,
                     QCoreApplication::translate(
                         "access_explanation",
                         "its access list lets %1 %2, but the list's mask takes that away")
                         .arg(wording_.subject, words)});
                return;
            default:
                break;
        }
        // Only refusals caused by the mode get this far.
        if (onDiskWithoutPermissions(item)) {
            out.push_back(noPermissionSupport(step, isFolder(item)));
            return;
        }
        out.push_back({step.path, BlockerCause::mode,
                       QCoreApplication::translate(
                           "access_explanation",
                           "its permissions (owner %1, group %2, mode %3) don't let %4 %5")
                           .arg(wording_.owner(item), wording_.group(item), modeText(item.mode),
                                wording_.subject, words)});
    }

    // The folder wording names the folder, because the blocker lies on a folder other than the
    // item. The file wording speaks of "this disk".
    AccessBlocker noPermissionSupport(const PathStep& step, bool folder) const {
        const auto& mount = *step.facts->mount;
        const QString type = QString::fromStdString(mount.fsType);
        const QString options = relevantMountOptions(mount);
        if (folder) {
            return {step.path, BlockerCause::noPermissionSupport,
                    QCoreApplication::translate(
                        "access_explanation",
                        "the folder %1 is on a disk that doesn't store permissions (%2); its "
                        "rights come from the mount options: %3")
                        .arg(pathText(step.path), type, options)};
        }
        return {step.path, BlockerCause::noPermissionSupport,
                QCoreApplication::translate(
                    "access_explanation",
                    "this disk doesn't store permissions (%1); they come from its mount "
                    "options: %2")
                    .arg(type, options)};
    }

    // A change to the item itself (saving, adding to a folder).
    void changeable(const PathStep& step, bool appendCounts,
                    std::vector<AccessBlocker>& out) const {
        const StepFacts& item = *step.facts;
        // The read-only mount, lock and append-only checks are independent, so one item can
        // collect all three. create passes appendCounts false, so an append-only folder is not
        // refused new items, while save reports the flag.
        if (item.mount && item.mount->readOnly) {
            out.push_back({step.path, BlockerCause::readOnlyMount,
                           QCoreApplication::translate("access_explanation",
                                                       "the disk at %1 is mounted read-only")
                               .arg(pathText(item.mount->mountPoint))});
        }
        if (item.immutable) {
            out.push_back(
                {step.path, BlockerCause::immutable,
                 isFolder(item)
                     ? QCoreApplication::translate("access_explanation", "the folder %1 is locked")
                           .arg(pathText(step.path))
                     : QCoreApplication::translate("access_explanation", "it is locked")});
        }
        if (appendCounts && item.appendOnly) {
            out.push_back(
                {step.path, BlockerCause::appendOnly,
                 QCoreApplication::translate("access_explanation",
                                             "it only takes additions at its end (append-only)")});
        }
    }

    // Deleting or renaming is decided mostly by the holding folder: its mount, its lock, its write
    // and search rights, its sticky bit and its append-only flag. After that come the item's own
    // flags. The item's rights themselves are never checked.
    void removable(const PathStep& folder, const PathStep& step,
                   std::vector<AccessBlocker>& out) const {
        const StepFacts& parent = *folder.facts;
        const StepFacts& item = *step.facts;
        const QString where = pathText(folder.path);
        if (parent.mount && parent.mount->readOnly) {
            out.push_back({folder.path, BlockerCause::readOnlyMount,
                           QCoreApplication::translate("access_explanation",
                                                       "the disk at %1 is mounted read-only")
                               .arg(pathText(parent.mount->mountPoint))});
        }
        if (parent.immutable) {
            out.push_back(
                {folder.path, BlockerCause::immutable,
                 QCoreApplication::translate("access_explanation", "the folder %1 is locked")
                     .arg(where)});
        }
        if (!checkRights(parent, account_, kWrite | kExecute).granted) {
            if (onDiskWithoutPermissions(parent)) {
                out.push_back(noPermissionSupport(folder, true));
            } else {
                out.push_back({folder.path, BlockerCause::folderNotWritable,
                               QCoreApplication::translate(
                                   "access_explanation",
                                   "the folder %1 (owner %2, mode %3) doesn't let %4 change what "
                                   "is in it")
                                   .arg(where, wording_.owner(parent), modeText(parent.mode),
                                        wording_.subject)});
            }
        }
        // Under a sticky bit only root, the item's owner and the folder's owner pass. In /tmp
        // (1777, root), a file owned by uid 1001 can't be removed by uid 1000.
        if ((parent.mode & S_ISVTX) && account_.uid != 0 && account_.uid != item.uid &&
            account_.uid != parent.uid) {
            out.push_back({folder.path, BlockerCause::sticky,
                           QCoreApplication::translate(
                               "access_explanation",
                               "the folder %1 lets only an item's owner (here %2) or its own owner "
                               "(%3) delete or rename what is in it")
                               .arg(where, wording_.owner(item), wording_.owner(parent))});
        }
        if (parent.appendOnly) {
            out.push_back(
                {folder.path, BlockerCause::appendOnly,
                 QCoreApplication::translate("access_explanation",
                                             "the folder %1 only takes additions (append-only)")
                     .arg(where)});
        }
        if (item.immutable) {
            out.push_back({step.path, BlockerCause::immutable,
                           QCoreApplication::translate("access_explanation", "it is locked")});
        }
        if (item.appendOnly) {
            out.push_back(
                {step.path, BlockerCause::appendOnly,
                 QCoreApplication::translate("access_explanation",
                                             "it only takes additions at its end (append-only)")});
        }
    }

  private:
    // A reference: the Judge must not outlive the account passed to explainAccess.
    const AccountFacts& account_;
    Wording wording_;
    bool protectedSymlinks_;
};

// The folder an item sits in: a lookup may have passed others after it
// ("..") or links.
const PathStep& holdingFolder(std::span<const PathStep> chain, const PathStep& item) {
    // The parent is the text before the last slash: "/a/b" gives "/a", and "/a" (slash at 0) gives
    // "/".
    const auto slash = item.path.rfind('/');
    const std::string parent = slash == 0 ? "/" : item.path.substr(0, slash);
    // Backwards by index: clang-tidy 14 can't read libstdc++ 12's reverse_view.
    for (size_t i = chain.size(); i-- > 0;) {
        const PathStep& step = chain[i];
        if (step.path == parent && step.facts && isFolder(*step.facts))
            return step;
    }
    // Falls back to the last step of the chain when no folder with the parent's path was seen.
    return chain.back();
}

std::span<const PathStep> withoutLast(const std::vector<PathStep>& steps) {
    // Every step but the last. An empty walk stays empty, since first(0) is the only valid length
    // then.
    return std::span<const PathStep>(steps).first(steps.empty() ? 0 : steps.size() - 1);
}

}  // namespace

// The rights of the item or folder acted on. Create and remove ask for 3 (write and execute),
// which removable checks on the holding folder.
unsigned actionRights(AccessAction action, bool folder) {
    switch (action) {
        case AccessAction::open:
            return folder ? kExecute : kRead;
        case AccessAction::list:
            return kRead;
        case AccessAction::save:
            return kWrite;
        case AccessAction::run:
            return kExecute;
        case AccessAction::create:
        case AccessAction::remove:
            return kWrite | kExecute;
    }
    // Reached only for a value outside the enum.
    return 0;
}

QString actionKey(AccessAction action) {
    switch (action) {
        case AccessAction::open:
            return u"open"_s;
        case AccessAction::save:
            return u"save"_s;
        case AccessAction::run:
            return u"run"_s;
        case AccessAction::list:
            return u"list"_s;
        case AccessAction::create:
            return u"create"_s;
        case AccessAction::remove:
            // The key for remove is "delete", matching the sentence wording.
            return u"delete"_s;
    }
    return {};
}

QString causeKey(BlockerCause cause) {
    // Indexed by the enum's numeric value, so the order here must match BlockerCause's declaration
    // exactly; a new cause needs its key at the same position.
    static const char* const kKeys[] = {"folderClosed",  "mode",
                                        "acl",           "mask",
                                        "immutable",     "appendOnly",
                                        "readOnlyMount", "noexecMount",
                                        "sticky",        "folderNotWritable",
                                        "noExecuteBit",  "noPermissionSupport",
                                        "unknown"};
    return QString::fromLatin1(kKeys[static_cast<int>(cause)]);
}

bool storesNoPermissions(const std::string& fsType) {
    static const char* const kTypes[] = {"vfat",  "msdos",   "fat", "exfat",   "ntfs",
                                         "ntfs3", "fuseblk", "hfs", "hfsplus", "udf"};
    // An exact, case-sensitive match on the mount's type name.
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* type) { return fsType == type; });
}

// The first verdict for the action, or null when it wasn't judged (save on a folder, list on a
// file). The pointer lasts only while actions is not changed.
const ActionVerdict* AccessExplanation::verdict(AccessAction action) const {
    for (const auto& entry : actions) {
        if (entry.action == action)
            return &entry;
    }
    return nullptr;
}

// False when no action was judged.
bool AccessExplanation::anyRefused() const {
    return std::any_of(actions.begin(), actions.end(),
                       [](const ActionVerdict& v) { return !v.allowed; });
}

AccessExplanation explainAccess(const std::string& path, const AccountFacts& account,
                                bool accountIsCaller, AccessFacts& facts,
                                const std::vector<PathStep>* givenSteps) {
    AccessExplanation explanation;
    explanation.accountName = QString::fromStdString(account.name);
    explanation.forCaller = accountIsCaller;
    for (const auto& module : facts.securityModules())
        explanation.securityModules << QString::fromStdString(module);
    const QString name = QString::fromStdString(account.name);
    // The Judge keeps references to account and facts, both of which live for this whole call.
    const Judge judge(
        account,
        Wording{facts,
                accountIsCaller ? QCoreApplication::translate("access_explanation", "you") : name,
                accountIsCaller ? QCoreApplication::translate("access_explanation", "You") : name},
        facts.protectedSymlinks());

    // The item itself, for deleting; what it leads to, for everything else.
    const std::vector<PathStep> itemSteps = givenSteps ? *givenSteps : facts.walk(path, false);
    // Whether the last step, the item itself with no final link followed, could be read.
    const bool itemSeen = !itemSteps.empty() && itemSteps.back().facts.has_value();
    const bool isLink = itemSeen && itemSteps.back().facts->kind == FileKind::SymbolicLink;
    // Walked a second time only for a link; otherwise the same steps serve every action.
    const std::vector<PathStep> steps = isLink ? facts.walk(path, true) : itemSteps;
    const bool seen = !steps.empty() && steps.back().facts.has_value();
    explanation.isFolder = seen && isFolder(*steps.back().facts);
    const bool folder = explanation.isFolder;
    // Judged on the followed target's mount, so a link on one disk pointing to another reports the
    // target's disk.
    if (seen && onDiskWithoutPermissions(*steps.back().facts)) {
        const auto& mount = *steps.back().facts->mount;
        explanation.noPermissionSupport =
            QCoreApplication::translate(
                "access_explanation",
                "This disk doesn't store permissions (%1); they come from its mount options: %2")
                .arg(QString::fromStdString(mount.fsType), relevantMountOptions(mount));
    }

    // Each action starts refused with no blockers and becomes allowed only if no check appends
    // anything.
    const auto judgeAction = [&](AccessAction action) {
        ActionVerdict verdict{action, false, {}};
        auto& out = verdict.blockers;
        if (action == AccessAction::remove) {
            // When the item itself couldn't be read, only the folders on its way can be reported,
            // and passFolders then adds the unseen step.
            if (!itemSeen) {
                judge.passFolders(itemSteps, out);
            } else if (itemSteps.size() < 2) {
                out.push_back({itemSteps.back().path, BlockerCause::unknown,
                               QCoreApplication::translate("access_explanation",
                                                           "the top folder can't be deleted")});
            } else {
                // The item is left out of the chain, so its own rights never count for deleting;
                // only the folders before it and the one holding it do.
                const auto chain = withoutLast(itemSteps);
                judge.passFolders(chain, out);
                judge.removable(holdingFolder(chain, itemSteps.back()), itemSteps.back(), out);
            }
        } else if (!seen) {
            // The target couldn't be read, so passFolders runs over every step and stops at the
            // unreadable one.
            judge.passFolders(steps, out);
        } else {
            const PathStep& item = steps.back();
            judge.passFolders(withoutLast(steps), out);
            switch (action) {
                case AccessAction::open:
                case AccessAction::list:
                    judge.rights(item, action, actionRights(action, folder), out);
                    break;
                case AccessAction::save:
                    judge.changeable(item, true, out);
                    judge.rights(item, action, actionRights(action, folder), out);
                    break;
                case AccessAction::create:
                    judge.changeable(item, false, out);
                    judge.rights(item, action, actionRights(action, folder), out);
                    break;
                case AccessAction::run:
                    judge.rights(item, action, actionRights(action, folder), out);
                    // A noexec mount is reported even when the rights refuse as well, so every
                    // reason is listed.
                    if (item.facts->mount && item.facts->mount->noexec) {
                        out.push_back({item.path, BlockerCause::noexecMount,
                                       QCoreApplication::translate(
                                           "access_explanation",
                                           "the disk at %1 doesn't allow running programs "
                                           "(noexec)")
                                           .arg(pathText(item.facts->mount->mountPoint))});
                    }
                    break;
                case AccessAction::remove:
                    // Never reached, since remove is handled above.
                    break;
            }
        }
        // A target that couldn't be read stays refused even when nothing on the way blocked,
        // because nothing shows it is allowed.
        if (out.empty() && (seen || action == AccessAction::remove)) {
            verdict.allowed = true;
        }
        // Ensures every refusal carries at least one reason.
        if (!verdict.allowed && out.empty()) {
            out.push_back({path, BlockerCause::unknown,
                           QCoreApplication::translate("access_explanation",
                                                       "the item could not be looked at")});
        }
        explanation.actions.push_back(std::move(verdict));
    };
    // Four actions in a fixed order, so the verdicts come out in the order the header lists them.
    if (folder) {
        for (auto action :
             {AccessAction::open, AccessAction::list, AccessAction::create, AccessAction::remove})
            judgeAction(action);
    } else {
        for (auto action :
             {AccessAction::open, AccessAction::save, AccessAction::run, AccessAction::remove})
            judgeAction(action);
    }
    return explanation;
}

std::optional<QString> changeableOnlyBy(bool itemShown, bool ownedByUser, const QString& owner,
                                        const QString& loginName) {
    // None when nothing is shown, when the user owns the item, when logged in as root, or when the
    // owner name is the literal "Unknown".
    if (!itemShown || ownedByUser || loginName == u"root"_s || owner == u"Unknown"_s)
        return std::nullopt;
    return QCoreApplication::translate("access_explanation",
                                       "Only %1 or an administrator can change these permissions")
        .arg(owner);
}

std::optional<QString> unreachableHeadline(const AccessExplanation& explanation) {
    const ActionVerdict* open = explanation.verdict(AccessAction::open);
    // A headline is given only when open is refused with reasons. Any unknown reason means the
    // explanation can't say, so none is given.
    if (!open || open->allowed || open->blockers.empty())
        return std::nullopt;
    for (const auto& blocker : open->blockers) {
        if (blocker.cause == BlockerCause::unknown)
            return std::nullopt;
    }
    return QCoreApplication::translate("access_summary", "Not able to open item");
}

QString verdictSentence(const AccessExplanation& explanation, const ActionVerdict& verdict) {
    return verdictSentenceHtml(explanation, verdict, nullptr);
}

QString verdictSentenceHtml(const AccessExplanation& explanation, const ActionVerdict& verdict,
                            const std::function<QString(const AccessBlocker&)>& clause) {
    // Plain text without a clause maker; rich text, every part escaped, with one.
    const auto part = [&clause](const QString& text) {
        // The translated templates are escaped as well, so markup in a translation shows as text.
        return clause ? text.toHtmlEscaped() : text;
    };
    const bool folder = explanation.isFolder;
    QString verb;
    switch (verdict.action) {
        case AccessAction::open:
            verb = QCoreApplication::translate("access_explanation", "open");
            break;
        case AccessAction::save:
            verb = QCoreApplication::translate("access_explanation", "save changes to");
            break;
        case AccessAction::run:
            verb = QCoreApplication::translate("access_explanation", "run");
            break;
        case AccessAction::list:
            verb = QCoreApplication::translate("access_explanation", "list what is in");
            break;
        case AccessAction::create:
            verb = QCoreApplication::translate("access_explanation", "create items in");
            break;
        case AccessAction::remove:
            verb = QCoreApplication::translate("access_explanation", "delete or rename");
            break;
    }
    const QString subject = explanation.forCaller
                                ? QCoreApplication::translate("access_explanation", "You")
                                : explanation.accountName;
    const QString thing = folder ? QCoreApplication::translate("access_explanation", "this folder")
                                 : QCoreApplication::translate("access_explanation", "this file");
    if (verdict.allowed) {
        return part(QCoreApplication::translate("access_explanation", "%1 can %2 %3."))
            .arg(part(subject), part(verb), part(thing));
    }
    QStringList reasons;
    for (const auto& blocker : verdict.blockers)
        reasons << (clause ? clause(blocker) : blocker.text);
    // Only the "; " separator is escaped, not the reasons. With no clause everything stays plain.
    return part(QCoreApplication::translate("access_explanation", "%1 can't %2 %3: %4."))
        .arg(part(subject), part(verb), part(thing), reasons.join(part(u"; "_s)));
}

QString securityModulesNote(const AccessExplanation& explanation) {
    // An empty note lets the caller skip it.
    if (explanation.securityModules.isEmpty())
        return {};
    return QCoreApplication::translate(
               "access_explanation",
               "%1 is active on this system and may refuse more than the permissions say.")
        .arg(explanation.securityModules.join(u" and "_s));
}

}  // namespace gw::inspection
