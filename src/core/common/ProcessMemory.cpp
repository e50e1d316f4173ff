#include "core/common/ProcessMemory.h"

#include <malloc.h>
#include <mimalloc.h>

// The programs people run replace malloc with mimalloc; the tests keep glibc's. A weak reference
// finds mimalloc's settings only where it is linked in.
#pragma weak mi_option_set

namespace orvane::ProcessMemory {

namespace {

// Blocks up to the largest threshold glibc takes come from the heap and are reused, and the heap
// gives memory back only once this much is free at its top.
constexpr int largestHeapBlock = 32 * 1024 * 1024;
constexpr int keptFreeAtTop = 64 * 1024 * 1024;

// mimalloc hands freed pages back to the system after this long unused; by default after 25 ms,
// so a batch working one record at a time faulted its buffers in afresh for every record.
constexpr long returnUnusedAfterMs = 2000;

} // namespace

void keepFreedMemoryForReuse()
{
    mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, keptFreeAtTop);
    if (mi_option_set != nullptr) {
        mi_option_set(mi_option_decommit_delay, returnUnusedAfterMs);
    }
}

} // namespace orvane::ProcessMemory
