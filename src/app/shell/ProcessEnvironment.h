#pragma once

namespace orvane::app {

// Text recognition only honours OMP_THREAD_LIMIT when it is set before the process starts, so
// the program re-executes itself once with the variable set. Returns only when no re-exec was
// needed or the re-exec failed (the program then runs with OpenMP's default).
void ensureSingleThreadedOpenMP(char** argv);

} // namespace orvane::app
