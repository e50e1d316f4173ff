#pragma once

#include <exception>
#include <functional>

namespace orvane {

// Thrown by long work that throws away what it was making when its caller asks it to stop (a
// package being written): the caller owns the flag, so it knows why, and nothing half made is
// handed back or left on disk.
class CancelledError : public std::exception {
  public:
    const char* what() const noexcept override { return "The work was cancelled."; }
};

// An empty test never cancels.
inline void stopIfCancelled(const std::function<bool()>& shouldCancel)
{
    if (shouldCancel && shouldCancel()) {
        throw CancelledError();
    }
}

} // namespace orvane
