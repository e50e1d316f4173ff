#pragma once

#include "support/TempDir.h"

namespace orvane::test {

// A session bus socket that takes connections and never answers, made this process's session
// bus: every Secret Service call runs to its deadline. Only for a test in a process of its own:
// the session bus a process first connects to stays its bus.
class SilentBus {
  public:
    SilentBus();
    ~SilentBus();
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

  private:
    TempDir m_dir;
    int m_listener = -1;
};

} // namespace orvane::test
