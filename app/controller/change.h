#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/inspection/access_plan.h"
#include "platform/item.h"
#include "platform/item_changes.h"

namespace gw::controller {

// What is to be done to one item, or to a folder and everything inside it,
// as a value made before anything runs: the window shows it, the runner
// runs it, the undo history keeps how to take it back. It names the item by
// path and by the inode the window showed, so nothing else is acted on.
struct Change {
    enum class Kind { mode, owner, group, lock, accessList, attribute, reset, restore };

    struct ResetOptions {
        bool deep = false;  // the item and everything inside it
        bool keepACLs = false;
        bool keepAttributes = false;
        bool keepOtherOwners = false;  // inside the folder, other people's items stay theirs
        // The group and others get the plain rights also where they had none.
        bool makeReadableByOthers = false;
        bool operator==(const ResetOptions&) const = default;
    };

    Kind kind = Kind::mode;
    std::string path;
    std::optional<platform::ItemIdentity> identity;
    // mode: the bits set and the bits cleared (special bits included); a bit
    // in neither keeps what it had.
    mode_t setBits = 0;
    mode_t clearBits = 0;
    // mode, for everything inside a folder: the rights each file and each
    // folder inside gets (the folder itself keeps its own).
    std::optional<mode_t> filesMode;
    std::optional<mode_t> foldersMode;
    // owner: the new owner; reset: the account items are given to.
    std::string account;
    std::string groupName;   // group: the new owning group
    platform::AclEdit acl;   // accessList: the edit, as setfacl takes it
    bool aclInside = false;  // accessList: also on everything inside the folder
    // accessList from the editor: both lists' entries at once, as Vosker's
    // acl command takes them ("u:bob:rw-,-g:devs,d:u:bob:rwx"); always
    // Vosker's, recorded, so that one undo takes back the whole edit.
    std::string aclEntries;
    // accessList from a plan: the folders on the way and their entries,
    // changed in the same run (aclEntries then the item's own, if any).
    std::vector<std::pair<std::string, std::string>> aclSteps;
    bool aclUnlock = false;  // accessList from a plan: the item unlocked first
    bool locked = false;     // lock: locked (true) or unlocked
    // attribute: one of the user's extended attributes (named without
    // "user."), set to the value, or removed where there is none.
    std::string attributeName;
    std::optional<std::string> attributeValue;
    ResetOptions reset;
    // restore: the snapshot put back, and whether the change it took was
    // made as administrator (the restore then needs the same rights).
    std::string snapshot;
    bool asAdministrator = false;
    // restore: also over a newer change of the same entries (the user was
    // asked).
    bool overNewerChanges = false;

    static Change modeBits(std::string path, std::optional<platform::ItemIdentity> identity,
                           mode_t set, mode_t clear);
    static Change enclosedRights(std::string path, std::optional<platform::ItemIdentity> identity,
                                 std::optional<mode_t> files, std::optional<mode_t> folders);
    static Change owner(std::string path, std::optional<platform::ItemIdentity> identity,
                        std::string name);
    static Change group(std::string path, std::optional<platform::ItemIdentity> identity,
                        std::string name);
    static Change lock(std::string path, std::optional<platform::ItemIdentity> identity,
                       bool locked);
    static Change accessList(std::string path, std::optional<platform::ItemIdentity> identity,
                             platform::AclEdit edit, bool inside = false);
    static Change accessEntries(std::string path, std::optional<platform::ItemIdentity> identity,
                                std::string entries, bool inside = false);
    static Change accessPlan(std::string path, std::optional<platform::ItemIdentity> identity,
                             std::vector<std::pair<std::string, std::string>> folderSteps,
                             std::string itemEntries, bool unlock = false);
    // The same from a plan for the item at PATH: its own step apart from the
    // folders' on its way.
    static Change accessPlan(std::string path, std::optional<platform::ItemIdentity> identity,
                             const inspection::AccessPlan& plan);
    // Whether the item itself is named after the command's words (a plan
    // may change only the folders on its way).
    bool namesItem() const {
        return kind != Kind::accessList || aclSteps.empty() || !aclEntries.empty() || aclUnlock;
    }
    static Change attribute(std::string path, std::optional<platform::ItemIdentity> identity,
                            std::string name, std::optional<std::string> value);
    static Change resetTo(std::string path, std::optional<platform::ItemIdentity> identity,
                          std::string account, ResetOptions options);
    static Change restore(std::string path, std::optional<platform::ItemIdentity> identity,
                          std::string snapshot, bool asAdministrator);

    bool reachesInside() const {
        return (kind == Kind::reset && reset.deep) ||
               (kind == Kind::mode && (filesMode || foldersMode)) ||
               (kind == Kind::accessList && aclInside);
    }
    // The mode an item with `current` has after this change.
    mode_t modeFrom(mode_t current) const { return (current & ~clearBits) | setBits; }

    // In words, for a person: "Set the permissions to 644 (rw-r--r--)".
    QString words() const;
    // The Edit menu's command that takes it back: "Undo Reset".
    QString undoTitle() const;
    // What a skilled user would type for the same change; a restore has no
    // standard tool and names Grantwell's helper.
    std::vector<std::string> commands() const;
    // The helper's command and options for it (the item's arguments come
    // after); none for a change the window makes itself.
    std::optional<std::vector<std::string>> helperCommand() const;

    bool operator==(const Change&) const = default;

  private:
    static Change about(Kind kind, std::string path,
                        std::optional<platform::ItemIdentity> identity);
};

}  // namespace gw::controller
