#include "app/controller/undo_history.h"

#include <algorithm>

namespace gw::controller {

void UndoHistory::record(const Change& done, const Change& undo) {
    entries_.push_back(Entry{done, undo});
    if (entries_.size() > kLimit)
        entries_.erase(entries_.begin());
    Q_EMIT changed();
}

std::optional<UndoHistory::Entry> UndoHistory::latestFor(
    const std::string& path, const std::optional<platform::ItemIdentity>& identity) const {
    const auto same = [&](const Entry& entry) {
        return identity && entry.done.identity ? *entry.done.identity == *identity
                                               : entry.done.path == path;
    };
    const auto found = std::find_if(entries_.rbegin(), entries_.rend(), same);
    if (found == entries_.rend())
        return std::nullopt;
    return *found;
}

void UndoHistory::forget(const Change& done) {
    const auto found = std::find_if(entries_.rbegin(), entries_.rend(),
                                    [&](const Entry& entry) { return entry.done == done; });
    if (found != entries_.rend()) {
        entries_.erase(std::next(found).base());
        Q_EMIT changed();
    }
}

}  // namespace gw::controller
