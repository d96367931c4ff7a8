#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "item_opening.h"
#include "output_text.h"
#include "snapshot.h"
#include "snapshot_format.h"
#include "tree_walk.h"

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

// A file read line by line in large pieces: a snapshot of a million entries
// is never held whole.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}
    // The next whole line; none at the end, or where the last line was cut
    // short (a journal killed while it wrote).
    std::optional<std::string> next() {
        for (size_t searched = at_;;) {
            const size_t end = buffer_.find('\n', searched);
            if (end != std::string::npos) {
                std::string line = buffer_.substr(at_, end - at_);
                consumed_ += end + 1 - at_;
                at_ = end + 1;
                return line;
            }
            if (ended_)
                return std::nullopt;
            buffer_.erase(0, at_);
            at_ = 0;
            searched = buffer_.size();
            char chunk[65536];
            ssize_t got = 0;
            do {
                got = ::read(fd_, chunk, sizeof chunk);
            } while (got < 0 && errno == EINTR);
            failed_ = got < 0;
            ended_ = got <= 0;
            if (got > 0)
                buffer_.append(chunk, static_cast<size_t>(got));
        }
    }
    // Once next() has answered none: the bytes after the last whole line.
    std::string_view rest() const { return std::string_view(buffer_).substr(at_); }
    // The bytes of the whole lines given so far.
    uint64_t consumed() const { return consumed_; }
    bool failed() const { return failed_; }

  private:
    int fd_;
    std::string buffer_;
    size_t at_ = 0;
    uint64_t consumed_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// What a first reading found: every line was checked, only this is kept.
struct Shape {
    bool ended = false;
    uint64_t recorded = 0;
    uint64_t length = 0;        // bytes up to and with the last line read
    std::vector<bool> stamped;  // which entries a stamp line follows
};

// Reads every line after the header once: a snapshot damaged anywhere is
// refused before anything is changed. None where it is damaged.
std::optional<Shape> shapeOf(LineReader& reader, int version) {
    Shape shape;
    std::optional<gw::platform::ChangeStamp> previous;
    while (const auto line = reader.next()) {
        if (*line == "end") {
            shape.ended = true;
            break;
        }
        if (line->rfind("stamp ", 0) == 0) {
            const auto owner = stampedEntry(*line, version, shape.recorded);
            Record scratch;
            if (!owner || shape.stamped[*owner] || !parseStamp(*line, version, previous, scratch))
                return std::nullopt;
            shape.stamped[*owner] = true;
            continue;
        }
        if (line->rfind("into ", 0) == 0) {
            if (!parseInto(*line, version))
                return std::nullopt;
            continue;
        }
        if (!parseRecord(*line, version))
            return std::nullopt;
        shape.stamped.push_back(false);
        ++shape.recorded;
    }
    shape.length = reader.consumed();
    // Nothing may follow the end.
    if (reader.failed() || (shape.ended && (reader.next() || !reader.rest().empty())))
        return std::nullopt;
    return shape;
}

// Puts entries back one by one in the order they were recorded, holding
// only the folders from the item down to the entry's.
class Restorer {
  public:
    Restorer(const gw::platform::HelperServices& services, std::ostream& out, int version,
             bool overNewer, bool interrupted)
        : services_(services), out_(out), version_(version), overNewer_(overNewer) {
        counts_.interrupted = interrupted;
    }
    void put(const Record& record);
    // Goes down from the item given by the folders INTO names, each checked
    // to be the inode recorded; entries under a folder not found are skipped.
    void enter(const std::vector<Into>& into);
    RestoreCounts& counts() { return counts_; }

  private:
    std::string pathAt(const std::string& leaf) const {
        std::string path;
        for (const auto& part : names_)
            appendPathPart(path, part);
        appendPathPart(path, leaf);
        return path;
    }

    const gw::platform::HelperServices& services_;
    std::ostream& out_;
    const int version_;
    const bool overNewer_;
    RestoreCounts counts_;
    std::optional<Item> current_;        // the folder entries at the next depth are in
    std::vector<ItemIdentity> folders_;  // the folders from the top down to current_
    std::vector<std::string> names_;     // their names, to print paths
    int skipBelow_ = -1;                 // entries under a skipped folder can't be reached
    std::optional<Item> root_;           // the item given, where it is a folder
    std::string rootName_;
};

void Restorer::enter(const std::vector<Into>& into) {
    skipBelow_ = -1;
    current_.reset();
    folders_.clear();
    names_ = {rootName_};
    FolderChain chain;
    bool inOrder = true;  // each line one folder further down
    for (const Into& step : into) {
        inOrder = inOrder && static_cast<size_t>(step.depth) == chain.size() + 1;
        chain.emplace_back(step.name, step.identity);
        names_.push_back(step.name);
    }
    // Where the way down fails, the entries below are met as under a folder
    // that moved; their paths still say where they were.
    auto reached = root_ && inOrder
                       ? openAgain(*root_, chain, services_)
                       : gw::platform::Result<Item>(gw::platform::SysError::fromErrno(ENOENT));
    if (!reached)
        return;
    folders_.push_back(root_->identity());
    for (const auto& step : chain)
        folders_.push_back(step.second);
    current_ = std::move(reached.value());
}

void Restorer::put(const Record& record) {
    if (!record.into.empty())
        enter(record.into);
    if (skipBelow_ >= 0 && record.depth > skipBelow_) {
        ++counts_.skipped;
        return;
    }
    skipBelow_ = -1;
    std::optional<Item> opened;
    if (record.depth == 0) {
        folders_.clear();
        names_.clear();
        current_.reset();
        root_.reset();
        auto item = services_.files.open(record.name);
        if (item)
            opened = std::move(item.value());
    } else {
        // Climb to the folder this entry is in, checking each step.
        bool reached = current_.has_value() && static_cast<size_t>(record.depth) <= folders_.size();
        while (reached && folders_.size() > static_cast<size_t>(record.depth)) {
            folders_.pop_back();
            names_.pop_back();
            auto parent = services_.files.openParent(*current_, folders_.back());
            reached = parent.ok();
            if (reached)
                current_ = std::move(parent.value());
        }
        if (!reached) {
            out_ << "Skipped: " << printable(pathAt(record.name)) << " (its folder moved)\n";
            current_.reset();
            folders_.clear();
            names_.clear();
            ++counts_.skipped;
            skipBelow_ = record.depth;
            return;
        }
        auto item = services_.files.openChild(*current_, record.name);
        if (item)
            opened = std::move(item.value());
    }
    // Made only to be printed: building every path would cost the depth
    // for each entry, the square of it for a deep chain.
    const auto path = [&] { return record.depth == 0 ? record.name : pathAt(record.name); };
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
        opened ? gw::platform::changeStamp(*opened, record.stamp && record.stamp->generation)
               : gw::platform::Result<gw::platform::ChangeStamp>(
                     gw::platform::SysError::fromErrno(ENOENT));
    const bool stampHolds = record.stamp && stampNow.ok() &&
                            (opened->kind() == gw::platform::FileKind::Directory
                                 ? stampNow->generation == record.stamp->generation
                                 : *stampNow == *record.stamp);
    // Over a newer change the stamp can't hold: the inode must be proven
    // the same by what the kernel never hands to another.
    const bool provenSameInode =
        record.stamp && stampNow.ok() &&
        (record.state.born.has_value() || (record.stamp->generation.has_value() &&
                                           stampNow->generation == record.stamp->generation));
    const bool unchangedSince = record.stamp ? stampHolds || (overNewer_ && provenSameInode)
                                             : version_ == 1 || counts_.interrupted;
    const bool same =
        opened && opened->identity() == record.identity &&
        (!record.state.born || gw::platform::birthTime(*opened) == record.state.born) &&
        unchangedSince;
    if (!same) {
        out_ << "Skipped: " << printable(path()) << " (it was replaced since the reset)\n";
        ++counts_.skipped;
        skipBelow_ = record.depth;
        return;
    }
    if (auto refused = refusal(*opened, services_)) {
        out_ << "error: " << printable(path()) << ": " << *refused << '\n';
        ++counts_.failed;
        skipBelow_ = record.depth;
        return;
    }
    if (const auto restored = restoreEntry(*opened, record, path, out_); restored.failed()) {
        out_ << "error: " << printable(path()) << ": " << restored.error().description << '\n';
        ++counts_.failed;
    } else {
        ++counts_.restored;
    }
    if (opened->kind() == gw::platform::FileKind::Directory) {
        if (record.depth == 0) {
            if (auto kept = gw::platform::duplicateItem(*opened))
                root_ = std::move(kept.value());
            rootName_ = record.name;
        }
        folders_.push_back(opened->identity());
        names_.push_back(record.name);
        current_ = std::move(*opened);
    }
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
    LineReader reader(fd.get());
    const auto first = reader.next();
    // A journal killed before its first line was whole had changed nothing.
    const std::string_view written = kHeaderV4, head = reader.rest();
    if (!first && !reader.failed() &&
        head.substr(0, written.size()) == written.substr(0, head.size())) {
        RestoreCounts nothing;
        nothing.interrupted = true;
        return nothing;
    }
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
    const std::string damaged = "The snapshot \"" + name + "\" is damaged";
    const auto shape = shapeOf(reader, header->version);
    if (!shape)
        return damaged;
    // Before the journal, a snapshot was written after the entries it
    // records were changed: one without its end can't be trusted to hold
    // them all.
    if (!shape->ended && header->version < 3)
        return "The snapshot \"" + name + "\" is incomplete: its reset did not finish recording";

    // Read again, entry by entry: each is put back once its stamp has been
    // read (a journal writes it after the entry's batch was changed), or at
    // once where none follows. Only the lines the first reading checked.
    if (::lseek(fd.get(), 0, SEEK_SET) != 0)
        return damaged;
    LineReader again(fd.get());
    if (again.next() != first)
        return damaged;
    Restorer restorer(services, out, header->version, overNewer, !shape->ended);
    restorer.counts().command = header->command;
    restorer.counts().recorded = shape->recorded;
    std::deque<Record> waiting;
    std::vector<Into> intos;  // read, for the next entry
    std::optional<gw::platform::ChangeStamp> previous;
    uint64_t front = 0;  // the number of the first entry waiting
    uint64_t read = 0;   // entries read so far
    const auto ready = [&] {
        return !waiting.empty() && (waiting.front().stamp || !shape->stamped[front]);
    };
    while (again.consumed() < shape->length) {
        const auto line = again.next();
        if (!line)
            return damaged;
        if (*line == "end")
            break;
        if (line->rfind("stamp ", 0) == 0) {
            const auto owner = stampedEntry(*line, header->version, read);
            if (!owner || *owner < front || waiting[*owner - front].stamp ||
                !parseStamp(*line, header->version, previous, waiting[*owner - front]))
                return damaged;
        } else if (line->rfind("into ", 0) == 0) {
            auto into = parseInto(*line, header->version);
            if (!into)
                return damaged;
            intos.push_back(std::move(*into));
        } else {
            auto record = parseRecord(*line, header->version);
            if (!record || read >= shape->recorded)
                return damaged;
            record->into = std::exchange(intos, {});
            waiting.push_back(std::move(*record));
            ++read;
        }
        for (; ready(); ++front) {
            restorer.put(waiting.front());
            waiting.pop_front();
        }
    }
    // What is left had no stamp to wait for after all: the file changed
    // between the two readings.
    if (!waiting.empty() || read != shape->recorded)
        return damaged;
    return restorer.counts();
}

}  // namespace vosker
