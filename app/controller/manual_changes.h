#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/controller/controller_services.h"
#include "app/inspection/access_plan.h"
#include "app/inspection/consistency.h"
#include "platform/access_facts.h"
#include "platform/acl_changes.h"

namespace gw::controller {

class ResetController;
struct ChangeOutcome;

// The single changes the user makes by hand from the detail panels: one
// permission bit, the lock, and loading a link's original. Each is made a
// Change and travels the controller's one road.
class ManualChanges {
  public:
    ManualChanges(ResetController& controller, ControllerServices& services)
        : controller_(controller), services_(services) {}

    void manuallyTogglePermission(unsigned bit);
    void toggleLock();
    void getOriginalFile();
    // Gives the item to the group NAME: with the user's own rights where
    // the user owns it and is in the group (as chgrp), else behind the prompt.
    void changeGroup(const QString& name);
    // The groups the user is in, by name, sorted: those a group change
    // needs no password for.
    QStringList ownGroups() const;
    // Removes one of the user's extended attributes; Undo puts it back.
    void removeAttribute(const QString& name);
    // The fix a consistency warning offers, on the same road as the others.
    void applyFix(const inspection::ConsistencyWarning& warning);

    // For the access-list editor: the item's lists as they are now (none
    // where they can't be read), every person and group to choose from,
    // what a preview is judged from; and the edit, run on the one road.
    std::optional<platform::AclPair> accessLists() const;
    std::vector<platform::AccountListing> accountListing() const;
    platform::AccessFacts* accessFacts() const { return services_.access; }
    void changeAccess(const std::string& entries, bool inside);
    // A plan to let someone do something: all its steps in one run.
    void applyPlan(const inspection::AccessPlan& plan);

  private:
    // On a disk that stores no permissions nothing is tried: the user is told why.
    bool refusedOnThisDisk(const QString& title);
    // Nor on an item of the system's (the lock makes it unchangeable).
    bool refusedAsTheSystems(const QString& title);
    // How every change made here ends: the record looked at again when it
    // was made, the reason under TITLE when it failed; a dismissed prompt
    // is the user's own answer.
    std::function<void(const ChangeOutcome&)> reportedUnder(const QString& title);

    ResetController& controller_;
    ControllerServices& services_;
};

}  // namespace gw::controller
