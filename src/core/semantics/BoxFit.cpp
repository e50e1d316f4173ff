/*
 * Finds the date layout that a label or a form script states, and tests values against such a
 * layout or against a list's options. Both finders return the layout lower-cased, and
 * fitsDateLayout needs it so, because it knows only the small letters y, m and d. The fixed
 * patterns are compiled once and kept; the one for a value is built from its layout on each call.
 */
#include "core/semantics/BoxFit.h"

#include <algorithm>

#include "core/common/Regex.h"
#include "core/common/Text.h"

namespace orvane::BoxFit {

std::optional<std::string> statedDateLayout(std::string_view label)
{
    const std::string lowered = Text::lowercased(label);
    // Most labels spell out nothing; the test runs for every filled date box of every record.
    if (!Text::contains(lowered, "yyyy")) {
        return std::nullopt;
    }
    // The back reference asks for the same separator twice: "mm/dd/yyyy" and "mmddyyyy" match,
    // "mm/dd-yyyy" does not.
    static const Regex layout(R"(\b(yyyy|mm|dd)([-/.]?)(yyyy|mm|dd)\2(yyyy|mm|dd)\b)");
    const auto match = layout.firstMatch(lowered);
    if (!match || match->groups.size() < 4) {
        return std::nullopt;
    }
    const auto& groups = match->groups;
    // Groups 0, 2 and 3 are the date parts and group 1 the separator. The pattern alone would also
    // take "mm/mm/yyyy". Only the first match in the label is judged.
    if (groups[0] == groups[2] || groups[0] == groups[3] || groups[2] == groups[3]) {
        return std::nullopt;
    }
    return match->text;
}

std::optional<std::string> scriptDateLayout(std::string_view script)
{
    static const Regex call(R"(AFDate_(?:Keystroke|Format)(?:Ex)?\s*\(\s*["']([^"']+)["'])");
    const auto match = call.firstMatch(script);
    if (!match || match->groups.empty() || !match->groups[0]) {
        return std::nullopt;
    }
    std::string layout = Text::lowercased(*match->groups[0]);
    // Only layouts of day, month and year digits; "mmm d, yyyy" writes month names.
    static const Regex digitsOnly(
        R"(^(yyyy|yy|mm|m|dd|d)([-/. ]?)(yyyy|yy|mm|m|dd|d)\2(yyyy|yy|mm|m|dd|d)$)");
    if (!digitsOnly.fullMatch(layout)) {
        return std::nullopt;
    }
    return layout;
}

// Turns the layout into a pattern part by part: "d.m.yyyy" takes "3.11.2024" but not "03.11.2024",
// since a single letter allows no leading zero. Each part is checked by itself, so the days run to
// 31 in every month.
bool fitsDateLayout(std::string_view value, std::string_view layout)
{
    std::string pattern = "^";
    for (std::size_t at = 0; at < layout.size();) {
        const auto rest = layout.substr(at);
        // Longer parts are tried before shorter ones; tested first, "yy" would take "yyyy" for two
        // short years.
        if (rest.starts_with("yyyy")) {
            pattern += R"((19|20)\d{2})";
            at += 4;
        } else if (rest.starts_with("yy")) {
            pattern += R"(\d{2})";
            at += 2;
        } else if (rest.starts_with("mm")) {
            pattern += "(0[1-9]|1[0-2])";
            at += 2;
        } else if (rest.starts_with("m")) {
            pattern += "([1-9]|1[0-2])";
            at += 1;
        } else if (rest.starts_with("dd")) {
            pattern += R"((0[1-9]|[12]\d|3[01]))";
            at += 2;
        } else if (rest.starts_with("d")) {
            pattern += R"(([1-9]|[12]\d|3[01]))";
            at += 1;
        } else {
            const char c = layout[at];
            // Letters and digits go in bare, because a backslash would give some of them a meaning
            // of their own, as in "\d". Other characters are escaped, so a dot matches only a dot.
            pattern += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? std::string(1, c)
                                                                        : std::string("\\") + c;
            ++at;
        }
    }
    return Regex(pattern + "$").fullMatch(Text::trimmedOfWhiteSpaceAndLineBreaks(value));
}

bool isOption(std::string_view value, std::span<const std::string> options)
{
    // The wanted text is folded once, outside the loop. An empty list holds nothing, and a blank
    // value matches only a blank option.
    const std::string wanted = Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(value));
    return std::any_of(options.begin(), options.end(), [&](const std::string& option) {
        return Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(option)) == wanted;
    });
}

} // namespace orvane::BoxFit
