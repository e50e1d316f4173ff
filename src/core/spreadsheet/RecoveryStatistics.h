#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/multiprecision/cpp_dec_float.hpp>

// A summary of one column of recovered data: counts, the most frequent values and, for numbers,
// exact decimal totals. A sensitive column gives counts only.
namespace orvane::RecoveryStatistics {

// Base-10 arithmetic with room beyond 38 significant digits, so sums of 28-digit values stay
// exact; the average is rounded to 38 significant digits.
using Decimal = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<60>>;

struct Category {
    std::string value;
    long long count = 0;

    const std::string& id() const { return value; }
    bool operator==(const Category&) const = default;
};

struct Summary {
    long long recordCount = 0;
    long long filledCount = 0;
    long long blankCount = 0;
    std::vector<Category> categories;
    long long numericCount = 0;
    long long invalidNumericCount = 0;
    std::optional<Decimal> total;
    std::optional<Decimal> average;
    std::optional<Decimal> minimum;
    std::optional<Decimal> maximum;

    bool operator==(const Summary&) const = default;
};

// The column's cells, one per record (empty where a record has none), so that thousands of
// records are summarized without copying them.
Summary summarize(std::span<const std::string_view> cells, bool numeric, bool sensitive);

// Plain decimal text without exponent or trailing zeros ("9.5", "-3", "3.16…67").
std::string text(const Decimal& value);

} // namespace orvane::RecoveryStatistics
