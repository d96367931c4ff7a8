/*
 * Turns a security.capability attribute's raw bytes into a FileCapabilities value, and turns such
 * a value into capability text. decodeFileCapabilities reads the header word for the revision and
 * checks the exact length before it reads the masks. capabilityText sorts capabilities by their
 * effective/permitted/inheritable combination through flagsOf. It takes the combination most named
 * capabilities share as the base, then writes each other combination as a group relative to that
 * base.
 */
#include "file_capabilities.h"

#include <array>
#include <cstddef>

namespace gw::platform {
namespace {

// Indexed by capability number, so entry 13 is cap_net_raw. The array's size is what
// namedCapabilityCount reports.
constexpr std::array<const char*, 41> kNames = {"cap_chown",
                                                "cap_dac_override",
                                                "cap_dac_read_search",
                                                "cap_fowner",
                                                "cap_fsetid",
                                                "cap_kill",
                                                "cap_setgid",
                                                "cap_setuid",
                                                "cap_setpcap",
                                                "cap_linux_immutable",
                                                "cap_net_bind_service",
                                                "cap_net_broadcast",
                                                "cap_net_admin",
                                                "cap_net_raw",
                                                "cap_ipc_lock",
                                                "cap_ipc_owner",
                                                "cap_sys_module",
                                                "cap_sys_rawio",
                                                "cap_sys_chroot",
                                                "cap_sys_ptrace",
                                                "cap_sys_pacct",
                                                "cap_sys_admin",
                                                "cap_sys_boot",
                                                "cap_sys_nice",
                                                "cap_sys_resource",
                                                "cap_sys_time",
                                                "cap_sys_tty_config",
                                                "cap_mknod",
                                                "cap_lease",
                                                "cap_audit_write",
                                                "cap_audit_control",
                                                "cap_setfcap",
                                                "cap_mac_override",
                                                "cap_mac_admin",
                                                "cap_syslog",
                                                "cap_wake_alarm",
                                                "cap_block_suspend",
                                                "cap_audit_read",
                                                "cap_perfmon",
                                                "cap_bpf",
                                                "cap_checkpoint_restore"};

constexpr uint32_t kRevisionMask = 0xFF000000U;
constexpr uint32_t kEffectiveFlag = 0x000001U;
// Width of the permitted and inheritable masks: capabilityText scans numbers 0 to 63, named or
// not.
constexpr unsigned kBits = 64;

// Little-endian read of four bytes at AT. Callers keep AT+4 within the span, because span indexing
// is not bounds-checked.
uint32_t le32(std::span<const unsigned char> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Which of effective (1), permitted (2) and inheritable (4) one capability
// is in; the standard text orders its groups by this number, highest first.
unsigned flagsOf(const FileCapabilities& caps, unsigned capability) {
    // CAPABILITY must be below 64 for this shift. The effective flag is one bit for the whole
    // file, so it counts only where the capability is permitted or inheritable; otherwise every
    // unset capability would read as "e".
    const uint64_t bit = uint64_t{1} << capability;
    const bool permitted = (caps.permitted & bit) != 0;
    const bool inheritable = (caps.inheritable & bit) != 0;
    return ((caps.effective && (permitted || inheritable)) ? 1U : 0U) | (permitted ? 2U : 0U) |
           (inheritable ? 4U : 0U);
}

// Letters come out in the order e, i, p: flags 7 gives "eip", 3 gives "ep".
std::string flagLetters(unsigned flags) {
    std::string letters;
    if (flags & 1U)
        letters += 'e';
    if (flags & 4U)
        letters += 'i';
    if (flags & 2U)
        letters += 'p';
    return letters;
}

}  // namespace

std::optional<FileCapabilities> decodeFileCapabilities(std::span<const unsigned char> bytes) {
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    // Bit 0 of the header word is the effective flag. The top byte names the revision, and any
    // value not listed gives no result.
    const uint32_t magic = le32(bytes, 0);
    FileCapabilities caps;
    caps.effective = (magic & kEffectiveFlag) != 0;
    size_t words = 0;
    switch (magic & kRevisionMask) {
        case 0x01000000U:
            caps.revision = 1;
            words = 1;
            break;
        case 0x02000000U:
            caps.revision = 2;
            words = 2;
            break;
        case 0x03000000U:
            caps.revision = 3;
            words = 2;
            break;
        default:
            return std::nullopt;
    }
    // Revision 1 needs 12 bytes, 2 needs 20, and 3 needs 24 (its last four hold the root id). Any
    // other length is refused rather than partly read.
    const size_t expected = 4 + words * 8 + (caps.revision == 3 ? 4 : 0);
    if (bytes.size() != expected) {
        return std::nullopt;
    }
    // Each word takes eight bytes, permitted then inheritable, and word 1 fills bits 32 to 63. So
    // revision 1 only ever sets the low 32 bits.
    for (size_t word = 0; word < words; ++word) {
        const unsigned shift = static_cast<unsigned>(word) * 32;
        caps.permitted |= uint64_t{le32(bytes, 4 + word * 8)} << shift;
        caps.inheritable |= uint64_t{le32(bytes, 8 + word * 8)} << shift;
    }
    if (caps.revision == 3) {
        caps.rootId = le32(bytes, 4 + words * 8);
    }
    return caps;
}

std::string capabilityName(unsigned capability) {
    return capability < kNames.size() ? kNames[capability] : std::to_string(capability);
}

unsigned namedCapabilityCount() {
    return static_cast<unsigned>(kNames.size());
}

std::string capabilityText(const FileCapabilities& caps) {
    // The same shape the standard tools print: the flags most of the named
    // capabilities share become the base ("=" alone when most have none),
    // then every other combination lists its capabilities with what it
    // adds (+) and takes away (-) from the base. When the base is empty,
    // the first group is written "names=flags" instead of "= names+flags".
    std::array<unsigned, 8> histogram{};
    for (unsigned cap = 0; cap < namedCapabilityCount(); ++cap) {
        ++histogram[flagsOf(caps, cap)];
    }
    // Ties go to the lower combination, because the loop runs 6 down to 0 and >= lets each later
    // equal count win. With nothing set the base is 0, and the text is just "=".
    unsigned base = 7;
    for (unsigned flags = 7; flags-- > 0;) {
        if (histogram[flags] >= histogram[base])
            base = flags;
    }
    // Bits past the named ones are listed only where something is set.
    const auto listed = [&](unsigned cap) {
        return cap < namedCapabilityCount() || flagsOf(caps, cap) != 0;
    };
    std::string text = "=" + flagLetters(base);
    bool bareBase = base == 0;
    // Groups are written from combination 7 down to 0, so an "eip" group comes before "ep" and "p"
    // ones.
    for (unsigned flags = 8; flags-- > 0;) {
        if (flags == base)
            continue;
        std::string group;
        for (unsigned cap = 0; cap < kBits; ++cap) {
            if (listed(cap) && flagsOf(caps, cap) == flags) {
                group += (group.empty() ? "" : ",") + capabilityName(cap);
            }
        }
        if (group.empty())
            continue;
        // Example: if only cap_net_raw is permitted and effective is set, its flags are 3 and the
        // base is 0. The base text "=" is dropped and the op becomes '=', giving "cap_net_raw=ep".
        // Only the first group replaces a bare base; later groups use '+'.
        if (const unsigned added = flags & ~base; added != 0) {
            char op = '+';
            if (bareBase) {
                text.clear();
                op = '=';
                bareBase = false;
            }
            group += op + flagLetters(added);
        }
        // Only a non-zero base can lose bits. With base 2 (most named capabilities only
        // permitted), a capability with no flags is written "name-p".
        if (const unsigned removed = ~flags & base & 7U; removed != 0) {
            group += '-' + flagLetters(removed);
        }
        text += (text.empty() ? "" : " ") + group;
    }
    return text;
}

}  // namespace gw::platform
