/*
 * Judges a box by breaking its texts into words and looking for telling words among them. Machine
 * field names first go through splitFieldName, so that they can be read like printed labels.
 * ownLabel chooses between tooltip and field name, and bareDate starts from its choice before it
 * looks at the row and the line around the box. The functions share no changing state, only
 * constant word sets.
 */
#include "core/semantics/BoxLabel.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "core/common/Text.h"
#include "core/semantics/LabelWords.h"

namespace orvane::BoxLabel {

namespace {

// These three helpers compare ASCII ranges by hand, so the locale plays no part and the bytes of a
// UTF-8 letter are never upper, lower or digit.
bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The last part of a dotted name without its "[n]" index.
std::string_view lastPart(std::string_view fieldName)
{
    if (const auto dot = fieldName.rfind('.'); dot != std::string_view::npos) {
        fieldName.remove_prefix(dot + 1);
    }
    if (fieldName.ends_with(']')) {
        if (const auto open = fieldName.rfind('['); open != std::string_view::npos) {
            fieldName = fieldName.substr(0, open);
        }
    }
    return fieldName;
}

bool holds(const std::vector<std::string>& words, std::string_view word)
{
    return std::ranges::find(words, word) != words.end();
}

// Words that only say how a date is written or where its item stands.
bool isDateWord(const std::string& word)
{
    // A word of digits alone counts as well, so "Date 2" is still a bare date.
    static const std::set<std::string, std::less<>> dateWords{
        "date",     "dated", "mm", "dd", "yy",    "yyyy", "mmddyyyy", "ddmmyyyy",
        "yyyymmdd", "m",     "d",  "y",  "month", "day",  "year"};
    return dateWords.contains(word) || std::ranges::all_of(word, [](char c) { return isDigit(c); });
}

// Compares whole words, so "assigned" is not taken for "signed".
bool namesSigning(const std::vector<std::string>& words)
{
    return holds(words, "signature") || holds(words, "sign") || holds(words, "signed") ||
           holds(words, "signing");
}

} // namespace

std::string splitFieldName(std::string_view fieldName)
{
    std::string split;
    split.reserve(fieldName.size() + 8);
    // Adds no blank at the start or after another blank, so a run such as "_[" makes one break.
    const auto separate = [&] {
        if (!split.empty() && split.back() != ' ') {
            split += ' ';
        }
    };
    for (std::size_t at = 0; at < fieldName.size(); ++at) {
        const char c = fieldName[at];
        // Bytes from 0x80 up belong to UTF-8 letters and count as word characters; as separators
        // they would cut accented letters out of the name.
        const bool wordCharacter =
            isUpper(c) || isLower(c) || isDigit(c) || static_cast<unsigned char>(c) >= 0x80;
        if (!wordCharacter) {
            separate();
            continue;
        }
        if (at > 0) {
            const char before = fieldName[at - 1];
            const bool next = at + 1 < fieldName.size();
            // "lastName", "Line7", "7a", and "SSNNumber" (an acronym before a word).
            const bool ascii =
                static_cast<unsigned char>(before) < 0x80 && static_cast<unsigned char>(c) < 0x80;
            // In "SSNNumber" the break falls before the second N, the capital followed by a small
            // letter, which gives "SSN Number". The ASCII test keeps a digit and an accented
            // letter beside it together.
            if ((isLower(before) && isUpper(c)) || (ascii && isDigit(before) != isDigit(c)) ||
                (isUpper(before) && isUpper(c) && next && isLower(fieldName[at + 1]))) {
                separate();
            }
        }
        split += c;
    }
    // A closing bracket leaves a blank behind: "Name[0]" is "Name 0 " at this point.
    while (!split.empty() && split.back() == ' ') {
        split.pop_back();
    }
    return split;
}

std::string ownLabel(std::string_view displayName, std::string_view fieldName)
{
    const std::string nameWords = splitFieldName(lastPart(fieldName));
    const auto shown = LabelWords::words(displayName);
    // The scanner shows a box without a tooltip of its own, or with one that only repeats its
    // name, as "Field " and the name's words: the label is the name.
    if (!shown.empty() && shown.front() == "field") {
        // Compared without the breaks between words, which the scanner sets otherwise
        // ("Num35b").
        const auto joined = [](auto from, auto to) {
            std::string text;
            for (; from != to; ++from) {
                text += *from;
            }
            return text;
        };
        const auto named = LabelWords::words(nameWords);
        // For the field "Num35b" the name splits into "Num 35 b", while the tooltip may read
        // "Field Num35b"; joined, both are "num35b". This comes before the isRealLabel test, so an
        // echo is never returned with its leading "Field".
        if (joined(named.begin(), named.end()) == joined(shown.begin() + 1, shown.end())) {
            return nameWords;
        }
    }
    if (LabelWords::isRealLabel(displayName)) {
        return std::string(displayName);
    }
    return nameWords;
}

void dropWhereShown(std::vector<std::string>& words)
{
    static const std::set<std::string, std::less<>> showing{
        "appears", "appear", "shown", "printed", "written", "listed", "entered", "stated"};
    // Starting at the second word keeps a label that opens with "as" from being emptied, and
    // stopping before the last makes words[at + 1] valid. The words must already be lower-case.
    for (std::size_t at = 1; at + 1 < words.size(); ++at) {
        if (words[at] != "as") {
            continue;
        }
        // "as it appears on", "as they appear on", "as shown on".
        std::size_t verb = at + 1;
        if (words[verb] == "it" || words[verb] == "they" || words[verb] == "is" ||
            words[verb] == "are") {
            ++verb;
        }
        // Skipping "it" or "is" can step past the end, as in "name as it", hence the bounds check.
        // An "as" without such a verb, as in "same as above", cuts nothing.
        if (verb < words.size() && showing.contains(words[verb])) {
            words.resize(at);
            return;
        }
    }
}

bool continuesAnotherLine(std::string_view line)
{
    const std::string first =
        Text::prefixGraphemes(Text::trimmedOfWhiteSpaceAndLineBreaks(line), 1);
    // The last test rules out digits and punctuation, which have no case and equal their own
    // lower-case form: "7 boxes" continues no line.
    return !first.empty() && Text::lowercased(first) == first && Text::uppercased(first) != first;
}

bool namesSeveral(std::string_view label)
{
    // An "(s)" counts only right after an ASCII letter; one that stands alone is passed over and
    // the search goes on.
    for (std::size_t at = label.find("(s)"); at != std::string_view::npos;
         at = label.find("(s)", at + 1)) {
        if (at > 0 && (isLower(label[at - 1]) || isUpper(label[at - 1]))) {
            return true;
        }
    }
    return false;
}

bool namesAnotherParty(const Texts& texts)
{
    for (const std::string_view text :
         {texts.displayName, texts.printedLabel, texts.printedRow, texts.section}) {
        if (!text.empty() && LabelWords::namesAnotherPerson(LabelWords::wordText(text))) {
            return true;
        }
    }
    // The whole field name is read here, not just its last part as in ownLabel, so a word in an
    // earlier part, as in "Spouse[0].Name", counts too.
    return !texts.fieldName.empty() &&
           LabelWords::namesAnotherPerson(LabelWords::wordText(splitFieldName(texts.fieldName)));
}

bool namesSocialSecurityNumber(std::string_view label)
{
    const auto words = LabelWords::words(label);
    // "Number of children with an SSN", "NumQCSsn": a count of people who have one.
    for (std::size_t at = 0; at < words.size(); ++at) {
        if (words[at] == "num" || words[at] == "count" ||
            (words[at] == "number" && at + 1 < words.size() && words[at + 1] == "of")) {
            return false;
        }
        // Counting words matter only before the number is named. Without this stop, the "num" in
        // "social security num" would make the label a count.
        if (words[at] == "ssn" || words[at] == "social") {
            break;
        }
    }
    for (std::size_t at = 0; at < words.size(); ++at) {
        // Machine names run it into other words: "oldssnXXX", "ssnfirst"; "assn" is an
        // association.
        const std::string& word = words[at];
        if (word == "ssns" ||
            ((word.starts_with("ssn") || word.ends_with("ssn")) && word != "assn")) {
            return true;
        }
        if (words[at] != "social" || at + 1 >= words.size() || words[at + 1] != "security") {
            continue;
        }
        // What follows "social security" says what it is: a number, or an amount or an agency.
        if (at + 2 >= words.size()) {
            return true;
        }
        // Any other word, such as "benefits", settles nothing: the loop goes on, and an "SSN"
        // later in the label still counts.
        const std::string& next = words[at + 2];
        if (next == "number" || next == "numbers" || next == "no" || next == "num" ||
            next == "nr" || next == "ssn" ||
            std::ranges::all_of(next, [](char c) { return isDigit(c); })) {
            return true;
        }
    }
    return false;
}

BareDate bareDate(const Texts& texts)
{
    const auto label = LabelWords::words(ownLabel(texts.displayName, texts.fieldName));
    // Having only date words is not enough: "Year" or "12" would pass, so the word "date" itself
    // is required.
    if (!holds(label, "date") || !std::ranges::all_of(label, isDateWord)) {
        return BareDate::notBare;
    }
    const auto row = LabelWords::words(texts.printedRow);
    const auto line = LabelWords::words(texts.printedLabel);
    // Signing is tested before saysMore, since "signature" is itself more than a date word and
    // would otherwise give otherDate.
    if (namesSigning(row) || namesSigning(line)) {
        return BareDate::ownSigning;
    }
    const auto saysMore = [](const std::vector<std::string>& words) {
        // An empty row or line says nothing more, because all_of is true for no words; with both
        // empty the answer is unknown.
        return !std::ranges::all_of(words, isDateWord);
    };
    if (saysMore(row) || saysMore(line)) {
        return BareDate::otherDate;
    }
    return BareDate::unknown;
}

} // namespace orvane::BoxLabel
