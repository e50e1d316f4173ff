#include "core/documents/FormIdentifier.h"

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <span>
#include <vector>

namespace orvane::FormIdentifier {
namespace {

// A phrase is searched both as written (in the lower-cased text) and normalised (in the
// normalised text); the normalised form is worked out once with the table.
struct Phrase {
    std::string lower;
    std::string normalized;
};

struct PatternRow {
    std::string_view formID;
    std::vector<Phrase> phrases;
    // The form's own numbers as its phrases write them ("form w-4", "1040-x"), letters and digits
    // only ("w4", "1040x"); none for a row named by words alone (the schedules).
    std::vector<std::string> numbers;
};

// Letters and digits of an ASCII text, lower-cased.
std::string alphanumeric(std::string_view text)
{
    std::string result;
    for (const char c : Text::lowercased(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            result += c;
        }
    }
    return result;
}

bool hasDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "form 1040-x" and "1040-x" give "1040x"; "schedule 1" and "change of address" give none.
std::vector<std::string> formNumbers(std::initializer_list<std::string_view> phrases)
{
    std::vector<std::string> numbers;
    for (std::string_view phrase : phrases) {
        const std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(phrase);
        std::string_view rest = trimmed;
        if (rest.starts_with("form ")) {
            rest.remove_prefix(5);
        }
        if (hasDigit(rest) && rest.find(' ') == std::string_view::npos) {
            numbers.push_back(alphanumeric(rest));
        }
    }
    return numbers;
}

std::vector<Phrase> makePhrases(std::initializer_list<std::string_view> phrases)
{
    std::vector<Phrase> result;
    result.reserve(phrases.size());
    for (std::string_view phrase : phrases) {
        result.push_back({Text::nfc(Text::lowercased(phrase)), normalized(phrase)});
    }
    return result;
}

// Row order decides ties: the first row with a matching phrase wins.
const std::vector<PatternRow>& patterns()
{
    static const std::vector<PatternRow> table = [] {
        std::vector<PatternRow> rows;
        const auto add = [&rows](std::string_view formID,
                                 std::initializer_list<std::string_view> phrases) {
            rows.push_back({formID, makePhrases(phrases), formNumbers(phrases)});
        };
        add(w4,
            {"form w-4", "employee's withholding certificate", "employee withholding certificate"});
        add(w9, {"form w-9", "request for taxpayer identification number"});
        add(w8bene, {"certificate of status of beneficial owner for united states tax withholding "
                     "and reporting entities",
                     "certificate of status of beneficial owner", "form w-8ben-e", "w8bene"});
        add(w8ben, {"certificate of foreign status of beneficial owner for united states tax "
                    "withholding and reporting individuals"});
        add(f1040x, {"form 1040-x", "1040-x", "amended u.s. individual income tax"});
        add(f4506t, {"form 4506-t", "4506-t", "request for transcript of tax return"});
        add(ss4, {"form ss-4", "ss-4", "application for employer identification number"});
        add(f941, {"form 941", "employer's quarterly federal tax return"});
        // The schedules print "(Form 1040)" as their own number; a form that prints another
        // ("Form I-140" over "Schedule A" occupations) is no schedule.
        const auto addSchedule = [&](std::string_view formID,
                                     std::initializer_list<std::string_view> phrases) {
            add(formID, phrases);
            rows.back().numbers = {"1040"};
        };
        addSchedule(schedule1, {"schedule 1", "additional income and adjustments to income"});
        addSchedule(scheduleA, {"schedule a", "itemized deductions"});
        addSchedule(scheduleD, {"schedule d", "capital gains and losses"});
        addSchedule(scheduleC, {"schedule c", "profit or loss from business"});
        add(f8822, {"form 8822", "change of address"});
        add(f2848, {"form 2848", "power of attorney and declaration of representative"});
        add(f9465, {"form 9465", "installment agreement request"});
        add(i130, {"form i-130", "petition for alien relative"});
        add(i140, {"form i-140", "immigrant petition for alien workers"});
        add(i485, {"form i-485", "application to register permanent residence"});
        add(i765, {"form i-765", "application for employment authorization"});
        add(i864, {"form i-864", "affidavit of support"});
        add(n400, {"form n-400", "application for naturalization"});
        add(i90, {"form i-90", "application to replace permanent resident card"});
        add(i751, {"form i-751", "petition to remove conditions on residence"});
        add(i539, {"form i-539", "application to extend/change nonimmigrant status"});
        add(i9, {"form i-9", "employment eligibility verification",
                 "employee eligibility verification"});
        add(va21526ez, {"va form 21-526ez", "21-526ez", "application for disability compensation"});
        add(va1010ez, {"va form 10-10ez", "10-10ez", "application for health benefits"});
        add(ds11, {"form ds-11", "ds-11", "application for a u.s. passport"});
        add(ds82, {"form ds-82", "ds-82", "u.s. passport renewal application"});
        add(ds5504, {"form ds-5504", "ds-5504", "name change, data correction"});
        add(ds64, {"form ds-64", "ds-64", "statement regarding a lost or stolen passport"});
        add(td1, {"td1", "personal tax credits return", "total claim amount"});
        add(f1099NEC, {"form 1099-nec", "1099-nec", "nonemployee compensation"});
        add(f1099MISC, {"form 1099-misc", "1099-misc", "miscellaneous information"});
        add(f1099INT, {"form 1099-int", "1099-int", "interest income"});
        add(f1099, {"form 1099", "1099-div"});
        // The trailing space keeps "form 1040" from matching "form 1040-x" as written; the
        // normalised form has no such guard, which is why row 5 must come first.
        add(f1040, {"form 1040 ", "u.s. individual income tax return"});
        add(f2290, {"form 2290", "heavy highway vehicle use tax"});
        return rows;
    }();
    return table;
}

struct W8Phrases {
    std::vector<std::string_view> raw;
    std::vector<std::string_view> normalized;
};

const W8Phrases& w8benePhrases()
{
    static const W8Phrases phrases{{"w-8ben-e", "w8bene"}, {"w 8ben e"}};
    return phrases;
}

const W8Phrases& w8benPhrases()
{
    static const W8Phrases phrases{{"w-8ben", "w8ben"}, {"w 8ben", "individuals"}};
    return phrases;
}

bool contains(std::string_view text, std::string_view phrase)
{
    return text.find(phrase) != std::string_view::npos;
}

// Normalised phrases match only as a run of whole words of the normalised text, whose words are
// separated by single spaces.
bool containsWords(std::string_view normalizedText, std::string_view phrase)
{
    if (normalizedText == phrase) {
        return true;
    }
    const std::string inner = " " + std::string(phrase) + " ";
    return contains(normalizedText, inner) ||
           normalizedText.starts_with(std::string(phrase) + " ") ||
           normalizedText.ends_with(" " + std::string(phrase));
}

// `lower` is in NFC and the raw phrases are lower-case ASCII, so a plain search is the
// canonical-equivalence search.
bool containsAny(std::string_view lower, std::string_view normalizedText, const W8Phrases& phrases)
{
    for (std::string_view phrase : phrases.raw) {
        if (contains(lower, phrase)) {
            return true;
        }
    }
    for (std::string_view phrase : phrases.normalized) {
        if (containsWords(normalizedText, phrase)) {
            return true;
        }
    }
    return false;
}

// Only this much of the first page is read: the form's name sits at its top.
constexpr std::size_t firstPageCharacterLimit = 2000;

// The numbers a text prints as its own form's: "Form X" (X holding a digit) at the top of the
// text, or followed by its edition or revision ("Form AR-11 Edition 01/26/22", "Form 1040-V
// (2024)"). A mention in running text ("attach Form 8888") is none.
std::vector<std::string> ownFormNumbers(std::string_view lower)
{
    constexpr std::size_t top = 120;
    std::vector<std::string> numbers;
    for (std::size_t at = lower.find("form"); at != std::string_view::npos;
         at = lower.find("form", at + 4)) {
        const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
        std::size_t begin = at + 4;
        if (!wordStart || begin >= lower.size() ||
            !std::isspace(static_cast<unsigned char>(lower[begin]))) {
            continue;
        }
        while (begin < lower.size() && std::isspace(static_cast<unsigned char>(lower[begin]))) {
            ++begin;
        }
        std::size_t end = begin;
        while (end < lower.size() &&
               (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-')) {
            ++end;
        }
        const std::string_view number = lower.substr(begin, end - begin);
        if (!hasDigit(number)) {
            continue;
        }
        std::size_t next = end;
        while (next < lower.size() && std::isspace(static_cast<unsigned char>(lower[next]))) {
            ++next;
        }
        const std::string_view after = lower.substr(next);
        if (at < top || after.starts_with("(") || after.starts_with("edition")) {
            numbers.push_back(alphanumeric(number));
        }
    }
    return numbers;
}

// A row names the text's form unless the text prints another form's number as its own and none
// of the row's: "change of address" on Form AR-11 is not Form 8822, "Form 1040" inside
// "Form 1040-V" not the return.
bool printsAnotherForm(const PatternRow& row, std::span<const std::string> ownNumbers)
{
    if (row.numbers.empty() || ownNumbers.empty()) {
        return false;
    }
    return std::none_of(ownNumbers.begin(), ownNumbers.end(), [&](const std::string& number) {
        return std::find(row.numbers.begin(), row.numbers.end(), number) != row.numbers.end();
    });
}

// The numbers a page prints as its own form's: those ownFormNumbers finds, and "Form X" that
// begins a line, as a title block or a form-number corner prints it. A form named in running
// text ("report it on Form 1099-B") is none.
std::vector<std::string> printedFormNumbers(std::string_view lower)
{
    std::vector<std::string> numbers = ownFormNumbers(lower);
    std::size_t begin = 0;
    while (begin < lower.size()) {
        auto end = lower.find('\n', begin);
        if (end == std::string_view::npos) {
            end = lower.size();
        }
        const std::string line =
            Text::trimmedOfWhiteSpaceAndLineBreaks(lower.substr(begin, end - begin));
        if (line.starts_with("form ")) {
            for (auto& number : ownFormNumbers(line)) {
                numbers.push_back(std::move(number));
            }
        }
        begin = end + 1;
    }
    return numbers;
}

// Whether a text names the form `formID` only as the return a schedule belongs to: "Schedule
// 8812 (Form 1040)" names no 1040. A schedule of the table is named so on purpose.
bool namesOnlyAsParent(std::string_view formID, std::string_view text)
{
    if (std::string_view(formID).starts_with("schedule")) {
        return false;
    }
    const std::string lower = Text::nfc(Text::lowercased(text));
    const auto row = std::ranges::find(patterns(), formID, &PatternRow::formID);
    if (row == patterns().end() || row->numbers.empty()) {
        return false;
    }
    bool inParentheses = false;
    for (std::size_t at = lower.find("form"); at != std::string::npos;
         at = lower.find("form", at + 4)) {
        const auto numbers = ownFormNumbers(lower.substr(at, 40));
        if (numbers.empty() ||
            std::ranges::find(row->numbers, numbers.front()) == row->numbers.end()) {
            continue;
        }
        std::size_t before = at;
        while (before > 0 && lower[before - 1] == ' ') {
            --before;
        }
        if (before == 0 || lower[before - 1] != '(') {
            return false;
        }
        inParentheses = true;
    }
    return inParentheses;
}

// Whether a first page prints the form `formID` as its own: its number as the page's own (see
// printedFormNumbers), or a title of the form in the title block at the top of the page. A page
// that only names the form elsewhere (instructions, a word such as "individuals") gives no id:
// its form-specific rules would judge another form's boxes.
bool printsAsOwnForm(std::string_view formID, std::string_view pageText)
{
    constexpr std::size_t titleBlock = 600;
    const std::string lower = Text::nfc(Text::lowercased(pageText));
    const std::string normal = normalized(pageText);
    const std::string_view top = std::string_view(normal).substr(0, titleBlock);
    if (namesOnlyAsParent(formID, pageText)) {
        return false;
    }
    const auto numbers = printedFormNumbers(lower);
    const auto printsNumber = [&](std::initializer_list<std::string_view> own) {
        return std::ranges::any_of(numbers, [&](const std::string& number) {
            return std::ranges::find(own, number) != own.end();
        });
    };
    if (formID == w8ben) {
        return printsNumber({"w8ben"}) ||
               contains(top, "certificate of foreign status of beneficial owner");
    }
    if (formID == w8bene) {
        return printsNumber({"w8bene"}) ||
               contains(top, "certificate of status of beneficial owner");
    }
    for (const PatternRow& row : patterns()) {
        if (row.formID != formID) {
            continue;
        }
        const bool ownNumber = std::ranges::any_of(row.numbers, [&](const std::string& number) {
            return std::ranges::find(numbers, number) != numbers.end();
        });
        const bool title = std::ranges::any_of(row.phrases, [&](const Phrase& phrase) {
            return formNumbers({phrase.lower}).empty() && contains(top, phrase.normalized);
        });
        return ownNumber || title;
    }
    return false;
}

std::optional<std::string> firstPageText(const PdfDocument& document)
{
    if (document.isLocked() || document.pageCount() == 0) {
        return std::nullopt;
    }
    try {
        return PdfTextExtractor::pageText(document, 0);
    } catch (const Error&) {
        // A page the text layer cannot read has no text to recognise.
        return std::nullopt;
    }
}

} // namespace

std::string normalized(std::string_view text)
{
    // Each run of anything but a-z and 0-9 becomes one space; every byte of a non-ASCII character
    // is such a byte, so the bytes need no decoding. A first page's text is thousands of
    // characters, and this runs at every scan.
    const std::string lower = Text::lowercased(text);
    std::string spaced;
    spaced.reserve(lower.size());
    bool inSeparator = false;
    for (const char c : lower) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            spaced += c;
            inSeparator = false;
        } else if (!inSeparator) {
            spaced += ' ';
            inSeparator = true;
        }
    }
    return Text::trimmedOfWhiteSpaceAndLineBreaks(spaced);
}

std::optional<std::string> identify(std::string_view text)
{
    const std::string lower = Text::nfc(Text::lowercased(text));
    const std::string normal = normalized(text);
    // The normalised text is ASCII, so 120 bytes are 120 characters.
    const std::string_view head = std::string_view(normal).substr(0, 120);

    if (head.starts_with("form w 8ben e")) {
        return std::string(w8bene);
    }
    if (head.starts_with("form w 8ben")) {
        return std::string(w8ben);
    }
    if (containsAny(lower, normal, w8benePhrases())) {
        return std::string(w8bene);
    }
    if (contains(normal, "certificate of status of beneficial owner") &&
        contains(normal, "entities")) {
        return std::string(w8bene);
    }
    if (containsAny(lower, normal, w8benPhrases())) {
        return std::string(w8ben);
    }
    if (contains(normal, "certificate of foreign status of beneficial owner for united states tax "
                         "withholding and reporting individuals")) {
        return std::string(w8ben);
    }
    const std::vector<std::string> ownNumbers = ownFormNumbers(lower);
    for (const PatternRow& row : patterns()) {
        if (printsAnotherForm(row, ownNumbers)) {
            continue;
        }
        for (const Phrase& phrase : row.phrases) {
            if (contains(lower, phrase.lower) || contains(normal, phrase.normalized)) {
                return std::string(row.formID);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> identifyFromFile(const PdfDocument& document,
                                            std::optional<std::string_view> sourceName)
{
    if (sourceName) {
        if (auto formID = identify(*sourceName)) {
            return formID;
        }
    }
    if (const auto title = PdfCatalog::infoValue(document, "Title").asString()) {
        if (auto formID = identify(*title)) {
            return namesOnlyAsParent(*formID, *title) ? std::nullopt : formID;
        }
    }
    return std::nullopt;
}

std::optional<std::string> identifyFromPageText(const PdfDocument& document)
{
    if (const auto text = firstPageText(document)) {
        const std::string read = Text::prefixGraphemes(*text, firstPageCharacterLimit);
        auto formID = identify(read);
        if (formID && !printsAsOwnForm(*formID, read)) {
            return std::nullopt;
        }
        return formID;
    }
    return std::nullopt;
}

std::optional<std::string> identify(const PdfDocument& document,
                                    std::optional<std::string_view> sourceName)
{
    if (auto formID = identifyFromFile(document, sourceName)) {
        return formID;
    }
    return identifyFromPageText(document);
}

} // namespace orvane::FormIdentifier
