#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

// What a reader of outside data keeps from one input (names, values, cells, strings, the records
// that hold them) counted against one limit for that input: a ratio of the input's size plus a
// small allowance, and never more than an absolute cap. A small file that names one long string a
// hundred thousand times would otherwise become gigabytes. Past the limit the reader refuses the
// input with its own sentence and uses nothing of it.
class KeptBytesBudget {
  public:
    // No input keeps more than this, whatever its size.
    static constexpr std::size_t absoluteCap = 536'870'912;

    KeptBytesBudget(std::size_t inputBytes, std::size_t bytesPerInputByte, std::size_t allowance);

    // Whether the bytes fit in what is left (and counts them when they do). Once one charge has
    // failed every later one fails too.
    bool tryCharge(std::size_t bytes);
    // A string of this many bytes kept in a container: its text and its record, twice for the
    // slack a growing container holds.
    bool tryChargeText(std::size_t textBytes)
    {
        return tryCharge(textBytes + 2 * sizeof(std::string));
    }
    // One kept item of `itemBytes` in a growing container (twice, for its slack).
    bool tryChargeItem(std::size_t itemBytes) { return tryCharge(2 * itemBytes); }

    std::size_t limit() const { return m_limit; }
    std::size_t charged() const { return m_charged; }
    // Whether the absolute cap, not the ratio, set the limit: the refusal names the cap then.
    bool isCapped() const { return m_isCapped; }

  private:
    std::size_t m_limit;
    std::size_t m_charged = 0;
    bool m_isCapped = false;
    bool m_isExhausted = false;
};

} // namespace orvane
