/*
 * Parses a setfacl-style edit into checked entries, applies it to an item's access and default
 * lists, and converts lists between rows, stored attribute bytes and mode bits. parseAclChanges
 * splits the text at commas, and parseEntry resolves each account to an id, so every name is
 * settled before any list is touched. applyAclChanges applies the entries in order to a copy,
 * recomputes each mask the edit did not name, refuses a list left without a needed mask, and sorts
 * the rows. aclEntriesBetween writes the difference of two lists back as entry text.
 */
#include "acl_changes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <utility>

#include "path_text.h"

namespace gw::platform {
namespace {

// Far more than any list the kernel keeps (an attribute holds at most
// 64 KB): a longer text is not an edit anyone wrote.
constexpr size_t kLongestSpec = 65536;

// Empty parts are kept and at least one part is always returned: "a,,b" gives a, an empty part and
// b, and "" gives one empty part, which parseAclChanges then refuses.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::optional<unsigned> decimalId(const std::string& text) {
    // At most ten digits are taken; from_chars refuses a value past unsigned's range, and a
    // leftover character, as in "12a", leaves END short of the text's end.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // (unsigned)-1 is "no id" to chown and to the kernel.
    if (error != std::errc() || end != text.data() + text.size() || value == ~0u)
        return std::nullopt;
    return value;
}

struct Rights {
    unsigned bits = 0;
    bool searchOnFolders = false;
};

std::optional<Rights> parseRights(const std::string& text) {
    // A lone octal digit is the bits themselves: "6" gives rw- without searchOnFolders, while "8"
    // falls through to the letter loop and is refused.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '7')
        return Rights{static_cast<unsigned>(text[0] - '0'), false};
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    Rights rights;
    std::string seen;
    for (const char c : text) {
        // A repeated letter is refused ("rr"), but '-' may repeat, so "r--" passes.
        if (c != '-' && seen.find(c) != std::string::npos)
            return std::nullopt;
        seen += c;
        switch (c) {
            case 'r':
                rights.bits |= 4;
                break;
            case 'w':
                rights.bits |= 2;
                break;
            case 'x':
                rights.bits |= 1;
                break;
            case 'X':
                rights.searchOnFolders = true;
                break;
            case '-':
                break;
            default:
                return std::nullopt;
        }
    }
    // "xX" says execute twice.
    if ((rights.bits & 1) && rights.searchOnFolders)
        return std::nullopt;
    return rights;
}

// NAMED says whether the entry gave a name: "u::rw" is the owner and "u:eve:rw" a named user;
// parseEntry refuses a name on m and o.
std::optional<AclTag> tagNamed(const std::string& word, bool named) {
    if (word == "u" || word == "user")
        return named ? AclTag::user : AclTag::owner;
    if (word == "g" || word == "group")
        return named ? AclTag::group : AclTag::owningGroup;
    if (word == "m" || word == "mask")
        return AclTag::mask;
    if (word == "o" || word == "other")
        return AclTag::other;
    return std::nullopt;
}

std::variant<AclChangeEntry, std::string> parseEntry(const std::string& text, Accounts& accounts) {
    const auto wrong = [&](const std::string& why) {
        return "The entry \"" + printable(text) + "\" " + why;
    };
    AclChangeEntry entry;
    entry.text = text;
    std::string rest = text;
    // A leading '-' makes a removal, parsed as TYPE:NAME; "-d" or "-default" alone clears the
    // whole default list.
    if (!rest.empty() && rest.front() == '-') {
        entry.removal = true;
        rest.erase(0, 1);
    }
    if (entry.removal && (rest == "d" || rest == "default")) {
        entry.newItems = true;
        entry.wholeList = true;
        return entry;
    }
    auto fields = split(rest, ':');
    if (!fields.empty() && (fields.front() == "d" || fields.front() == "default")) {
        entry.newItems = true;
        fields.erase(fields.begin());
    }
    // A removal names its entry alone ("u:eve", or "u:eve:" as setfacl -x
    // also takes it); anything else says its rights.
    if (entry.removal && fields.size() == 3 && fields[2].empty())
        fields.pop_back();
    // "u:eve:rw" and "-u:eve" pass; "u:eve" lacks rights, and "-u:eve:rw" has rights a removal
    // can't take.
    if (fields.size() != (entry.removal ? 2u : 3u))
        return wrong(entry.removal ? "is not TYPE:NAME" : "is not TYPE:NAME:RIGHTS");
    const std::string& name = fields[1];
    const auto tag = tagNamed(fields[0], !name.empty());
    if (!tag)
        return wrong("does not start with u, g, m or o");
    entry.tag = *tag;
    if ((entry.tag == AclTag::mask || entry.tag == AclTag::other) && !name.empty())
        return wrong("names an account where none belongs");
    if (isNamedAclTag(entry.tag)) {
        std::optional<unsigned> id;
        if (entry.tag == AclTag::user) {
            // The account database comes first: only a name no user has is read as a decimal uid,
            // so a user named "1000" wins over uid 1000.
            const auto account = accounts.userNamed(name);
            id = account ? std::optional<unsigned>(account->uid) : decimalId(name);
            if (!id)
                return wrong("names no user account: there is no user \"" + printable(name) + "\"");
        } else {
            // groupNamed already accepts a decimal gid; ~0u is refused here just as decimalId
            // refuses it.
            id = accounts.groupNamed(name);
            if (!id || *id == ~0u)
                return wrong("names no group: there is no group \"" + printable(name) + "\"");
        }
        entry.id = *id;
    }
    if (entry.removal) {
        // The mask goes only where no named entry is left to need it: said
        // when the edit is applied.
        if (!isNamedAclTag(entry.tag) && entry.tag != AclTag::mask)
            return wrong(
                "removes an entry every list keeps (only named entries and the mask can be "
                "removed)");
        return entry;
    }
    const auto rights = parseRights(fields[2]);
    if (!rights)
        return wrong("has rights that are not letters from \"rwxX-\" or one digit from 0 to 7");
    // "rX" stores bits 4 and searchOnFolders; whether that becomes execute is decided only when
    // the entry is applied.
    entry.rights = rights->bits;
    entry.searchOnFolders = rights->searchOnFolders;
    return entry;
}

// A removal deletes every row with the same tag and id, and removing an absent row is no error.
// Otherwise the row's rights are replaced or a new row is appended, leaving mask and order to
// applyAclChanges.
void applyTo(AclRows& rows, const AclChangeEntry& entry, bool canRun) {
    if (entry.removal) {
        std::erase_if(
            rows, [&](const AclRow& row) { return row.tag == entry.tag && row.id == entry.id; });
        return;
    }
    AclRow* found = findAclRow(rows, entry.tag, entry.id);
    // "rX" gives 5 where CANRUN holds and 4 where it doesn't.
    const unsigned rights = entry.rights | (entry.searchOnFolders && canRun ? 1u : 0u);
    if (found)
        found->rights = rights;
    else
        rows.push_back(AclRow{entry.tag, entry.id, rights});
}

}  // namespace

bool isNamedAclTag(AclTag tag) {
    return tag == AclTag::user || tag == AclTag::group;
}

// The id must match for unnamed tags too; recomputeAclMask looks the mask up with 0, the id that
// aclRowsFromMode and decoding give unnamed rows.
const AclRow* findAclRow(const AclRows& rows, AclTag tag, unsigned id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const AclRow& row) {
        return row.tag == tag && row.id == id;
    });
    return found == rows.end() ? nullptr : &*found;
}

AclRow* findAclRow(AclRows& rows, AclTag tag, unsigned id) {
    return const_cast<AclRow*>(findAclRow(std::as_const(rows), tag, id));
}

void sortAclRows(AclRows& rows) {
    std::sort(rows.begin(), rows.end(), [](const AclRow& a, const AclRow& b) {
        return std::tie(a.tag, a.id) < std::tie(b.tag, b.id);
    });
}

// The mask is the union of every named entry's and the owning group's rights: named user rw- and
// owning group r-- give rw-. An existing mask is overwritten; a new one is added only when a named
// entry exists, so a plain owner, group and other list gets none.
void recomputeAclMask(AclRows& rows) {
    unsigned rights = 0;
    bool named = false;
    for (const auto& row : rows) {
        named = named || isNamedAclTag(row.tag);
        if (isNamedAclTag(row.tag) || row.tag == AclTag::owningGroup)
            rights |= row.rights;
    }
    if (AclRow* mask = findAclRow(rows, AclTag::mask, 0))
        mask->rights = rights;
    else if (named)
        rows.push_back(AclRow{AclTag::mask, 0, rights});
}

// Removals come first, then additions and changes. A named entry or mask missing from NOW is
// written as "-" + LIST + its name; any row that is new or has other rights is written as LIST +
// name + ":" + rights. A mask row is written only when MASKGIVEN: from u::rw-,g::r--,o::r--,
// adding eve rw- with mask rw- yields just "u:eve:rw-".
std::string aclEntriesBetween(const AclRows& was, const AclRows& now, const std::string& list,
                              bool maskGiven, bool searchOnly, const AclNameOf& nameOf) {
    std::string text;
    const auto add = [&](const std::string& entry) { text += (text.empty() ? "" : ",") + entry; };
    const auto word = [&](const AclRow& row) {
        switch (row.tag) {
            case AclTag::owner:
                return std::string("u:");
            case AclTag::user:
                return "u:" + nameOf(row.tag, row.id);
            case AclTag::owningGroup:
                return std::string("g:");
            case AclTag::group:
                return "g:" + nameOf(row.tag, row.id);
            case AclTag::mask:
                return std::string("m:");
            case AclTag::other:
                return std::string("o:");
        }
        return std::string();
    };
    for (const auto& row : was) {
        if ((isNamedAclTag(row.tag) || row.tag == AclTag::mask) &&
            !findAclRow(now, row.tag, row.id))
            add("-" + list + word(row) + (row.tag == AclTag::mask ? ":" : ""));
    }
    for (const auto& row : now) {
        if (row.tag == AclTag::mask && !maskGiven)
            continue;
        const AclRow* before = findAclRow(was, row.tag, row.id);
        if (!before || before->rights != row.rights)
            add(list + word(row) + ":" + aclRightsText(row.rights, searchOnly));
    }
    return text;
}

std::variant<AclChangeSet, std::string> parseAclChanges(const std::string& spec,
                                                        Accounts& accounts) {
    // The first bad entry refuses the whole change, so no partial edit is ever returned.
    if (spec.empty())
        return std::string("The change names no entry");
    if (spec.size() > kLongestSpec)
        return std::string("The change is longer than any access list can be");
    AclChangeSet edit;
    for (const auto& text : split(spec, ',')) {
        if (text.empty())
            return std::string("The change has an empty entry (two commas, or one at an end)");
        auto parsed = parseEntry(text, accounts);
        if (auto* problem = std::get_if<std::string>(&parsed))
            return std::move(*problem);
        auto& entry = std::get<AclChangeEntry>(parsed);
        // Duplicates are judged by target, not text: "u:eve:r" and "-u:eve" clash, while "u:eve:r"
        // and "d:u:eve:r" don't.
        for (const auto& earlier : edit.entries) {
            if (earlier.newItems == entry.newItems && earlier.tag == entry.tag &&
                earlier.id == entry.id && earlier.wholeList == entry.wholeList)
                return "The entries \"" + printable(earlier.text) + "\" and \"" +
                       printable(entry.text) + "\" are about the same entry";
        }
        edit.entries.push_back(std::move(entry));
    }
    return edit;
}

// On a non-folder, default entries are dropped when SKIPNEWITEMS is set, and a whole-list removal
// is always dropped; any other default entry fails the edit.
std::variant<AclPair, std::string> applyAclChanges(const AclPair& current, const AclChangeSet& edit,
                                                   bool folder, bool canRun, bool skipNewItems) {
    AclPair result = current;
    bool accessMaskGiven = false;
    bool newItemsMaskGiven = false;
    bool accessTouched = false;
    bool newItemsTouched = false;
    for (const auto& entry : edit.entries) {
        if (!entry.newItems) {
            applyTo(result.access, entry, canRun);
            accessTouched = true;
            accessMaskGiven = accessMaskGiven || entry.tag == AclTag::mask;
            continue;
        }
        if (!folder) {
            if (skipNewItems || entry.wholeList)
                continue;
            return "The entry \"" + printable(entry.text) +
                   "\" is for new items inside a folder, and this item is not a folder";
        }
        if (entry.wholeList) {
            result.newItems.clear();
            newItemsTouched = true;
            continue;
        }
        // A default list begins as the item's own owner, group and others.
        if (result.newItems.empty() && !entry.removal) {
            // "d:u:eve:rw" on a folder without defaults thus yields its owner, group and other
            // rows plus eve, before the mask is added.
            for (const auto& row : result.access) {
                if (row.tag == AclTag::owner || row.tag == AclTag::owningGroup ||
                    row.tag == AclTag::other)
                    result.newItems.push_back(row);
            }
        }
        // "X" in a default list: what new folders inside will get, as setfacl
        // judges it by the folder the list is set on.
        applyTo(result.newItems, entry, canRun);
        newItemsTouched = true;
        newItemsMaskGiven = newItemsMaskGiven || entry.tag == AclTag::mask;
    }
    // A list the edit doesn't name keeps its mask, however it was set.
    if (accessTouched && !accessMaskGiven)
        recomputeAclMask(result.access);
    if (newItemsTouched && !newItemsMaskGiven && !result.newItems.empty())
        recomputeAclMask(result.newItems);
    // A mask taken away while a named entry still needs one, as setfacl
    // refuses it.
    for (const auto* rows : {&result.access, &result.newItems}) {
        // Masks were recomputed above, so only a mask the edit itself removed trips this:
        // "u:eve:rw,-m:" is refused.
        const bool named = std::any_of(rows->begin(), rows->end(),
                                       [](const AclRow& row) { return isNamedAclTag(row.tag); });
        if (named && !findAclRow(*rows, AclTag::mask, 0))
            return std::string("The mask can't be removed while a named entry needs it");
    }
    sortAclRows(result.access);
    sortAclRows(result.newItems);
    return result;
}

// Always three characters; SEARCHONLY writes execute as 'X', so 5 gives "r-x" or "r-X".
std::string aclRightsText(unsigned rights, bool searchOnly) {
    return {(rights & 4) ? 'r' : '-', (rights & 2) ? 'w' : '-',
            (rights & 1) ? (searchOnly ? 'X' : 'x') : '-'};
}

namespace {

constexpr uint32_t kAttributeVersion = 2;
// Written as the id of unnamed entries; decoding ignores their stored id and uses 0.
constexpr uint32_t kNoId = ~0u;

struct TagCode {
    AclTag tag;
    uint16_t code;
};
constexpr TagCode kTagCodes[] = {{AclTag::owner, 0x01},       {AclTag::user, 0x02},
                                 {AclTag::owningGroup, 0x04}, {AclTag::group, 0x08},
                                 {AclTag::mask, 0x10},        {AclTag::other, 0x20}};

// Reads WIDTH bytes at AT, lowest first, so bytes 0x34 0x12 give 0x1234; going through unsigned
// char keeps a high byte from sign-extending. decodeAclAttribute checks the size before any read.
uint32_t littleEndian(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void appendLittleEndian(std::string& bytes, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

// Expects a 4-byte header equal to kAttributeVersion, then 8-byte entries: a 2-byte tag code,
// 2-byte rights and a 4-byte id. So 12 bytes hold one entry and 13 are refused, as is an unknown
// code or rights above 7; rows keep their stored order.
std::optional<AclRows> decodeAclAttribute(const std::string& bytes) {
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 ||
        littleEndian(bytes, 0, 4) != kAttributeVersion)
        return std::nullopt;
    AclRows rows;
    for (size_t at = 4; at < bytes.size(); at += 8) {
        const uint32_t code = littleEndian(bytes, at, 2);
        const uint32_t rights = littleEndian(bytes, at + 2, 2);
        const auto known = std::find_if(std::begin(kTagCodes), std::end(kTagCodes),
                                        [&](const TagCode& tag) { return tag.code == code; });
        if (known == std::end(kTagCodes) || rights > 7)
            return std::nullopt;
        const bool named = isNamedAclTag(known->tag);
        rows.push_back(AclRow{known->tag, named ? littleEndian(bytes, at + 4, 4) : 0, rights});
    }
    return rows;
}

// Rights are cut to three bits, and unnamed entries carry kNoId; rows are written in the order
// given, unsorted.
std::string encodeAclAttribute(const AclRows& rows) {
    std::string bytes;
    bytes.reserve(4 + 8 * rows.size());
    appendLittleEndian(bytes, kAttributeVersion, 4);
    for (const auto& row : rows) {
        const auto known = std::find_if(std::begin(kTagCodes), std::end(kTagCodes),
                                        [&](const TagCode& tag) { return tag.tag == row.tag; });
        const bool named = isNamedAclTag(row.tag);
        appendLittleEndian(bytes, known->code, 2);
        appendLittleEndian(bytes, row.rights & 7, 2);
        appendLittleEndian(bytes, named ? row.id : kNoId, 4);
    }
    return bytes;
}

// Mode 0754 gives owner 7, owning group 5 and other 4, with no mask.
AclRows aclRowsFromMode(mode_t mode) {
    return {{AclTag::owner, 0, (mode >> 6) & 7u},
            {AclTag::owningGroup, 0, (mode >> 3) & 7u},
            {AclTag::other, 0, mode & 7u}};
}

// Where a mask exists, the group bits take it instead of the owning group's rights: owner 6,
// owning group 4, mask 6 and other 0 give 0660. A missing row counts as 0.
mode_t aclModeBits(const AclRows& access) {
    unsigned owner = 0, group = 0, other = 0;
    std::optional<unsigned> mask;
    for (const auto& row : access) {
        if (row.tag == AclTag::owner)
            owner = row.rights;
        else if (row.tag == AclTag::owningGroup)
            group = row.rights;
        else if (row.tag == AclTag::other)
            other = row.rights;
        else if (row.tag == AclTag::mask)
            mask = row.rights;
    }
    return static_cast<mode_t>((owner << 6) | (mask.value_or(group) << 3) | other);
}

}  // namespace gw::platform
