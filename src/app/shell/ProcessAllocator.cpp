#include "app/shell/ProcessAllocator.h"

#include <malloc.h>
#if ORVANE_WITH_MIMALLOC
#include <mimalloc.h>
#endif

namespace orvane::app::ProcessAllocator {

namespace {

// Blocks up to the largest threshold glibc takes come from the heap and are reused, and the heap
// gives memory back only once this much is free at its top.
constexpr int largestHeapBlock = 32 * 1024 * 1024;
constexpr int keptFreeAtTop = 64 * 1024 * 1024;

#if ORVANE_WITH_MIMALLOC
// mimalloc hands freed pages back to the system after this long unused; by default after 25 ms,
// so a batch working one record at a time faulted its buffers in afresh for every record.
constexpr long returnUnusedAfterMs = 2000;
#endif

} // namespace

void configure()
{
    mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, keptFreeAtTop);
#if ORVANE_WITH_MIMALLOC
    mi_option_set(mi_option_decommit_delay, returnUnusedAfterMs);
    // mimalloc reads this at each allocation from the system, so setting it here, before the
    // first large one, gives every large block 2 MiB pages.
    mi_option_set(mi_option_large_os_pages, 1);
#endif
}

} // namespace orvane::app::ProcessAllocator
