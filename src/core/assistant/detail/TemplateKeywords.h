#pragma once

// Internal to the form assistant: the profile fields a known form's own keywords and raw field
// names give.

#include <optional>
#include <string>
#include <string_view>

#include "core/documents/PDFFormField.h"

namespace orvane::FormAssistantEngine::detail {

// `labelWords`: the word text of the field's match text (display name, a space, field name,
// lower-cased). None without a form id, for a field bound to curated semantics of another kind,
// or when nothing matches.
std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  std::string_view labelWords,
                                                  const std::optional<std::string>& formID);

} // namespace orvane::FormAssistantEngine::detail
