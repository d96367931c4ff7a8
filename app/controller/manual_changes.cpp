/*
 * Carries out the single changes made by hand from the detail panels. Each action reads the shown
 * item from the ResetController and returns early when no item is shown or the change is refused,
 * showing the reason in an alert. Otherwise it builds one Change and passes it to runChange, with
 * an outcome handler from reportedUnder. The remaining members read access lists, accounts and the
 * caller's groups for the panels, and getOriginalFile loads a link's target in place of the link.
 */
#include "app/controller/manual_changes.h"

#include <bit>

#include <QCoreApplication>

#include "app/controller/reset_controller.h"
#include "app/controller/reset_flow.h"
#include "basalt/desktop/alerts.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

unsigned bits(const inspection::PermissionsBranch& branch) {
    // One octal digit from the read, write and execute flags; read and execute alone give 5.
    return (branch.read ? 4U : 0U) | (branch.write ? 2U : 0U) | (branch.execute ? 1U : 0U);
}

}  // namespace

// The single changes the user makes by hand from the detail panels.

std::function<void(const ChangeOutcome&)> ManualChanges::reportedUnder(const QString& title) {
    // Success schedules a refresh, a dismissed change says nothing, and anything else shows an
    // alert under the title.
    return [this, title](const ChangeOutcome& outcome) {
        if (outcome.result == ChangeOutcome::Result::done)
            controller_.scheduleRefresh();
        else if (outcome.result != ChangeOutcome::Result::dismissed)
            controller_.showAlert(title, outcome.reason);
    };
}

bool ManualChanges::refusedOnThisDisk(const QString& title) {
    if (controller_.permissionsAreStored())
        return false;
    // The alert's text is the explanation's own reason why permissions aren't stored.
    controller_.showAlert(title, *controller_.accessExplanation()->noPermissionSupport);
    return true;
}

bool ManualChanges::refusedAsTheSystems(const QString& title) {
    if (!controller_.systemItemReason())
        return false;
    controller_.showAlert(title, *controller_.systemItemReason());
    return true;
}

void ManualChanges::manuallyTogglePermission(unsigned bit) {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to alter the permissions");
    // Only a disk without stored permissions stops a bit toggle; system items are not checked
    // here.
    if (!controller_.info().url || refusedOnThisDisk(title)) {
        return;
    }
    // The bit flips from what the record shows, which is what the user is
    // looking at; every other bit, the special ones included, keeps what the
    // item has when the change runs.
    const auto& info = controller_.info();
    // Rebuilds the displayed mode: owner rw-, group r--, other r-- and no special bits give 0644,
    // so toggling 0002 turns it on.
    const unsigned current =
        (bits(info.owner) << 6) | (bits(info.group) << 3) | bits(info.other) | info.special.bits;
    const bool turningOn = (current & bit) == 0;
    // Exactly one bit within 07777 is accepted; 0, 06 or 010000 raise a diagnostic alert and
    // nothing runs.
    if (!std::has_single_bit(bit) || (bit & ~07777U) != 0) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("manual_changes", "Something went wrong"),
            QCoreApplication::translate("manual_changes",
                                        "Probably a value, level combination doesn't match."),
            u"FileInfo.manuallyTogglePermission(_:)"_s, true);
        return;
    }
    // The change carries bits to set and bits to clear, one of them zero: turning 0002 on sends
    // (0002, 0), turning it off sends (0, 0002).
    controller_.runChange(Change::modeBits(*controller_.info().url, controller_.info().identity,
                                           turningOn ? bit : 0, turningOn ? 0 : bit),
                          reportedUnder(title));
}

void ManualChanges::toggleLock() {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to toggle file lock");
    if (!controller_.info().url || refusedOnThisDisk(title) || refusedAsTheSystems(title)) {
        return;
    }
    // The lock state is read from the item now, not from the record; a read error is shown as its
    // description.
    auto locked = services_.changes.userImmutable(*controller_.info().url);
    if (!locked) {
        controller_.showAlert(title, QString::fromLocal8Bit(locked.error().description));
        return;
    }
    // An item that can't carry the lock reports no value; nothing is written.
    if (!locked->has_value()) {
        controller_.scheduleRefresh();
        return;
    }
    // Writes the opposite of the state just read.
    controller_.runChange(
        Change::lock(*controller_.info().url, controller_.info().identity, !**locked),
        reportedUnder(title));
}

void ManualChanges::changeGroup(const QString& name) {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to change the group");
    const auto& info = controller_.info();
    if (!info.url || refusedOnThisDisk(title) || refusedAsTheSystems(title)) {
        return;
    }
    // Surrounding spaces are ignored, and an empty name does nothing.
    const QString group = name.trimmed();
    // The kernel strips set-id bits and capabilities on any chown: a change
    // to the group the item has is not made.
    if (group.isEmpty() || group == info.group.name) {
        return;
    }
    controller_.runChange(Change::group(*info.url, info.identity, group.toStdString()),
                          reportedUnder(title));
}

void ManualChanges::removeAttribute(const QString& name) {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to remove the attribute");
    const auto& info = controller_.info();
    // Attribute removal is refused on system items, but not on disks without stored permissions.
    if (!info.url || name.isEmpty() || refusedAsTheSystems(title))
        return;
    // No value means the attribute is removed.
    controller_.runChange(
        Change::attribute(*info.url, info.identity, name.toStdString(), std::nullopt),
        reportedUnder(title));
}

void ManualChanges::applyFix(const inspection::ConsistencyWarning& warning) {
    // A warning with a bit to toggle goes through the permission toggle, with that method's checks
    // and title; otherwise it is a default access-list change, and no entries means nothing
    // happens.
    if (warning.toggleBit != 0) {
        manuallyTogglePermission(warning.toggleBit);
        return;
    }
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to change the access list");
    const auto& info = controller_.info();
    if (!info.url || warning.defaultAclEntries.empty() || refusedOnThisDisk(title))
        return;
    controller_.runChange(
        Change::accessList(*info.url, info.identity,
                           {.defaultAcl = true, .modify = warning.defaultAclEntries}),
        reportedUnder(title));
}

std::optional<platform::AclPair> ManualChanges::accessLists() const {
    const auto& url = controller_.info().url;
    if (!url)
        return std::nullopt;
    // No item shown or a read error both give none.
    auto lists = services_.changes.aclLists(*url);
    return lists ? std::optional(*lists) : std::nullopt;
}

std::vector<platform::AccountListing> ManualChanges::accountListing() const {
    // Without access facts the listing is empty.
    return services_.access ? services_.access->accountListing()
                            : std::vector<platform::AccountListing>{};
}

void ManualChanges::changeAccess(const std::string& entries, bool inside) {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to change the access list");
    const auto& info = controller_.info();
    if (!info.url || entries.empty() || refusedOnThisDisk(title) || refusedAsTheSystems(title))
        return;
    // Entries meant for the items inside go to the reset flow, so this method runs only the item's
    // own access list, always with inside false.
    if (inside) {
        controller_.resetFlow().setAccessInside(entries);
        return;
    }
    controller_.runChange(Change::accessEntries(*info.url, info.identity, entries, inside),
                          reportedUnder(title));
}

void ManualChanges::applyPlan(const inspection::AccessPlan& plan) {
    const QString title =
        QCoreApplication::translate("manual_changes", "Unable to change the access list");
    const auto& info = controller_.info();
    // A plan without steps still runs when it asks to unlock.
    if (!info.url || (plan.steps.empty() && !plan.unlock) || refusedOnThisDisk(title) ||
        refusedAsTheSystems(title))
        return;
    controller_.runChange(Change::accessPlan(*info.url, info.identity, plan), reportedUnder(title));
}

QStringList ManualChanges::ownGroups() const {
    QStringList names;
    if (!services_.access) {
        return names;
    }
    for (const gid_t gid : services_.access->caller().groups) {
        const QString name = QString::fromStdString(services_.access->groupName(gid));
        // Two gids can share a name, so duplicates are dropped; the list is then sorted
        // case-insensitively.
        if (!names.contains(name))
            names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

void ManualChanges::getOriginalFile() {
    // Only for records marked resolvable; a resolve failure shows a diagnostic alert and nothing
    // is loaded.
    if (!controller_.info().typeIsResolvable || !controller_.info().url) {
        return;
    }
    // Linux has no alias files: anything resolvable here is a symbolic link.
    auto original = services_.changes.resolveLinks(*controller_.info().url);
    if (!original) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("manual_changes", "Unable to find original file"),
            QString::fromLocal8Bit(original.error().description), u"FileInfo.getOriginalFile()"_s,
            true);
        return;
    }
    controller_.loadFile(original.value());
}

}  // namespace gw::controller
