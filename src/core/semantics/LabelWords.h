#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whole-word matching of a field's label against a profile key's terms (aliases, keywords, ids):
// "state" names the label "State / ZIP" but not "Trust/estate", "name" not "CityName", "vin" is not
// inside "province". Every road that pairs labels with profile keys (PDF suggestions and rules,
// Word forms) matches through here, so they agree on what a label names. Stateless; safe on any
// thread.
namespace orvane::LabelWords {

// The words of a text: lower-cased (full Unicode mapping), split at every character that is
// neither a letter nor a number, empty pieces dropped. "Employee's First-Name (f1_1[0])" gives
// employee, s, first, name, f1, 1, 0.
std::vector<std::string> words(std::string_view text);

// The words joined into one searchable text: " w1 w2 … wn " (a blank on each side of every
// word), or empty for a text without words. Made once per label or term, it lets one plain
// substring search answer a whole-word question.
std::string wordText(std::string_view text);

// True when the term's words occur among the label's words as a contiguous run, in order. Both
// sides are word texts (wordText); a term without words never matches.
bool containsWordText(std::string_view labelWordText, std::string_view termWordText);

// Where a term's words first occur among a label's words: the index of the first of them and how
// many there are.
struct TermHit {
    std::size_t firstWord = 0;
    std::size_t wordCount = 0;
};

// The first run of the term's words among the label's words (both word texts); none when
// containsWordText is false.
std::optional<TermHit> findWordText(std::string_view labelWordText, std::string_view termWordText);

// Whether one hit in a label names it more specifically than another: more of its words, or as
// many words earlier in the label. Between profile keys the label names equally well, the more
// specific hit wins: "Email address" is an e-mail, "City name" a city, "Business name" a
// business's name.
bool isMoreSpecific(const TermHit& hit, const TermHit& other);

// The most specific hit among several terms' word texts; none when the label holds none of them.
std::optional<TermHit> mostSpecificHit(std::string_view labelWordText,
                                       std::span<const std::string> termWordTexts);

// The same from plain texts: does the label name the term by whole words?
bool containsTerm(std::string_view label, std::string_view term);

// Either way round: the label names the term, or the term names the label ("Zip" and "zip code").
bool eitherContainsTerm(std::string_view label, std::string_view term);

// Whether a label (a word text) names a person other than the one a profile describes: a parent,
// spouse, child, dependent, emergency contact, employer, preparer, witness and the like. The one
// list every keyword road (support tables, generic rules) consults before it gives a profile value
// or asks for one. "Employer identification number" names a number, not an employer.
bool namesAnotherPerson(std::string_view labelWordText);

// Whether a label names anything: "undefined", "Field 12", "Text1", "f1_05[0]", "Line 7" or
// nothing at all is what a form maker leaves unnamed, and says nothing about the box's value.
bool isRealLabel(std::string_view label);

// How a line of page text printed over or before a box (PDFFieldContext::printedLabel) names a
// value known by `termWordTexts` (word texts of its names, a profile field's aliases): `whole`
// when the line is nothing but that name ("Social security number", "Your SSN"), `among` when it
// holds one of the names among other words, none when it holds none. Whose value it is (another
// person's) is the caller's question.
enum class PrintedNaming { among, whole };
std::optional<PrintedNaming> printedLineNames(std::string_view printedLine,
                                              std::span<const std::string> termWordTexts);

} // namespace orvane::LabelWords
