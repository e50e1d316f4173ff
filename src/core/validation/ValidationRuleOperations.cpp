#include "core/validation/ValidationRuleOperations.h"

#include "core/common/Error.h"
#include "core/common/Text.h"

#include <algorithm>

namespace orvane::ValidationRuleOperations {

namespace {

bool isSpaceOrTab(char byte)
{
    return byte == ' ' || byte == '\t';
}

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

// Unicode white space without the line breaks is exactly the space separators plus the tab.
bool isTrimmedScalar(char32_t scalar)
{
    if (isLineBreak(scalar)) {
        return false;
    }
    return Text::isWhitespace(Text::fromScalars(std::u32string_view(&scalar, 1)));
}

// "ein" with no letter directly before or after it.
bool containsStandaloneKeyword(std::string_view text, std::string_view keyword)
{
    if (!Text::contains(text, keyword)) {
        return false;
    }
    const auto characters = Text::graphemes(text);
    const auto keywordCharacters = Text::graphemes(keyword);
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
        const bool letterBefore = start != characters.begin() && Text::isLetter(*(start - 1));
        const bool letterAfter = after != characters.end() && Text::isLetter(*after);
        if (!letterBefore && !letterAfter) {
            return true;
        }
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

std::string trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpaceOrTab(text[begin])) {
        ++begin;
    }
    while (end > begin && isSpaceOrTab(text[end - 1])) {
        --end;
    }
    const auto inner = text.substr(begin, end - begin);
    // Most values start and end in ASCII; only other ends can hold a Unicode space.
    if (inner.empty() || (isAscii(inner.front()) && isAscii(inner.back()))) {
        return std::string(inner);
    }
    const auto scalars = Text::scalars(inner);
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isTrimmedScalar(scalars[first])) {
        ++first;
    }
    while (last > first && isTrimmedScalar(scalars[last - 1])) {
        --last;
    }
    if (first == 0 && last == scalars.size()) {
        return std::string(inner);
    }
    return Text::fromScalars(std::u32string_view(scalars).substr(first, last - first));
}

bool isEmptyValue(std::string_view text)
{
    return trimmed(text).empty();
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
    const auto stripped = Text::replaceAll(Text::replaceAll(text, "$", ""), ",", "");
    const auto number = trimmed(stripped);
    if (number.empty()) {
        return std::nullopt;
    }
    return Text::parseDouble(number);
}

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
        return expression.search(text);
    } catch (const Error&) {
        return false;
    }
}

} // namespace orvane::ValidationRuleOperations
