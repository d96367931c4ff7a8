/*
 * Records what a reset changes as a journal, and finds, checks and prunes the folder it is kept
 * in. SnapshotWriter::create opens a new file and queues its header. Each walker's Part collects
 * entry lines with add. commit moves them into the shared buffer under the writer's mutex, numbers
 * them and waits for the disk. stamp then notes what each changed entry now is, and that line is
 * written at the share's next commit. finish writes every share's remaining stamps and syncs, and
 * only then appends the "end" line.
 */
#include "snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "snapshot_format.h"

namespace vosker {
namespace {

using gw::platform::Item;
using gw::platform::ItemState;
using gw::platform::UniqueFd;

// A folder of the owner's only: made with 0700, never a link, never
// writable by others.
std::variant<UniqueFd, std::string> openPrivateFolder(const std::string& path) {
    std::string built;
    // Each component is made and opened relative to the folder opened just before it, starting at
    // the root.
    UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::istringstream parts(path);
    // Empty components, from a leading or doubled "/", are skipped: "/a//b" walks "a" then "b".
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty())
            continue;
        built += "/" + part;
        // A folder that is already there is accepted at this step; owner and rights are checked
        // only at the end, and only for the last folder.
        if (::mkdirat(dir.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
            return "The snapshot folder " + built + " could not be made: " + std::strerror(errno);
        // O_NOFOLLOW makes a symbolic link at any step fail instead of being followed; O_PATH
        // suffices, since the descriptor only serves as the base of the next *at call and of
        // fstat.
        UniqueFd next(
            ::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return "The snapshot folder " + built + " could not be opened: " + std::strerror(errno);
        dir = std::move(next);
    }
    struct stat st {};
    // Whether just made or already there, the final folder must belong to the effective user and
    // have no group or other bits.
    if (::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        return "The snapshot folder " + path + " is not the user's own, closed to others";
    }
    return dir;
}

}  // namespace

bool isSnapshotName(const std::string& name) {
    // At most 200 bytes, with "." and ".." refused; the lambda takes unsigned char so isalnum
    // never sees a negative value.
    return !name.empty() && name != "." && name != ".." && name.size() <= 200 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '_' || c == '-';
           });
}

std::variant<UniqueFd, std::string> openSnapshotFolder(bool privileged) {
    // Privileged runs use the fixed folder; others use the per-user folder, and fail when there is
    // none.
    if (privileged)
        return openPrivateFolder(gw::platform::kPrivilegedSnapshotFolder);
    const auto folder = gw::platform::userSnapshotFolder();
    if (!folder)
        return std::string("There is no folder to keep the snapshot in ($HOME is not set)");
    return openPrivateFolder(*folder);
}

std::variant<SnapshotWriter, std::string> SnapshotWriter::create(int folder,
                                                                 const std::string& name,
                                                                 uid_t requester,
                                                                 const std::string& command) {
    // Both words are checked before the disk is touched, so a refused name or command leaves no
    // file behind.
    if (!isCommandWord(command))
        return "\"" + command + "\" can't be recorded";
    if (!isSnapshotName(name))
        return "The snapshot name \"" + name + "\" is not letters, digits, \".\", \"_\" and \"-\"";
    // O_EXCL makes a taken name fail rather than be overwritten, O_NOFOLLOW refuses a link, and
    // the new file gets 0600.
    UniqueFd fd(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return "The snapshot \"" + name + "\" could not be made: " + std::strerror(errno);
    SnapshotWriter writer(std::move(fd));
    // The header, e.g. "grantwell-undo 4 1000 reset" for account 1000, only enters the buffer
    // here; it reaches the file with the first flush.
    if (!writer.write(kHeaderV4 + std::to_string(requester) + " " + command + "\n"))
        return std::string("The snapshot could not be written");
    return writer;
}

bool SnapshotWriter::write(const std::string& text) {
    // Text is buffered until it reaches 64 KiB (65536 bytes); only then is it flushed, and the
    // result is the flush's.
    pending_ += text;
    return pending_.size() < (1u << 16) || flush();
}

bool SnapshotWriter::flush() {
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR is
    // retried, while any other error or a zero-byte write fails with the unsent text still in
    // pending_.
    while (done < pending_.size()) {
        const ssize_t got = ::write(fd_.get(), pending_.data() + done, pending_.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    pending_.clear();
    return true;
}

void SnapshotWriter::changesOn(const Item& item) {
    // Where the entries changed are lost with the power anyway (tmpfs,
    // ramfs), waiting for the disk at every batch would buy nothing; written,
    // the record already survives the run being killed.
    struct statfs disk {};
    // A failed fstatfs counts as a lasting disk, so in doubt commits sync.
    const bool volatileDisk = ::fstatfs(item.fd(), &disk) == 0 &&
                              (disk.f_type == TMPFS_MAGIC || disk.f_type == RAMFS_MAGIC);
    // Once set, durable_ stays set: one item on a lasting disk makes every later commit wait.
    durable_ = durable_ || !volatileDisk;
}

bool SnapshotWriter::Part::add(int depth, const std::string& pathOrName, const Item& item,
                               const ItemState& state, const std::optional<std::string>& digest,
                               const ChainOf& chain) {
    // The first entry of a batch fixes the depth and folder chain that commit builds any "into"
    // lines from.
    if (batchIdentities_.empty()) {
        firstDepth_ = depth;
        firstChain_ = chain;
    }
    // The identity is kept beside the text so that commit can number the entry and stamp can match
    // it later.
    batchIdentities_.push_back(item.identity());
    // Appended field by field: a long tree writes one of these per entry.
    std::string& line = batch_;
    line += "entry";
    appendNumber(line, depth);
    line += ' ';
    appendEscaped(line, pathOrName);
    line += ' ';
    line += gw::platform::identityText(item.identity());
    appendNumber(line, state.uid);
    appendNumber(line, state.gid);
    // The buffer holds a space and up to six octal digits; snprintf never writes past its eight
    // bytes.
    char mode[8];
    std::snprintf(mode, sizeof mode, " %o", state.mode);
    line += mode;
    line += state.immutable ? " 1 " : " 0 ";
    const auto optional = [&](const std::optional<std::string>& value) {
        if (value)
            appendEscaped(line, *value);
        else
            line += '-';
    };
    optional(state.accessAcl);
    line += ' ';
    optional(state.defaultAcl);
    // A known birth time is written "SECONDS.NANOS"; an unknown one is "-".
    if (state.born) {
        appendNumber(line, state.born->first);
        line += '.';
        line += std::to_string(state.born->second);
    } else {
        line += " -";
    }
    line += ' ';
    // The digest goes in unescaped, or "-" when there is none.
    line += digest.value_or("-");
    // The attribute count precedes the key/value pairs, so the reader knows how many pairs to
    // take.
    appendNumber(line, state.attributes.size());
    for (const auto& [key, value] : state.attributes) {
        line += ' ';
        appendEscaped(line, key);
        line += ' ';
        appendEscaped(line, value);
    }
    line += '\n';
    return true;
}

bool SnapshotWriter::Part::commit() {
    // The mutex guards the shared buffer, the entry counter, lastPart_ and lastStampTime_ for
    // every share.
    const std::lock_guard held(*writer_.lock_);
    // Stamps from this share's previous batch are written first, so each stamp line follows the
    // entry line whose number it carries.
    writer_.writeStamps(*this);
    if (!batchIdentities_.empty()) {
        // Where another share's entries came last, or this share's walker
        // went on in another folder, a restore reading them in order is
        // elsewhere in the tree: the way down to this batch's folder comes
        // first, from the item given.
        if ((writer_.lastPart_ != this || elsewhere_) && firstDepth_ >= 2 && firstChain_) {
            const FolderChain folders = firstChain_();
            for (size_t at = 0; at < folders.size(); ++at) {
                std::string& line = writer_.pending_;
                line += "into";
                appendNumber(line, at + 1);
                line += ' ';
                appendEscaped(line, folders[at].first);
                line += ' ';
                line += gw::platform::identityText(folders[at].second);
                line += '\n';
            }
        }
        writer_.pending_ += batch_;
        batch_.clear();
        for (const auto& identity : batchIdentities_)
            unstamped_.emplace_back(identity, writer_.entries_++);
        batchIdentities_.clear();
        // Cleared so the next batch records its own start, and no "into" lines are written for it
        // unless it starts in another share's wake or elsewhere() is called again.
        firstChain_ = nullptr;
        elsewhere_ = false;
        writer_.lastPart_ = this;
    }
    // Entries may be changed only after this returns true: the buffer is written and, on a lasting
    // disk, synced. An empty batch still writes out the stamps queued above.
    return writer_.flush() && (!writer_.durable_ || ::fdatasync(writer_.fd_.get()) == 0);
}

bool SnapshotWriter::Part::stamp(const Item& item,
                                 std::optional<std::pair<int64_t, uint32_t>> changedAt) {
    // Entries changed in the order they were recorded; one that was not
    // changed at all (its batch could not be kept) is passed over.
    while (!unstamped_.empty() && unstamped_.front().first != item.identity())
        unstamped_.pop_front();
    // An item that is not among the committed entries gets no stamp, and the call returns false.
    if (unstamped_.empty())
        return false;
    const auto number = unstamped_.front().second;
    unstamped_.pop_front();
    // Its birth time, recorded, proves which inode it is; the change time
    // read back with the change is the one to keep.
    const bool withGeneration = !(item.lockAndBirthKnown() && item.born().has_value());
    // The caller's change time is used only when no generation is needed; otherwise the stamp is
    // read from the item itself.
    const auto stamp = changedAt && !withGeneration
                           ? gw::platform::Result<gw::platform::ChangeStamp>(
                                 gw::platform::ChangeStamp{changedAt->first, changedAt->second, {}})
                           : gw::platform::changeStamp(item, withGeneration);
    // Kept until the next commit: walkers sharing the snapshot take its
    // lock once a batch, not once an entry.
    stamps_.emplace_back(number, stamp ? std::optional(stamp.value()) : std::nullopt);
    return true;
}

void SnapshotWriter::writeStamps(Part& part) {
    std::string& line = pending_;
    for (const auto& [number, stamp] : part.stamps_) {
        if (!stamp) {
            line += "stamp 0.0 - -";  // nothing will match it: the entry is skipped
            // Setting 0.0 keeps writer and reader in step, as the reader also takes this line's
            // 0.0 as the previous time.
            lastStampTime_ = std::pair<int64_t, uint32_t>(0, 0);
        } else {
            line += "stamp";
            const std::pair<int64_t, uint32_t> time(stamp->seconds, stamp->nanos);
            // Example: two stamps at 100.5 in a row give "stamp 100.5 ..." and then "stamp = ...".
            if (time == lastStampTime_) {
                line += " =";
            } else {
                appendNumber(line, stamp->seconds);
                line += '.';
                line += std::to_string(stamp->nanos);
                lastStampTime_ = time;
            }
            if (stamp->generation)
                appendNumber(line, *stamp->generation);
            else
                line += " -";
            line += " -";
        }
        // The entry number comes last, where stampedEntry looks for it.
        appendNumber(line, number);
        line += '\n';
    }
    part.stamps_.clear();
}

// Stamps taken since each share's last commit are written here, since no later commit will write
// them. A false result at any step leaves the file without its "end" line.
bool SnapshotWriter::finish() {
    for (const auto& part : parts_)
        writeStamps(*part);
    // The records reach the disk before the line that says they are whole.
    return flush() && ::fsync(fd_.get()) == 0 && write("end\n") && flush() &&
           ::fsync(fd_.get()) == 0;
}

namespace {

// The account a snapshot names on its first line; none for one that names
// none (written before snapshots did) or can't be read.
std::optional<uid_t> snapshotAccount(int folder, const std::string& name) {
    // Only the first 63 bytes are read; a first line that does not end within them yields no
    // account.
    const UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char head[64] = {};
    const ssize_t got = fd.valid() ? ::read(fd.get(), head, sizeof head - 1) : -1;
    if (got <= 0)
        return std::nullopt;
    const std::string text(head, static_cast<size_t>(got));
    const size_t end = text.find('\n');
    const auto header = end == std::string::npos ? std::nullopt : parseHeader(text.substr(0, end));
    return header ? header->account : std::nullopt;
}

}  // namespace

void pruneSnapshots(int folder, uid_t account) {
    // A new descriptor is opened for the listing because fdopendir takes it over; closedir closes
    // it, and on failure it is closed here.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    struct Kept {
        std::string name;
        time_t modified;
        off_t size;
    };
    std::vector<Kept> kept;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        // Only regular files with snapshot names count; links, folders and other names are passed
        // over.
        if (!isSnapshotName(name) ||
            ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        // Files older than 30 days (2,592,000 seconds) are removed, whatever account they name.
        if (now - st.st_mtime > 30L * 24 * 3600) {
            ::unlinkat(folder, name.c_str(), 0);
        } else if (snapshotAccount(folder, name) == account) {
            kept.push_back({name, st.st_mtime, st.st_size});
        }
    }
    ::closedir(dir);
    // Newest first, so the limits remove the oldest.
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.modified > b.modified; });
    off_t total = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        total += kept[i].size;
        // The size is added before the test, so the file that crosses 256 MiB (268,435,456 bytes)
        // is removed, and so is every older one, since the total only grows. From the 21st newest
        // on, files go regardless. Example: 200 MiB then 100 MiB makes 300 and removes the second.
        if (i >= 20 || total > off_t(256) << 20)
            ::unlinkat(folder, kept[i].name.c_str(), 0);
    }
}

}  // namespace vosker
