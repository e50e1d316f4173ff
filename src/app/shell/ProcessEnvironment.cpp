#include "app/shell/ProcessEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace orvane::app {

void ensureSingleThreadedOpenMP(char** argv)
{
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr) {
        return;
    }
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) {
        return;
    }
    execv("/proc/self/exe", argv);
}

} // namespace orvane::app
