#include "tree_reset.h"

#include <sys/resource.h>

#include <algorithm>
#include <memory>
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

// A folder's place: its name under the folder above. Shared by the frames
// of the walk and the entries that wait to be changed after the walk has
// moved on; a path is only made to print it, so a 60,000-deep chain costs
// no quadratic time or memory.
struct PathNode {
    std::shared_ptr<const PathNode> above;
    std::string name;
};
using Place = std::shared_ptr<const PathNode>;

std::string pathOf(const Place& folder, const std::string& name) {
    std::vector<const std::string*> names;
    for (const PathNode* node = folder.get(); node; node = node->above.get())
        names.push_back(&node->name);
    std::reverse(names.begin(), names.end());
    std::string path;
    for (const std::string* part : names)
        path += (path.empty() || path.back() == '/' ? "" : "/") + *part;
    return path + (path.empty() || path.back() == '/' ? "" : "/") + name;
}

// One folder on the way down: which inode it is, where, and the entries
// still to visit.
struct Frame {
    ItemIdentity identity;
    Place place;
    std::vector<std::string> pending;
};

Place placeBelow(const std::vector<Frame>& stack, const std::string& name) {
    return std::make_shared<const PathNode>(
        PathNode{stack.empty() ? nullptr : stack.back().place, name});
}

std::string pathOf(const std::vector<Frame>& stack, const std::string& name) {
    return pathOf(stack.empty() ? nullptr : stack.back().place, name);
}

// How many recorded entries may wait at once: each holds up to two
// descriptors, and the walk and the record need a dozen of their own.
// Where a commit waits for the disk (a few milliseconds on a real one), a
// few thousand entries make that a small part of their change, so the soft
// descriptor limit is raised as far as the hard one lets it for them.
// Elsewhere a batch stays small: an entry changed long after it was looked
// at has left the processor's caches, which costs more than the commits
// (four entries measured no slower than 32), and the whole run stays within
// 16 descriptors.
constexpr size_t kLargestBatch = 4096;
constexpr size_t kBatchWithoutDiskWaits = 4;
size_t batchCapacity(bool waitsForDisk) {
    const size_t largest = waitsForDisk ? kLargestBatch : kBatchWithoutDiskWaits;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1;
    if (limit.rlim_cur == RLIM_INFINITY)
        return largest;
    const rlim_t wanted = 16 + 2 * largest;
    if (limit.rlim_cur < wanted && limit.rlim_max > limit.rlim_cur) {
        struct rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(wanted, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const auto spare = limit.rlim_cur > 16 ? (limit.rlim_cur - 16) / 2 : 1;
    return std::clamp<size_t>(spare, 1, largest);
}

// The entries in the order they are visited (back first): by name.
std::vector<std::string> visitOrder(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

// Walks the tree below an opened folder, calling visit for each entry and
// descending where it answers true; visit may take a file it is given (not
// a folder it lets the walk enter). Peek comes first: an entry it answers
// true for is settled and not opened. List gives the names of a folder's
// entries to visit. Answers false when the walk could not finish (a folder
// moved, or the caller stopped it).
template <class List, class Peek, class Visit, class Fail, class Between>
bool walkBelow(Item root, const std::string& rootPath, const HelperServices& services, List list,
               Peek peek, Visit visit, Fail fail, Between between) {
    auto names = list(root);
    if (!names) {
        fail(rootPath, "Its entries could not be listed: " + names.error().description);
        return true;
    }
    std::vector<Frame> stack;
    stack.push_back(
        Frame{root.identity(), placeBelow(stack, rootPath), visitOrder(std::move(names.value()))});
    Item current = std::move(root);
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
        const bool folder = child->kind() == FileKind::Directory;
        if (!visit(child.value(), stack, name) || !folder)
            continue;
        auto inner = list(*child);
        if (!inner) {
            fail(pathOf(stack, name),
                 "Its entries could not be listed: " + inner.error().description);
            continue;
        }
        stack.push_back(Frame{child->identity(), placeBelow(stack, name),
                              visitOrder(std::move(inner.value()))});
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
                     const EntryAction& action, const AlreadyDone& alreadyDone) {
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
            recording.after(item, outcome.changedAt);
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

    // Recorded entries wait in a batch until it is full, or a folder that
    // can't be entered as it is must be changed first, or the walk ends;
    // then the batch is committed and changed in the order recorded. A
    // folder that can be entered waits too, on descriptors of its own,
    // while the walk goes on inside it. Each waits with its descriptors
    // open: the batch is as large as the descriptors allowed leave room for.
    struct Waiting {
        Item item;
        Place folder;
        std::string name;
    };
    std::vector<Waiting> batch;
    const size_t batchSize =
        recording.commit ? batchCapacity(recording.waitsForDisk && recording.waitsForDisk()) : 0;
    // Then `last` (the folder about to be entered), changed in place.
    const auto changeBatch = [&](const Waiting* last = nullptr) {
        if (batch.empty() && !last)
            return;
        const bool kept = recording.commit();
        const auto one = [&](const Waiting& waiting) {
            const auto path = [&] { return pathOf(waiting.folder, waiting.name); };
            if (kept)
                change(waiting.item, false, path);
            else
                fail(path(), "The snapshot could not be written");
        };
        for (const auto& waiting : batch)
            one(waiting);
        batch.clear();
        if (last)
            one(*last);
    };
    // Root lists any folder; anyone else a folder of theirs whose owner may
    // read and enter it (the owner's bits decide for the owner).
    const auto enterableAsItIs = [&](const Item& folder) {
        return services.privileged ||
               (folder.owner() == ::geteuid() && folder.mode() && (*folder.mode() & 0500) == 0500);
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
    // Entries already as the change would leave them are only looked at:
    // not opened, recorded or changed. Printing every entry needs them all.
    const AlreadyDone done =
        settings.verbose ? AlreadyDone()
        : alreadyDone    ? alreadyDone
        : action || !receiver
            ? AlreadyDone()
            : AlreadyDone([&, uid = receiver->uid, gid = receiver->primaryGroup](const Item& item) {
                  return alreadyReset(item, settings, services.contentTypes, uid, gid);
              });
    // The refusal an entry gets, as root: the whole path only where it is
    // judged and where it can change the judgement (making it costs the
    // depth, and a chain 60,000 deep would cost its square).
    const auto refusedBecause = [&](const Item& child, const std::vector<Frame>& stack,
                                    const std::string& name) {
        auto notOurs = !services.privileged ? refusal(child, services)
                       : pathDecides ? refusal(child, services, pathOf(stack, name), "resetting")
                                     : refusal(child, services, anyEntryBelow, "resetting");
        if (notOurs && services.privileged && !pathDecides)
            notOurs = refusal(child, services, pathOf(stack, name), "resetting");
        return notOurs;
    };
    // Settled by its look alone: an entry where nothing else would happen
    // (not another disk, not someone else's kept, not refused). A folder is
    // still opened, to be walked into.
    const auto settled = [&](const Item& child, const std::vector<Frame>& stack,
                             const std::string& name) {
        return done && !child.isMountRoot() && child.identity().device == device &&
               !othersKeep(child) && done(child) && !refusedBecause(child, stack, name);
    };
    std::optional<Item> glanced;
    const auto peek = [&](const Item& folder, const std::vector<Frame>& stack,
                          const std::string& name) {
        glanced.reset();
        if (!done)
            return false;
        auto seen = services.files.glanceAtChild(folder, name);
        if (!seen)
            return false;
        if (seen->kind() != FileKind::Directory && settled(*seen, stack, name)) {
            ++counts.reset;
            return true;
        }
        glanced = std::move(seen.value());
        return false;
    };
    const auto visit = [&](Item& child, const std::vector<Frame>& stack, const std::string& name) {
        // What the look saw of its attributes holds for the inode it saw.
        if (glanced && glanced->identity() == child.identity())
            child.setCarriesAttributes(glanced->carriesAttributes());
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
        const auto notOurs = refusedBecause(child, stack, name);
        if (notOurs) {
            fail(pathOf(stack, name), *notOurs);
            return false;
        }
        if (settings.verbose)
            out << printable(pathOf(stack, name)) << '\n';
        // A folder already right is walked into unchanged; recorded, it is
        // still kept, as the entries inside are recorded under it.
        if (!recording.before && done && done(child)) {
            ++counts.reset;
            return true;
        }
        if (auto refused = recording.before
                               ? recording.before(child, static_cast<int>(stack.size()), name)
                               : std::nullopt) {
            fail(pathOf(stack, name), *refused);
            return false;
        }
        if (!recording.commit) {
            change(child, false, [&] { return pathOf(stack, name); });
            return true;  // a folder that failed is still walked: its entries may not
        }
        const Place folder = stack.back().place;
        if (child.kind() != FileKind::Directory) {
            batch.push_back(Waiting{std::move(child), folder, name});
        } else if (auto waiting =
                       enterableAsItIs(child)
                           ? gw::platform::duplicateItem(child)
                           : gw::platform::Result<Item>(gw::platform::SysError::fromErrno(EACCES));
                   waiting.ok()) {
            batch.push_back(Waiting{std::move(waiting.value()), folder, name});
        } else {
            // Changed before it is entered: what it is now may not let the
            // walk in. Lent to the batch, and back to the walk after.
            Waiting entered{std::move(child), folder, name};
            changeBatch(&entered);
            child = std::move(entered.item);
        }
        if (batch.size() >= batchSize)
            changeBatch();
        return true;
    };
    // Entries waiting in a batch count as handled: they are recorded, and
    // are changed whatever comes next.
    const auto next = [&]() {
        if (between(counts.reset + counts.failed + counts.leftAlone + counts.othersKept +
                    batch.size()))
            return true;
        counts.stopped = true;
        return false;
    };
    walkBelow(
        std::move(root), request.path, services,
        [&](const Item& folder) { return services.files.childNames(folder); }, peek, visit, fail,
        next);
    // Stopped or finished, what was recorded is changed: it is already in
    // the record, and the batch is short.
    changeBatch();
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
    // Only folders need opening, to be counted inside: the listing says
    // which entries are, where the disk tells.
    bool byKind = true;
    const auto list = [&](const Item& folder) {
        if (byKind) {
            uint64_t others = 0;
            auto folders = services.files.childFolderNames(folder, others);
            if (folders || folders.error().code != ENOTSUP) {
                count += others;
                return folders;
            }
            byKind = false;
        }
        return services.files.childNames(folder);
    };
    walkBelow(
        std::move(root), request.path, services, list,
        [](const Item&, const std::vector<Frame>&, const std::string&) { return false; },
        [&](Item& child, const std::vector<Frame>&, const std::string&) {
            ++count;
            return !child.isMountRoot() && child.identity().device == device;
        },
        [](const std::string&, const std::string&) {}, []() { return true; });
    return count;
}

}  // namespace vosker
