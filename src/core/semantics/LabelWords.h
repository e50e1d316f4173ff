#pragma once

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

// The same from plain texts: does the label name the term by whole words?
bool containsTerm(std::string_view label, std::string_view term);

// Either way round: the label names the term, or the term names the label ("Zip" and "zip code").
bool eitherContainsTerm(std::string_view label, std::string_view term);

} // namespace orvane::LabelWords
