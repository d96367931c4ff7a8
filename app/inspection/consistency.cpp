/*
 * Finds settings in an item's mode and default ACL that work against each other, and offers a
 * one-step repair for each. For a folder, consistencyWarnings checks the mode for read without
 * search (group or others) and for everyone-writable without the sticky bit. It then checks for
 * named ACL entries that new items would not inherit. For a regular file it checks execute for
 * group or others without the owner's, and write for others outside a sticky parent. Each warning
 * carries a sentence, a button label, and the mode bit or default-ACL entry its repair works on;
 * other kinds of file get no warnings.
 */
#include "app/inspection/consistency.h"

#include <algorithm>

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace gw::inspection {

namespace {

using platform::AclEntryFacts;
using Tag = AclEntryFacts::Tag;

// Three letters in mode order: 5 gives "r-x" and 0 gives "---".
QString rights(unsigned bits) {
    return QString(bits & 4 ? u'r' : u'-') + (bits & 2 ? u'w' : u'-') + (bits & 1 ? u'x' : u'-');
}

// Named entries of the folder's own list that its default list gives new
// items less of (or nothing, where there is no default list).
void defaultAclShortfalls(const platform::StepFacts& folder,
                          const std::function<std::string(uid_t)>& userName,
                          const std::function<std::string(gid_t)>& groupName,
                          std::vector<ConsistencyWarning>& warnings) {
    // Only a folder with an access ACL has named entries to compare; without one nothing is
    // warned.
    if (!folder.acl)
        return;
    const std::vector<AclEntryFacts> none;
    // A missing default list is treated as an empty one, so every named entry falls short, while
    // the sentence still tells the two cases apart.
    const auto& defaults = folder.defaultAcl ? *folder.defaultAcl : none;
    for (const auto& entry : *folder.acl) {
        if (entry.tag != Tag::user && entry.tag != Tag::group)
            continue;
        const auto given = std::find_if(defaults.begin(), defaults.end(), [&](const auto& d) {
            return d.tag == entry.tag && d.id == entry.id;
        });
        const unsigned newRights = given == defaults.end() ? 0 : given->rights;
        // Warns only when the folder grants something the default withholds. Folder u:bob:rwx with
        // default u:bob:r-x gives 7 & ~5 = 2, a shortfall; a default that gives more than the
        // folder is no shortfall.
        if ((entry.rights & ~newRights) == 0)
            continue;
        const bool user = entry.tag == Tag::user;
        const std::string name = user ? userName(entry.id) : groupName(entry.id);
        const QString who = user ? QString::fromStdString(name)
                                 : QCoreApplication::translate("consistency", "the group %1")
                                       .arg(QString::fromStdString(name));
        ConsistencyWarning warning;
        warning.sentence =
            given == defaults.end()
                ? (folder.defaultAcl
                       ? QCoreApplication::translate(
                             "consistency",
                             "New items here won't give %1 what this folder gives (%2): its "
                             "default ACL has no entry for them")
                       : QCoreApplication::translate(
                             "consistency",
                             "New items here won't give %1 what this folder gives (%2): the "
                             "folder has no default ACL"))
                      .arg(who, rights(entry.rights))
                : QCoreApplication::translate(
                      "consistency", "New items here give %1 only %2, where this folder gives %3")
                      .arg(who, rights(newRights), rights(entry.rights));
        warning.fixLabel = QCoreApplication::translate("consistency", "Give New Items the Same");
        // The fix entry is the union, so nothing the default already gave is taken away. In the
        // example above it is "u:bob:rwx", and folder r-- with default -wx gives "rwx".
        warning.defaultAclEntries = {std::string(user ? "u:" : "g:") + name + ":" +
                                     rights(entry.rights | newRights).toStdString()};
        warnings.push_back(std::move(warning));
    }
}

}  // namespace

std::vector<ConsistencyWarning> consistencyWarnings(
    const platform::StepFacts& item, const platform::StepFacts* parent,
    const std::function<std::string(uid_t)>& userName,
    const std::function<std::string(gid_t)>& groupName) {
    std::vector<ConsistencyWarning> warnings;
    if (item.kind == platform::FileKind::SymbolicLink)
        return warnings;  // a link's own mode means nothing
    const bool folder = item.kind == platform::FileKind::Directory;
    const unsigned mode = item.mode;
    // BIT is the mode bit the repair works on: added by the first four warnings below, taken away
    // for others' write. The default-ACL entries stay empty here.
    const auto warn = [&](QString sentence, QString fix, unsigned bit) {
        warnings.push_back(ConsistencyWarning{std::move(sentence), std::move(fix), bit, {}});
    };
    if (folder) {
        // With an access ACL the group bits are its mask: not the group's.
        if ((mode & 040u) && !(mode & 010u) && !item.acl) {
            warn(QCoreApplication::translate(
                     "consistency",
                     "The group may list this folder but not enter it: it sees the names "
                     "inside and can open none of them"),
                 QCoreApplication::translate("consistency", "Let the Group Enter"), 010u);
        }
        // Unlike the group check, this one applies with an access ACL too, since the others bits
        // stay the others' own.
        if ((mode & 04u) && !(mode & 01u)) {
            warn(QCoreApplication::translate(
                     "consistency",
                     "Others may list this folder but not enter it: they see the names inside "
                     "and can open none of them"),
                 QCoreApplication::translate("consistency", "Let Others Enter"), 01u);
        }
        // 02 is write for others. 01000 is the sticky bit, which lets only an item's owner, the
        // folder's owner or root delete or rename what is inside.
        if ((mode & 02u) && !(mode & 01000u)) {
            warn(QCoreApplication::translate(
                     "consistency",
                     "Anyone may delete or rename anything in this folder: everyone may write "
                     "to it and it isn't sticky"),
                 QCoreApplication::translate("consistency", "Make It Sticky"), 01000u);
        }
        defaultAclShortfalls(item, userName, groupName, warnings);
    } else if (item.kind == platform::FileKind::Regular) {
        // 011 is execute for group or others; either one without 0100, the owner's execute, warns.
        if ((mode & 011u) && !(mode & 0100u)) {
            warn(QCoreApplication::translate(
                     "consistency", "The group or others may run this file, but its owner may not"),
                 QCoreApplication::translate("consistency", "Let the Owner Run It"), 0100u);
        }
        // In a sticky folder such as /tmp a file open to all is a choice
        // people make on purpose; elsewhere it is seldom meant.
        if ((mode & 02u) && !(parent && (parent->mode & 01000u))) {
            warn(QCoreApplication::translate("consistency",
                                             "Anyone may change this file: everyone may write to "
                                             "it"),
                 QCoreApplication::translate("consistency", "Take Write from Others"), 02u);
        }
    }
    return warnings;
}

}  // namespace gw::inspection
