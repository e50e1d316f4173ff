/*
 * Reads a PdfValue by type and builds values of the simpler types. An accessor returns its field
 * only when type matches, so the default left in an unrelated field is not mistaken for content.
 * Strings and names share the text field, and type alone tells them apart.
 */
#include "core/pdf/PdfValue.h"

#include <algorithm>
#include <cmath>

namespace orvane {

std::optional<bool> PdfValue::asBool() const
{
    return type == Type::boolean ? std::optional<bool>(boolean) : std::nullopt;
}

std::optional<double> PdfValue::asNumber() const
{
    return type == Type::number ? std::optional<double>(number) : std::nullopt;
}

std::optional<long long> PdfValue::asInteger() const
{
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // 3.0 gives 3, while 3.5 differs from its truncation and gives nullopt. The lower bound -2^63
    // itself fits and is accepted. The tests come before the cast because casting a double out of
    // range is undefined.
    if (type != Type::number || !std::isfinite(number) || number != std::trunc(number) ||
        number >= limit || number < -limit) {
        return std::nullopt;
    }
    return static_cast<long long>(number);
}

std::optional<std::string> PdfValue::asString() const
{
    return type == Type::string ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::string> PdfValue::asName() const
{
    return type == Type::name ? std::optional<std::string>(text) : std::nullopt;
}

bool PdfValue::hasKey(std::string_view key) const
{
    if (!key.empty() && key.front() == '/') {
        // Keys are kept without their slash, so "/Opt" is looked up as "Opt".
        key.remove_prefix(1);
    }
    // Relies on keys being in ascending order; in an unsorted list a key that is present could be
    // missed.
    return std::binary_search(keys.begin(), keys.end(), key);
}

PdfValue PdfValue::makeBool(bool value)
{
    PdfValue v;
    v.type = Type::boolean;
    v.boolean = value;
    return v;
}

PdfValue PdfValue::makeNumber(double value)
{
    PdfValue v;
    v.type = Type::number;
    v.number = value;
    return v;
}

PdfValue PdfValue::makeString(std::string utf8)
{
    PdfValue v;
    v.type = Type::string;
    v.text = std::move(utf8);
    return v;
}

PdfValue PdfValue::makeName(std::string name)
{
    PdfValue v;
    v.type = Type::name;
    v.text = std::move(name);
    return v;
}

PdfValue PdfValue::makeArray(std::vector<PdfValue> items)
{
    PdfValue v;
    v.type = Type::array;
    v.items = std::move(items);
    return v;
}

} // namespace orvane
