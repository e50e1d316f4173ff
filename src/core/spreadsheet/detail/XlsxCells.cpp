#include "core/spreadsheet/detail/XlsxCells.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/common/Text.h"

namespace orvane::spreadsheet::detail {

std::uint64_t columnIndex(std::string_view letters)
{
    constexpr std::uint64_t ceiling = std::numeric_limits<std::uint64_t>::max() / 32;
    std::uint64_t n = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z') {
            break;
        }
        n = n * 26 + static_cast<std::uint64_t>(c - 'A' + 1);
        if (n > ceiling) {
            return ceiling;
        }
    }
    return n;
}

std::string_view columnLetters(std::string_view reference)
{
    std::size_t end = 0;
    while (end < reference.size() && ((reference[end] >= 'A' && reference[end] <= 'Z') ||
                                      (reference[end] >= 'a' && reference[end] <= 'z'))) {
        ++end;
    }
    return reference.substr(0, end);
}

std::string columnName(std::size_t zeroBasedColumn)
{
    std::string name;
    std::size_t n = zeroBasedColumn + 1;
    while (n > 0) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return name;
}

std::optional<std::string> stableExcelDate(const std::optional<std::string>& raw,
                                           ExcelDateSystem system)
{
    if (!raw) {
        return std::nullopt;
    }
    const auto value = Text::parseDouble(*raw);
    // Past about ±10 million days the calendar arithmetic below leaves the range of years.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 3.0e6) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const std::int64_t epochSeconds =
        system == ExcelDateSystem::system1900 ? -2'209'161'600LL : -2'082'844'800LL;
    const auto milliseconds = static_cast<std::int64_t>(std::llround(*value * 86'400'000.0));
    const sys_time<std::chrono::milliseconds> instant{
        std::chrono::milliseconds(epochSeconds * 1000 + milliseconds)};
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    char buffer[64];
    if (*value == std::floor(*value)) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        return std::string(buffer);
    }
    const hh_mm_ss<std::chrono::milliseconds> time{instant - day};
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()),
                  static_cast<long long>(time.subseconds().count()));
    return std::string(buffer);
}

} // namespace orvane::spreadsheet::detail
