#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "app/controller/change.h"
#include "platform/item.h"

class QSettings;

namespace gw::controller {

// The changes made from the window that can be taken back, newest last,
// each with the change that takes it back. Undo works on the item shown:
// its newest change, found by the inode (or, without one, the path).
class UndoHistory : public QObject {
    Q_OBJECT

  public:
    // What the history window shows of a change beside the change itself.
    struct Facts {
        qint64 when = 0;        // seconds since 1970
        quint64 entries = 1;    // how many entries it changed (a walk: many)
        bool elevated = false;  // made as administrator
        // The time in the user's short format; none when not known (kept
        // by an earlier version).
        QString whenText() const;
        bool operator==(const Facts&) const = default;
    };
    struct Entry {
        Change done;
        Change undo;
        Facts facts{};
    };

    using QObject::QObject;

    // Recorded now, unless `facts` says when.
    void record(const Change& done, const Change& undo, Facts facts);
    void record(const Change& done, const Change& undo) { record(done, undo, Facts()); }
    // The newest change of the item, if any.
    std::optional<Entry> latestFor(const std::string& path,
                                   const std::optional<platform::ItemIdentity>& identity) const;
    // The newest change of the same item made after entry `index`: taking
    // that entry back would go over it.
    std::optional<Entry> newerOfTheSameItem(size_t index) const;
    // Takes that change out once it has been undone.
    void forget(const Change& done);
    const std::vector<Entry>& entries() const { return entries_; }

    // Kept to the newest this many; older ones can't be taken back here.
    static constexpr size_t kLimit = 100;

    // The history outlives the window: it is kept in `settings` and read
    // back from it now, changes taken back from a snapshot whose snapshot
    // is gone left out (an administrator's can't be looked at: kept; the
    // restore says if it is gone).
    void keepIn(QSettings& settings);
    static constexpr auto kSettingsKey = "UndoHistory.snapshots";

  Q_SIGNALS:
    void changed();

  private:
    void save() const;
    std::vector<Entry> entries_;
    QSettings* settings_ = nullptr;
};

}  // namespace gw::controller
