// Memory for large tables.
#pragma once

#include <cstddef>

namespace platform {

// A block of at least bytes that a table touches anywhere: from 2 MiB up it
// is asked for in huge pages, which spare the misses of the address
// translation, and in plain pages when the system has none to give. Never
// null: running out of memory ends the run. Free it with std::free.
void* allocateLarge(size_t bytes);

}  // namespace platform
