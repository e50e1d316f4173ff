#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class PdfDocument;

// The forms the system knows by id and the recogniser that tells which of them a PDF is. Form
// ids are compared exactly (case-sensitive): "scheduleC" keeps its capital letter. Every function
// is pure and safe on any thread; a text that matches nothing gives no id.
namespace FormIdentifier {

inline constexpr std::string_view w4 = "w4";
inline constexpr std::string_view w9 = "w9";
inline constexpr std::string_view w8bene = "w8bene";
inline constexpr std::string_view w8ben = "w8ben";
inline constexpr std::string_view f1040x = "1040x";
inline constexpr std::string_view f4506t = "4506t";
inline constexpr std::string_view ss4 = "ss4";
inline constexpr std::string_view f941 = "941";
inline constexpr std::string_view schedule1 = "schedule1";
inline constexpr std::string_view scheduleA = "scheduleA";
inline constexpr std::string_view scheduleD = "scheduleD";
inline constexpr std::string_view scheduleC = "scheduleC";
inline constexpr std::string_view f8822 = "8822";
inline constexpr std::string_view f2848 = "2848";
inline constexpr std::string_view f9465 = "9465";
inline constexpr std::string_view i130 = "i130";
inline constexpr std::string_view i140 = "i140";
inline constexpr std::string_view i485 = "i485";
inline constexpr std::string_view i765 = "i765";
inline constexpr std::string_view i864 = "i864";
inline constexpr std::string_view n400 = "n400";
inline constexpr std::string_view i90 = "i90";
inline constexpr std::string_view i751 = "i751";
inline constexpr std::string_view i539 = "i539";
inline constexpr std::string_view i9 = "i9";
inline constexpr std::string_view va21526ez = "va21526ez";
inline constexpr std::string_view va1010ez = "va1010ez";
inline constexpr std::string_view ds11 = "ds11";
inline constexpr std::string_view ds82 = "ds82";
inline constexpr std::string_view ds5504 = "ds5504";
inline constexpr std::string_view ds64 = "ds64";
inline constexpr std::string_view td1 = "td1";
inline constexpr std::string_view f1099NEC = "1099nec";
inline constexpr std::string_view f1099MISC = "1099misc";
inline constexpr std::string_view f1099INT = "1099int";
inline constexpr std::string_view f1099 = "1099";
inline constexpr std::string_view f1040 = "1040";
inline constexpr std::string_view f2290 = "2290";

// Recognises a form in one text (a file name, a title or page text). The W-8 forms are tried
// first; then the pattern rows in their fixed order, so "form i-90" gives "i90" although it also
// contains "form i-9".
std::optional<std::string> identify(std::string_view text);

// Looks at the source name (in practice the file name with its extension), then the document's
// /Title, then the first 2,000 characters of the first page's text, and stops at the first that
// gives an id. A later source is never read when an earlier one gave an id. A locked document
// offers no title and no pages, so only the source name can name it.
std::optional<std::string> identify(const PdfDocument& document,
                                    std::optional<std::string_view> sourceName = std::nullopt);

// identify's first two sources alone: the source name, then the /Title. Never reads page text.
std::optional<std::string> identifyFromFile(const PdfDocument& document,
                                            std::optional<std::string_view> sourceName);
// identify's last source alone: the first 2,000 characters of the first page's text.
std::optional<std::string> identifyFromPageText(const PdfDocument& document);

// Lower-cased, every run of characters other than a-z and 0-9 turned into one space, trimmed:
// "Form W-8BEN-E" gives "form w 8ben e".
std::string normalized(std::string_view text);

} // namespace FormIdentifier
} // namespace orvane
