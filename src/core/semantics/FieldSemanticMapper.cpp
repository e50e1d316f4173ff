/*
 * Matches form fields to profile fields by comparing runs of whole words, and converts the matches
 * to and from JSON. suggestMappings first turns the schema's aliases and ids into word texts, once
 * per call, then scans that prepared list for each field it doesn't skip, keeping the best alias
 * hit and the best id hit side by side. Word splitting and the ranking of hits come from
 * LabelWords; tokens and containsTerm are thin entries to the same rules.
 */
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
    // Filled apart and moved over at the end, so a throw midway leaves the caller's match
    // unchanged.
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
    // The arguments swap places here: LabelWords takes the label first. Both are string views, so
    // the compiler wouldn't notice a mix-up.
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
        // An id such as date_of_birth becomes " date of birth ", framed by blanks so that a plain
        // substring search finds whole words only.
        entry.idWords = LabelWords::wordText(Text::replaceAll(definition.id, "_", " "));
        prepared.push_back(std::move(entry));
    }

    std::vector<FieldSemanticMatch> result;
    for (const auto& field : fields) {
        // A field with no kind at all still goes on to be matched.
        if (field.semanticKind && *field.semanticKind != CuratedFormSemanticKind::profile) {
            continue;
        }
        const std::string text = LabelWords::wordText(std::string(field.displayName) + " " +
                                                      std::string(field.fieldName));
        if (text.empty()) {
            continue;
        }
        // An alias hit beats every id hit, so an id hit is only a fallback. Among hits of one
        // kind the more specific one wins (LabelWords::isMoreSpecific, over the definition's
        // aliases and id words), then the earlier definition in schema order.
        struct Candidate {
            // Points into prepared, which doesn't change once its loop is done, so the address
            // holds.
            const PreparedDefinition* entry = nullptr;
            LabelWords::TermHit hit;
        };
        std::optional<Candidate> aliasHit;
        std::optional<Candidate> idHit;
        const auto keepBetter = [](std::optional<Candidate>& kept, const Candidate& candidate) {
            if (!kept || LabelWords::isMoreSpecific(candidate.hit, kept->hit)) {
                kept = candidate;
            }
        };
        for (const auto& entry : prepared) {
            const auto idTermHit = LabelWords::findWordText(text, entry.idWords);
            if (const auto aliasTermHit = LabelWords::mostSpecificHit(text, entry.aliases)) {
                // A definition with an alias hit keeps alias rank even when its id matches better,
                // but competes with the better hit. With id date_of_birth and alias "birth", the
                // text " date of birth " gives one word for the alias and three for the id, so the
                // three-word hit goes into aliasHit.
                const bool idIsMoreSpecific =
                    idTermHit && LabelWords::isMoreSpecific(*idTermHit, *aliasTermHit);
                keepBetter(aliasHit, {&entry, idIsMoreSpecific ? *idTermHit : *aliasTermHit});
            } else if (idTermHit) {
                keepBetter(idHit, {&entry, *idTermHit});
            }
        }
        const std::optional<Candidate>& chosenHit = aliasHit ? aliasHit : idHit;
        if (!chosenHit) {
            continue;
        }
        const PreparedDefinition* chosen = chosenHit->entry;
        // The score tells which kind of hit won, not how long it was: the case above scores
        // aliasScore, 0.9, though the id supplied the hit.
        result.push_back({std::string(field.id), chosen->definition->id,
                          aliasHit ? aliasScore : idScore, chosen->definition->isSensitive()});
    }
    return result;
}

} // namespace FieldSemanticMapper

} // namespace orvane
