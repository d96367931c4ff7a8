#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::platform {

// How many entries a reset of the folder and everything inside it would
// touch, the folder included: links not followed, other mounts not entered
// (each counts once), as Vosker walks. Stops at `limit` (the answer is then
// `limit`); none when the folder can't be walked at all.
std::optional<uint64_t> countTreeEntries(const std::string& path, uint64_t limit);

// The same count, and how many of the entries inside belong to other
// accounts than `receiver` (the account a reset gives items to), with
// their names in the order met.
struct TreeCount {
    uint64_t entries = 0;
    uint64_t othersEntries = 0;
    std::vector<std::string> others;
    // The folder itself could not be listed: only it is counted, and what it
    // holds is unknown.
    bool topUnlistable = false;
};
// A count running on another thread, watched: how far it has got (brought
// up to date every few hundred entries), and a request to stop it.
struct CountWatch {
    std::atomic<uint64_t> counted{0};
    std::atomic<bool> stop{false};
};
// None also when WATCH asked it to stop.
std::optional<TreeCount> countTree(const std::string& path, uint64_t limit,
                                   const std::string& receiver, CountWatch* watch = nullptr);

}  // namespace gw::platform
