/*
 * Compares the value with the exact off state before testing it for blankness.
 */
#include "core/common/FilledValue.h"

#include "core/common/Text.h"

namespace orvane::FilledValue {

bool isFilled(std::string_view value)
{
    return value != offValue && !Text::isBlank(value);
}

} // namespace orvane::FilledValue
