/*
 * Converts between the notations of XLSX cells and plain values: column letters and numbers,
 * serial dates, and the "_xHHHH_" escapes in cell text. The functions keep no state between calls.
 * The column functions differ in their base, as columnIndex() counts from 1 and columnName() takes
 * a column counted from 0. Decoding and encoding share escapeAt(), so both agree on what an escape
 * is and encoded text decodes back to the original.
 */
#include "core/spreadsheet/detail/XlsxCells.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/common/Text.h"

namespace orvane::spreadsheet::detail {

// Reading stops at the first character that is not a letter, so "AB12" gives 1 * 26 + 2 = 28.
std::uint64_t columnIndex(std::string_view letters)
{
    // Dividing by 32 leaves room for one more step: a value up to the ceiling, times 26 plus 26,
    // still fits in 64 bits.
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

// The result is a view into the argument and lives no longer than its text; it is empty when no
// letter leads.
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
        // These digits run from 1 to 26 with no zero, hence the n - 1 in both lines. Column 27
        // gives n = 28: 27 % 26 is 1, so "B", then n = 1 gives "A" in front, making "AB".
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
    // Seconds from 1970 back to serial 0: 1899-12-30 or 1904-01-01. The first lies two days before
    // 1900 began because Excel counts a 29 February 1900, so that serial 61 is 1 March 1900.
    const std::int64_t epochSeconds =
        system == ExcelDateSystem::system1900 ? -2'209'161'600LL : -2'082'844'800LL;
    // Rounding to the millisecond absorbs the inexact fractions of a double. In the 1900 system
    // 45000.25 becomes 2023-03-15 at 06:00.
    const auto milliseconds = static_cast<std::int64_t>(std::llround(*value * 86'400'000.0));
    const sys_time<std::chrono::milliseconds> instant{
        std::chrono::milliseconds(epochSeconds * 1000 + milliseconds)};
    // Flooring rather than truncating keeps the time of day from going negative for dates before
    // 1970.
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

namespace {

constexpr std::size_t escapeLength = 7; // "_x" + four hex digits + "_"

// The code unit of an escape at the start of text, if one starts there.
std::optional<char16_t> escapeAt(std::string_view text)
{
    if (text.size() < escapeLength || text[0] != '_' || text[1] != 'x' || text[6] != '_') {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    // Four hex digits reach at most 0xFFFF, so the value fits.
    return static_cast<char16_t>(value);
}

} // namespace

std::string decodedCellText(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto unit = text[i] == '_' ? escapeAt(text.substr(i)) : std::nullopt;
        if (!unit) {
            out += text[i++];
            continue;
        }
        // Characters beyond 0xFFFF take two escapes: "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600, and all 14 characters are consumed.
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            const auto low = escapeAt(text.substr(i + escapeLength));
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                Text::appendUtf8(out, 0x10000 + ((static_cast<char32_t>(*unit) - 0xD800) << 10) +
                                          (static_cast<char32_t>(*low) - 0xDC00));
                i += 2 * escapeLength;
                continue;
            }
        }
        if (*unit >= 0xD800 && *unit <= 0xDFFF) {
            out += text[i++]; // a lone surrogate stays as it was written
            continue;
        }
        // The result is not scanned again, so "_x005F_x000D_" yields the literal text "_x000D_"
        // and no carriage return.
        Text::appendUtf8(out, *unit);
        i += escapeLength;
    }
    return out;
}

std::string encodedCellText(std::string_view text)
{
    if (text.find('\r') == std::string_view::npos && text.find("_x") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "_x000D_";
        } else if (text[i] == '_' && escapeAt(text.substr(i))) {
            out += "_x005F_";
        } else {
            out += text[i];
        }
    }
    return out;
}

// With a shared payload the record gets a slice of the string: "  Ann " is stored as offset 2,
// length 3.
void setTrimmedCell(BatchDataRow& record, std::size_t column, const SpreadsheetCellValue& cell)
{
    const std::string_view whole = cell.textView();
    const std::string text = Text::trimmedOfWhiteSpaceAndLineBreaks(whole);
    if (!cell.sharedPayload) {
        record.set(column, text);
        return;
    }
    // Trimming keeps a run of the string that starts with a character that is not white space,
    // so its first occurrence is where the trimming left it.
    const std::size_t offset = text.empty() ? 0 : whole.find(text);
    record.setShared(column, cell.sharedPayload, whole.substr(offset, text.size()));
}

} // namespace orvane::spreadsheet::detail
