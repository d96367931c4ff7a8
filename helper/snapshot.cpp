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

#include "item_opening.h"
#include "output_text.h"

namespace vosker {
namespace {

using gw::platform::Item;
using gw::platform::ItemIdentity;
using gw::platform::ItemState;
using gw::platform::Status;
using gw::platform::UniqueFd;

// Version 2 names the account the snapshot was made for and follows each
// entry with its stamp after the change; version 1 (before) has neither.
// Version 3 is a journal: it also names the command, every entry carries
// the digest of privileged content and attributes of any namespace, and
// it is on the disk before the entries it records are changed, so one
// without its end line is an interrupted run, not a damaged file.
constexpr const char* kHeaderV1 = "grantwell-undo 1";
constexpr const char* kHeaderV2 = "grantwell-undo 2 ";
constexpr const char* kHeaderV3 = "grantwell-undo 3 ";

struct Header {
    int version = 1;
    std::optional<uid_t> account;  // none in version 1
    std::string command = "reset";
};

bool isCommandWord(const std::string& word) {
    return !word.empty() && word.size() <= 16 &&
           std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::islower(c); });
}

// A header line as the writer writes it ("grantwell-undo 3 1000 reset");
// none for any other line.
std::optional<Header> parseHeader(const std::string& line) {
    if (line == kHeaderV1)
        return Header{};
    Header header;
    std::string rest;
    if (line.rfind(kHeaderV2, 0) == 0) {
        header.version = 2;
        rest = line.substr(std::strlen(kHeaderV2));
    } else if (line.rfind(kHeaderV3, 0) == 0) {
        header.version = 3;
        rest = line.substr(std::strlen(kHeaderV3));
        const size_t space = rest.find(' ');
        if (space == std::string::npos || !isCommandWord(rest.substr(space + 1)))
            return std::nullopt;
        header.command = rest.substr(space + 1);
        rest.resize(space);
    } else {
        return std::nullopt;
    }
    uid_t uid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), uid);
    if (ec != std::errc() || end != rest.data() + rest.size() || rest != std::to_string(uid))
        return std::nullopt;
    header.account = uid;
    return header;
}

// Bytes outside a small safe set become %XX: names may hold spaces,
// newlines or anything but "/" and NUL.
// Appends BYTES to TEXT as a record's field: letters, digits and ".", "_",
// "-", "/" as they are, every other byte as %XX; "%" alone for nothing.
void appendEscaped(std::string& text, std::string_view bytes) {
    static const char* const kHex = "0123456789ABCDEF";
    if (bytes.empty()) {
        text += '%';
        return;
    }
    for (const char raw : bytes) {
        const auto c = static_cast<unsigned char>(raw);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '/';
        if (plain) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
}

// Appends " " and NUMBER to TEXT.
template <class Number>
void appendNumber(std::string& text, Number number) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    text += ' ';
    text.append(digits, ec == std::errc() ? end : digits);
}

std::optional<std::string> unescaped(const std::string& text) {
    if (text == "%")
        return std::string();
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto digit = [](char c) -> int {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int high = digit(text[i + 1]), low = digit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

// A folder of the owner's only: made with 0700, never a link, never
// writable by others.
std::variant<UniqueFd, std::string> openPrivateFolder(const std::string& path) {
    std::string built;
    UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty())
            continue;
        built += "/" + part;
        if (::mkdirat(dir.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
            return "The snapshot folder " + built + " could not be made: " + std::strerror(errno);
        UniqueFd next(
            ::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return "The snapshot folder " + built + " could not be opened: " + std::strerror(errno);
        dir = std::move(next);
    }
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        return "The snapshot folder " + path + " is not the user's own, closed to others";
    }
    return dir;
}

struct Record {
    int depth = 0;
    std::string name;
    ItemIdentity identity;
    ItemState state;
    // Right after the change: what the entry must still be for a restore.
    std::optional<gw::platform::ChangeStamp> stamp;
    // The content of a set-id file before the change.
    std::optional<std::string> digest;
};

bool isDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// "stamp SECONDS.NANOS GENERATION|- DIGEST|-", after the entry it follows;
// from version 3 "... - NUMBER", the number of the entry it belongs to.
bool parseStamp(const std::string& line, Record& record) {
    std::istringstream fields(line);
    std::string tag, time, generation, digest;
    if (!(fields >> tag >> time >> generation >> digest) || tag != "stamp")
        return false;
    long long seconds = 0;
    unsigned nanos = 0;
    if (std::sscanf(time.c_str(), "%lld.%u", &seconds, &nanos) != 2)
        return false;
    gw::platform::ChangeStamp stamp;
    stamp.seconds = seconds;
    stamp.nanos = nanos;
    if (generation != "-") {
        unsigned long value = 0;
        if (std::sscanf(generation.c_str(), "%lu", &value) != 1)
            return false;
        stamp.generation = static_cast<uint32_t>(value);
    }
    record.stamp = stamp;
    if (digest != "-") {
        if (!isDigest(digest))
            return false;
        record.digest = digest;
    }
    return true;
}

// The entry a stamp line belongs to: the last one recorded before version
// 3, the one it names from then on; none when it names none recorded.
std::optional<size_t> stampedEntry(const std::string& line, int version, size_t recorded) {
    if (version < 3)
        return recorded > 0 ? std::optional<size_t>(recorded - 1) : std::nullopt;
    const size_t space = line.rfind(' ');
    if (space == std::string::npos)
        return std::nullopt;
    size_t number = 0;
    const char* first = line.data() + space + 1;
    const char* last = line.data() + line.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || end != last || first == last || number >= recorded)
        return std::nullopt;
    return number;
}

// An attribute name a snapshot may carry: before version 3 only the user's;
// never the ACLs, which have fields of their own.
bool acceptedAttribute(const std::string& name, int version) {
    if (version < 3)
        return name.rfind("user.", 0) == 0;
    const size_t dot = name.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size() &&
           name.find('\0') == std::string::npos && name != "system.posix_acl_access" &&
           name != "system.posix_acl_default";
}

std::optional<Record> parseRecord(const std::string& line, int version) {
    std::istringstream fields(line);
    std::string tag, name, identity, access, inherited, born, digest = "-";
    Record record;
    unsigned mode = 0;
    int immutable = 0;
    size_t attributes = 0;
    if (!(fields >> tag >> record.depth >> name >> identity >> record.state.uid >>
          record.state.gid >> std::oct >> mode >> std::dec >> immutable >> access >> inherited >>
          born) ||
        (version >= 3 && !(fields >> digest)) || !(fields >> attributes) || tag != "entry" ||
        record.depth < 0 || attributes > 100000) {
        return std::nullopt;
    }
    if (digest != "-") {
        if (!isDigest(digest))
            return std::nullopt;
        record.digest = digest;
    }
    const auto parsedName = unescaped(name);
    const auto parsedIdentity = gw::platform::parseIdentity(identity);
    if (!parsedName || !parsedIdentity)
        return std::nullopt;
    record.name = *parsedName;
    record.identity = *parsedIdentity;
    record.state.mode = mode & 07777;
    record.state.immutable = immutable != 0;
    if (access != "-") {
        record.state.accessAcl = unescaped(access);
        if (!record.state.accessAcl)
            return std::nullopt;
    }
    if (inherited != "-") {
        record.state.defaultAcl = unescaped(inherited);
        if (!record.state.defaultAcl)
            return std::nullopt;
    }
    if (born != "-") {
        long long seconds = 0;
        unsigned nanos = 0;
        if (std::sscanf(born.c_str(), "%lld.%u", &seconds, &nanos) != 2)
            return std::nullopt;
        record.state.born = std::pair(static_cast<int64_t>(seconds), nanos);
    }
    for (size_t i = 0; i < attributes; ++i) {
        std::string key, value;
        if (!(fields >> key >> value))
            return std::nullopt;
        auto k = unescaped(key);
        auto v = unescaped(value);
        if (!k || !v || !acceptedAttribute(*k, version))
            return std::nullopt;
        record.state.attributes.emplace_back(std::move(*k), std::move(*v));
    }
    return record;
}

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

bool isSnapshotName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 200 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '_' || c == '-';
           });
}

std::variant<UniqueFd, std::string> openSnapshotFolder(bool privileged) {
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
    if (!isCommandWord(command))
        return "\"" + command + "\" can't be recorded";
    if (!isSnapshotName(name))
        return "The snapshot name \"" + name + "\" is not letters, digits, \".\", \"_\" and \"-\"";
    UniqueFd fd(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return "The snapshot \"" + name + "\" could not be made: " + std::strerror(errno);
    SnapshotWriter writer(std::move(fd));
    if (!writer.write(kHeaderV3 + std::to_string(requester) + " " + command + "\n"))
        return std::string("The snapshot could not be written");
    return writer;
}

bool SnapshotWriter::write(const std::string& text) {
    pending_ += text;
    return pending_.size() < (1u << 16) || flush();
}

bool SnapshotWriter::flush() {
    size_t done = 0;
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

bool SnapshotWriter::commit() {
    return flush() && (!durable_ || ::fdatasync(fd_.get()) == 0);
}

void SnapshotWriter::changesOn(const Item& item) {
    // Where the entries changed are lost with the power anyway (tmpfs,
    // ramfs), waiting for the disk at every batch would buy nothing; written,
    // the record already survives the run being killed.
    struct statfs disk {};
    const bool volatileDisk = ::fstatfs(item.fd(), &disk) == 0 &&
                              (disk.f_type == TMPFS_MAGIC || disk.f_type == RAMFS_MAGIC);
    durable_ = durable_ || !volatileDisk;
}

bool SnapshotWriter::add(int depth, const std::string& pathOrName, const Item& item,
                         const ItemState& state, const std::optional<std::string>& digest) {
    // Appended field by field: a long tree writes one of these per entry.
    std::string& line = pending_;
    line += "entry";
    appendNumber(line, depth);
    line += ' ';
    appendEscaped(line, pathOrName);
    line += ' ';
    line += gw::platform::identityText(item.identity());
    appendNumber(line, state.uid);
    appendNumber(line, state.gid);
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
    if (state.born) {
        appendNumber(line, state.born->first);
        line += '.';
        line += std::to_string(state.born->second);
    } else {
        line += " -";
    }
    line += ' ';
    line += digest.value_or("-");
    appendNumber(line, state.attributes.size());
    unstamped_.emplace_back(item.identity(), entries_++);
    for (const auto& [key, value] : state.attributes) {
        line += ' ';
        appendEscaped(line, key);
        line += ' ';
        appendEscaped(line, value);
    }
    line += '\n';
    return pending_.size() < (1u << 16) || flush();
}

bool SnapshotWriter::stamp(const Item& item,
                           std::optional<std::pair<int64_t, uint32_t>> changedAt) {
    // Entries changed in the order they were recorded; one that was not
    // changed at all (its batch could not be kept) is passed over.
    while (!unstamped_.empty() && unstamped_.front().first != item.identity())
        unstamped_.pop_front();
    if (unstamped_.empty())
        return false;
    const auto number = unstamped_.front().second;
    unstamped_.pop_front();
    // Its birth time, recorded, proves which inode it is; the change time
    // read back with the change is the one to keep.
    const bool withGeneration = !(item.lockAndBirthKnown() && item.born().has_value());
    const auto stamp = changedAt && !withGeneration
                           ? gw::platform::Result<gw::platform::ChangeStamp>(
                                 gw::platform::ChangeStamp{changedAt->first, changedAt->second, {}})
                           : gw::platform::changeStamp(item, withGeneration);
    std::string& line = pending_;
    if (!stamp) {
        line += "stamp 0.0 - -";  // nothing will match it: the entry is skipped
    } else {
        line += "stamp";
        appendNumber(line, stamp->seconds);
        line += '.';
        line += std::to_string(stamp->nanos);
        if (stamp->generation)
            appendNumber(line, *stamp->generation);
        else
            line += " -";
        line += " -";
    }
    appendNumber(line, number);
    line += '\n';
    return pending_.size() < (1u << 16) || flush();
}

bool SnapshotWriter::finish() {
    // The records reach the disk before the line that says they are whole.
    return flush() && ::fsync(fd_.get()) == 0 && write("end\n") && flush() &&
           ::fsync(fd_.get()) == 0;
}

namespace {

// The account a snapshot names on its first line; none for one that names
// none (written before snapshots did) or can't be read.
std::optional<uid_t> snapshotAccount(int folder, const std::string& name) {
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
        if (!isSnapshotName(name) ||
            ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        if (now - st.st_mtime > 30L * 24 * 3600) {
            ::unlinkat(folder, name.c_str(), 0);
        } else if (snapshotAccount(folder, name) == account) {
            kept.push_back({name, st.st_mtime, st.st_size});
        }
    }
    ::closedir(dir);
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.modified > b.modified; });
    off_t total = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        total += kept[i].size;
        if (i >= 20 || total > off_t(256) << 20)
            ::unlinkat(folder, kept[i].name.c_str(), 0);
    }
}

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
