#pragma once

#include <sys/types.h>

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/item.h"
#include "platform/item_state.h"

namespace vosker {

// A snapshot is text: a header line, then one "entry" line per entry
// recorded and one "stamp" line per entry changed, then "end".
// Version 2 names the account the snapshot was made for and follows each
// entry with its stamp after the change; version 1 (before) has neither.
// Version 3 is a journal: it also names the command, every entry carries
// the digest of privileged content and attributes of any namespace, and
// it is on the disk before the entries it records are changed, so one
// without its end line is an interrupted run, not a damaged file.
// Version 4 writes a stamp's time as "=" where it is the time of the stamp
// line before it: entries changed within one tick of the kernel's clock
// share it, and a million entries' snapshot is a fifth smaller. Several
// walkers may record one tree at once, each a batch at a time: where one
// walker's batch follows another's, "into DEPTH NAME DEVICE:INODE" lines
// first name the folders from the item given down to the batch's folder.
inline constexpr const char* kHeaderV1 = "grantwell-undo 1";
inline constexpr const char* kHeaderV2 = "grantwell-undo 2 ";
inline constexpr const char* kHeaderV3 = "grantwell-undo 3 ";
inline constexpr const char* kHeaderV4 = "grantwell-undo 4 ";

struct Header {
    int version = 1;
    std::optional<uid_t> account;  // none in version 1
    std::string command = "reset";
};

// A command a snapshot may name: a short lower-case word.
bool isCommandWord(const std::string& word);

// A header line as the writer writes it ("grantwell-undo 4 1000 reset");
// none for any other line.
std::optional<Header> parseHeader(const std::string& line);

// Appends BYTES to TEXT as a record's field: letters, digits and ".", "_",
// "-", "/" as they are, every other byte as %XX; "%" alone for nothing.
// (Names may hold spaces, newlines or anything but "/" and NUL.)
void appendEscaped(std::string& text, std::string_view bytes);

// Appends " " and NUMBER to TEXT.
template <class Number>
void appendNumber(std::string& text, Number number) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    text += ' ';
    text.append(digits, ec == std::errc() ? end : digits);
}

// The bytes of a field appendEscaped wrote; none for anything it can't write.
std::optional<std::string> unescaped(const std::string& text);

// A folder on the way down to the entries that follow.
struct Into {
    int depth = 1;
    std::string name;
    gw::platform::ItemIdentity identity;
};

struct Record {
    int depth = 0;
    std::string name;
    gw::platform::ItemIdentity identity;
    gw::platform::ItemState state;
    // Right after the change: what the entry must still be for a restore.
    std::optional<gw::platform::ChangeStamp> stamp;
    // The content of a set-id file before the change.
    std::optional<std::string> digest;
    // The "into" lines before it: the way down to its folder.
    std::vector<Into> into;
};

// "stamp SECONDS.NANOS GENERATION|- DIGEST|-", after the entry it follows;
// from version 3 "... - NUMBER", the number of the entry it belongs to;
// from version 4 "stamp = ..." for the time of the stamp line before it,
// `previous`, which a stamp read replaces.
bool parseStamp(const std::string& line, int version,
                std::optional<gw::platform::ChangeStamp>& previous, Record& record);

// The entry a stamp line belongs to: the last one recorded before version
// 3, the one it names from then on; none when it names none recorded.
std::optional<size_t> stampedEntry(const std::string& line, int version, size_t recorded);

// An "entry" line, every field checked; none for anything else.
std::optional<Record> parseRecord(const std::string& line, int version);

// An "into" line (from version 4), every field checked; none for anything else.
std::optional<Into> parseInto(const std::string& line, int version);

}  // namespace vosker
