/*
 * Supplies the small tests that validation rules share: labels, keyword matching, field kinds,
 * amounts, digits and guarded regular expressions. Rules usually build a label with combinedLabel
 * and pass it to containsAny, which treats "ein" as a separate word and other keywords as plain
 * substrings. The functions keep no state and answer unusable input with false, an empty result or
 * nullopt.
 */
#include "core/validation/ValidationRuleOperations.h"

#include "core/common/Error.h"
#include "core/common/Text.h"

#include <algorithm>

namespace orvane::ValidationRuleOperations {

namespace {

// "ein" with no letter directly before or after it.
bool containsStandaloneKeyword(std::string_view text, std::string_view keyword)
{
    // A cheap substring test that spares most labels the split into graphemes.
    if (!Text::contains(text, keyword)) {
        return false;
    }
    const auto characters = Text::graphemes(text);
    const auto keywordCharacters = Text::graphemes(keyword);
    // An empty keyword would be found at every position, so it is ruled out before the search.
    if (keywordCharacters.empty()) {
        return false;
    }
    auto start = characters.begin();
    while (true) {
        start = std::search(start, characters.end(), keywordCharacters.begin(),
                            keywordCharacters.end());
        if (start == characters.end()) {
            return false;
        }
        const auto after = start + static_cast<std::ptrdiff_t>(keywordCharacters.size());
        // Only letters disqualify a hit, so "ein:" and "ein2" count but "being" does not. The
        // start and end of the text count as free.
        const bool letterBefore = start != characters.begin() && Text::isLetter(*(start - 1));
        const bool letterAfter = after != characters.end() && Text::isLetter(*after);
        if (!letterBefore && !letterAfter) {
            return true;
        }
        // Moves on by one grapheme and keeps searching. In "vein ein" the hit at 1 follows a
        // letter, so the search resumes at 2 and accepts the one at 5.
        ++start;
    }
}

bool containsKeyword(std::string_view text, std::string_view keyword)
{
    if (keyword == einKeyword) {
        return containsStandaloneKeyword(text, keyword);
    }
    return Text::contains(text, keyword);
}

} // namespace

std::string combinedLabel(const PDFFormField& field)
{
    // The space keeps the end of one name from fusing with the start of the other, which matters
    // for "ein". Lower-casing here is why keywords must be lower case.
    return Text::lowercased(field.displayName + " " + field.fieldName);
}

bool isText(const PDFFormField& field)
{
    return field.kind.type == PDFFormField::Kind::Type::text;
}

bool isCheckOrRadio(const PDFFormField& field)
{
    return field.kind.type == PDFFormField::Kind::Type::checkbox ||
           field.kind.type == PDFFormField::Kind::Type::radio;
}

// Line breaks are not trimmed, so "\n" is not empty by this test.
bool isEmptyValue(std::string_view text)
{
    return Text::trimmedOfSpacesAndTabs(text).empty();
}

bool containsAny(std::string_view text, std::span<const std::string_view> keywords)
{
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view keyword) { return containsKeyword(text, keyword); });
}

bool containsAny(std::string_view text, std::span<const std::string> keywords)
{
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const std::string& keyword) { return containsKeyword(text, keyword); });
}

bool isSelected(const PDFFormField& field)
{
    return field.value == PDFFormField::onValue;
}

std::optional<double> parseAmount(std::string_view text)
{
    // Symbols go first and the trim follows, so "$ 5" yields 5 and "$1,234.50" yields 1234.5. Text
    // without an amount and text that is no number both give nullopt.
    const auto stripped = Text::replaceAll(Text::replaceAll(text, "$", ""), ",", "");
    const auto number = Text::trimmedOfSpacesAndTabs(stripped);
    if (number.empty()) {
        return std::nullopt;
    }
    return Text::parseDouble(number);
}

// Works on graphemes, so the size of the result is a count of characters and not of bytes.
std::vector<std::string> numericCharacters(std::string_view text)
{
    std::vector<std::string> result;
    for (auto& character : Text::graphemes(text)) {
        if (Text::isNumber(character)) {
            result.push_back(std::move(character));
        }
    }
    return result;
}

bool regexMatches(const Regex& expression, std::string_view text)
{
    // Validation never fails: a value that exhausts the matcher's stack is no match.
    try {
        // This searches within the text, so a pattern that must cover the whole value needs its
        // own ^ and $.
        return expression.search(text);
    } catch (const Error&) {
        return false;
    }
}

} // namespace orvane::ValidationRuleOperations
