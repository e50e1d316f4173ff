#include "core/semantics/LabelWords.h"

#include <algorithm>
#include <functional>
#include <set>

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

std::optional<TermHit> findWordText(std::string_view labelWordText, std::string_view termWordText)
{
    if (termWordText.empty()) {
        return std::nullopt;
    }
    const auto found = labelWordText.find(termWordText);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    // Every word stands after one blank, so blanks count words.
    const auto blanks = [](std::string_view text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
    };
    return TermHit{blanks(labelWordText.substr(0, found)), blanks(termWordText) - 1};
}

bool isMoreSpecific(const TermHit& hit, const TermHit& other)
{
    if (hit.wordCount != other.wordCount) {
        return hit.wordCount > other.wordCount;
    }
    return hit.firstWord < other.firstWord;
}

std::optional<TermHit> mostSpecificHit(std::string_view labelWordText,
                                       std::span<const std::string> termWordTexts)
{
    std::optional<TermHit> best;
    for (const auto& term : termWordTexts) {
        const auto hit = findWordText(labelWordText, term);
        if (hit && (!best || isMoreSpecific(*hit, *best))) {
            best = hit;
        }
    }
    return best;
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

bool namesAnotherPerson(std::string_view labelWordText)
{
    static const std::vector<std::string> others = [] {
        std::vector<std::string> made;
        for (const std::string_view term :
             {"parent", "parents", "mother", "father", "spouse", "spouses", "husband", "wife",
              "child", "children", "son", "daughter", "dependent", "dependents", "guardian",
              "emergency contact", "employer", "employers", "preparer", "preparers", "witness",
              "witnesses", "translator", "interpreter", "attorney", "agent", "representative",
              "counsel", "person for whom", "the person s",
              // "Applicant (if other than the Service Member)", "only if the claimant is not
              // the veteran": a box for someone else than the one the form is about.
              "if other than", "is not the",
              // Instructions mention the requester; only its own boxes name it as owner.
              "requester s", "requesters",
              // The other side of a sale, the one who signs for an organisation, and the job a
              // petition offers are no boxes of the person the profile describes.
              "buyer", "buyers", "seller", "sellers", "purchaser", "vendor", "signatory",
              "signatories", "authorized signer", "emergency", "proposed employment",
              "offered position", "job offered", "offered job", "position offered",
              // A care facility's own address and numbers are the facility's, not the patient's.
              "facility", "facilities",
              // Tax forms call the spouse on a joint return the secondary taxpayer; the one
              // who completed a report is its preparer.
              "secondary", "completed by"}) {
            made.push_back(wordText(term));
        }
        return made;
    }();
    static const std::string employerNumber = wordText("employer identification number");
    std::string text;
    std::size_t from = 0;
    for (auto at = labelWordText.find(employerNumber); at != std::string_view::npos;
         at = labelWordText.find(employerNumber, from)) {
        text.append(labelWordText.substr(from, at - from));
        text += ' ';
        from = at + employerNumber.size();
    }
    text.append(labelWordText.substr(from));
    return std::any_of(others.begin(), others.end(),
                       [&](const std::string& term) { return containsWordText(text, term); });
}

bool isRealLabel(std::string_view label)
{
    const auto found = words(label);
    if (found.empty()) {
        return false;
    }
    // "undefined", "null" and "Field 12", "Text1", "Check Box3" are what a form maker leaves when
    // nobody named the box; "Line 7" only says where it is.
    static const std::set<std::string, std::less<>> placeholders{
        "undefined", "null", "none", "field", "text", "textfield", "textbox", "check", "box",
        "checkbox", "combo", "combobox", "list", "listbox", "dropdown", "fill", "untitled", "f",
        "topmostsubform", "form", "page", "pg", "subform",
        // "Line 7", "Item 3", "Part 2 No." point at a place on the form and name no value.
        "line", "item", "part", "section", "step", "no", "number"};
    return std::any_of(found.begin(), found.end(), [](const std::string& word) {
        std::string_view stem = word;
        while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') {
            stem.remove_suffix(1);
        }
        // A word of letters that names something: no number, no placeholder, no "f1_05" piece.
        return stem.size() > 1 && !placeholders.contains(stem) &&
               std::none_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

std::optional<PrintedNaming> printedLineNames(std::string_view printedLine,
                                              std::span<const std::string> termWordTexts)
{
    const std::string lineWords = wordText(printedLine);
    if (std::none_of(termWordTexts.begin(), termWordTexts.end(),
                     [&](const auto& term) { return containsWordText(lineWords, term); })) {
        return std::nullopt;
    }
    std::set<std::string, std::less<>> known{"your", "or", "no", "number", "enter"};
    for (const auto& term : termWordTexts) {
        for (auto& word : words(term)) {
            known.insert(std::move(word));
        }
    }
    const auto printed = words(printedLine);
    return std::all_of(printed.begin(), printed.end(),
                       [&](const auto& word) { return known.contains(word); })
               ? PrintedNaming::whole
               : PrintedNaming::among;
}

} // namespace orvane::LabelWords
