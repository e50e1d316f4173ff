#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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
// The PDF score: W-9 candidates, then the curated kind, then the common cascade.
double mappingScore(const PDFFormField& field, std::string_view header,
                    const std::optional<std::string>& profileFieldID,
                    const DefinitionsByID& definitionsByID);
// Unnamed or numbered columns ("Column 3", "column_12", "Blank Column 2").
bool isReservedTemplateColumn(std::string_view header);
// Fields a person has to map by hand (representatives, preparers, I-9 roles).
bool requiresExplicitMapping(const PDFFormField& field);

DefinitionsByID defaultDefinitionsByID();

} // namespace orvane::batch::detail
