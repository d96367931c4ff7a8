#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gw::platform {

// A program's file capabilities, as the kernel reads them from its
// security.capability attribute: the rights a process gains when it runs
// the program.
struct FileCapabilities {
    int revision = 0;  // 1, 2 or 3
    uint64_t permitted = 0;
    uint64_t inheritable = 0;
    // Whether the permitted and inheritable rights are switched on at once
    // when the program starts (the "e" of "cap_net_raw=ep").
    bool effective = false;
    // Revision 3: the user namespace's root the rights are held under; the
    // rights hold only inside that namespace. 0 is the whole system's root.
    uint32_t rootId = 0;

    bool operator==(const FileCapabilities&) const = default;
};

inline constexpr const char* kCapabilityAttribute = "security.capability";

// The attribute's bytes exactly as the kernel accepts them (little-endian,
// the size fixed by the revision); no value for anything else.
std::optional<FileCapabilities> decodeFileCapabilities(std::span<const unsigned char> bytes);

// The capability's name in lower case ("cap_net_raw"), or its number where
// this build knows no name for it.
std::string capabilityName(unsigned capability);
// How many capabilities have names: one past the highest known.
unsigned namedCapabilityCount();

// The text the standard tools print for these rights ("cap_net_raw=ep",
// "cap_net_admin,cap_net_raw+p"), without the namespace's root id.
std::string capabilityText(const FileCapabilities& capabilities);

}  // namespace gw::platform
