#pragma once

namespace orvane::app {

// Some settings are read only when the process starts: text recognition honours
// OMP_THREAD_LIMIT, and the allocator takes 2 MiB pages (MIMALLOC_LARGE_OS_PAGES), only when they
// are set before the first allocation. The program re-executes itself once with whichever is
// missing set. Returns only when no re-exec was needed or the re-exec failed (the program then runs
// with the defaults).
void ensureStartEnvironment(char** argv);

} // namespace orvane::app
