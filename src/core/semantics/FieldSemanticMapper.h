#pragma once

#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Json.h"
#include "core/semantics/CuratedFormSemanticKind.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane {

struct FieldSemanticMatch {
    std::string fieldID;
    std::string profileFieldID;
    double score = 0;
    bool requiresSensitiveConfirmation = false;

    bool operator==(const FieldSemanticMatch&) const = default;
};

void to_json(Json& json, const FieldSemanticMatch& match);
// Throws orvane::Error (decoding) when one of the four keys is missing or mistyped.
void from_json(const Json& json, FieldSemanticMatch& match);

// Names the profile field a form field's label asks for, by whole-word matching. Stateless; safe
// on any thread.
namespace FieldSemanticMapper {

constexpr double aliasScore = 0.9;
constexpr double idScore = 0.7;

// What the mapper reads of one form field; the views must outlive the call.
struct FieldSemanticSubject {
    std::string_view id;
    std::string_view displayName;
    std::string_view fieldName;
    std::optional<CuratedFormSemanticKind> semanticKind;
};

// At most one match per field, in field order. Fields bound to a curated kind other than
// `profile` are skipped. A field is matched to the first definition (schema order) with an alias
// hit, else to the first whose id words occur; repeated field ids each get their own match.
std::vector<FieldSemanticMatch> suggestMappings(std::span<const FieldSemanticSubject> fields,
                                                std::span<const ProfileFieldDefinition> schema);

// The same over any range of field records with id, displayName, fieldName and semanticKind
// (the form's fields live in a higher folder, so this reads them by shape).
template <std::ranges::input_range Fields>
requires(!std::same_as<std::ranges::range_value_t<Fields>, FieldSemanticSubject>)
    std::vector<FieldSemanticMatch> suggestMappings(const Fields& fields,
                                                    std::span<const ProfileFieldDefinition> schema)
{
    std::vector<FieldSemanticSubject> subjects;
    for (const auto& field : fields) {
        subjects.push_back({field.id, field.displayName, field.fieldName, field.semanticKind});
    }
    return suggestMappings(std::span<const FieldSemanticSubject>(subjects), schema);
}

// The words of a text: lower-cased, split at every character that is neither a letter nor a
// number. "Employee's First-Name (f1_1[0])" gives employee, s, first, name, f1, 1, 0.
std::vector<std::string> tokens(std::string_view text);
// True when the term's words occur in the text's words as a contiguous run; a term without words
// never matches.
bool containsTerm(std::string_view term, std::string_view text);

} // namespace FieldSemanticMapper

} // namespace orvane
