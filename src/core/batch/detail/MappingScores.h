#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/documents/PDFFormField.h"
#include "core/semantics/CuratedFormSemanticKind.h"
#include "core/semantics/ProfileFieldSchema.h"

// How a data column is scored against a form field, and the batch engine's comparison key.
namespace orvane::batch::detail {

using DefinitionsByID = std::map<std::string, const ProfileFieldDefinition*, std::less<>>;

// Lower-cased (full Unicode mapping, NFC) with only letters and numbers kept: "E-Mail (2)" gives
// "email2".
std::string normalized(std::string_view text);
// The last dotted component: "a[0].f1_01[0]" gives "f1_01[0]"; "a." gives "".
std::string fieldNameLeaf(std::string_view fieldName);
// The form in which names from outside meet the form's: canonically equivalent texts (NFC) give
// the same key. ASCII text is its own key.
std::string canonicalKey(std::string_view text);
// Substring test in which no text contains the empty text.
bool containsKey(std::string_view haystack, std::string_view needle);
// The name a field reads by on its form: its display name without a leading line label and
// without a closing note in parentheses ("Line 6 - City, state, and ZIP code" reads "City, state,
// and ZIP code", "Line 4 - Exempt payee code (if any)" reads "Exempt payee code").
std::string readableName(std::string_view displayName);
// The column name recovery gives a field whose name another field of its form already took,
// "<name> [<field id>]", and the test that reads it back.
std::string taggedColumnName(std::string_view name, std::string_view fieldID);
bool isTaggedWith(std::string_view header, std::string_view fieldID);
// The name of the option each radio button stands for, by field id: its /Opt entry where that
// names it alone in its group, else its on-state name; none for a button with neither (an empty
// on-state).
std::unordered_map<std::string, std::string> radioOptionNames(std::span<const PDFFormField> fields);
// The column recovery gives a radio button with an option name before any " [<field id>]":
// "<display name> [<option>]" (the field name, else the id, when the display name is blank).
std::string optionColumnName(const PDFFormField& field, std::string_view option);

// Normalized column names the W-9 field names stand for; empty for any other field.
std::set<std::string> w9BatchColumnCandidates(const PDFFormField& field);
// All texts normalized; 0 for internal and profile.
double semanticHeaderScore(CuratedFormSemanticKind semantic, std::string_view header,
                           std::string_view display, std::string_view fieldName);
// The common cascade: equal names, header inside a name, name inside the header, then the
// profile definition's id, aliases and alias overlaps.
double mappingScore(std::string_view displayName, std::string_view fieldName,
                    std::string_view header, const std::optional<std::string>& profileFieldID,
                    const DefinitionsByID& definitionsByID);
// The PDF score: W-9 candidates, then the curated kind, then the common cascade. Without
// `byFieldName` (a table made for another form) the field's name counts for nothing and the W-9
// candidates are not asked: only the whole names the field reads by (its display name, that name
// without line label and note, its profile definition's id and aliases); a shared word or a name
// inside another proposes nothing. Without `w9Rows` (a template that
// is not the W-9) neither are the W-9 candidates.
double mappingScore(const PDFFormField& field, std::string_view header,
                    const std::optional<std::string>& profileFieldID,
                    const DefinitionsByID& definitionsByID, bool byFieldName = true,
                    bool w9Rows = true);
// Unnamed or numbered columns ("Column 3", "column_12", "Blank Column 2").
bool isReservedTemplateColumn(std::string_view header);
// Fields a person has to map by hand (representatives, preparers, I-9 roles).
bool requiresExplicitMapping(const PDFFormField& field);

DefinitionsByID defaultDefinitionsByID();

} // namespace orvane::batch::detail
