#include "core/common/FilledValue.h"

#include "core/common/Text.h"

#include <algorithm>

namespace orvane::FilledValue {

namespace {

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

} // namespace

bool isFilled(std::string_view value, LineBreaks lineBreaks)
{
    if (value == offValue) {
        return false;
    }
    if (!Text::isBlank(value)) {
        return true;
    }
    if (lineBreaks == LineBreaks::blank) {
        return false;
    }
    const auto scalars = Text::scalars(value);
    return std::ranges::any_of(scalars, isLineBreak);
}

} // namespace orvane::FilledValue
