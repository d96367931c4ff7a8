#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "item_reset.h"
#include "platform/helper_services.h"
#include "run_settings.h"
#include "snapshot.h"

namespace vosker {

struct TreeCounts {
    const char* verb = "Reset";  // what the summary says was done
    uint64_t reset = 0;
    uint64_t failed = 0;
    uint64_t leftAlone = 0;               // mount points inside the tree
    uint64_t othersKept = 0;              // other people's entries, with -keepOtherOwners
    std::vector<std::string> lostRights;  // programs whose special rights went
    bool stopped = false;                 // the caller stopped the walk
};

// Called before each entry with how many are done; false stops the walk
// there, between two entries.
using BetweenEntries = std::function<bool(uint64_t done)>;

// Called with each entry just before it is reset: its depth (0 for the item
// given, its path; below, its name, and the folders down to it). A text
// refuses the entry with that reason (its state could not be recorded).
using BeforeEntry =
    std::function<std::optional<std::string>(const gw::platform::Item& item, int depth,
                                             const std::string& pathOrName, const ChainOf& chain)>;

// Called with each entry right after it was changed (whatever came of it),
// when BeforeEntry let it be changed; CHANGEDAT is its change time where
// the change already read it back.
using AfterEntry = std::function<void(const gw::platform::Item& item,
                                      std::optional<std::pair<int64_t, uint32_t>> changedAt)>;

// Called before the entries recorded since the last call are changed;
// false refuses them all (what they were could not be kept).
using BeforeBatch = std::function<bool()>;

// How a run is recorded for undo; empty, it is not.
struct Recording {
    BeforeEntry before;
    BeforeBatch commit;  // none: each entry is changed as soon as it is recorded
    AfterEntry after;
    // Whether a commit waits for the disk (known once the item given is
    // recorded): only then are batches made large.
    std::function<bool()> waitsForDisk;
    // Another recording into the same record, for another walker of the
    // same tree at the same time; none where only one may walk.
    std::function<Recording()> another;
    // The entries recorded next are in another part of the tree than the
    // last ones (a walker took a folder another one handed on).
    std::function<void()> elsewhere;
};

// Whether an entry is already as the action would leave it, judged from
// its facts alone.
using AlreadyDone = std::function<bool(const gw::platform::Item& item)>;

// What is done to each entry the walk opens; TOP is the item given.
using EntryAction = std::function<ResetOutcome(const gw::platform::Item& item, bool top)>;

// Resets the item and, for a folder, everything inside it, as a reset of
// each entry alone would. The walk goes through descriptors: each entry is
// opened in its folder and never followed if it is a link, another mount
// is reported and left alone, a folder is climbed out of only when its
// parent is still the one it came from, and no more than a handful of
// descriptors are open at any depth. A failure is printed with the entry's
// path and the walk goes on.
// Recorded, the entries are changed in batches: a few recorded, committed,
// then changed, so that the record of each is kept before it changes
// without waiting for the disk at every entry.
// ALREADYDONE says which entries the action would leave as they are (the
// reset's own judgement when there is no action); those are only looked at.
TreeCounts resetTree(const ItemRequest& request, const RunSettings& settings,
                     const gw::platform::HelperServices& services, std::ostream& out,
                     const BetweenEntries& between, const Recording& recording = {},
                     const EntryAction& action = nullptr, const AlreadyDone& alreadyDone = nullptr);

// How many entries resetTree would meet: for a progress total.
uint64_t countTree(const ItemRequest& request, const gw::platform::HelperServices& services);

// 12345 as "12,345".
std::string grouped(uint64_t number);

// "Reset 12,345 items, 2 failed"
std::string treeSummary(const TreeCounts& counts);

}  // namespace vosker
