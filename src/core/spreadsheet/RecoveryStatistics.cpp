/*
 * Summarizes one column of text cells: how many are filled, how often each value occurs and, on
 * request, the total, average, minimum and maximum. summarize trims the cells, groups them, then
 * passes them through parseNumber and rounds the average with roundedSignificant. text separately
 * writes a Decimal in plain notation.
 */
#include "core/spreadsheet/RecoveryStatistics.h"

#include <algorithm>
#include <map>

#include "core/common/Regex.h"
#include "core/common/Text.h"

namespace orvane::RecoveryStatistics {
namespace {

constexpr int averageDigits = 38;

// Takes an optional sign, digits and an optional fraction, so "1,000", "1e5" and ".5" give none.
// The pattern needs a digit, so back() is not reached for an empty value.
std::optional<Decimal> parseNumber(const std::string& value)
{
    static const Regex pattern(R"(^[+-]?[0-9]+(?:\.[0-9]+)?$)");
    // ICU's "$" also matches before a final line terminator; values are trimmed, but be exact.
    if (!pattern.fullMatch(value) || value.back() == '\n') {
        return std::nullopt;
    }
    const auto digits =
        std::count_if(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Zeros count wherever they stand, so at most 28 written digits pass.
    if (digits >= 29) {
        return std::nullopt;
    }
    return Decimal(value);
}

// Rounds to `digits` significant digits, halves away from zero.
Decimal roundedSignificant(const Decimal& value, int digits)
{
    // Zero has no logarithm to take below.
    if (value == 0) {
        return value;
    }
    // Working on the magnitude makes halves round away from zero for both signs. With 3 digits,
    // -1235 has exponent 3 and scale 0.1; 123.5 becomes 124, and the result is -1240.
    const Decimal magnitude = abs(value);
    const int exponent = static_cast<int>(floor(log10(magnitude)).convert_to<long long>());
    Decimal scale = pow(Decimal(10), digits - 1 - exponent);
    Decimal scaled = magnitude * scale;
    // log10 may be one off near powers of ten; correct the digit count.
    if (scaled >= pow(Decimal(10), digits)) {
        scale /= 10;
        scaled = magnitude * scale;
    } else if (scaled < pow(Decimal(10), digits - 1)) {
        scale *= 10;
        scaled = magnitude * scale;
    }
    const Decimal rounded = floor(scaled + Decimal("0.5")) / scale;
    return value < 0 ? Decimal(-rounded) : rounded;
}

} // namespace

std::string text(const Decimal& value)
{
    std::string out = value.str(averageDigits + 20, std::ios_base::fixed);
    // Zeros are stripped only after a decimal point, or "100" would become "1"; "3.000" ends as
    // "3".
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') {
            out.pop_back();
        }
        if (!out.empty() && out.back() == '.') {
            out.pop_back();
        }
    }
    // A negative value too small for the decimals written is left as "-0" by the stripping.
    if (out == "-0") {
        out = "0";
    }
    return out;
}

Summary summarize(std::span<const std::string_view> cells, bool numeric, bool sensitive)
{
    Summary summary;
    std::vector<std::string> filled;
    for (const std::string_view cell : cells) {
        std::string value = Text::trimmedOfWhiteSpaceAndLineBreaks(cell);
        if (!value.empty()) {
            filled.push_back(std::move(value));
        }
    }
    summary.recordCount = static_cast<long long>(cells.size());
    summary.filledCount = static_cast<long long>(filled.size());
    summary.blankCount = summary.recordCount - summary.filledCount;
    // Sensitive columns get the counts only; no cell value reaches the summary.
    if (sensitive) {
        return summary;
    }
    // Canonically equivalent spellings are one value, shown as first met.
    std::map<std::string, std::pair<std::string, long long>> counts;
    for (const std::string& value : filled) {
        // The count starts at 0 for a new key; for a known one try_emplace leaves the first
        // spelling in place.
        ++counts.try_emplace(Text::nfc(value), value, 0).first->second.second;
    }
    for (const auto& [key, entry] : counts) {
        summary.categories.push_back({entry.first, entry.second});
    }
    // Most frequent first, ties by text.
    std::stable_sort(summary.categories.begin(), summary.categories.end(),
                     [](const Category& a, const Category& b) {
                         if (a.count != b.count) {
                             return a.count > b.count;
                         }
                         return Text::less(a.value, b.value);
                     });
    if (!numeric) {
        return summary;
    }
    std::vector<Decimal> numbers;
    for (const std::string& value : filled) {
        if (auto number = parseNumber(value)) {
            numbers.push_back(std::move(*number));
        }
    }
    summary.numericCount = static_cast<long long>(numbers.size());
    summary.invalidNumericCount = summary.filledCount - summary.numericCount;
    // Leaves before the division by numericCount and the dereferenced minimum and maximum, which
    // need at least one number. Cells "5", " 7 ", "" and "x" give 3 filled, 2 numeric, 1 invalid
    // and an average of 6.
    if (numbers.empty()) {
        return summary;
    }
    Decimal total = 0;
    for (const Decimal& number : numbers) {
        total += number;
    }
    summary.total = total;
    summary.average = roundedSignificant(total / Decimal(summary.numericCount), averageDigits);
    summary.minimum = *std::min_element(numbers.begin(), numbers.end());
    summary.maximum = *std::max_element(numbers.begin(), numbers.end());
    return summary;
}

} // namespace orvane::RecoveryStatistics
