#include "tree_reset.h"

#include <sys/resource.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "item_opening.h"
#include "item_reset.h"
#include "output_text.h"
#include "platform/system_places.h"

namespace vosker {
namespace {

using gw::platform::FileKind;
using gw::platform::HelperServices;
using gw::platform::Item;
using gw::platform::ItemIdentity;

// One folder on the way down: which inode it is, its name, and the entries
// still to visit. Names, not paths: a path is only made to print it, so a
// 10,000-deep chain costs no quadratic memory.
struct Frame {
    ItemIdentity identity;
    std::string name;
    std::vector<std::string> pending;
};

std::string pathOf(const std::vector<Frame>& stack, const std::string& name) {
    std::string path;
    for (const auto& frame : stack) {
        path += (path.empty() || path.back() == '/' ? "" : "/") + frame.name;
    }
    return path + (path.empty() || path.back() == '/' ? "" : "/") + name;
}

// How many recorded entries may wait at once: each holds up to two
// descriptors, and the walk and the record need a dozen of their own.
size_t batchCapacity() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 128;
    const auto spare = limit.rlim_cur > 16 ? (limit.rlim_cur - 16) / 2 : 1;
    return std::clamp<size_t>(spare, 1, 128);
}

// The entries in the order they are visited (back first): by name.
std::vector<std::string> visitOrder(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

// Walks the tree below an opened folder, calling visit for each entry and
// descending where it answers true; visit may take a file it is given (not
// a folder). leave is called before the walk climbs out of a folder.
// Answers false when the walk could not finish (a folder moved, or the
// caller stopped it).
template <class Visit, class Fail, class Between, class Leave>
bool walkBelow(Item root, const std::string& rootPath, const HelperServices& services, Visit visit,
               Fail fail, Between between, Leave leave) {
    auto names = services.files.childNames(root);
    if (!names) {
        fail(rootPath, "Its entries could not be listed: " + names.error().description);
        return true;
    }
    std::vector<Frame> stack;
    stack.push_back(Frame{root.identity(), rootPath, visitOrder(std::move(names.value()))});
    Item current = std::move(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.pending.empty()) {
            leave();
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
        auto child = services.files.openChild(current, name);
        if (!child) {
            fail(pathOf(stack, name), child.error().description);
            continue;
        }
        const bool folder = child->kind() == FileKind::Directory;
        if (!visit(child.value(), stack, name) || !folder)
            continue;
        auto inner = services.files.childNames(*child);
        if (!inner) {
            fail(pathOf(stack, name),
                 "Its entries could not be listed: " + inner.error().description);
            continue;
        }
        stack.push_back(Frame{child->identity(), name, visitOrder(std::move(inner.value()))});
        current = std::move(child.value());
    }
    return true;
}

}  // namespace

std::string grouped(uint64_t number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return digits;
}

std::string treeSummary(const TreeCounts& counts) {
    std::string text = std::string(counts.verb) + " " + grouped(counts.reset) +
                       (counts.reset == 1 ? " item" : " items");
    if (counts.failed > 0)
        text += ", " + grouped(counts.failed) + " failed";
    if (counts.leftAlone > 0)
        text += ", " + grouped(counts.leftAlone) + " left alone";
    if (counts.othersKept > 0)
        text += ", " + grouped(counts.othersKept) +
                (counts.othersKept == 1 ? " item of another person kept as it was"
                                        : " items of other people kept as they were");
    return text;
}

TreeCounts resetTree(const ItemRequest& request, const RunSettings& settings,
                     const HelperServices& services, std::ostream& out,
                     const BetweenEntries& between, const Recording& recording,
                     const EntryAction& action) {
    TreeCounts counts;
    // A reset unless told otherwise; the top item's mode is judged by what
    // may be looked at, the rest by descriptor.
    const EntryAction act = action ? action : [&](const Item& item, bool top) {
        return resetOpenedItem(item, settings, services, out,
                               top ? topItemJudgement(services) : ModeJudgement::byDescriptor);
    };
    const auto fail = [&](const std::string& path, const std::string& message) {
        out << "error: " << printable(path) << ": " << message << '\n';
        ++counts.failed;
    };
    // Changes one entry the record (if any) let through; the path is made
    // only where it is printed or kept.
    const auto change = [&](const Item& item, bool top, const auto& path) {
        const ResetOutcome outcome = act(item, top);
        if (recording.after)
            recording.after(item);
        if (outcome.status != 0) {
            fail(path(), outcome.message);
        } else {
            ++counts.reset;
            if (outcome.lost.any())
                counts.lostRights.push_back(path());
        }
    };
    auto opened = openItem(request, services, "resetting");
    if (auto* refused = std::get_if<std::string>(&opened)) {
        fail(request.path, *refused);
        return counts;
    }
    Item root = std::move(std::get<Item>(opened));
    if (!between(0)) {
        counts.stopped = true;
        return counts;
    }
    if (settings.verbose)
        out << printable(request.path) << '\n';
    if (auto refused = recording.before ? recording.before(root, 0, request.path) : std::nullopt) {
        fail(request.path, *refused);
        return counts;  // nothing changed, so nothing below is either
    }
    if (recording.commit && !recording.commit()) {
        fail(request.path, "The snapshot could not be written");
        return counts;
    }
    change(root, true, [&] { return request.path; });
    if (root.kind() != FileKind::Directory)
        return counts;

    // Recorded entries wait in a batch, all in the folder the walk is in,
    // until it is full, a folder among them is to be entered (it must be
    // changed first: it may not open before its reset) or the walk leaves.
    // Each waits with its descriptors open: the batch is as large as the
    // descriptors allowed leave room for.
    struct Waiting {
        Item item;
        std::string name;
    };
    std::vector<Waiting> batch;
    const std::vector<Frame>* batchStack = nullptr;
    const size_t batchSize = recording.commit ? batchCapacity() : 0;
    const auto changeBatch = [&](const Item* folder, const std::string& folderName) {
        if (batch.empty() && !folder)
            return;
        const bool kept = recording.commit();
        const auto one = [&](const Item& item, const std::string& name) {
            const auto path = [&] { return pathOf(*batchStack, name); };
            if (kept)
                change(item, false, path);
            else
                fail(path(), "The snapshot could not be written");
        };
        for (const auto& waiting : batch)
            one(waiting.item, waiting.name);
        batch.clear();
        if (folder)
            one(*folder, folderName);
    };

    const auto device = root.identity().device;
    // Below a folder with no home folder inside it, every entry is judged as
    // any other one would be: by a stand-in path, the real one made only to
    // say why one was refused.
    const bool pathDecides =
        services.privileged && services.systemPlaces &&
        gw::platform::homesBelow(request.path, *services.systemPlaces, services.askerHome);
    const std::string anyEntryBelow =
        request.path + (request.path.empty() || request.path.back() != '/' ? "/" : "") + "entry";
    // Other people's entries stay theirs when asked (the window asks).
    const auto receiver = services.accounts.userNamed(settings.ownerName);
    const auto othersKeep = [&](const Item& child) {
        return settings.keepOtherOwners && receiver && child.owner() != receiver->uid;
    };
    const auto visit = [&](Item& child, const std::vector<Frame>& stack, const std::string& name) {
        if (child.isMountRoot() || child.identity().device != device) {
            out << "Left alone: " << printable(pathOf(stack, name))
                << " (another disk is mounted there)\n";
            ++counts.leftAlone;
            return false;
        }
        if (othersKeep(child)) {
            if (settings.verbose)
                out << "Left alone: " << printable(pathOf(stack, name)) << " (it belongs to "
                    << printable(services.accounts.userName(child.owner())) << ")\n";
            ++counts.othersKept;
            return true;  // a folder of theirs may hold what is the user's
        }
        // The whole path only where it is judged (as root) and where it can
        // change the judgement: making it costs the depth, and a chain
        // 60,000 deep would cost its square.
        auto notOurs = !services.privileged ? refusal(child, services)
                       : pathDecides ? refusal(child, services, pathOf(stack, name), "resetting")
                                     : refusal(child, services, anyEntryBelow, "resetting");
        if (notOurs && services.privileged && !pathDecides)
            notOurs = refusal(child, services, pathOf(stack, name), "resetting");
        if (notOurs) {
            fail(pathOf(stack, name), *notOurs);
            return false;
        }
        if (settings.verbose)
            out << printable(pathOf(stack, name)) << '\n';
        if (auto refused = recording.before
                               ? recording.before(child, static_cast<int>(stack.size()), name)
                               : std::nullopt) {
            fail(pathOf(stack, name), *refused);
            return false;
        }
        if (!recording.commit) {
            change(child, false, [&] { return pathOf(stack, name); });
        } else if (child.kind() == FileKind::Directory) {
            batchStack = &stack;
            changeBatch(&child, name);
        } else {
            batchStack = &stack;
            batch.push_back(Waiting{std::move(child), name});
            if (batch.size() >= batchSize)
                changeBatch(nullptr, {});
        }
        return true;  // a folder that failed is still walked: its entries may not
    };
    const auto next = [&]() {
        if (between(counts.reset + counts.failed + counts.leftAlone + counts.othersKept))
            return true;
        counts.stopped = true;
        return false;
    };
    const auto leave = [&]() { changeBatch(nullptr, {}); };
    walkBelow(std::move(root), request.path, services, visit, fail, next, leave);
    // Stopped or finished, what was recorded is changed: it is already in
    // the record, and the batch is short.
    leave();
    return counts;
}

uint64_t countTree(const ItemRequest& request, const HelperServices& services) {
    auto opened = openItem(request, services);
    if (!std::holds_alternative<Item>(opened))
        return 1;
    Item root = std::move(std::get<Item>(opened));
    if (root.kind() != FileKind::Directory)
        return 1;
    uint64_t count = 1;
    const auto device = root.identity().device;
    walkBelow(
        std::move(root), request.path, services,
        [&](Item& child, const std::vector<Frame>&, const std::string&) {
            ++count;
            return !child.isMountRoot() && child.identity().device == device;
        },
        [](const std::string&, const std::string&) {}, []() { return true; }, []() {});
    return count;
}

}  // namespace vosker
