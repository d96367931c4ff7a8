#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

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

// Writes one snapshot, entry by entry, as the reset goes.
class SnapshotWriter {
  public:
    // Fails when the name is taken: a snapshot is never overwritten. It is
    // made for `requester`, the account that asked for the change, and
    // names the command ("reset", "mode"...).
    static std::variant<SnapshotWriter, std::string> create(int folder, const std::string& name,
                                                            uid_t requester,
                                                            const std::string& command);
    // The item a reset is given (depth 0, its path), or an entry met inside
    // it at a depth below it (its name), with the digest of a privileged
    // program's content. Held until the next commit.
    bool add(int depth, const std::string& pathOrName, const gw::platform::Item& item,
             const gw::platform::ItemState& state, const std::optional<std::string>& digest);
    // Everything added so far on the disk: only then may the entries it
    // records be changed, so that a run killed at any moment, or a machine
    // that loses power, leaves a record of every entry it had changed.
    bool commit();
    // The item a run changes (and everything inside it, on the same disk):
    // a commit waits for the disk where that disk keeps what it holds.
    void changesOn(const gw::platform::Item& item);
    // Whether a commit waits for the disk.
    bool waitsForDisk() const { return durable_; }
    // Right after an entry was changed: what it must still be for a restore
    // to touch it.
    bool stamp(const gw::platform::Item& item,
               std::optional<std::pair<int64_t, uint32_t>> changedAt = std::nullopt);
    bool finish();

  private:
    explicit SnapshotWriter(gw::platform::UniqueFd fd) : fd_(std::move(fd)) {}
    bool write(const std::string& text);
    bool flush();
    gw::platform::UniqueFd fd_;
    std::string pending_;  // written in large pieces, not a call per entry
    uint64_t entries_ = 0;
    bool durable_ = false;
    // Entries recorded and not yet stamped, in the order they are changed:
    // a stamp names the entry it belongs to by its number.
    std::deque<std::pair<gw::platform::ItemIdentity, uint64_t>> unstamped_;
    // The time the last stamp line wrote: the next one with the same writes "=".
    std::optional<std::pair<int64_t, uint32_t>> lastStampTime_;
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
