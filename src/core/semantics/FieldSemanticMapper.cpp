#include "core/semantics/FieldSemanticMapper.h"

#include "core/common/Decoding.h"
#include "core/common/Text.h"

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

using Words = std::vector<std::string>;

// Lower-cased and composed once, so words compare by bytes as canonically equivalent texts.
Words words(std::string_view text)
{
    Words result;
    std::string current;
    for (const auto& character : Text::graphemes(Text::nfc(Text::lowercased(text)))) {
        if (Text::isLetter(character) || Text::isNumber(character)) {
            current += character;
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

bool containsRun(const Words& term, const Words& text)
{
    if (term.empty() || term.size() > text.size()) {
        return false;
    }
    return std::search(text.begin(), text.end(), term.begin(), term.end()) != text.end();
}

struct PreparedDefinition {
    const ProfileFieldDefinition* definition = nullptr;
    std::vector<Words> aliases;
    Words idWords;
};

} // namespace

std::vector<std::string> tokens(std::string_view text)
{
    return words(text);
}

bool containsTerm(std::string_view term, std::string_view text)
{
    return containsRun(words(term), words(text));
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
            entry.aliases.push_back(words(alias));
        }
        entry.idWords = words(Text::replaceAll(definition.id, "_", " "));
        prepared.push_back(std::move(entry));
    }

    std::vector<FieldSemanticMatch> result;
    for (const auto& field : fields) {
        if (field.semanticKind && *field.semanticKind != CuratedFormSemanticKind::profile) {
            continue;
        }
        const Words text =
            words(std::string(field.displayName) + " " + std::string(field.fieldName));
        if (text.empty()) {
            continue;
        }
        // The first alias hit in schema order beats every id hit, so an id hit is only a fallback.
        const PreparedDefinition* aliasHit = nullptr;
        const PreparedDefinition* idHit = nullptr;
        for (const auto& entry : prepared) {
            const bool hitsAlias =
                std::any_of(entry.aliases.begin(), entry.aliases.end(),
                            [&](const Words& alias) { return containsRun(alias, text); });
            if (hitsAlias) {
                aliasHit = &entry;
                break;
            }
            if (idHit == nullptr && containsRun(entry.idWords, text)) {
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
