#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/acl_changes.h"

namespace gw::controller {

// An access-list edit in the making: the lists as read, the lists as the
// person has them now, and the entries Vosker's acl command takes to go from
// one to the other. A mask the person leaves alone follows the entries, as
// setfacl's does; one the person sets stays as set, and an entry it cuts is
// said to be cut.
class AclDraft {
  public:
    using Tag = platform::AclTag;
    // A name for an id, for the entries ("u:bob:rw-"): users and groups.
    using NameOf = platform::AclNameOf;

    AclDraft(platform::AclPair read, bool folder);

    const platform::AclPair& read() const { return read_; }
    // The lists as they will be, the mask worked out where the person left
    // it alone.
    platform::AclPair edited() const;
    bool folder() const { return folder_; }

    void setRights(bool newItems, Tag tag, unsigned id, unsigned rights);
    // A named person or group with no rights yet; nothing if it is there.
    void add(bool newItems, Tag tag, unsigned id);
    void remove(bool newItems, Tag tag, unsigned id);
    void setMask(bool newItems, unsigned rights);
    // What new items get, started from this folder's own list; or none.
    void copyAccessToNewItems();
    void clearNewItems();
    // Every named entry and the mask gone from the access list, as setfacl
    // -b leaves it: the owner, the owning group and others as they are.
    void removeExtras();
    // The rights an entry really has under its list's mask, where the mask
    // takes some away.
    std::optional<unsigned> cutByMask(bool newItems, Tag tag, unsigned id) const;

    bool changed() const { return edited() != read_; }
    // "u:bob:rw-,-g:devs,d:u:bob:rwx"; empty when nothing changed. INSIDE:
    // for everything inside a folder too, where execute is "X": files get
    // it only where they can already run, as setfacl -R's X gives it.
    std::string entries(const NameOf& nameOf, bool inside = false) const;

  private:
    platform::AclRows& list(bool newItems) { return newItems ? draft_.newItems : draft_.access; }
    const platform::AclRows& list(bool newItems) const {
        return newItems ? draft_.newItems : draft_.access;
    }

    platform::AclPair read_;
    platform::AclPair draft_;
    bool folder_ = false;
    bool accessMaskSet_ = false;
    bool newItemsMaskSet_ = false;
    bool newItemsCleared_ = false;
    bool extrasRemoved_ = false;
};

}  // namespace gw::controller
