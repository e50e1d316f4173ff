/*
 * Answers two questions from the default profile schema: which label belongs to a profile field
 * id, and which form fields the mapper's suggestions mark as needing sensitive confirmation.
 */
#include "core/exchange/detail/ProfileSemantics.h"

#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::exchange::detail {

std::optional<std::string> defaultProfileFieldLabel(std::string_view profileFieldID)
{
    if (auto definition = ProfileFieldSchema::definition(profileFieldID)) {
        return std::move(definition->label);
    }
    return std::nullopt;
}

std::vector<std::string> semanticallySensitiveFieldIDs(std::span<const PDFFormField> fields)
{
    std::vector<std::string> ids;
    // Ids keep the order of the suggestions, and one suggested twice would be listed twice.
    for (auto& match :
         FieldSemanticMapper::suggestMappings(fields, ProfileFieldSchema::defaultFields())) {
        if (match.requiresSensitiveConfirmation) {
            ids.push_back(std::move(match.fieldID));
        }
    }
    return ids;
}

} // namespace orvane::exchange::detail
