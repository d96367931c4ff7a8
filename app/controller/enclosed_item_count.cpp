#include "app/controller/enclosed_item_count.h"

#include "app/controller/background.h"
#include "platform/tree_count.h"

namespace gw::controller {

void EnclosedItemCount::count(const std::optional<std::string>& folder,
                              const std::string& receiver) {
    if (folder && folder_ == folder)
        return;  // the same folder refreshed: its count stands
    folder_ = folder;
    othersEntries_ = 0;
    others_.clear();
    unlistable_ = false;
    if (value_) {
        value_.reset();
        Q_EMIT changed();
    }
    if (!folder)
        return;
    runInBackground(
        this, [path = *folder, receiver]() { return platform::countTree(path, kLimit, receiver); },
        [this, path = *folder](std::optional<platform::TreeCount> counted) {
            if (folder_ == path && counted) {
                value_ = counted->entries;
                othersEntries_ = counted->othersEntries;
                others_ = std::move(counted->others);
                unlistable_ = counted->topUnlistable;
                Q_EMIT changed();
            }
        });
}

}  // namespace gw::controller
