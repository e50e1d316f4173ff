#pragma once

// Internal to the form assistant: the profile fields a known form's own keywords and raw field
// names give.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/documents/PDFFormField.h"

namespace orvane::FormAssistantEngine::detail {

// `labelWords`: the word text of the field's match text (display name, a space, field name,
// lower-cased). None without a form id, for a field bound to curated semantics of another kind,
// or when nothing matches.
std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  std::string_view labelWords,
                                                  const std::optional<std::string>& formID);

// The profile field a known form's own machine name gives its box ("f1_02" of the W-4).
std::optional<std::string> knownRawFieldProfileFieldID(const PDFFormField& field,
                                                       const std::optional<std::string>& formID);

// Every keyword (as a word text) that gives `profileFieldID` on the form: its own keyword table
// and its support-table row.
std::vector<std::string> templateKeywordWords(const std::optional<std::string>& formID,
                                              std::string_view profileFieldID);

} // namespace orvane::FormAssistantEngine::detail
