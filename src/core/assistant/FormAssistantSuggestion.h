/*
 * Describes one proposed fill: which form field, which profile field, how sure the match is and
 * what stands in the way of applying it. The two enums have string tables that tie each value to
 * its JSON name, and the lookups and converters work from those tables. A suggestion is a plain
 * value that can be copied and compared; its methods read members and change nothing.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

// Ordered by rank: low < medium < high.
enum class FormAssistantSuggestionConfidence { low = 0, medium = 1, high = 2 };

// Recorded with the suggestion and kept in its JSON, but none of the decision methods below
// consults it.
enum class FormAssistantSuggestionReason {
    exactFieldName,
    alias,
    knownFormRule,
    pageContext,
    valueAvailable,
};

namespace FormAssistantSuggestionConfidences {
// These strings are the JSON form, so renaming one makes data written earlier unreadable. A new
// enumerator needs an entry here too.
constexpr auto rawValues = EnumCoding::table<FormAssistantSuggestionConfidence>({
    {FormAssistantSuggestionConfidence::low, "low"},
    {FormAssistantSuggestionConfidence::medium, "medium"},
    {FormAssistantSuggestionConfidence::high, "high"},
});
std::string_view rawValue(FormAssistantSuggestionConfidence confidence);
std::optional<FormAssistantSuggestionConfidence> fromRawValue(std::string_view raw);
} // namespace FormAssistantSuggestionConfidences

namespace FormAssistantSuggestionReasons {
constexpr auto rawValues = EnumCoding::table<FormAssistantSuggestionReason>({
    {FormAssistantSuggestionReason::exactFieldName, "exactFieldName"},
    {FormAssistantSuggestionReason::alias, "alias"},
    {FormAssistantSuggestionReason::knownFormRule, "knownFormRule"},
    {FormAssistantSuggestionReason::pageContext, "pageContext"},
    {FormAssistantSuggestionReason::valueAvailable, "valueAvailable"},
});
std::string_view rawValue(FormAssistantSuggestionReason reason);
std::optional<FormAssistantSuggestionReason> fromRawValue(std::string_view raw);
} // namespace FormAssistantSuggestionReasons

// A proposal to fill one form field from one profile field. `id` is "fieldID::profileFieldID".
struct FormAssistantSuggestion {
    // Keep this ahead of fieldID and profileFieldID: the constructor builds it from parameters
    // that it then moves into those members.
    std::string id;
    std::string fieldID;
    std::string fieldLabel;
    std::string profileFieldID;
    std::string profileFieldLabel;
    FormAssistantSuggestionConfidence confidence = FormAssistantSuggestionConfidence::low;
    FormAssistantSuggestionReason reason = FormAssistantSuggestionReason::valueAvailable;
    // The apply and review methods go by confidence, not by this number, so changing the score
    // alone doesn't change their answers.
    double score = 0;
    // The value set holds a non-empty value for the profile field (white space counts).
    bool hasProfileValue = false;
    // When set, a fill needs includeSensitive in canAutoApply.
    bool requiresSensitiveConfirmation = false;

    // Needed by from_json, which starts from an empty suggestion. The defaults are the cautious
    // ones: with no value and low confidence it can't be auto-applied.
    FormAssistantSuggestion() = default;
    FormAssistantSuggestion(std::string fieldID, std::string fieldLabel, std::string profileFieldID,
                            std::string profileFieldLabel,
                            FormAssistantSuggestionConfidence confidence,
                            FormAssistantSuggestionReason reason, double score,
                            bool hasProfileValue, bool requiresSensitiveConfirmation);

    bool isHighConfidenceSafeFill() const;
    bool canAutoApply(bool includeSensitive) const;
    // The short heading and the one-sentence verdict of the suggestion review.
    std::string_view reviewDecisionTitle() const;
    std::string_view reviewDecisionDetail() const;

    // Compares all members, the score by exact double equality, so two suggestions with the same
    // id can still differ.
    bool operator==(const FormAssistantSuggestion&) const = default;
};

void to_json(Json& json, FormAssistantSuggestionConfidence confidence);
void from_json(const Json& json, FormAssistantSuggestionConfidence& confidence);
void to_json(Json& json, FormAssistantSuggestionReason reason);
void from_json(const Json& json, FormAssistantSuggestionReason& reason);
void to_json(Json& json, const FormAssistantSuggestion& suggestion);
// All ten keys are required; throws orvane::Error (decoding).
void from_json(const Json& json, FormAssistantSuggestion& suggestion);

} // namespace orvane
