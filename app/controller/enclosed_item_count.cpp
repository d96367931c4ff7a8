/*
 * Counts a folder's entries in the background and reports through changed(). count starts each run
 * with a fresh shared CountWatch. A 100 ms timer polls the watch's counter, and the completion
 * handler keeps the results only while its watch is still the current one. stopCounting raises the
 * watch's stop flag, drops it and stops the timer; it runs before every new count, on completion
 * and in the destructor.
 */
#include "app/controller/enclosed_item_count.h"

#include "app/controller/background.h"
#include "platform/tree_count.h"

namespace gw::controller {

EnclosedItemCount::EnclosedItemCount(QObject* parent) : QObject(parent) {
    tick_.setInterval(100);
    connect(&tick_, &QTimer::timeout, this, [this] {
        // told_ holds the last figure emitted, so a stalled counter emits nothing; stopCounting
        // zeroes it for the next run.
        if (const auto now = sofar(); now && *now != told_) {
            told_ = *now;
            Q_EMIT changed();
        }
    });
}

EnclosedItemCount::~EnclosedItemCount() {
    // A huge folder's count would otherwise hold the closing program up.
    stopCounting();
}

std::optional<quint64> EnclosedItemCount::sofar() const {
    if (value_ || !watch_)
        return std::nullopt;
    return watch_->counted.load(std::memory_order_relaxed);
}

void EnclosedItemCount::stopCounting() {
    if (watch_)
        watch_->stop = true;
    watch_.reset();
    tick_.stop();
    told_ = 0;
}

void EnclosedItemCount::count(const std::optional<std::string>& folder,
                              const std::string& receiver) {
    // An unset folder never matches, so count with none always clears the previous count.
    if (folder && folder_ == folder)
        return;  // the same folder refreshed: its count stands
    stopCounting();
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
    watch_ = std::make_shared<platform::CountWatch>();
    tick_.start();
    runInBackground(
        this,
        [path = *folder, receiver, watch = watch_]() {
            return platform::countTree(path, kLimit, receiver, watch.get());
        },
        [this, path = *folder, watch = watch_](std::optional<platform::TreeCount> counted) {
            // Pointer comparison: a run whose watch was replaced, or dropped by stopCounting, is
            // ignored.
            if (watch != watch_)
                return;  // a count no longer wanted
            stopCounting();
            // A failed count leaves value_ empty and emits nothing.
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
