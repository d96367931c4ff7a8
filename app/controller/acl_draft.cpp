#include "app/controller/acl_draft.h"

#include <algorithm>
#include <tuple>

namespace gw::controller {
namespace {

using platform::AclRow;
using platform::AclRows;
using platform::AclTag;

AclRows::iterator find(AclRows& rows, AclTag tag, unsigned id) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const AclRow& row) { return row.tag == tag && row.id == id; });
}

const AclRow* findIn(const AclRows& rows, AclTag tag, unsigned id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const AclRow& row) {
        return row.tag == tag && row.id == id;
    });
    return found == rows.end() ? nullptr : &*found;
}

bool isNamed(AclTag tag) {
    return tag == AclTag::user || tag == AclTag::group;
}

// As setfacl works it out: the union of the group class, made where a
// named entry needs one.
void followMask(AclRows& rows) {
    unsigned rights = 0;
    bool named = false;
    for (const auto& row : rows) {
        named = named || isNamed(row.tag);
        if (isNamed(row.tag) || row.tag == AclTag::owningGroup)
            rights |= row.rights;
    }
    auto mask = find(rows, AclTag::mask, 0);
    if (mask != rows.end())
        mask->rights = rights;
    else if (named)
        rows.push_back({AclTag::mask, 0, rights});
}

void sorted(AclRows& rows) {
    std::sort(rows.begin(), rows.end(), [](const AclRow& a, const AclRow& b) {
        return std::tie(a.tag, a.id) < std::tie(b.tag, b.id);
    });
}

}  // namespace

AclDraft::AclDraft(platform::AclPair read, bool folder)
    : read_(std::move(read)), draft_(read_), folder_(folder) {}

platform::AclPair AclDraft::edited() const {
    platform::AclPair lists = draft_;
    // Without named entries the list needs no mask: removing them all takes
    // it too, unless the person set one since.
    const bool named = std::any_of(lists.access.begin(), lists.access.end(),
                                   [](const AclRow& row) { return isNamed(row.tag); });
    if (extrasRemoved_ && !named && !accessMaskSet_)
        std::erase_if(lists.access, [](const AclRow& row) { return row.tag == AclTag::mask; });
    if (!accessMaskSet_ && lists.access != read_.access)
        followMask(lists.access);
    if (!newItemsMaskSet_ && lists.newItems != read_.newItems && !lists.newItems.empty())
        followMask(lists.newItems);
    sorted(lists.access);
    sorted(lists.newItems);
    return lists;
}

void AclDraft::setRights(bool newItems, Tag tag, unsigned id, unsigned rights) {
    if (tag == Tag::mask) {
        setMask(newItems, rights);
        return;
    }
    auto& rows = list(newItems);
    auto found = find(rows, tag, id);
    if (found != rows.end())
        found->rights = rights & 7;
    else
        rows.push_back({tag, id, rights & 7});
}

void AclDraft::add(bool newItems, Tag tag, unsigned id) {
    auto& rows = list(newItems);
    if (newItems && rows.empty())
        copyAccessToNewItems();
    if (find(rows, tag, id) == rows.end())
        rows.push_back({tag, id, 0});
}

void AclDraft::remove(bool newItems, Tag tag, unsigned id) {
    if (!isNamed(tag))
        return;  // every list keeps its base entries
    auto& rows = list(newItems);
    const auto found = find(rows, tag, id);
    if (found != rows.end())
        rows.erase(found);
}

void AclDraft::setMask(bool newItems, unsigned rights) {
    auto& rows = list(newItems);
    auto mask = find(rows, Tag::mask, 0);
    if (mask != rows.end())
        mask->rights = rights & 7;
    else
        rows.push_back({Tag::mask, 0, rights & 7});
    (newItems ? newItemsMaskSet_ : accessMaskSet_) = true;
}

void AclDraft::copyAccessToNewItems() {
    if (!folder_)
        return;
    draft_.newItems = edited().access;
    newItemsCleared_ = !read_.newItems.empty();
}

void AclDraft::removeExtras() {
    std::erase_if(draft_.access, [](const AclRow& row) { return isNamed(row.tag); });
    extrasRemoved_ = true;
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
    const AclRow* row = findIn(rows, tag, id);
    const AclRow* mask = findIn(rows, Tag::mask, 0);
    if (!row || !mask || (!isNamed(tag) && tag != Tag::owningGroup))
        return std::nullopt;
    if ((row->rights & mask->rights) == row->rights)
        return std::nullopt;
    return row->rights & mask->rights;
}

std::string AclDraft::entries(const NameOf& nameOf, bool inside) const {
    const auto lists = edited();
    std::string text;
    const auto add = [&](const std::string& entry) { text += (text.empty() ? "" : ",") + entry; };
    const auto word = [&](const AclRow& row) {
        switch (row.tag) {
            case Tag::owner:
                return std::string("u:");
            case Tag::user:
                return "u:" + nameOf(row.tag, row.id);
            case Tag::owningGroup:
                return std::string("g:");
            case Tag::group:
                return "g:" + nameOf(row.tag, row.id);
            case Tag::mask:
                return std::string("m:");
            case Tag::other:
                return std::string("o:");
        }
        return std::string();
    };
    const auto edits = [&](const AclRows& was, const AclRows& now, const std::string& list,
                           bool maskSet) {
        for (const auto& row : was) {
            if ((isNamed(row.tag) || row.tag == Tag::mask) && !findIn(now, row.tag, row.id))
                add("-" + list + word(row) + (row.tag == Tag::mask ? ":" : ""));
        }
        for (const auto& row : now) {
            // A mask the person left alone is Vosker's to work out.
            if (row.tag == Tag::mask && !maskSet)
                continue;
            const AclRow* before = findIn(was, row.tag, row.id);
            if (!before || before->rights != row.rights)
                add(list + word(row) + ":" +
                    platform::aclRightsText(row.rights, inside && list.empty()));
        }
    };
    edits(read_.access, lists.access, "", accessMaskSet_);
    if (newItemsCleared_)
        add("-d");
    edits(newItemsCleared_ ? AclRows{} : read_.newItems, lists.newItems, "d:", newItemsMaskSet_);
    return text;
}

}  // namespace gw::controller
