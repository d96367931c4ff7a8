/*
 * Keeps the lists as read next to a working copy that the editing methods change in place, and
 * derives every result from that copy through edited(). Four flags record what comparing the lists
 * cannot show: whether the person set either mask, whether a default list that existed was
 * cleared, and whether the extras were removed. edited() uses the mask and extras flags to drop or
 * recompute masks. entries() uses the cleared and mask flags to choose what to compare against, so
 * each edit must keep them in step.
 */
#include "app/controller/acl_draft.h"

#include <algorithm>

namespace gw::controller {

using platform::AclRow;
using platform::AclRows;
using platform::AclTag;

AclDraft::AclDraft(platform::AclPair read, bool folder)
    : read_(std::move(read)), draft_(read_), folder_(folder) {}

platform::AclPair AclDraft::edited() const {
    platform::AclPair lists = draft_;
    // Without named entries the list needs no mask: removing them all takes
    // it too, unless the person set one since.
    const bool named = std::any_of(lists.access.begin(), lists.access.end(), [](const AclRow& row) {
        return platform::isNamedAclTag(row.tag);
    });
    // The mask is dropped only after removeExtras, with no named entry left, and with no mask set
    // by the person since.
    if (extrasRemoved_ && !named && !accessMaskSet_)
        std::erase_if(lists.access, [](const AclRow& row) { return row.tag == AclTag::mask; });
    // Only a list that differs from the one read has its mask worked out again, so an unchanged
    // list keeps the mask it had. An empty default list gets no mask.
    if (!accessMaskSet_ && lists.access != read_.access)
        platform::recomputeAclMask(lists.access);
    if (!newItemsMaskSet_ && lists.newItems != read_.newItems && !lists.newItems.empty())
        platform::recomputeAclMask(lists.newItems);
    // Both lists are sorted, so edits made in any order produce the same result.
    platform::sortAclRows(lists.access);
    platform::sortAclRows(lists.newItems);
    return lists;
}

void AclDraft::setRights(bool newItems, Tag tag, unsigned id, unsigned rights) {
    // A mask goes through setMask, so that the mask-set flag is raised.
    if (tag == Tag::mask) {
        setMask(newItems, rights);
        return;
    }
    auto& rows = list(newItems);
    if (AclRow* found = platform::findAclRow(rows, tag, id))
        found->rights = rights & 7;
    else
        rows.push_back({tag, id, rights & 7});
}

void AclDraft::add(bool newItems, Tag tag, unsigned id) {
    auto& rows = list(newItems);
    // The first entry added to an empty default list is placed on a copy of the access list. For a
    // file, copyAccessToNewItems does nothing, so the entry goes into an otherwise empty list.
    if (newItems && rows.empty())
        copyAccessToNewItems();
    if (!platform::findAclRow(rows, tag, id))
        rows.push_back({tag, id, 0});
}

void AclDraft::remove(bool newItems, Tag tag, unsigned id) {
    if (!platform::isNamedAclTag(tag))
        return;  // every list keeps its base entries
    std::erase_if(list(newItems),
                  [&](const AclRow& row) { return row.tag == tag && row.id == id; });
}

void AclDraft::setMask(bool newItems, unsigned rights) {
    auto& rows = list(newItems);
    if (AclRow* mask = platform::findAclRow(rows, Tag::mask, 0))
        mask->rights = rights & 7;
    else
        rows.push_back({Tag::mask, 0, rights & 7});
    (newItems ? newItemsMaskSet_ : accessMaskSet_) = true;
}

void AclDraft::copyAccessToNewItems() {
    if (!folder_)
        return;
    // The copy is taken from edited(), so it already carries a worked-out mask and sorted rows.
    draft_.newItems = edited().access;
    // Marked as cleared only where a default list existed. entries() then writes "-d" and compares
    // the new list against an empty one.
    newItemsCleared_ = !read_.newItems.empty();
}

void AclDraft::removeExtras() {
    std::erase_if(draft_.access,
                  [](const AclRow& row) { return platform::isNamedAclTag(row.tag); });
    extrasRemoved_ = true;
    // The mask goes back to following the entries, so edited() can drop it or recompute it.
    accessMaskSet_ = false;
}

void AclDraft::clearNewItems() {
    draft_.newItems.clear();
    newItemsMaskSet_ = false;
    newItemsCleared_ = !read_.newItems.empty();
}

std::optional<unsigned> AclDraft::cutByMask(bool newItems, Tag tag, unsigned id) const {
    const auto lists = edited();
    const auto& rows = newItems ? lists.newItems : lists.access;
    const AclRow* row = platform::findAclRow(rows, tag, id);
    const AclRow* mask = platform::findAclRow(rows, Tag::mask, 0);
    // Only named entries and the owning group are limited by the mask. The owner and others are
    // never reported as cut.
    if (!row || !mask || (!platform::isNamedAclTag(tag) && tag != Tag::owningGroup))
        return std::nullopt;
    if ((row->rights & mask->rights) == row->rights)
        return std::nullopt;
    // An entry rw- (6) under mask r-- (4) really has 4. Under mask rw- its rights are unchanged,
    // so the check above returns no value.
    return row->rights & mask->rights;
}

std::string AclDraft::entries(const NameOf& nameOf, bool inside) const {
    const auto lists = edited();
    std::string text =
        platform::aclEntriesBetween(read_.access, lists.access, "", accessMaskSet_, inside, nameOf);
    if (newItemsCleared_)
        text += text.empty() ? "-d" : ",-d";
    // Default-list entries are never marked for everything inside a folder. After a clear they are
    // compared against an empty list, so every remaining entry is written again after "-d".
    const std::string newItems =
        platform::aclEntriesBetween(newItemsCleared_ ? AclRows{} : read_.newItems, lists.newItems,
                                    "d:", newItemsMaskSet_, false, nameOf);
    if (!newItems.empty())
        text += (text.empty() ? "" : ",") + newItems;
    return text;
}

}  // namespace gw::controller
