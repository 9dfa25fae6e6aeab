// The string functions' entries, as the FunctionTable holds them.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

}  // namespace lix
