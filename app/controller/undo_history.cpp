/*
 * Keeps a bounded, oldest-first list of done changes with their undo changes, and persists it in
 * QSettings. keepIn attaches the settings and loads the stored entries; before that call, save
 * returns early, so record and forget change memory only. Adding or loading past kLimit drops the
 * oldest entries. Lookups search newest first and match items by identity when both sides have
 * one, else by path. Each method that changes the list emits changed().
 */
#include "app/controller/undo_history.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QVariantList>
#include <QVariantMap>

#include "app/controller/change_record.h"
#include "app/inspection/path_display.h"
#include "platform/helper_services.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

// One entry of the settings; those written before every change was kept
// hold a reset and its snapshot alone.
std::optional<UndoHistory::Entry> keptEntry(const QVariantMap& kept) {
    // A stored entry count of zero, or none, becomes 1.
    UndoHistory::Facts facts{
        .when = kept.value(u"when"_s).toLongLong(),
        .entries = std::max<quint64>(kept.value(u"entries"_s).toULongLong(), 1),
        .elevated = kept.value(u"elevated"_s).toBool()};
    // Entries with "done" use the current form, and if either record is unreadable the whole entry
    // is dropped.
    if (kept.contains(u"done"_s)) {
        auto done = changeFromRecord(kept.value(u"done"_s).toMap());
        auto undo = changeFromRecord(kept.value(u"undo"_s).toMap());
        if (!done || !undo)
            return std::nullopt;
        return UndoHistory::Entry{std::move(*done), std::move(*undo), facts};
    }
    const std::string path = kept.value(u"path"_s).toByteArray().toStdString();
    const std::string snapshot = kept.value(u"snapshot"_s).toString().toStdString();
    const bool asAdministrator = kept.value(u"administrator"_s).toBool();
    const auto identity =
        platform::parseIdentity(kept.value(u"identity"_s).toString().toStdString());
    // The older form needs a path and a bare snapshot name without '/', because the name is joined
    // onto snapshot folders in keepIn.
    if (path.empty() || snapshot.empty() || snapshot.find('/') != std::string::npos)
        return std::nullopt;
    // In the older form, the "administrator" flag stands for elevation.
    facts.elevated = asAdministrator;
    return UndoHistory::Entry{
        Change::resetTo(path, identity, kept.value(u"account"_s).toString().toStdString(),
                        {.deep = kept.value(u"deep"_s).toBool()}),
        Change::restore(path, identity, snapshot, asAdministrator), facts};
}

bool sameItem(const Change& a, const Change& b) {
    // If either side lacks an identity, paths are compared, so an item with an identity and one
    // without match only by path.
    return a.identity && b.identity ? *a.identity == *b.identity : a.path == b.path;
}

}  // namespace

QString UndoHistory::Facts::whenText() const {
    // A time of zero or below gives an empty string.
    return when > 0 ? QLocale().toString(QDateTime::fromSecsSinceEpoch(when), QLocale::ShortFormat)
                    : QString();
}

void UndoHistory::record(const Change& done, const Change& undo, Facts facts) {
    // Zero means no time was given, so the current time is stamped.
    if (facts.when == 0)
        facts.when = QDateTime::currentSecsSinceEpoch();
    entries_.push_back(Entry{done, undo, facts});
    // Entries are added one at a time, so at most one entry over the limit has to go.
    if (entries_.size() > kLimit)
        entries_.erase(entries_.begin());
    save();
    Q_EMIT changed();
}

std::optional<UndoHistory::Entry> UndoHistory::latestFor(
    const std::string& path, const std::optional<platform::ItemIdentity>& identity) const {
    Change shown;
    shown.path = path;
    shown.identity = identity;
    const auto same = [&](const Entry& entry) { return sameItem(entry.done, shown); };
    const auto found = std::find_if(entries_.rbegin(), entries_.rend(), same);
    if (found == entries_.rend())
        return std::nullopt;
    return *found;
}

std::optional<UndoHistory::Entry> UndoHistory::newerOfTheSameItem(size_t index) const {
    if (index >= entries_.size())
        return std::nullopt;
    // Walks from the last index down to index + 1, for example indices 4 then 3 when the size is 5
    // and the index is 2, so the newest match wins.
    for (size_t later = entries_.size(); later-- > index + 1;) {
        if (sameItem(entries_[later].done, entries_[index].done))
            return entries_[later];
    }
    return std::nullopt;
}

void UndoHistory::forget(const Change& done) {
    const auto found = std::find_if(entries_.rbegin(), entries_.rend(),
                                    [&](const Entry& entry) { return entry.done == done; });
    if (found != entries_.rend()) {
        // base() of std::next on a reverse iterator is the forward iterator of the found element
        // itself, so only the newest equal entry is removed.
        entries_.erase(std::next(found).base());
        save();
        Q_EMIT changed();
    }
}

void UndoHistory::keepIn(QSettings& settings) {
    settings_ = &settings;
    // A run with the user's rights keeps its snapshot in the user's state
    // folder, or root's own runs in root's.
    std::vector<std::string> folders;
    if (const auto user = platform::userSnapshotFolder())
        folders.push_back(*user);
    // Root's own folder is added only when it differs from the user's, so no folder is checked
    // twice.
    if (const auto own = platform::ownSnapshotFolder();
        own && std::find(folders.begin(), folders.end(), *own) == folders.end())
        folders.push_back(*own);
    const auto snapshotThere = [&](const std::string& snapshot) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            return QFileInfo::exists(inspection::pathText(folder + "/" + snapshot));
        });
    };
    // Loaded entries are appended after any already held.
    for (const QVariant& value : settings.value(QLatin1String(kSettingsKey)).toList()) {
        auto entry = keptEntry(value.toMap());
        // A snapshot of the user's own must still be there to take anything
        // back (an administrator's can't be looked at: the restore says).
        if (!entry || (entry->undo.kind == Change::Kind::restore && !entry->undo.asAdministrator &&
                       !snapshotThere(entry->undo.snapshot)))
            continue;
        entries_.push_back(std::move(*entry));
    }
    // Keeps only the newest kLimit entries.
    if (entries_.size() > kLimit)
        entries_.erase(entries_.begin(), entries_.end() - kLimit);
    Q_EMIT changed();
}

void UndoHistory::save() const {
    if (!settings_)
        return;
    QVariantList kept;
    for (const Entry& entry : entries_) {
        kept.append(QVariantMap{{u"done"_s, changeRecord(entry.done)},
                                {u"undo"_s, changeRecord(entry.undo)},
                                {u"when"_s, entry.facts.when},
                                {u"entries"_s, entry.facts.entries},
                                {u"elevated"_s, entry.facts.elevated}});
    }
    // Overwrites the whole stored list, always in the current form.
    settings_->setValue(QLatin1String(kSettingsKey), kept);
}

}  // namespace gw::controller
