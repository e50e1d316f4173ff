#include "app/shell/ProcessEnvironment.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace orvane::app {

void ensureStartEnvironment(char** argv)
{
    // tesseract's OpenMP threads only burn CPU here; and on virtual machines a page fault costs
    // more than most of the work done on the page, so 2 MiB pages halve a first record's time.
    constexpr std::array<std::pair<const char*, const char*>, 2> settings = {{
        {"OMP_THREAD_LIMIT", "1"},
        {"MIMALLOC_LARGE_OS_PAGES", "1"},
    }};
    bool missing = false;
    for (const auto& [name, value] : settings) {
        if (std::getenv(name) == nullptr) {
            if (setenv(name, value, 1) != 0) {
                return;
            }
            missing = true;
        }
    }
    if (!missing) {
        return;
    }
    // Run under the program's own path, so that process lists name it as before rather than
    // "exe"; /proc/self/exe still works once the file has been replaced.
    std::array<char, PATH_MAX> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0) {
        execv(self.data(), argv);
    }
    execv("/proc/self/exe", argv);
}

} // namespace orvane::app
