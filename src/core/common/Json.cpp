/*
 * Writes and parses JSON through nlohmann, measures nesting depth on raw text and converts UTC
 * times to and from ISO 8601 text. Both writers go through dump, which rejects non-finite numbers
 * before it serialises. JSON failures are thrown as orvane::Error with a sentence, while date text
 * that does not match yields nullopt. The date parser is built from two small readers that share
 * one position and advance it only on success.
 */
#include "core/common/Json.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/common/Error.h"

namespace orvane {
namespace {

constexpr const char* errorDomain = "OrvaneDesk.JSON";
constexpr int notJsonCode = 1;
constexpr int nonFiniteNumberCode = 2;

// nlohmann writes NaN and infinities as null without a word; refuse them instead. Walks with an
// explicit stack so that deep documents cannot exhaust the call stack.
void requireFiniteNumbers(const Json& root)
{
    // The stack holds pointers into root, not copies, so the tree must not change during the walk.
    std::vector<const Json*> pending{&root};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_number_float() && !std::isfinite(value->get<double>())) {
            throw Error(errorDomain, nonFiniteNumberCode,
                        "The data could not be written as JSON because it holds a number that is "
                        "not finite.");
        }
        // Structured means array or object; iterating an object yields its values, so keys are not
        // visited.
        if (value->is_structured()) {
            for (const Json& child : *value) {
                pending.push_back(&child);
            }
        }
    }
}

std::string dump(const Json& value, int indent)
{
    requireFiniteNumbers(value);
    // Invalid UTF-8 inside a string is written as U+FFFD, as the text kit reads it.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string positionText(std::string_view text, std::size_t byteOffset)
{
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < byteOffset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) {
            // UTF-8 continuation bytes (10xxxxxx) do not advance the column, so a two-byte "é"
            // counts as one.
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reads exactly count ASCII digits. On failure position stays where it was, but value may already
// hold part of the number.
bool readDigits(std::string_view text, std::size_t& position, std::size_t count, int& value)
{
    if (position + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    position += count;
    return true;
}

// Moves position only on a match, so a caller can try one literal and then look at the same
// character for another.
bool readLiteral(std::string_view text, std::size_t& position, char literal)
{
    if (position >= text.size() || text[position] != literal) {
        return false;
    }
    ++position;
    return true;
}

} // namespace

namespace JsonText {

std::string write(const Json& value)
{
    return dump(value, 2);
}

std::string writeCompact(const Json& value)
{
    // A negative indent makes nlohmann write the value on one line.
    return dump(value, -1);
}

Json parse(std::string_view text)
{
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // error.byte is one past the offending character.
        const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
        throw Error(errorDomain, notJsonCode,
                    "The text is not valid JSON (the error is at " + positionText(text, offset) +
                        ").");
    } catch (const Json::exception&) {
        // A number beyond the double range ("1e400") fails as out_of_range, not parse_error.
        throw Error(errorDomain, notJsonCode,
                    "The text is not valid JSON (a number is beyond the supported range).");
    }
}

// Tracks just strings and brackets. In [{"a":"]"}] the depth goes to 1 and 2, the bracket inside
// the string is skipped, and the result is 2.
std::size_t nestingDepth(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // The escaped character cannot end the string; \uXXXX holds no quote or backslash.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Closers are not matched to the kind of their openers. The test for a positive depth
            // keeps a stray closer from wrapping the unsigned counter.
            --depth;
        }
    }
    return deepest;
}

} // namespace JsonText

namespace IsoDate {

std::string format(TimePoint time)
{
    // floor rounds towards the past even before 1970, so the time of day is not negative: one
    // second before the epoch is 1969-12-31 at 23:59:59, not a negative clock on 1970-01-01.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{time - day};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return buffer;
}

std::string format(std::chrono::system_clock::time_point time)
{
    return format(std::chrono::floor<std::chrono::seconds>(time));
}

std::optional<TimePoint> parse(std::string_view text)
{
    std::size_t position = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The readers run left to right on the shared position and the first mismatch ends the chain,
    // so the order of these calls is the format itself.
    if (!readDigits(text, position, 4, year) || !readLiteral(text, position, '-') ||
        !readDigits(text, position, 2, month) || !readLiteral(text, position, '-') ||
        !readDigits(text, position, 2, day) || !readLiteral(text, position, 'T') ||
        !readDigits(text, position, 2, hour) || !readLiteral(text, position, ':') ||
        !readDigits(text, position, 2, minute) || !readLiteral(text, position, ':') ||
        !readDigits(text, position, 2, second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // The digits alone do not make a date: ok() refuses a day the month lacks, such as 2026-02-30.
    // A leap second written as 60 is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }

    int offsetMinutes = 0;
    if (readLiteral(text, position, 'Z')) {
        offsetMinutes = 0;
    } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        const bool negative = text[position] == '-';
        ++position;
        int offsetHours = 0;
        int offsetRest = 0;
        if (!readDigits(text, position, 2, offsetHours) || !readLiteral(text, position, ':') ||
            !readDigits(text, position, 2, offsetRest) || offsetHours > 23 || offsetRest > 59) {
            return std::nullopt;
        }
        // Signed minutes east of UTC: "+02:30" gives 150 and "-02:30" gives -150.
        offsetMinutes = (offsetHours * 60 + offsetRest) * (negative ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // Anything left after the offset, even a space, refuses the text.
    if (position != text.size()) {
        return std::nullopt;
    }

    const TimePoint local = std::chrono::sys_days{date} + std::chrono::hours{hour} +
                            std::chrono::minutes{minute} + std::chrono::seconds{second};
    // Local time runs ahead of UTC by the offset, so it is subtracted: 11:30:00+02:00 becomes
    // 09:30:00Z.
    return local - std::chrono::minutes{offsetMinutes};
}

} // namespace IsoDate

} // namespace orvane
