#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Regex.h"
#include "core/documents/PDFFormField.h"

// The small operations every validation rule is written with, so that all rules read labels,
// values and keywords the same way. Pure functions; safe on any thread.
namespace orvane::ValidationRuleOperations {

// The EIN keyword is the one keyword matched as a standalone run of letters (see containsAny).
constexpr std::string_view einKeyword = "ein";

// displayName, " ", fieldName, lower-cased (full Unicode mapping).
std::string combinedLabel(const PDFFormField& field);
bool isText(const PDFFormField& field);
// Check box, or radio button of any group.
bool isCheckOrRadio(const PDFFormField& field);
// True when nothing is left once trimmed of spaces and tabs (Text::trimmedOfSpacesAndTabs).
bool isEmptyValue(std::string_view text);
// True when one keyword occurs in `text`. Every keyword is a plain substring test except
// `einKeyword`, which counts only where no letter touches it on either side: "ein[0]", "(ein)"
// and "ein:" match, "being", "protein" and "weinberg" do not. Keywords are lower case.
bool containsAny(std::string_view text, std::span<const std::string_view> keywords);
bool containsAny(std::string_view text, std::span<const std::string> keywords);
// `value` is exactly "Yes" (case-sensitive, untrimmed).
bool isSelected(const PDFFormField& field);
// Removes every "$" and ",", trims spaces and tabs, then parses the rest as a whole decimal number
// in the C locale (sign, fraction and exponent allowed). None when empty or not a finite number.
std::optional<double> parseAmount(std::string_view text);
// The characters of the text, in order, that are numeric in Unicode (any numeric type).
std::vector<std::string> numericCharacters(std::string_view text);
// A match anywhere in the text; patterns carry their own anchors. A value that exhausts the
// matcher counts as no match, so rules never throw.
bool regexMatches(const Regex& expression, std::string_view text);

} // namespace orvane::ValidationRuleOperations
