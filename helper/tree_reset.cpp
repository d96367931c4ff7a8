#include "tree_reset.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "item_opening.h"
#include "item_reset.h"
#include "output_text.h"
#include "platform/system_places.h"
#include "tree_walk.h"
#include "walk_sharing.h"

namespace vosker {
namespace {

using gw::platform::FileKind;
using gw::platform::HelperServices;
using gw::platform::Item;
using gw::platform::ItemIdentity;

// How many recorded entries may wait at once in one walker's batch: each
// holds up to two descriptors, and the walk and the record need a dozen of
// their own (each walker has a descriptor table of its own).
// Where a commit waits for the disk (a few milliseconds on a real one), a
// few thousand entries make that a small part of their change, so the soft
// descriptor limit is raised as far as the hard one lets it for them.
// Elsewhere a batch stays small: an entry changed long after it was looked
// at has left the processor's caches, which costs more than the commits
// (four entries measured no slower than 32), and each walker stays within
// 16 descriptors. Walkers sharing a tree share the large batches.
constexpr size_t kLargestBatch = 4096;
constexpr size_t kBatchWithoutDiskWaits = 4;
size_t batchCapacity(bool waitsForDisk, int walkers) {
    const size_t largest =
        waitsForDisk ? kLargestBatch / static_cast<size_t>(walkers) : kBatchWithoutDiskWaits;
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

// Walkers that share a tree. Measured on two cores, 200,000 entries: a
// reset 1.5 times as fast as one walker on tmpfs, 1.35 times on ext4 with a
// warm cache, and with a snapshot on ext4 1.5 times (one walker walks while
// the other waits for the disk). More would need more descriptors for less.
constexpr int kWalkers = 2;
// A folder is handed to another walker only this near the top: deeper ones
// are small, and handing on costs the way down to them in the record.
constexpr int kDeepestHandedOn = 32;
// A walker's lines wait for the walkers before it in the walk's order; past
// this much, what it has is let go (and printed once they are done).
constexpr size_t kHeldOutput = 1 << 16;
// How often a walker tells the others how far it is, in entries.
constexpr uint64_t kProgressEvery = 8;

// A folder for a walker to walk: where it is (each folder on the way the
// inode it was), its depth below the item given, and where its lines go.
// The walker that takes it finds it again from the item given: walkers
// have descriptor tables of their own.
struct Unit {
    Place place;
    int depth = 0;
    OrderedOutput::Place piece;
};

// What every walker of one tree shares.
struct SharedWalk {
    SharedWalk(const ItemRequest& given, const RunSettings& asked, const HelperServices& with,
               const EntryAction& act, const BetweenEntries& betweenEntries, std::ostream& out)
        : request(given),
          settings(asked),
          services(with),
          action(act),
          between(betweenEntries),
          output(out) {}
    const ItemRequest& request;
    const RunSettings& settings;
    const HelperServices& services;
    const EntryAction& action;
    const BetweenEntries& between;
    AlreadyDone done;
    std::optional<gw::platform::Account> receiver;
    dev_t device = 0;
    bool pathDecides = false;
    std::string anyEntryBelow;
    size_t batchSize = 0;
    OrderedOutput output;
    std::unique_ptr<WorkShare<Unit>> share;  // none for a walker alone
    std::atomic<uint64_t> handled = 0;
    std::atomic<bool> stopped = false;
};

// One walker: its own descriptors, batch, record and lines.
class Walker {
  public:
    Walker(SharedWalk& shared, Recording recording,
           std::optional<OrderedOutput::Place> piece = std::nullopt)
        : shared_(shared), recording_(std::move(recording)), piece_(piece) {}
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // The item given: recorded, committed and changed on its own.
    bool changeTop(const Item& root);
    // Everything below the unit's folder (FOLDER, or found again from the
    // item given); false when the walk could not finish.
    bool walk(const Unit& unit, std::optional<Item> given = std::nullopt);
    // The item given, as this walker reaches it.
    void startFrom(Item top) { top_ = std::move(top); }
    // Closes what it holds, on its own thread: a descriptor is a number in
    // the table of the thread that opened it, and another thread closing
    // that number would close one of its own.
    void letGo() {
        top_.reset();
        glanced_.reset();
    }
    // Folders handed on by the others, until none is left.
    void walkWhatIsHandedOn();
    // Its last lines closed; its counts.
    TreeCounts finish();

  private:
    void fail(const std::string& path, const std::string& message) {
        buffer_ << "error: " << printable(path) << ": " << message << '\n';
        ++counts_.failed;
    }
    template <class PathOf>
    void change(const Item& item, bool top, const PathOf& path);
    struct Waiting {
        Item item;
        Place folder;
        std::string name;
    };
    void changeBatch(Waiting* last = nullptr);
    bool enterableAsItIs(const Item& folder) const;
    bool othersKeep(const Item& child) const {
        return shared_.settings.keepOtherOwners && shared_.receiver &&
               child.owner() != shared_.receiver->uid;
    }
    std::optional<std::string> refusedBecause(const Item& child, const std::vector<Frame>& stack,
                                              const std::string& name) const;
    bool settled(const Item& child, const std::vector<Frame>& stack, const std::string& name) const;
    bool peek(const Item& folder, const std::vector<Frame>& stack, const std::string& name);
    bool visit(Item& child, const std::vector<Frame>& stack, const std::string& name);
    bool handOn(Item& child, const std::vector<Frame>& stack, const std::string& name);
    bool next();
    // Hands what it wrote to the output, its piece closed.
    void closePiece();
    uint64_t handled() const {
        return counts_.reset + counts_.failed + counts_.leftAlone + counts_.othersKept +
               batch_.size();
    }

    SharedWalk& shared_;
    Recording recording_;
    std::optional<OrderedOutput::Place> piece_;  // where its lines go now
    std::ostringstream buffer_;                  // lines not yet handed to the output
    TreeCounts counts_;
    std::vector<Waiting> batch_;
    std::optional<Item> glanced_;
    std::optional<Item> top_;  // the item given, in this walker's own table
    int depth_ = 0;            // of the folder the walk was given
    uint64_t reported_ = 0;
};

template <class PathOf>
void Walker::change(const Item& item, bool top, const PathOf& path) {
    // A reset unless told otherwise; the top item's mode is judged by what
    // may be looked at, the rest by descriptor.
    const ResetOutcome outcome =
        shared_.action ? shared_.action(item, top)
                       : resetOpenedItem(item, shared_.settings, shared_.services, buffer_,
                                         top ? topItemJudgement(shared_.services)
                                             : ModeJudgement::byDescriptor);
    if (recording_.after)
        recording_.after(item, outcome.changedAt);
    if (outcome.status != 0) {
        fail(path(), outcome.message);
    } else {
        ++counts_.reset;
        if (outcome.lost.any())
            counts_.lostRights.push_back(path());
    }
}

// Recorded entries wait in a batch until it is full, or a folder that can't
// be entered as it is must be changed first, or the walk ends; then the
// batch is committed and changed in the order recorded. A folder that can
// be entered waits too, on descriptors of its own, while the walk goes on
// inside it. Each waits with its descriptors open: the batch is as large as
// the descriptors allowed leave room for. Then `last` (the folder about to
// be entered), changed in place.
void Walker::changeBatch(Waiting* last) {
    if (batch_.empty() && !last)
        return;
    const bool kept = recording_.commit();
    const auto one = [&](Waiting& waiting) {
        const auto path = [&] { return pathOf(waiting.folder, waiting.name); };
        if (kept)
            change(waiting.item, false, path);
        else
            fail(path(), "The snapshot could not be written");
    };
    for (auto& waiting : batch_) {
        one(waiting);
        const Item changed = std::move(waiting.item);  // its descriptors go now, not with the batch
    }
    batch_.clear();
    if (last)
        one(*last);
}

// Root lists any folder; anyone else a folder of theirs whose owner may
// read and enter it (the owner's bits decide for the owner).
bool Walker::enterableAsItIs(const Item& folder) const {
    return shared_.services.privileged ||
           (folder.owner() == ::geteuid() && folder.mode() && (*folder.mode() & 0500) == 0500);
}

// The refusal an entry gets, as root: the whole path only where it is
// judged and where it can change the judgement (making it costs the depth,
// and a chain 60,000 deep would cost its square).
std::optional<std::string> Walker::refusedBecause(const Item& child,
                                                  const std::vector<Frame>& stack,
                                                  const std::string& name) const {
    const HelperServices& services = shared_.services;
    auto notOurs = !services.privileged ? refusal(child, services)
                   : shared_.pathDecides
                       ? refusal(child, services, pathOf(stack, name), "resetting")
                       : refusal(child, services, shared_.anyEntryBelow, "resetting");
    if (notOurs && services.privileged && !shared_.pathDecides)
        notOurs = refusal(child, services, pathOf(stack, name), "resetting");
    return notOurs;
}

// Settled by its look alone: an entry where nothing else would happen (not
// another disk, not someone else's kept, not refused). A folder is still
// opened, to be walked into.
bool Walker::settled(const Item& child, const std::vector<Frame>& stack,
                     const std::string& name) const {
    return shared_.done && !child.isMountRoot() && child.identity().device == shared_.device &&
           !othersKeep(child) && shared_.done(child) && !refusedBecause(child, stack, name);
}

bool Walker::peek(const Item& folder, const std::vector<Frame>& stack, const std::string& name) {
    glanced_.reset();
    if (!shared_.done)
        return false;
    auto seen = shared_.services.files.glanceAtChild(folder, name);
    if (!seen)
        return false;
    if (seen->kind() != FileKind::Directory && settled(*seen, stack, name)) {
        ++counts_.reset;
        return true;
    }
    glanced_ = std::move(seen.value());
    return false;
}

bool Walker::visit(Item& child, const std::vector<Frame>& stack, const std::string& name) {
    const RunSettings& settings = shared_.settings;
    // What the look saw of its attributes holds for the inode it saw.
    if (glanced_ && glanced_->identity() == child.identity())
        child.setCarriesAttributes(glanced_->carriesAttributes());
    if (child.isMountRoot() || child.identity().device != shared_.device) {
        buffer_ << "Left alone: " << printable(pathOf(stack, name))
                << " (another disk is mounted there)\n";
        ++counts_.leftAlone;
        return false;
    }
    if (othersKeep(child)) {
        if (settings.verbose)
            buffer_ << "Left alone: " << printable(pathOf(stack, name)) << " (it belongs to "
                    << printable(shared_.services.accounts.userName(child.owner())) << ")\n";
        ++counts_.othersKept;
        return true;  // a folder of theirs may hold what is the user's
    }
    const auto notOurs = refusedBecause(child, stack, name);
    if (notOurs) {
        fail(pathOf(stack, name), *notOurs);
        return false;
    }
    if (settings.verbose)
        buffer_ << printable(pathOf(stack, name)) << '\n';
    // A folder already right is walked into unchanged; recorded, it is
    // still kept, as the entries inside are recorded under it.
    if (!recording_.before && shared_.done && shared_.done(child)) {
        ++counts_.reset;
        return true;
    }
    const Place folder = stack.back().place;
    if (auto refused = recording_.before
                           ? recording_.before(child, depth_ + static_cast<int>(stack.size()), name,
                                               [folder] { return chainTo(folder); })
                           : std::nullopt) {
        fail(pathOf(stack, name), *refused);
        return false;
    }
    if (!recording_.commit) {
        change(child, false, [&] { return pathOf(stack, name); });
        return true;  // a folder that failed is still walked: its entries may not
    }
    if (child.kind() != FileKind::Directory) {
        batch_.push_back(Waiting{std::move(child), folder, name});
    } else if (auto waiting =
                   enterableAsItIs(child)
                       ? gw::platform::duplicateItem(child)
                       : gw::platform::Result<Item>(gw::platform::SysError::fromErrno(EACCES));
               waiting.ok()) {
        batch_.push_back(Waiting{std::move(waiting.value()), folder, name});
    } else {
        // Changed before it is entered: what it is now may not let the walk
        // in. Lent to the batch, and back to the walk after.
        Waiting entered{std::move(child), folder, name};
        changeBatch(&entered);
        child = std::move(entered.item);
    }
    if (batch_.size() >= shared_.batchSize)
        changeBatch();
    return true;
}

// A folder about to be entered goes to a walker with nothing to do, where
// one waits and this one has more to do beside it.
bool Walker::handOn(Item& child, const std::vector<Frame>& stack, const std::string& name) {
    if (!shared_.share || !shared_.share->wanted() || stack.back().pending.empty() ||
        depth_ + static_cast<int>(stack.size()) >= kDeepestHandedOn)
        return false;
    auto [handed, goesOn] =
        shared_.output.handOn(*piece_, std::exchange(buffer_, std::ostringstream()).str(),
                              std::exchange(counts_.lostRights, {}));
    piece_ = goesOn;
    shared_.share->give(Unit{placeBelow(stack, name, child.identity()),
                             depth_ + static_cast<int>(stack.size()), handed});
    return true;
}

bool Walker::next() {
    if (shared_.stopped.load(std::memory_order_relaxed))
        return false;
    if (static_cast<size_t>(buffer_.tellp()) > kHeldOutput)
        piece_ = shared_.output.cut(*piece_, std::exchange(buffer_, std::ostringstream()).str(),
                                    std::exchange(counts_.lostRights, {}));
    const uint64_t now = handled();
    if (now < reported_ + kProgressEvery && shared_.share)
        return true;
    shared_.handled += now - reported_;
    reported_ = now;
    // Its progress lines go to the same output, between whole pieces.
    if (shared_.output.holding([&] { return shared_.between(shared_.handled.load()); }))
        return true;
    shared_.stopped = true;
    return false;
}

void Walker::closePiece() {
    if (piece_)
        shared_.output.close(*piece_, std::exchange(buffer_, std::ostringstream()).str(),
                             std::exchange(counts_.lostRights, {}));
    piece_.reset();
}

bool Walker::changeTop(const Item& root) {
    const std::string& path = shared_.request.path;
    if (shared_.settings.verbose)
        buffer_ << printable(path) << '\n';
    if (auto refused =
            recording_.before ? recording_.before(root, 0, path, nullptr) : std::nullopt) {
        fail(path, *refused);
        return false;  // nothing changed, so nothing below is either
    }
    if (recording_.commit && !recording_.commit()) {
        fail(path, "The snapshot could not be written");
        return false;
    }
    change(root, true, [&] { return path; });
    return true;
}

bool Walker::walk(const Unit& unit, std::optional<Item> given) {
    depth_ = unit.depth;
    piece_ = unit.piece;
    if (unit.depth > 0 && recording_.elsewhere)
        recording_.elsewhere();
    if (!given && !shared_.stopped) {
        auto found = top_ ? openAgain(*top_, chainTo(unit.place), shared_.services)
                          : gw::platform::Result<Item>(gw::platform::SysError::fromErrno(EBADF));
        if (found)
            given = std::move(found.value());
        else
            fail(pathOf(unit.place->above, unit.place->name),
                 found.error().description + "; the rest was left alone");
    }
    const bool whole =
        given && !shared_.stopped &&
        walkBelow(
            std::move(*given), unit.place, shared_.services,
            [&](const Item& folder) { return shared_.services.files.childNames(folder); },
            [&](const Item& folder, const std::vector<Frame>& stack, const std::string& name) {
                return peek(folder, stack, name);
            },
            [&](Item& child, const std::vector<Frame>& stack, const std::string& name) {
                return visit(child, stack, name);
            },
            [&](Item& child, const std::vector<Frame>& stack, const std::string& name) {
                return handOn(child, stack, name);
            },
            [&](const std::string& path, const std::string& message) { fail(path, message); },
            [&] { return next(); });
    // Stopped or finished, what was recorded is changed: it is already in
    // the record, and the batch is short.
    changeBatch();
    closePiece();
    return whole;
}

void Walker::walkWhatIsHandedOn() {
    if (!shared_.share)
        return;
    while (auto unit = shared_.share->take())
        walk(*unit);
}

TreeCounts Walker::finish() {
    closePiece();
    return counts_;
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
    SharedWalk shared(request, settings, services, action, between, out);
    Walker first(shared, recording, shared.output.first());
    TreeCounts counts;
    auto opened = openItem(request, services, "resetting");
    if (auto* refused = std::get_if<std::string>(&opened)) {
        out << "error: " << printable(request.path) << ": " << *refused << '\n';
        counts.failed = 1;
        return counts;
    }
    Item root = std::move(std::get<Item>(opened));
    if (!between(0)) {
        counts.stopped = true;
        return counts;
    }
    const bool walkOn = first.changeTop(root) && root.kind() == FileKind::Directory;

    shared.device = root.identity().device;
    // Below a folder with no home folder inside it, every entry is judged as
    // any other one would be: by a stand-in path, the real one made only to
    // say why one was refused.
    shared.pathDecides =
        services.privileged && services.systemPlaces &&
        gw::platform::homesBelow(request.path, *services.systemPlaces, services.askerHome);
    shared.anyEntryBelow =
        request.path + (request.path.empty() || request.path.back() != '/' ? "/" : "") + "entry";
    // Other people's entries stay theirs when asked (the window asks).
    shared.receiver = services.accounts.userNamed(settings.ownerName);
    // Entries already as the change would leave them are only looked at:
    // not opened, recorded or changed. Printing every entry needs them all.
    shared.done = settings.verbose ? AlreadyDone()
                  : alreadyDone    ? alreadyDone
                  : action || !shared.receiver
                      ? AlreadyDone()
                      : AlreadyDone([&settings, &services, uid = shared.receiver->uid,
                                     gid = shared.receiver->primaryGroup](const Item& item) {
                            return alreadyReset(item, settings, services.contentTypes, uid, gid);
                        });
    // Walkers share the tree where each can have a record of its own, and
    // where lines need not come as each entry is met (-v prints them all).
    const int walkers = walkOn && !settings.verbose && (!recording.before || recording.another) &&
                                std::thread::hardware_concurrency() > 1
                            ? kWalkers
                            : 1;
    if (walkers > 1)
        shared.share = std::make_unique<WorkShare<Unit>>(walkers);
    shared.batchSize =
        recording.commit
            ? batchCapacity(recording.waitsForDisk && recording.waitsForDisk(), walkers)
            : 0;
    std::vector<std::unique_ptr<Walker>> others;
    std::vector<std::thread> threads;
    if (walkOn) {
        for (int i = 1; i < walkers; ++i) {
            others.push_back(std::make_unique<Walker>(
                shared, recording.another ? recording.another() : Recording{}));
        }
        // Each walker has a descriptor table of its own (the kernel's lock
        // over a shared one made two walkers barely faster than one), made
        // before the first walker's walk closes anything it holds now.
        std::latch started(static_cast<std::ptrdiff_t>(others.size()));
        for (auto& other : others) {
            try {
                threads.emplace_back([&walker = *other, &started, &root] {
                    // Where it can't, the table is shared: as sound, slower.
                    const bool own = ::unshare(CLONE_FILES) == 0;
                    // Its own way back to the item given; the copies of the
                    // first walker's handles go from its own table.
                    if (auto top = gw::platform::duplicateItem(root, false))
                        walker.startFrom(std::move(top.value()));
                    if (own) {
                        ::close(root.fd());
                        if (root.ioFdIfOpen() >= 0)
                            ::close(root.ioFdIfOpen());
                    }
                    started.count_down();
                    walker.walkWhatIsHandedOn();
                    walker.letGo();
                });
            } catch (const std::system_error&) {
                started.count_down();  // the others walk without it
                shared.share->withdraw();
            }
        }
        started.wait();
        if (auto top = shared.share
                           ? gw::platform::duplicateItem(root, false)
                           : gw::platform::Result<Item>(gw::platform::SysError::fromErrno(EBADF)))
            first.startFrom(std::move(top.value()));
        const ItemIdentity identity = root.identity();
        first.walk(Unit{std::make_shared<const PathNode>(PathNode{nullptr, request.path, identity}),
                        0, shared.output.first()},
                   std::move(root));
        first.walkWhatIsHandedOn();
        for (auto& thread : threads)
            thread.join();
    }
    counts = first.finish();
    for (auto& other : others) {
        const TreeCounts more = other->finish();
        counts.reset += more.reset;
        counts.failed += more.failed;
        counts.leftAlone += more.leftAlone;
        counts.othersKept += more.othersKept;
    }
    counts.lostRights = shared.output.lostRights();
    counts.stopped = shared.stopped;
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
    const ItemIdentity identity = root.identity();
    walkBelow(
        std::move(root),
        std::make_shared<const PathNode>(PathNode{nullptr, request.path, identity}), services, list,
        [](const Item&, const std::vector<Frame>&, const std::string&) { return false; },
        [&](Item& child, const std::vector<Frame>&, const std::string&) {
            ++count;
            return !child.isMountRoot() && child.identity().device == device;
        },
        [](Item&, const std::vector<Frame>&, const std::string&) { return false; },
        [](const std::string&, const std::string&) {}, []() { return true; });
    return count;
}

}  // namespace vosker
