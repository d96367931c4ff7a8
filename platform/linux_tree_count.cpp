/*
 * Counts the entries of a folder tree with fts, walking it physically without leaving its mount.
 * For a given receiver account, it also tallies the entries below the top that other accounts own,
 * with their names in the order first met. countTreeEntries is a thin wrapper that calls countTree
 * with no receiver and keeps only the total. The walk stops early at the limit. When a CountWatch
 * is passed, countTree publishes progress every 256 entries and polls the watch's stop flag,
 * giving no result once it is set.
 */
#include <fts.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>

#include "tree_count.h"

namespace gw::platform {

std::optional<uint64_t> countTreeEntries(const std::string& path, uint64_t limit) {
    // An empty receiver skips every owner lookup, so only the total is worked out.
    const auto counted = countTree(path, limit, {});
    return counted ? std::optional<uint64_t>(counted->entries) : std::nullopt;
}

std::optional<TreeCount> countTree(const std::string& path, uint64_t limit,
                                   const std::string& receiver, CountWatch* watch) {
    std::optional<uid_t> receiverUid;
    // A receiver name with no account leaves receiverUid empty, so no entry is counted as another
    // account's.
    if (const passwd* account = receiver.empty() ? nullptr : ::getpwnam(receiver.c_str()))
        receiverUid = account->pw_uid;
    // fts_open takes a mutable, null-terminated array of char pointers, so the path is copied into
    // a local string first.
    std::string copy = path;
    char* roots[] = {copy.data(), nullptr};
    FTS* walk = ::fts_open(roots, FTS_PHYSICAL | FTS_XDEV | FTS_NOCHDIR, nullptr);
    if (!walk) {
        return std::nullopt;
    }
    TreeCount count;
    std::vector<uid_t> seen;
    while (const FTSENT* entry = ::fts_read(walk)) {
        // Folders are met twice (before and after their entries, or before and
        // as unreadable): once counts.
        if (entry->fts_info == FTS_DP)
            continue;
        if (entry->fts_info == FTS_DNR) {
            // The unreadable entry is not counted here; only whether it is the top folder (level
            // 0) is recorded.
            count.topUnlistable = count.topUnlistable || entry->fts_level == 0;
            continue;
        }
        ++count.entries;
        // Level 0 is the folder itself and is never compared. An entry whose stat failed (FTS_NS)
        // still counts in the total above, but has no owner to test.
        if (receiverUid && entry->fts_level > 0 && entry->fts_statp && entry->fts_info != FTS_NS &&
            entry->fts_statp->st_uid != *receiverUid) {
            ++count.othersEntries;
            const uid_t owner = entry->fts_statp->st_uid;
            // A linear search over the owners seen so far keeps the names in first-met order and
            // looks each distinct owner up once.
            if (std::find(seen.begin(), seen.end(), owner) == seen.end()) {
                seen.push_back(owner);
                const passwd* account = ::getpwuid(owner);
                // An owner with no account entry is reported by its number.
                count.others.push_back(account ? account->pw_name : std::to_string(owner));
            }
        }
        // The check follows the increment: with limit 10 the loop breaks right after the tenth
        // entry, so entries equals 10. A limit of 0 still counts one entry.
        if (count.entries >= limit)
            break;
        // The watch is touched only at multiples of 256, so a stop request takes effect within 256
        // entries of being set.
        if (watch && count.entries % 256 == 0) {
            watch->counted.store(count.entries, std::memory_order_relaxed);
            if (watch->stop.load(std::memory_order_relaxed)) {
                ::fts_close(walk);
                return std::nullopt;
            }
        }
    }
    ::fts_close(walk);
    // A final store, so the watcher sees the exact total and not the last multiple of 256.
    if (watch)
        watch->counted.store(count.entries, std::memory_order_relaxed);
    return count;
}

}  // namespace gw::platform
