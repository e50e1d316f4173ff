#include "core/semantics/LabelWords.h"

#include <algorithm>

#include "core/common/Text.h"

namespace orvane::LabelWords {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> result;
    std::string current;
    const auto flush = [&] {
        if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    };
    // Labels, machine names and page text are mostly ASCII; they skip the Unicode machinery.
    if (isAscii(text)) {
        for (const char c : text) {
            if (isAsciiWordCharacter(c)) {
                current += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            } else {
                flush();
            }
        }
        flush();
        return result;
    }
    // Lower-cased and composed once, so words compare by bytes as canonically equivalent texts.
    for (const auto& character : Text::graphemes(Text::nfc(Text::lowercased(text)))) {
        if (Text::isLetter(character) || Text::isNumber(character)) {
            current += character;
        } else {
            flush();
        }
    }
    flush();
    return result;
}

std::string wordText(std::string_view text)
{
    const auto found = words(text);
    if (found.empty()) {
        return {};
    }
    std::string joined = " ";
    for (const auto& word : found) {
        joined += word;
        joined += ' ';
    }
    return joined;
}

bool containsWordText(std::string_view labelWordText, std::string_view termWordText)
{
    return !termWordText.empty() && labelWordText.find(termWordText) != std::string_view::npos;
}

bool containsTerm(std::string_view label, std::string_view term)
{
    return containsWordText(wordText(label), wordText(term));
}

bool eitherContainsTerm(std::string_view label, std::string_view term)
{
    const std::string labelWords = wordText(label);
    const std::string termWords = wordText(term);
    return containsWordText(labelWords, termWords) || containsWordText(termWords, labelWords);
}

} // namespace orvane::LabelWords
