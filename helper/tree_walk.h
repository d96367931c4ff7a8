#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/helper_services.h"
#include "platform/item.h"
#include "snapshot.h"

namespace vosker {

// A folder's place: its name under the folder above, and the inode it is.
// Shared by the frames of the walk and the entries that wait to be changed
// after the walk has moved on; a path is only made to print it, so a
// 60,000-deep chain costs no quadratic time or memory.
struct PathNode {
    std::shared_ptr<const PathNode> above;  // none for the item given
    std::string name;
    gw::platform::ItemIdentity identity;
};
using Place = std::shared_ptr<const PathNode>;

// PART added to PATH below what it names (the item given may end in "/").
inline void appendPathPart(std::string& path, const std::string& part) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += part;
}

inline std::string pathOf(const Place& folder, const std::string& name) {
    std::vector<const std::string*> names;
    for (const PathNode* node = folder.get(); node; node = node->above.get())
        names.push_back(&node->name);
    std::reverse(names.begin(), names.end());
    std::string path;
    for (const std::string* part : names)
        appendPathPart(path, *part);
    appendPathPart(path, name);
    return path;
}

// The folders below the item given down to FOLDER, top first.
inline FolderChain chainTo(const Place& folder) {
    FolderChain chain;
    for (const PathNode* node = folder.get(); node && node->above; node = node->above.get())
        chain.emplace_back(node->name, node->identity);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// The folder CHAIN leads to found again from the item given (TOP), by name
// at each step and never through a link, each step the inode it was; none
// where one moved.
inline gw::platform::Result<gw::platform::Item> openAgain(
    const gw::platform::Item& top, const FolderChain& chain,
    const gw::platform::HelperServices& services) {
    auto at = gw::platform::duplicateItem(top, false);
    for (const auto& [name, identity] : chain) {
        if (!at)
            break;
        auto child = services.files.openChild(*at, name);
        if (child &&
            (child->identity() != identity || child->kind() != gw::platform::FileKind::Directory))
            return gw::platform::SysError::withText("The folder was moved while it was being reset",
                                                    EXDEV);
        at = std::move(child);
    }
    return at;
}

// One folder on the way down: which inode it is, where, and the entries
// still to visit.
struct Frame {
    gw::platform::ItemIdentity identity;
    Place place;
    std::vector<std::string> pending;
};

inline Place placeBelow(const std::vector<Frame>& stack, const std::string& name,
                        const gw::platform::ItemIdentity& identity) {
    return std::make_shared<const PathNode>(
        PathNode{stack.empty() ? nullptr : stack.back().place, name, identity});
}

inline std::string pathOf(const std::vector<Frame>& stack, const std::string& name) {
    return pathOf(stack.empty() ? nullptr : stack.back().place, name);
}

// The entries in the order they are visited (back first): by name.
inline std::vector<std::string> visitOrder(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

// Walks the tree below an opened folder (at PLACE), calling visit for each
// entry and descending where it answers true; visit may take a file it is
// given (not a folder it lets the walk enter). Peek comes first: an entry
// it answers true for is settled and not opened. Before a folder is
// entered, handOn may take it for another walker (answering true), and the
// walk goes on beside it. List gives the names of a folder's entries to
// visit. Answers false when the walk could not finish (a folder moved, or
// the caller stopped it). The walk never climbs above the folder given.
template <class List, class Peek, class Visit, class HandOn, class Fail, class Between>
bool walkBelow(gw::platform::Item root, const Place& place,
               const gw::platform::HelperServices& services, List list, Peek peek, Visit visit,
               HandOn handOn, Fail fail, Between between) {
    auto names = list(root);
    if (!names) {
        fail(pathOf(place->above, place->name),
             "Its entries could not be listed: " + names.error().description);
        return true;
    }
    std::vector<Frame> stack;
    stack.push_back(Frame{root.identity(), place, visitOrder(std::move(names.value()))});
    gw::platform::Item current = std::move(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.pending.empty()) {
            stack.pop_back();
            if (stack.empty())
                break;
            auto parent = services.files.openParent(current, stack.back().identity);
            if (!parent) {
                fail(pathOf(stack, ""), parent.error().description + "; the rest was left alone");
                return false;
            }
            current = std::move(parent.value());
            continue;
        }
        if (!between())
            return false;
        const std::string name = std::move(top.pending.back());
        top.pending.pop_back();
        if (peek(current, stack, name))
            continue;
        auto child = services.files.openChild(current, name);
        if (!child) {
            fail(pathOf(stack, name), child.error().description);
            continue;
        }
        const bool folder = child->kind() == gw::platform::FileKind::Directory;
        if (!visit(child.value(), stack, name) || !folder)
            continue;
        if (handOn(child.value(), stack, name))
            continue;
        auto inner = list(*child);
        if (!inner) {
            fail(pathOf(stack, name),
                 "Its entries could not be listed: " + inner.error().description);
            continue;
        }
        stack.push_back(Frame{child->identity(), placeBelow(stack, name, child->identity()),
                              visitOrder(std::move(inner.value()))});
        current = std::move(child.value());
    }
    return true;
}

}  // namespace vosker
