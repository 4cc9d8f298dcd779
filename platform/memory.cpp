/*
 * Serves big requests from 2 MiB-aligned blocks and falls back to malloc for small ones or when
 * that fails.
 */
#include "platform/memory.h"

#include <cstdlib>

#include <sys/mman.h>

#include "platform/textio.h"

namespace platform {

namespace {

constexpr size_t hugePage = size_t{1} << 21;

}  // namespace

void* allocateLarge(size_t bytes)
{
    void* p = nullptr;
    if (bytes >= hugePage) {
        size_t rounded = (bytes + hugePage - 1) & ~(hugePage - 1);
        // 3 MiB is rounded to 4 MiB; a size near the top of size_t wraps to a smaller one and is
        // left to malloc.
        if (rounded >= bytes)
            p = std::aligned_alloc(hugePage, rounded);
#ifdef MADV_HUGEPAGE
        // Only advice: a refusal leaves plain pages.
        if (p)
            (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
    }
    if (!p)
        p = std::malloc(bytes);
    if (!p)
        outOfMemory();
    return p;
}

}  // namespace platform
