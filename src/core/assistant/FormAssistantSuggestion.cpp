/*
 * Builds suggestions, decides whether one may be applied without asking, words that decision for
 * the user, and converts suggestions and their two enums to and from JSON. Every decision rests on
 * the same three members: whether a value is saved, whether it is sensitive, and the confidence.
 * The apply tests and the review texts read them separately, so a change to one has to be carried
 * over to the others. The enum converters have to work for the suggestion converters to work, as
 * those pass the enums through them.
 */
#include "core/assistant/FormAssistantSuggestion.h"

#include "core/common/Decoding.h"

namespace orvane {

namespace FormAssistantSuggestionConfidences {
// The unqualified rawValues is the table of this namespace; the namespace for reasons below has
// its own under the same name. Both directions read one table, so names can't drift apart between
// writing and reading.
std::string_view rawValue(FormAssistantSuggestionConfidence confidence)
{
    return EnumCoding::rawValue(rawValues, confidence);
}
std::optional<FormAssistantSuggestionConfidence> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace FormAssistantSuggestionConfidences

namespace FormAssistantSuggestionReasons {
std::string_view rawValue(FormAssistantSuggestionReason reason)
{
    return EnumCoding::rawValue(rawValues, reason);
}
std::optional<FormAssistantSuggestionReason> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace FormAssistantSuggestionReasons

// The id joins the two ids, so "f1" and "city" give "f1::city". It has to be built before the
// parameters are moved from; that holds because members are initialised in declaration order and
// id is declared first, not because it leads this list.
FormAssistantSuggestion::FormAssistantSuggestion(std::string fieldID_, std::string fieldLabel_,
                                                 std::string profileFieldID_,
                                                 std::string profileFieldLabel_,
                                                 FormAssistantSuggestionConfidence confidence_,
                                                 FormAssistantSuggestionReason reason_,
                                                 double score_, bool hasProfileValue_,
                                                 bool requiresSensitiveConfirmation_)
    : id(fieldID_ + "::" + profileFieldID_), fieldID(std::move(fieldID_)),
      fieldLabel(std::move(fieldLabel_)), profileFieldID(std::move(profileFieldID_)),
      profileFieldLabel(std::move(profileFieldLabel_)), confidence(confidence_), reason(reason_),
      score(score_), hasProfileValue(hasProfileValue_),
      requiresSensitiveConfirmation(requiresSensitiveConfirmation_)
{
}

// Gives the same answer as canAutoApply(false); the two conditions have to be kept in step.
bool FormAssistantSuggestion::isHighConfidenceSafeFill() const
{
    return hasProfileValue && !requiresSensitiveConfirmation &&
           confidence == FormAssistantSuggestionConfidence::high;
}

// includeSensitive lifts the sensitivity bar alone. A sensitive high-confidence suggestion with a
// value passes with true and fails with false, while a medium one fails either way.
bool FormAssistantSuggestion::canAutoApply(bool includeSensitive) const
{
    return hasProfileValue && confidence == FormAssistantSuggestionConfidence::high &&
           (includeSensitive || !requiresSensitiveConfirmation);
}

// The order of the tests sets which obstacle is named: a sensitive suggestion without a value
// reads "No saved value", since there is nothing to confirm. "Ready to apply" is reached exactly
// when isHighConfidenceSafeFill is true. The view refers to a literal and stays valid after the
// suggestion is gone.
std::string_view FormAssistantSuggestion::reviewDecisionTitle() const
{
    if (!hasProfileValue) {
        return "No saved value";
    }
    if (requiresSensitiveConfirmation) {
        return "Needs sensitive review";
    }
    // There is no default case, so compilers that check enum switches can point out a new
    // confidence level that has no text. Low leaves the switch for the final return, which also
    // gives a result for a value outside the enum.
    switch (confidence) {
    case FormAssistantSuggestionConfidence::high:
        return "Ready to apply";
    case FormAssistantSuggestionConfidence::medium:
        return "Review before applying";
    case FormAssistantSuggestionConfidence::low:
        break;
    }
    return "Low confidence";
}

// Tests in the same order as reviewDecisionTitle, so heading and sentence describe the same case.
// Reordering one alone would pair, say, "No saved value" with the sentence about sensitive values.
std::string_view FormAssistantSuggestion::reviewDecisionDetail() const
{
    if (!hasProfileValue) {
        return "This profile field has no saved value, so it cannot be filled automatically.";
    }
    if (requiresSensitiveConfirmation) {
        return "Sensitive values are never applied by the safe-fill action.";
    }
    switch (confidence) {
    case FormAssistantSuggestionConfidence::high:
        return "This match is high confidence and can be applied automatically.";
    case FormAssistantSuggestionConfidence::medium:
        return "This match is useful context, but it needs your confirmation before filling.";
    case FormAssistantSuggestionConfidence::low:
        break;
    }
    return "This match is weak and is shown only as a clue.";
}

// The JSON library finds this overload because it sits in the enum's own namespace. Without it an
// enum would by default be written as its number, medium as 1 and not "medium".
void to_json(Json& json, FormAssistantSuggestionConfidence confidence)
{
    EnumCoding::toJson(json, FormAssistantSuggestionConfidences::rawValues, confidence);
}

// The type name and the expectation are handed over for use in the decoding error.
void from_json(const Json& json, FormAssistantSuggestionConfidence& confidence)
{
    confidence = EnumCoding::fromJson(json, FormAssistantSuggestionConfidences::rawValues,
                                      "FormAssistantSuggestionConfidence",
                                      "Expected a suggestion confidence as a string.");
}

void to_json(Json& json, FormAssistantSuggestionReason reason)
{
    EnumCoding::toJson(json, FormAssistantSuggestionReasons::rawValues, reason);
}

void from_json(const Json& json, FormAssistantSuggestionReason& reason)
{
    reason = EnumCoding::fromJson(json, FormAssistantSuggestionReasons::rawValues,
                                  "FormAssistantSuggestionReason",
                                  "Expected a suggestion reason as a string.");
}

void to_json(Json& json, const FormAssistantSuggestion& suggestion)
{
    json = Json::object();
    json["id"] = suggestion.id;
    json["fieldID"] = suggestion.fieldID;
    json["fieldLabel"] = suggestion.fieldLabel;
    json["profileFieldID"] = suggestion.profileFieldID;
    json["profileFieldLabel"] = suggestion.profileFieldLabel;
    json["confidence"] = suggestion.confidence;
    json["reason"] = suggestion.reason;
    json["score"] = suggestion.score;
    json["hasProfileValue"] = suggestion.hasProfileValue;
    json["requiresSensitiveConfirmation"] = suggestion.requiresSensitiveConfirmation;
}

void from_json(const Json& json, FormAssistantSuggestion& suggestion)
{
    using Decoding::required;
    Decoding::object(json, "a suggestion");
    // As with the report, a failed read leaves the target unchanged. The id is taken as stored and
    // is not joined again from the two field ids.
    FormAssistantSuggestion result;
    result.id = required<std::string>(json, "id");
    result.fieldID = required<std::string>(json, "fieldID");
    result.fieldLabel = required<std::string>(json, "fieldLabel");
    result.profileFieldID = required<std::string>(json, "profileFieldID");
    result.profileFieldLabel = required<std::string>(json, "profileFieldLabel");
    // json.at below would throw the JSON library's own exception for a missing key; checking first
    // turns that into the decoding error that the other keys give.
    for (const char* key : {"confidence", "reason"}) {
        if (!json.contains(key)) {
            Decoding::fail(Decoding::Failure::keyNotFound,
                           "No value associated with key \"" + std::string(key) + "\".");
        }
    }
    result.confidence = json.at("confidence").get<FormAssistantSuggestionConfidence>();
    result.reason = json.at("reason").get<FormAssistantSuggestionReason>();
    result.score = required<double>(json, "score");
    result.hasProfileValue = required<bool>(json, "hasProfileValue");
    result.requiresSensitiveConfirmation = required<bool>(json, "requiresSensitiveConfirmation");
    suggestion = std::move(result);
}

} // namespace orvane
