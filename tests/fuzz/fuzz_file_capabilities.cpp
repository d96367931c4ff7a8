// A program's capability attribute as anyone with the right to set it
// wrote it: any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file_capabilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto caps = gw::platform::decodeFileCapabilities(std::span(data, size))) {
        (void)gw::platform::capabilityText(*caps);
    }
    return 0;
}
