#include "core/common/ProcessMemory.h"

#include <malloc.h>

namespace orvane::ProcessMemory {

namespace {

// Blocks up to the largest threshold glibc takes come from the heap and are reused, and the heap
// gives memory back only once this much is free at its top.
constexpr int largestHeapBlock = 32 * 1024 * 1024;
constexpr int keptFreeAtTop = 64 * 1024 * 1024;

} // namespace

void keepFreedMemoryForReuse()
{
    mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, keptFreeAtTop);
}

} // namespace orvane::ProcessMemory
