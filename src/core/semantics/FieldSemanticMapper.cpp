#include "core/semantics/FieldSemanticMapper.h"

#include "core/common/Decoding.h"
#include "core/common/Text.h"
#include "core/semantics/LabelWords.h"

#include <algorithm>
#include <optional>

namespace orvane {

void to_json(Json& json, const FieldSemanticMatch& match)
{
    json = Json::object();
    json["fieldID"] = match.fieldID;
    json["profileFieldID"] = match.profileFieldID;
    json["score"] = match.score;
    json["requiresSensitiveConfirmation"] = match.requiresSensitiveConfirmation;
}

void from_json(const Json& json, FieldSemanticMatch& match)
{
    using Decoding::required;
    Decoding::object(json, "a field semantic match");
    FieldSemanticMatch result;
    result.fieldID = required<std::string>(json, "fieldID");
    result.profileFieldID = required<std::string>(json, "profileFieldID");
    // nlohmann would turn true into 1.0; a strict decoder refuses it.
    if (const auto found = json.find("score"); found != json.end() && found->is_boolean()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"score\" has the wrong type.");
    }
    result.score = required<double>(json, "score");
    result.requiresSensitiveConfirmation = required<bool>(json, "requiresSensitiveConfirmation");
    match = std::move(result);
}

namespace FieldSemanticMapper {

namespace {

struct PreparedDefinition {
    const ProfileFieldDefinition* definition = nullptr;
    std::vector<std::string> aliases; // as word texts
    std::string idWords;
};

} // namespace

std::vector<std::string> tokens(std::string_view text)
{
    return LabelWords::words(text);
}

bool containsTerm(std::string_view term, std::string_view text)
{
    return LabelWords::containsTerm(text, term);
}

std::vector<FieldSemanticMatch> suggestMappings(std::span<const FieldSemanticSubject> fields,
                                                std::span<const ProfileFieldDefinition> schema)
{
    std::vector<PreparedDefinition> prepared;
    prepared.reserve(schema.size());
    for (const auto& definition : schema) {
        PreparedDefinition entry;
        entry.definition = &definition;
        for (const auto& alias : definition.aliases) {
            entry.aliases.push_back(LabelWords::wordText(alias));
        }
        entry.idWords = LabelWords::wordText(Text::replaceAll(definition.id, "_", " "));
        prepared.push_back(std::move(entry));
    }

    std::vector<FieldSemanticMatch> result;
    for (const auto& field : fields) {
        if (field.semanticKind && *field.semanticKind != CuratedFormSemanticKind::profile) {
            continue;
        }
        const std::string text = LabelWords::wordText(std::string(field.displayName) + " " +
                                                      std::string(field.fieldName));
        if (text.empty()) {
            continue;
        }
        // The first alias hit in schema order beats every id hit, so an id hit is only a fallback.
        const PreparedDefinition* aliasHit = nullptr;
        const PreparedDefinition* idHit = nullptr;
        for (const auto& entry : prepared) {
            const bool hitsAlias = std::any_of(entry.aliases.begin(), entry.aliases.end(),
                                               [&](const std::string& alias) {
                                                   return LabelWords::containsWordText(text, alias);
                                               });
            if (hitsAlias) {
                aliasHit = &entry;
                break;
            }
            if (idHit == nullptr && LabelWords::containsWordText(text, entry.idWords)) {
                idHit = &entry;
            }
        }
        const PreparedDefinition* chosen = aliasHit != nullptr ? aliasHit : idHit;
        if (chosen == nullptr) {
            continue;
        }
        result.push_back({std::string(field.id), chosen->definition->id,
                          aliasHit != nullptr ? aliasScore : idScore,
                          chosen->definition->isSensitive()});
    }
    return result;
}

} // namespace FieldSemanticMapper

} // namespace orvane
