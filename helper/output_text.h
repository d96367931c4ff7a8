#pragma once

#include "platform/path_text.h"

namespace vosker {

using gw::platform::printable;

}  // namespace vosker
