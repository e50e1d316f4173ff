#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/documents/PDFFormField.h"

// What field-data records take from the profile schema and the semantic mapper, kept in one place.
namespace orvane::exchange::detail {

// The label of the default profile field with this id; none when the default schema lacks it.
std::optional<std::string> defaultProfileFieldLabel(std::string_view profileFieldID);
// Ids of the fields that the semantic mapper binds to a sensitive default profile field.
std::vector<std::string> semanticallySensitiveFieldIDs(std::span<const PDFFormField> fields);

} // namespace orvane::exchange::detail
