#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/helper_services.h"
#include "platform/item_state.h"
#include "platform/unique_fd.h"
#include "run_settings.h"

namespace vosker {

// What a reset changed, recorded before it changed it, so that
// "Vosker restore NAME" can put every entry back. A snapshot lives in a
// folder only its owner can reach: the user's $XDG_STATE_HOME/grantwell/undo,
// or /var/lib/grantwell/undo for runs as root, and a run as root reads only
// from there, so nobody can hand root a snapshot to apply.

// Letters, digits, ".", "_" and "-", never "." or "..": a name, not a path.
bool isSnapshotName(const std::string& name);

// The snapshot folder, made (0700) if need be; the text says why not.
std::variant<gw::platform::UniqueFd, std::string> openSnapshotFolder(bool privileged);

// The folders from the item given down to an entry's folder, each by its
// name under the one above and the inode it is; made only when asked.
using FolderChain = std::vector<std::pair<std::string, gw::platform::ItemIdentity>>;
using ChainOf = std::function<FolderChain()>;

// Writes one snapshot, entry by entry, as the reset goes.
class SnapshotWriter {
  public:
    // Fails when the name is taken: a snapshot is never overwritten. It is
    // made for `requester`, the account that asked for the change, and
    // names the command ("reset", "mode"...).
    static std::variant<SnapshotWriter, std::string> create(int folder, const std::string& name,
                                                            uid_t requester,
                                                            const std::string& command);

    // One walker's share of the snapshot: the entries it meets, in its
    // order, committed together and stamped as they change. The shares of
    // one snapshot may be used from several threads at once; each share
    // from one.
    class Part {
      public:
        // The item a reset is given (depth 0, its path), or an entry met
        // inside it at a depth below it (its name, in the folder CHAIN
        // leads to), with the digest of a privileged program's content.
        // Held until the next commit.
        bool add(int depth, const std::string& pathOrName, const gw::platform::Item& item,
                 const gw::platform::ItemState& state, const std::optional<std::string>& digest,
                 const ChainOf& chain = nullptr);
        // Everything this share added so far on the disk: only then may
        // the entries it records be changed, so that a run killed at any
        // moment, or a machine that loses power, leaves a record of every
        // entry it had changed.
        bool commit();
        // Right after an entry was changed: what it must still be for a
        // restore to touch it.
        bool stamp(const gw::platform::Item& item,
                   std::optional<std::pair<int64_t, uint32_t>> changedAt = std::nullopt);
        // The entries added next are in another part of the tree than the
        // last ones: a restore is told the way down to them.
        void elsewhere() { elsewhere_ = true; }

      private:
        friend class SnapshotWriter;
        explicit Part(SnapshotWriter& writer) : writer_(writer) {}
        SnapshotWriter& writer_;
        std::string batch_;  // the entries added since the last commit
        std::vector<gw::platform::ItemIdentity> batchIdentities_;
        int firstDepth_ = 0;  // where the batch begins
        ChainOf firstChain_;
        bool elsewhere_ = false;
        // Entries committed and not yet stamped, in the order they are
        // changed: a stamp names the entry it belongs to by its number.
        std::deque<std::pair<gw::platform::ItemIdentity, uint64_t>> unstamped_;
        // Stamps taken, written with the next commit (none where it failed).
        std::vector<std::pair<uint64_t, std::optional<gw::platform::ChangeStamp>>> stamps_;
    };
    // A new share, kept by the writer; made once the writer stays where it is.
    Part& part() {
        parts_.push_back(std::unique_ptr<Part>(new Part(*this)));
        return *parts_.back();
    }

    // The item a run changes (and everything inside it, on the same disk):
    // a commit waits for the disk where that disk keeps what it holds.
    void changesOn(const gw::platform::Item& item);
    // Whether a commit waits for the disk.
    bool waitsForDisk() const { return durable_; }
    bool finish();

  private:
    explicit SnapshotWriter(gw::platform::UniqueFd fd)
        : fd_(std::move(fd)), lock_(std::make_unique<std::mutex>()) {}
    bool write(const std::string& text);
    bool flush();
    // The stamps PART took since its last commit, as lines; under lock_.
    void writeStamps(Part& part);
    gw::platform::UniqueFd fd_;
    std::unique_ptr<std::mutex> lock_;  // over everything below
    std::string pending_;               // written in large pieces, not a call per entry
    uint64_t entries_ = 0;
    bool durable_ = false;
    // The share whose entries were written last: another one's first go
    // says which folder they are in.
    const Part* lastPart_ = nullptr;
    // The time the last stamp line wrote: the next one with the same writes "=".
    std::optional<std::pair<int64_t, uint32_t>> lastStampTime_;
    std::vector<std::unique_ptr<Part>> parts_;
};

// Old snapshots go: those older than 30 days, then the oldest of the
// account's own while it has more than 20 or they take more than 256 MB.
// Root's folder holds every asking account's: one account's changes never
// push out another's.
void pruneSnapshots(int folder, uid_t account);

struct RestoreCounts {
    std::string command;       // what made the snapshot: "reset", "mode"...
    bool interrupted = false;  // the run it records was killed before its end
    uint64_t recorded = 0;     // entries it recorded
    uint64_t restored = 0;
    uint64_t skipped = 0;  // replaced since the reset, or out of reach
    uint64_t failed = 0;
};

// Puts back what the snapshot recorded, resolving each item as a reset
// does (link-free, identity-checked); entries replaced since are reported
// and skipped. Entries changed since are skipped too, unless `overNewer`:
// then one still proven to be the same inode (its birth time or
// generation) gets what was recorded over its newer change.
std::variant<RestoreCounts, std::string> restoreSnapshot(
    int folder, const std::string& name, bool overNewer,
    const gw::platform::HelperServices& services, std::ostream& out);

}  // namespace vosker
