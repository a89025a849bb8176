#pragma once
#include <cstdint>

namespace dj {

// The identifier of this process, as responses report it.
uint32_t CurrentProcessId();

}  // namespace dj
