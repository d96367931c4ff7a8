#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "item_opening.h"
#include "output_text.h"
#include "snapshot.h"
#include "snapshot_format.h"

namespace vosker {
namespace {

using gw::platform::Item;
using gw::platform::ItemIdentity;
using gw::platform::ItemState;
using gw::platform::Status;
using gw::platform::UniqueFd;

// Whether the content is the one recorded, as far as can be proven.
bool provenUnchanged(const Item& item, const Record& record) {
    if (!record.digest)
        return false;
    const auto digest = gw::platform::contentDigest(item);
    return digest && *digest == *record.digest;
}

// Puts one entry back. Set-user-ID and set-group-ID bits and capabilities
// go back only onto content proven to be the one recorded, checked again
// once they are set: a file its owner rewrote since the change must not
// become a privileged program. (A write after the last check clears them by
// itself: the kernel drops them when anyone but root writes.) The path is
// made only to be printed.
template <class PathOf>
Status restoreEntry(const Item& item, const Record& record, const PathOf& path, std::ostream& out) {
    constexpr unsigned kSetId = 06000;
    ItemState state = record.state;
    const bool privileged = gw::platform::carriesPrivilege(state);
    const auto withoutPrivileges = [&]() -> Status {
        state.mode &= ~kSetId;
        std::erase_if(state.attributes, [](const auto& entry) {
            return gw::platform::isPrivilegeAttribute(entry.first);
        });
        out << "Restored without its special rights: " << printable(path())
            << " (its content can't be proven to be the one recorded)\n";
        return gw::platform::restoreState(item, state);
    };
    if (privileged && !provenUnchanged(item, record))
        return withoutPrivileges();
    if (auto restored = gw::platform::restoreState(item, state); restored.failed())
        return restored;
    if (privileged && !provenUnchanged(item, record))
        return withoutPrivileges();
    return {};
}

}  // namespace

std::variant<RestoreCounts, std::string> restoreSnapshot(
    int folder, const std::string& name, bool overNewer,
    const gw::platform::HelperServices& services, std::ostream& out) {
    if (!isSnapshotName(name))
        return "The snapshot name \"" + name + "\" is not letters, digits, \".\", \"_\" and \"-\"";
    UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return "There is no snapshot \"" + name + "\"";
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        return "The snapshot \"" + name + "\" is not the user's own";
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd.get(), buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    size_t at = 0;
    // The next whole line; none at the end, or where the last line was cut
    // short (a journal killed while it wrote).
    const auto nextLine = [&]() -> std::optional<std::string> {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        return line;
    };
    // A journal killed before its first line was whole had changed nothing.
    const std::string_view v3 = kHeaderV3, head = text;
    if (head.find('\n') == std::string_view::npos &&
        head.substr(0, v3.size()) == v3.substr(0, head.size())) {
        RestoreCounts nothing;
        nothing.interrupted = true;
        return nothing;
    }
    const auto first = nextLine();
    const auto header = first ? parseHeader(*first) : std::nullopt;
    if (!header)
        return "The snapshot \"" + name + "\" is not one Grantwell wrote";
    // As root, only the snapshots of the account asking now: nobody can have
    // root put back what another account's change recorded. One that names
    // no account (written before snapshots did) only root itself restores.
    if (services.privileged) {
        const uid_t asking = services.requester.value_or(::geteuid());
        if (header->account ? header->account != asking : services.requester.has_value())
            return "The snapshot \"" + name + "\" was made for another account";
    }
    std::vector<Record> records;
    bool ended = false;
    while (const auto line = nextLine()) {
        if (*line == "end") {
            ended = true;
            break;
        }
        if (line->rfind("stamp ", 0) == 0) {
            const auto owner = stampedEntry(*line, header->version, records.size());
            if (!owner || records[*owner].stamp || !parseStamp(*line, records[*owner]))
                return "The snapshot \"" + name + "\" is damaged";
            continue;
        }
        auto record = parseRecord(*line, header->version);
        if (!record)
            return "The snapshot \"" + name + "\" is damaged";
        records.push_back(std::move(*record));
    }
    // Before the journal, a snapshot was written after the entries it
    // records were changed: one without its end can't be trusted to hold
    // them all.
    if (!ended && header->version < 3)
        return "The snapshot \"" + name + "\" is incomplete: its reset did not finish recording";
    if (ended && at != text.size())
        return "The snapshot \"" + name + "\" is damaged";

    RestoreCounts counts;
    counts.command = header->command;
    counts.interrupted = !ended;
    counts.recorded = records.size();
    std::optional<Item> current;        // the folder entries at the next depth are in
    std::vector<ItemIdentity> folders;  // the folders from the top down to current
    std::vector<std::string> names;     // their names, to print paths
    int skipBelow = -1;                 // entries under a skipped folder can't be reached
    const auto pathAt = [&](const std::string& leaf) {
        std::string path;
        for (const auto& part : names)
            path += (path.empty() || path.back() == '/' ? "" : "/") + part;
        return path + (path.empty() || path.back() == '/' ? "" : "/") + leaf;
    };
    for (const auto& entry : records) {
        const Record* record = &entry;
        if (skipBelow >= 0 && record->depth > skipBelow) {
            ++counts.skipped;
            continue;
        }
        skipBelow = -1;
        std::optional<Item> opened;
        if (record->depth == 0) {
            folders.clear();
            names.clear();
            current.reset();
            auto item = services.files.open(record->name);
            if (item)
                opened = std::move(item.value());
        } else {
            // Climb to the folder this entry is in, checking each step.
            bool reached =
                current.has_value() && static_cast<size_t>(record->depth) <= folders.size();
            while (reached && folders.size() > static_cast<size_t>(record->depth)) {
                folders.pop_back();
                names.pop_back();
                auto parent = services.files.openParent(*current, folders.back());
                reached = parent.ok();
                if (reached)
                    current = std::move(parent.value());
            }
            if (!reached) {
                out << "Skipped: " << printable(pathAt(record->name)) << " (its folder moved)\n";
                current.reset();
                folders.clear();
                names.clear();
                ++counts.skipped;
                skipBelow = record->depth;
                continue;
            }
            auto item = services.files.openChild(*current, record->name);
            if (item)
                opened = std::move(item.value());
        }
        // Made only to be printed: building every path would cost the depth
        // for each entry, the square of it for a deep chain.
        const auto path = [&] { return record->depth == 0 ? record->name : pathAt(record->name); };
        // An inode number can be handed to a new file: the birth time and
        // the generation say whether this is still the one recorded, and the
        // stamp taken right after the change whether anything changed it
        // since. A folder changes with every name added or removed in it,
        // which takes nothing from what it was: for a folder only its
        // generation counts. The last entries of an interrupted journal have
        // no stamp (the run was killed before it wrote them): they are
        // judged by their identity alone.
        // Compared with the generation only where one was kept.
        const auto stampNow =
            opened ? gw::platform::changeStamp(*opened, record->stamp && record->stamp->generation)
                   : gw::platform::Result<gw::platform::ChangeStamp>(
                         gw::platform::SysError::fromErrno(ENOENT));
        const bool stampHolds = record->stamp && stampNow.ok() &&
                                (opened->kind() == gw::platform::FileKind::Directory
                                     ? stampNow->generation == record->stamp->generation
                                     : *stampNow == *record->stamp);
        // Over a newer change the stamp can't hold: the inode must be proven
        // the same by what the kernel never hands to another.
        const bool provenSameInode =
            record->stamp && stampNow.ok() &&
            (record->state.born.has_value() || (record->stamp->generation.has_value() &&
                                                stampNow->generation == record->stamp->generation));
        const bool unchangedSince = record->stamp ? stampHolds || (overNewer && provenSameInode)
                                                  : header->version == 1 || counts.interrupted;
        const bool same =
            opened && opened->identity() == record->identity &&
            (!record->state.born || gw::platform::birthTime(*opened) == record->state.born) &&
            unchangedSince;
        if (!same) {
            out << "Skipped: " << printable(path()) << " (it was replaced since the reset)\n";
            ++counts.skipped;
            skipBelow = record->depth;
            continue;
        }
        if (auto refused = refusal(*opened, services)) {
            out << "error: " << printable(path()) << ": " << *refused << '\n';
            ++counts.failed;
            skipBelow = record->depth;
            continue;
        }
        if (const auto restored = restoreEntry(*opened, *record, path, out); restored.failed()) {
            out << "error: " << printable(path()) << ": " << restored.error().description << '\n';
            ++counts.failed;
        } else {
            ++counts.restored;
        }
        if (opened->kind() == gw::platform::FileKind::Directory) {
            folders.push_back(opened->identity());
            names.push_back(record->name);
            current = std::move(*opened);
        }
    }
    return counts;
}

}  // namespace vosker
