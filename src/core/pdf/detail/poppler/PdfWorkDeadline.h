#pragma once

// Internal to the PDF layer: the time poppler may spend on one piece of work, counted on the
// processor time of the thread doing it, so that a loaded machine does not cut a real page short.

#include <chrono>

namespace orvane::pdf::detail {

// Checked by poppler itself (its abort callback) between the operators it draws, in forms and
// annotations too. Make it on the thread that does the work: only that thread's time counts.
class WorkDeadline {
  public:
    // Sanitized builds run this code several times slower: their deadlines, and estimates of work
    // measured against them, are stretched by this.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int stretch = 10;
#else
    static constexpr int stretch = 1;
#endif

    // `work` is stretched in sanitized builds, which run this code several times slower.
    explicit WorkDeadline(std::chrono::nanoseconds work);

    // A deadline that ends halfway between now and this one's end.
    WorkDeadline firstHalf() const;

    // Whether the work has passed its time; once passed it stays passed.
    bool isPassed();
    bool wasPassed() const
    {
        return m_isPassed;
    }
    // The processor time left before the end; zero once passed.
    std::chrono::nanoseconds timeLeft() const;

    // Poppler's abort callback: `deadline` is a WorkDeadline.
    static bool isPastDeadline(void* deadline);

    // The processor time the calling thread has used.
    static std::chrono::nanoseconds threadTime();

  private:
    WorkDeadline() = default;

    std::chrono::nanoseconds m_end{};
    bool m_isPassed = false;
};

} // namespace orvane::pdf::detail
