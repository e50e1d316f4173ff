// orvane-page-worker: draws pages and reads their text with poppler for the program, which starts
// it (PdfPageWorkers) with its requests on descriptor 3. A hostile page can take this process's
// memory or time, never the program's: the program ends the worker past its deadline, and the cap
// below ends its allocations.

#include "core/pdf/detail/worker/PdfPageWorkerService.h"
#include "core/pdf/detail/worker/PdfPageWorkers.h"

#include <sys/resource.h>

#include <cstring>

namespace {

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow
// memory, which no cap leaves room for: sanitized builds run the worker uncapped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool capsMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr bool capsMemory = false;
#else
constexpr bool capsMemory = true;
#endif
#else
constexpr bool capsMemory = true;
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) {
        return 2;
    }
    if (capsMemory) {
        const rlimit memory{orvane::pdf::detail::pageWorkerMemory,
                            orvane::pdf::detail::pageWorkerMemory};
        if (setrlimit(RLIMIT_AS, &memory) != 0) {
            return 3;
        }
    }
    // A worker that runs out of memory ends; nothing of it needs to stay on disk.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    constexpr int requests = 3;
    return orvane::pdf::detail::servePageWork(requests);
}
