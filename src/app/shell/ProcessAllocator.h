#pragma once

namespace orvane::app::ProcessAllocator {

// The allocator settings of the programs people run (the application and the benchmarks), made in
// the process: call first thing in main, before other threads exist and before the first large
// allocation. Reading and writing PDFs builds and drops tens of thousands of small objects and
// buffers the size of a file; freed memory is kept for the next allocation instead of being
// mapped afresh each time, and large blocks come in 2 MiB pages, because on virtual machines
// faulting pages in costs more than most of the work done on them. Without mimalloc linked in (the
// sanitizer builds) only glibc's part applies.
void configure();

} // namespace orvane::app::ProcessAllocator
