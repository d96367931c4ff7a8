#include "app/controller/enclosed_item_count.h"

#include "app/controller/background.h"
#include "platform/tree_count.h"

namespace gw::controller {

void EnclosedItemCount::count(const std::optional<std::string>& folder) {
    if (folder && folder_ == folder)
        return;  // the same folder refreshed: its count stands
    folder_ = folder;
    if (value_) {
        value_.reset();
        Q_EMIT changed();
    }
    if (!folder)
        return;
    runInBackground(
        this, [path = *folder]() { return platform::countTreeEntries(path, kLimit); },
        [this, path = *folder](std::optional<uint64_t> counted) {
            if (folder_ == path && counted) {
                value_ = *counted;
                Q_EMIT changed();
            }
        });
}

}  // namespace gw::controller
