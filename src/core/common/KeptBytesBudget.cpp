/*
 * Fixes one limit at construction, then counts charges against it until one does not fit.
 */
#include "core/common/KeptBytesBudget.h"

#include <limits>

namespace orvane {

KeptBytesBudget::KeptBytesBudget(std::size_t inputBytes, std::size_t bytesPerInputByte,
                                 std::size_t allowance)
{
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    // Dividing instead of multiplying finds the overflow before it happens; such a ratio ends at
    // the cap.
    const bool overflows =
        bytesPerInputByte != 0 && inputBytes > (most - allowance) / bytesPerInputByte;
    const std::size_t byRatio = overflows ? most : inputBytes * bytesPerInputByte + allowance;
    m_isCapped = byRatio > absoluteCap;
    m_limit = m_isCapped ? absoluteCap : byRatio;
}

bool KeptBytesBudget::tryCharge(std::size_t bytes)
{
    // m_charged stays within m_limit, so this subtraction cannot wrap.
    if (m_isExhausted || bytes > m_limit - m_charged) {
        m_isExhausted = true;
        return false;
    }
    m_charged += bytes;
    return true;
}

} // namespace orvane
