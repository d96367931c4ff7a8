/*
 * Reads and writes the text of a snapshot: the header, the %XX escaping of names and values, and
 * the "entry", "stamp" and "into" lines. Every field is checked, so a damaged or foreign line
 * yields none rather than a partial record. parseStamp carries the previous stamp from call to
 * call to resolve the "=" shorthand, and stampedEntry picks, separately, the entry a stamp line
 * belongs to.
 */
#include "snapshot_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace vosker {
namespace {

bool isDigest(const std::string& text) {
    // Exactly 64 lower-case hex digits; upper case is refused.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// An attribute name a snapshot may carry: before version 3 only the user's;
// never the ACLs, which have fields of their own.
bool acceptedAttribute(const std::string& name, int version) {
    // Before version 3 only names that begin with "user." are taken.
    if (version < 3)
        return name.rfind("user.", 0) == 0;
    const size_t dot = name.find('.');
    // From version 3 a name needs a non-empty namespace before its first dot and something after
    // it, so "user." alone fails. A NUL, which unescaping can produce, is refused, and so are the
    // two ACL names.
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size() &&
           name.find('\0') == std::string::npos && name != "system.posix_acl_access" &&
           name != "system.posix_acl_default";
}

}  // namespace

bool isCommandWord(const std::string& word) {
    // One to 16 bytes, each a lower-case letter.
    return !word.empty() && word.size() <= 16 &&
           std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::islower(c); });
}

std::optional<Header> parseHeader(const std::string& line) {
    // Version 1's header is the whole line and names no account; the defaults give the command
    // "reset".
    if (line == kHeaderV1)
        return Header{};
    Header header;
    std::string rest;
    if (line.rfind(kHeaderV2, 0) == 0) {
        header.version = 2;
        rest = line.substr(std::strlen(kHeaderV2));
    } else if (const bool v3 = line.rfind(kHeaderV3, 0) == 0; v3 || line.rfind(kHeaderV4, 0) == 0) {
        header.version = v3 ? 3 : 4;
        rest = line.substr(std::strlen(v3 ? kHeaderV3 : kHeaderV4));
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
    // The uid must fill the rest and be written the way to_string writes it, so "01000" is refused
    // and each account has one spelling. In version 2 a trailing word fails because from_chars
    // stops short of the end.
    if (ec != std::errc() || end != rest.data() + rest.size() || rest != std::to_string(uid))
        return std::nullopt;
    header.account = uid;
    return header;
}

void appendEscaped(std::string& text, std::string_view bytes) {
    static const char* const kHex = "0123456789ABCDEF";
    // An empty field is written as "%" alone, so it never vanishes between the spaces that
    // separate fields.
    if (bytes.empty()) {
        text += '%';
        return;
    }
    for (const char raw : bytes) {
        const auto c = static_cast<unsigned char>(raw);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '/';
        // "%" is not plain, so it is written "%25"; a lone "%" can only stand for an empty field.
        if (plain) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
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
        // A "%" needs two more characters: a field that ends in "%4" fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        // Only upper-case hex digits are read, as appendEscaped writes.
        const auto digit = [](char c) -> int {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int high = digit(text[i + 1]), low = digit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "%20" gives 2*16+0 = 32, a space.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

bool parseStamp(const std::string& line, int version,
                std::optional<gw::platform::ChangeStamp>& previous, Record& record) {
    std::istringstream fields(line);
    std::string tag, time, generation, digest;
    // Only the first four fields are read here; the entry number after them is read by
    // stampedEntry.
    if (!(fields >> tag >> time >> generation >> digest) || tag != "stamp")
        return false;
    gw::platform::ChangeStamp stamp;
    if (time == "=") {
        // "=" is refused before version 4, and when no stamp came before it.
        if (version < 4 || !previous)
            return false;
        stamp.seconds = previous->seconds;
        stamp.nanos = previous->nanos;
    } else {
        long long seconds = 0;
        unsigned nanos = 0;
        // Seconds and nanoseconds must both be there: "5" alone matches one field and fails.
        if (std::sscanf(time.c_str(), "%lld.%u", &seconds, &nanos) != 2)
            return false;
        stamp.seconds = seconds;
        stamp.nanos = nanos;
    }
    if (generation != "-") {
        unsigned long value = 0;
        if (std::sscanf(generation.c_str(), "%lu", &value) != 1)
            return false;
        // The generation is cut to 32 bits when stored.
        stamp.generation = static_cast<uint32_t>(value);
    }
    if (digest != "-") {
        if (!isDigest(digest))
            return false;
        record.digest = digest;
    }
    record.stamp = stamp;
    // previous changes only once every field has passed, so a refused line leaves it as it was.
    previous = stamp;
    return true;
}

// The entry a stamp line belongs to: the last one recorded before version
// 3, the one it names from then on; none when it names none recorded.
std::optional<size_t> stampedEntry(const std::string& line, int version, size_t recorded) {
    // Before version 3 a stamp belongs to the entry just before it; before any entry it belongs to
    // none.
    if (version < 3)
        return recorded > 0 ? std::optional<size_t>(recorded - 1) : std::nullopt;
    // From version 3 the number is the last field, after the last space.
    const size_t space = line.rfind(' ');
    if (space == std::string::npos)
        return std::nullopt;
    size_t number = 0;
    const char* first = line.data() + space + 1;
    const char* last = line.data() + line.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // Example: with 5 entries recorded, "... - 4" names the fifth and "... - 5" names none; an
    // empty or non-numeric field fails as well.
    if (ec != std::errc() || end != last || first == last || number >= recorded)
        return std::nullopt;
    return number;
}

std::optional<Record> parseRecord(const std::string& line, int version) {
    std::istringstream fields(line);
    std::string tag, name, identity, access, inherited, born, digest = "-";
    Record record;
    unsigned mode = 0;
    int immutable = 0;
    size_t attributes = 0;
    // Fields come in the writer's order; the mode is read in octal, then the stream goes back to
    // decimal. A digest field is read only from version 3, and the attribute count is capped at
    // 100,000 before any pair is read.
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
    // Only the permission and special bits of the mode are kept.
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
    // Every pair the count promises must be there and decode, and a single refused attribute name
    // rejects the whole line.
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

std::optional<Into> parseInto(const std::string& line, int version) {
    std::istringstream fields(line);
    std::string tag, name, identity, more;
    Into into;
    // Version 4 only, exactly four fields, so a fifth rejects the line; depth starts at 1.
    if (version < 4 || !(fields >> tag >> into.depth >> name >> identity) || (fields >> more) ||
        tag != "into" || into.depth < 1)
        return std::nullopt;
    const auto parsedName = unescaped(name);
    const auto parsedIdentity = gw::platform::parseIdentity(identity);
    // The name must be a single non-empty name with no "/" in it.
    if (!parsedName || parsedName->empty() || parsedName->find('/') != std::string::npos ||
        !parsedIdentity)
        return std::nullopt;
    into.name = *parsedName;
    into.identity = *parsedIdentity;
    return into;
}

}  // namespace vosker
