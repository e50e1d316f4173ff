#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane {

// Objects keep their keys sorted ascending (std::map), which is the order every file is written in.
using Json = nlohmann::json;

namespace JsonText {

// Pretty-printed (two spaces), keys ascending, UTF-8 unescaped. Throws orvane::Error
// (domain "OrvaneDesk.JSON") when the value holds a non-finite number.
std::string write(const Json& value);
// Compact form with the same rules (for files the design keeps unindented).
std::string writeCompact(const Json& value);
// Throws orvane::Error (domain "OrvaneDesk.JSON") with a sentence when the text is not JSON.
Json parse(std::string_view text);
// How deeply arrays and objects nest in the text ("[[1]]" is 2, a scalar 0), counted in one pass
// over the bytes without parsing: check it before parsing outside data, so that a depth cap costs
// time linear in the size. Brackets inside strings do not count; for text that is not JSON the
// result is only an estimate, and the parser refuses that text anyway.
std::size_t nestingDepth(std::string_view text);

} // namespace JsonText

namespace IsoDate {

using TimePoint = std::chrono::sys_seconds;

// "2026-06-17T09:30:00Z": UTC, whole seconds.
std::string format(TimePoint time);
std::string format(std::chrono::system_clock::time_point time);
// Accepts "Z" and "+hh:mm"/"-hh:mm" offsets; rejects fractional seconds and anything else.
std::optional<TimePoint> parse(std::string_view text);

} // namespace IsoDate

} // namespace orvane
