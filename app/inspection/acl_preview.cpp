#include "app/inspection/acl_preview.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include <QCoreApplication>

#include "app/inspection/access_explanation.h"
#include "platform/path_text.h"

using namespace Qt::StringLiterals;

namespace gw::inspection {
namespace {

using platform::AclRow;
using platform::AclRows;
using platform::AclTag;

// An id no account has: the stand-in for "a member of this group who is
// nobody in particular", and for everyone else.
constexpr uid_t kNoOne = 4294967294u;

// The walk with the item's own lists and mode as the edit would leave them.
std::vector<platform::PathStep> withLists(std::vector<platform::PathStep> steps,
                                          const platform::AclPair& lists) {
    // Assumes the walk reached the item: the only caller returns early on an empty walk or on one
    // whose last step has no facts.
    auto& item = *steps.back().facts;
    platform::setAccessRows(item, lists.access);
    // An empty default list is taken as no default list at all, so the folder is judged as having
    // none rather than an empty one.
    item.defaultAcl = lists.newItems.empty()
                          ? std::nullopt
                          : std::optional(platform::entryFactsOf(lists.newItems));
    return steps;
}

struct Touched {
    QString who;
    platform::AccountFacts account;
    bool named = true;  // its own entry changed, not only the mask over it
};

std::vector<Touched> touchedAccounts(const platform::AclPair& before,
                                     const platform::AclPair& after,
                                     const platform::StepFacts& item,
                                     platform::AccessFacts& facts) {
    // Both lists are walked so that an entry only added or only removed is caught too. An entry in
    // both with equal rights is left out. Keys are (tag, id), so each entry is held once and the
    // results come out ordered by tag, then id.
    std::set<std::pair<AclTag, unsigned>> changed;
    for (const auto* rows : {&before.access, &after.access}) {
        for (const auto& row : *rows) {
            const AclRow* was = platform::findAclRow(before.access, row.tag, row.id);
            const AclRow* now = platform::findAclRow(after.access, row.tag, row.id);
            if (!was || !now || was->rights != now->rights)
                changed.insert({row.tag, row.id});
        }
    }
    // A new mask reaches everyone in the group class.
    std::set<std::pair<AclTag, unsigned>> masked;
    // Example: before u:bob:r--,m::r-- and after u:bob:rw-,m::rw-, with g:staff:r-- in both.
    // Changed holds bob and the mask, and staff joins through masked, since a wider mask can
    // change what staff really gets.
    if (changed.count({AclTag::mask, 0})) {
        for (const auto* rows : {&before.access, &after.access}) {
            for (const auto& row : *rows) {
                if ((row.tag == AclTag::user || row.tag == AclTag::group ||
                     row.tag == AclTag::owningGroup) &&
                    !changed.count({row.tag, row.id}))
                    masked.insert({row.tag, row.id});
            }
        }
        changed.insert(masked.begin(), masked.end());
    }
    std::vector<Touched> touched;
    // A member of GID who is no one in particular: the no-one id in both id fields and GID as its
    // only group, so the judgement rests on the group's entry.
    const auto groupMember = [&](gid_t gid) {
        return platform::AccountFacts{facts.groupName(gid), kNoOne, kNoOne, {gid}};
    };
    for (const auto& [tag, id] : changed) {
        switch (tag) {
            case AclTag::owner:
            case AclTag::user: {
                // The owner's row has id 0, so its uid comes from the item. A user whom the
                // account lookup can't find is judged as that uid with no group of its own.
                const uid_t uid = tag == AclTag::owner ? item.uid : id;
                const std::string name = facts.userName(uid);
                auto account = facts.account(std::to_string(uid));
                touched.push_back(
                    {QString::fromStdString(name),
                     account.value_or(platform::AccountFacts{name, uid, kNoOne, {kNoOne}})});
                break;
            }
            case AclTag::owningGroup:
            case AclTag::group: {
                const gid_t gid = tag == AclTag::owningGroup ? item.gid : id;
                touched.push_back({QCoreApplication::translate("acl_preview", "the group %1")
                                       .arg(QString::fromStdString(facts.groupName(gid))),
                                   groupMember(gid)});
                break;
            }
            case AclTag::other:
                touched.push_back({QCoreApplication::translate("acl_preview", "everyone else"),
                                   {"everyone else", kNoOne, kNoOne, {kNoOne}}});
                break;
            case AclTag::mask:
                // The mask stands for nobody: continue goes on to the next entry, so the mask is
                // never pushed and the named flag below is not set for it.
                continue;
        }
        // False for an entry reached only through the mask. Such an account is reported only when
        // some action flips for it, while one whose own entry changed also gets a "nothing
        // changes" line.
        touched.back().named = !masked.count({tag, id});
    }
    return touched;
}

QString actionWord(AccessAction action) {
    switch (action) {
        case AccessAction::open:
            return QCoreApplication::translate("acl_preview", "open");
        case AccessAction::save:
            return QCoreApplication::translate("acl_preview", "save");
        case AccessAction::run:
            return QCoreApplication::translate("acl_preview", "run");
        case AccessAction::list:
            return QCoreApplication::translate("acl_preview", "list");
        case AccessAction::create:
            return QCoreApplication::translate("acl_preview", "add items to");
        case AccessAction::remove:
            return QCoreApplication::translate("acl_preview", "delete");
    }
    return {};
}

// "open", "open and save", "open, save and run"
QString joinedActions(const QStringList& words) {
    // No words give an empty string and one word gives itself. Three give "open, save and run":
    // all but the last joined by commas, then "and" before the last.
    if (words.size() < 2)
        return words.join(QString());
    return QCoreApplication::translate("acl_preview", "%1 and %2")
        .arg(words.mid(0, words.size() - 1).join(u", "_s), words.back());
}

// Bits 4, 2 and 1 are read, write and execute, as in one triplet of a mode: 6 reads "read and
// write", 0 reads "nothing".
QString rightsWords(unsigned rights) {
    QStringList words;
    if (rights & 4)
        words << QCoreApplication::translate("acl_preview", "read");
    if (rights & 2)
        words << QCoreApplication::translate("acl_preview", "write");
    if (rights & 1)
        words << QCoreApplication::translate("acl_preview", "execute");
    return words.isEmpty() ? QCoreApplication::translate("acl_preview", "nothing")
                           : joinedActions(words);
}

QString namedIn(const AclRow& row, const platform::StepFacts& item, platform::AccessFacts& facts) {
    switch (row.tag) {
        case AclTag::owner:
            return QCoreApplication::translate("acl_preview", "the owner");
        case AclTag::user:
            return QString::fromStdString(facts.userName(row.id));
        // The owning group's row is named by the item's gid, not by the row's id.
        case AclTag::owningGroup:
            return QCoreApplication::translate("acl_preview", "the owning group (%1)")
                .arg(QString::fromStdString(facts.groupName(item.gid)));
        case AclTag::group:
            return QCoreApplication::translate("acl_preview", "the group %1")
                .arg(QString::fromStdString(facts.groupName(row.id)));
        case AclTag::mask:
            return QCoreApplication::translate("acl_preview", "the mask");
        case AclTag::other:
            return QCoreApplication::translate("acl_preview", "everyone else");
    }
    return {};
}

}  // namespace

QStringList aclEditEffects(const std::string& path, const platform::AclPair& before,
                           const platform::AclPair& after, platform::AccessFacts& facts) {
    QStringList lines;
    // An item the walk can't reach, or has no facts for, gets no lines at all.
    const auto steps = facts.walk(path, false);
    if (steps.empty() || !steps.back().facts)
        return lines;
    const auto& item = *steps.back().facts;
    const auto stepsBefore = withLists(steps, before);
    const auto stepsAfter = withLists(steps, after);
    const QString name = QString::fromStdString(platform::lastPathComponent(path));
    const AclRow* maskBefore = platform::findAclRow(before.access, AclTag::mask, 0);
    const AclRow* maskAfter = platform::findAclRow(after.access, AclTag::mask, 0);
    // Appended to every line below, but only when the edit leaves a mask that is new or has
    // different rights. A mask the edit removes gets no note.
    const QString maskNote =
        maskAfter && (!maskBefore || maskBefore->rights != maskAfter->rights)
            ? QCoreApplication::translate("acl_preview", " (the mask becomes %1)")
                  .arg(QString::fromStdString(platform::aclRightsText(maskAfter->rights)))
            : QString();
    for (const auto& [who, account, named] : touchedAccounts(before, after, item, facts)) {
        // Both judgements use walks that differ only in the item's lists, so a verdict that flips
        // between them comes from the edit.
        const auto was = explainAccess(path, account, false, facts, &stepsBefore);
        const auto will = explainAccess(path, account, false, facts, &stepsAfter);
        QStringList gains, losses;
        for (const auto& verdict : will.actions) {
            const ActionVerdict* earlier = was.verdict(verdict.action);
            // An action that is judged only after the edit, or judged the same both times, says
            // nothing.
            if (!earlier || earlier->allowed == verdict.allowed)
                continue;
            (verdict.allowed ? gains : losses) << actionWord(verdict.action);
        }
        if (!gains.isEmpty())
            lines << QCoreApplication::translate("acl_preview", "%1 will be able to %2 %3%4")
                         .arg(who, joinedActions(gains), name, maskNote);
        if (!losses.isEmpty())
            lines << QCoreApplication::translate("acl_preview",
                                                 "%1 will no longer be able to %2 %3%4")
                         .arg(who, joinedActions(losses), name, maskNote);
        // An account whose own entry changed but which neither gains nor loses is still told so.
        // Accounts reached only through the mask stay silent unless something flips.
        if (gains.isEmpty() && losses.isEmpty() && named)
            lines << QCoreApplication::translate("acl_preview",
                                                 "Nothing changes for %1 on %2 itself%3")
                         .arg(who, name, maskNote);
    }
    // What new items inside start with: rights, not actions, as nothing is
    // there yet to judge.
    for (const auto* rows : {&before.newItems, &after.newItems}) {
        // Rows of the old list that are gone or changed are told in the first pass, and rows found
        // only in the new list in the second.
        for (const auto& row : *rows) {
            const AclRow* was = platform::findAclRow(before.newItems, row.tag, row.id);
            const AclRow* now = platform::findAclRow(after.newItems, row.tag, row.id);
            if (rows == &after.newItems && was)
                continue;  // both lists have it: said once, from the first
            if (was && now && was->rights == now->rights)
                continue;
            // A row missing from the new list was dropped by the edit, so new items would give
            // that entry nothing.
            lines << (now ? QCoreApplication::translate("acl_preview",
                                                        "New items inside will give %1 %2")
                                .arg(namedIn(row, item, facts), rightsWords(now->rights))
                          : QCoreApplication::translate(
                                "acl_preview", "New items inside will no longer give %1 anything")
                                .arg(namedIn(row, item, facts)));
        }
    }
    return lines;
}

}  // namespace gw::inspection
