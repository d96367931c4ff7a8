#include "app/inspection/access_plan.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <QCoreApplication>

#include "platform/acl_changes.h"

using namespace Qt::StringLiterals;

namespace gw::inspection {
namespace {

using platform::AclRow;
using platform::AclRows;
using platform::AclTag;

constexpr unsigned kWrite = 2, kExecute = 1;
constexpr int kRounds = 4;  // each round clears what the last one uncovered

unsigned rightsOf(const AclRows& rows, AclTag tag, unsigned id) {
    const AclRow* row = platform::findAclRow(rows, tag, id);
    return row ? row->rights : 0;
}

bool hasMask(const AclRows& rows) {
    return platform::findAclRow(rows, AclTag::mask, 0) != nullptr;
}

// The rights the kernel gives the account by these rows: the owner's entry,
// else its own named entry, else every group entry it matches, else
// others'; named and group entries under the mask.
unsigned effectiveRights(const AclRows& rows, const platform::AccountFacts& account,
                         const platform::StepFacts& item) {
    if (account.uid == item.uid)
        return rightsOf(rows, AclTag::owner, 0);
    const unsigned mask = hasMask(rows) ? rightsOf(rows, AclTag::mask, 0) : 7;
    if (const AclRow* own = platform::findAclRow(rows, AclTag::user, account.uid))
        return own->rights & mask;
    bool matched = false;
    unsigned rights = 0;
    for (const auto& row : rows) {
        if ((row.tag == AclTag::owningGroup && account.isMember(item.gid)) ||
            (row.tag == AclTag::group && account.isMember(row.id))) {
            matched = true;
            rights |= row.rights;
        }
    }
    return matched ? rights & mask : rightsOf(rows, AclTag::other, 0);
}

// The account's entry given WANT besides what it has now, and the mask
// widened for it alone: every other entry under the mask loses what the
// wider mask would newly hand it, so that nobody else's rights move.
AclRows grant(AclRows rows, const platform::AccountFacts& account, const platform::StepFacts& item,
              unsigned want) {
    const bool owner = item.uid == account.uid;
    const AclTag tag = owner ? AclTag::owner : AclTag::user;
    const unsigned id = owner ? 0 : account.uid;
    const unsigned rights = effectiveRights(rows, account, item) | want;
    if (AclRow* found = platform::findAclRow(rows, tag, id))
        found->rights = rights;
    else
        rows.push_back({tag, id, rights});
    if (owner)
        return rows;
    const bool masked = hasMask(rows);
    const unsigned before = masked ? rightsOf(rows, AclTag::mask, 0) : 7;
    const unsigned widened = (masked ? before : rightsOf(rows, AclTag::owningGroup, 0)) | rights;
    const unsigned handedOn = widened & ~before;
    for (auto& row : rows) {
        if (row.tag == AclTag::mask)
            row.rights = widened;
        else if ((row.tag == AclTag::user && row.id != account.uid) || row.tag == AclTag::group ||
                 row.tag == AclTag::owningGroup)
            row.rights &= ~handedOn;
    }
    if (!masked)
        rows.push_back({AclTag::mask, 0, widened});
    return rows;
}

// What a cause on the way says no access list can change.
std::optional<QString> beyondAccessLists(const AccessBlocker& blocker) {
    switch (blocker.cause) {
        case BlockerCause::immutable:
        case BlockerCause::appendOnly:
            return QCoreApplication::translate("access_plan",
                                               "%1 is locked: an access list can't open it "
                                               "until it is unlocked")
                .arg(QString::fromStdString(blocker.path));
        case BlockerCause::readOnlyMount:
        case BlockerCause::noexecMount:
        case BlockerCause::noPermissionSupport:
        case BlockerCause::sticky:
        case BlockerCause::unknown:
            return QCoreApplication::translate("access_plan", "No access list can change this: %1")
                .arg(blocker.text);
        default:
            return std::nullopt;
    }
}

}  // namespace

AccessPlan planAccess(const std::string& path, const platform::AccountFacts& account,
                      AccessAction action, platform::AccessFacts& facts) {
    AccessPlan plan;
    auto steps = facts.walk(path, false);
    if (steps.empty() || !steps.back().facts ||
        steps.back().facts->kind == platform::FileKind::SymbolicLink) {
        plan.impossible = QCoreApplication::translate(
            "access_plan", "A link has no access list of its own; ask for its original instead");
        return plan;
    }
    const bool folder = steps.back().facts->kind == platform::FileKind::Directory;
    // The rights each blocked place needs, and the rows they started from.
    std::map<std::string, unsigned> needed;
    std::map<std::string, AclRows> original;
    for (int round = 0; round < kRounds; ++round) {
        const auto explanation = explainAccess(path, account, false, facts, &steps);
        const ActionVerdict* verdict = explanation.verdict(action);
        if (!verdict) {
            plan.impossible = QCoreApplication::translate(
                "access_plan", "That is not something one can do with this item");
            return plan;
        }
        if (verdict->allowed) {
            plan.alreadyAllowed = round == 0;
            break;
        }
        if (round + 1 == kRounds) {
            plan.impossible = QCoreApplication::translate(
                "access_plan", "No access-list change that allows it could be found");
            return plan;
        }
        for (const auto& blocker : verdict->blockers) {
            // The item's own lock: lifted first, as a step of the plan.
            if (blocker.cause == BlockerCause::immutable && blocker.path == path) {
                plan.unlock = true;
                steps.back().facts->immutable = false;
                continue;
            }
            if (auto why = beyondAccessLists(blocker)) {
                plan.impossible = why;
                return plan;
            }
            const bool onItem = blocker.path == path;
            unsigned want = kExecute;  // a folder in the way: search only
            if (blocker.cause == BlockerCause::folderNotWritable)
                want = kWrite | kExecute;
            else if (onItem)
                want = actionRights(action, folder);
            needed[blocker.path] |= want;
        }
        // Each place given what it needs, as a named entry (the owner's own
        // where the account owns it) with its mask widened by that alone.
        for (auto& step : steps) {
            const auto wants = needed.find(step.path);
            if (wants == needed.end() || !step.facts)
                continue;
            auto& item = *step.facts;
            if (!original.count(step.path))
                original[step.path] = platform::accessRowsOf(item);
            AclRows rows = grant(platform::accessRowsOf(item), account, item, wants->second);
            platform::sortAclRows(rows);
            platform::setAccessRows(item, rows);
        }
    }
    // The steps, from the top folder down, as entries and in words.
    const QString who = QString::fromStdString(account.name);
    for (const auto& step : steps) {
        const auto started = original.find(step.path);
        if (started == original.end())
            continue;
        const AclRows now = platform::accessRowsOf(*step.facts);
        const bool owner = step.facts->uid == account.uid;
        const unsigned rights =
            rightsOf(now, owner ? AclTag::owner : AclTag::user, owner ? 0 : account.uid);
        // Every entry that differs from what was there, the mask given so
        // that setfacl doesn't work out a wider one.
        const std::string entries = platform::aclEntriesBetween(
            started->second, now, "", true, false, [&](AclTag tag, unsigned id) {
                return tag == AclTag::group ? facts.groupName(id)
                       : id == account.uid  ? account.name
                                            : facts.userName(id);
            });
        if (entries.empty())
            continue;  // asked for, and already so
        const bool searchOnly = step.path != path && rights == kExecute;
        plan.steps.push_back(
            {step.path, entries,
             searchOnly
                 ? QCoreApplication::translate("access_plan",
                                               "let %1 pass through %2 (search only: what is in "
                                               "it stays unlisted to %1)")
                       .arg(who, QString::fromStdString(step.path))
                 : QCoreApplication::translate("access_plan", "give %1 %2 on %3")
                       .arg(who, QString::fromStdString(platform::aclRightsText(rights)),
                            QString::fromStdString(step.path)),
             started->second, now});
    }
    return plan;
}

}  // namespace gw::inspection
