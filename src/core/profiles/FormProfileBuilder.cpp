/*
 * Turns the filled fields of a form into profile drafts, at most one per profile field. Both
 * public functions supply a map from form field id to profile field id, one from the semantic
 * mapper and one from the caller, and share the same pass over the fields. That pass first finds
 * identifier boxes by layout, then sorts each filled value into whole values or numbered parts.
 * Complete sets of parts are joined afterwards, so they replace a whole value for the same profile
 * field, and the drafts are sorted by label last.
 */
#include "core/profiles/FormProfileBuilder.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "core/common/FilledValue.h"
#include "core/common/Text.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::FormProfileBuilder {

namespace {

// `matchByField`: form field id to the profile field id it gives.
template <typename Matches>
std::vector<FormProfileFieldValue> draftsFrom(std::span<const DraftSubject> fields,
                                              const Matches& matchByField,
                                              std::chrono::system_clock::time_point now)
{
    const auto& schema = ProfileFieldSchema::defaultFields();
    // Keys and pointers refer into the schema itself, without copies, so they hold only as long as
    // it does.
    std::unordered_map<std::string_view, const ProfileFieldDefinition*> definitions;
    for (const auto& definition : schema) {
        definitions.emplace(definition.id, &definition);
    }

    auto draftFor = [&](const ProfileFieldDefinition& definition, std::string value,
                        bool isSensitive) {
        return FormProfileFieldValue{definition.id, definition.label, std::move(value), isSensitive,
                                     now};
    };

    // Ordered by profile field id, which also settles the final order of drafts whose labels
    // compare equal.
    std::map<std::string, FormProfileFieldValue> byProfileField;
    // profile field id → part index → digits
    std::map<std::string, std::map<std::size_t, std::string>> capturedParts;

    // Boxes side by side with the parts' lengths, one of them matched to the number.
    const auto splits = ProfileIdentifierSegments::splitsByLayout(fields);
    // For each form field, the identifier and part its position gives it, or none.
    std::vector<std::optional<std::pair<std::string_view, ProfileIdentifierSegments::Component>>>
        laidOut(fields.size());
    for (const std::string_view identifier : {"ssn", "ein"}) {
        const auto parts = ProfileIdentifierSegments::componentsOfSplits(
            splits, fields.size(), identifier, [&](std::size_t i) {
                const auto match = matchByField.find(std::string(fields[i].id));
                return match != matchByField.end() && match->second == identifier;
            });
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The first identifier to claim a box keeps it: "ssn" is tried before "ein", so a box
            // taken as an SSN part is not given to an EIN as well.
            if (parts[i] && !laidOut[i]) {
                laidOut[i].emplace(identifier, *parts[i]);
            }
        }
    }

    for (std::size_t index = 0; index < fields.size(); ++index) {
        const auto& field = fields[index];
        std::string value = Text::trimmedOfWhiteSpaceAndLineBreaks(field.value);
        if (!FilledValue::isFilled(value)) {
            continue;
        }
        // Tested before the lookup of the field's own match, so a box without one still gives its
        // digits when the layout makes it a part.
        if (const auto& box = laidOut[index]) {
            std::string partDigits = ProfileIdentifierSegments::digits(value);
            // A part counts only with its exact number of digits: "12" in a three-digit box is
            // dropped, and the number then stays incomplete unless another box gives that part.
            if (partDigits.size() == box->second.length) {
                capturedParts[std::string(box->first)][box->second.index] = std::move(partDigits);
            }
            // Skipped whether or not the digits fitted, so that a fragment never becomes a whole
            // value of its own.
            continue;
        }
        const auto match = matchByField.find(std::string(field.id));
        if (match == matchByField.end()) {
            continue;
        }
        const auto definition = definitions.find(match->second);
        // A caller's binding may name a profile field the schema does not have; such a field gives
        // no draft.
        if (definition == definitions.end()) {
            continue;
        }
        const ProfileFieldDefinition& profileField = *definition->second;
        // A box the layout did not place can still be one part of its identifier by its display
        // name or field name.
        if (const auto part = ProfileIdentifierSegments::component(
                field.displayName, field.fieldName, profileField.id)) {
            std::string partDigits = ProfileIdentifierSegments::digits(value);
            if (partDigits.size() == part->length) {
                capturedParts[profileField.id][part->index] = std::move(partDigits);
            }
            continue;
        }
        // A later field mapped to the same profile field replaces the earlier one, so the order of
        // `fields` decides.
        byProfileField.insert_or_assign(
            profileField.id, draftFor(profileField, std::move(value), profileField.isSensitive()));
    }

    for (const auto& [profileFieldID, parts] : capturedParts) {
        const std::size_t needed = ProfileIdentifierSegments::partCount(profileFieldID);
        if (parts.size() != needed) {
            continue;
        }
        std::string joined;
        bool complete = true;
        // The right count alone does not prove the right parts: with three needed, indexes 0, 1
        // and 3 pass the test above but lack 2. Joining by index also makes the order of the boxes
        // in the form irrelevant: "6789", "123" and "45" at indexes 2, 0 and 1 give "123456789".
        for (std::size_t index = 0; index < needed; ++index) {
            const auto part = parts.find(index);
            if (part == parts.end()) {
                complete = false;
                break;
            }
            joined += part->second;
        }
        const auto definition = definitions.find(profileFieldID);
        if (!complete || definition == definitions.end()) {
            continue;
        }
        // A joined number is marked sensitive whatever its definition says, and it replaces a
        // whole value captured in the loop above.
        byProfileField.insert_or_assign(profileFieldID,
                                        draftFor(*definition->second, std::move(joined), true));
    }

    std::vector<FormProfileFieldValue> result;
    result.reserve(byProfileField.size());
    for (auto& entry : byProfileField) {
        result.push_back(std::move(entry.second));
    }
    // Stable, so drafts with equal labels stay in the order of their profile field ids and the
    // result is the same on each run.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return Text::less(a.label, b.label); });
    return result;
}

} // namespace

std::vector<FormProfileFieldValue> drafts(std::span<const DraftSubject> fields,
                                          std::chrono::system_clock::time_point now)
{
    std::vector<FieldSemanticMapper::FieldSemanticSubject> subjects;
    subjects.reserve(fields.size());
    for (const auto& field : fields) {
        // The mapper gets names and kind only; values and positions stay with `fields` for the
        // shared pass.
        subjects.push_back({field.id, field.displayName, field.fieldName, field.semanticKind});
    }
    const auto matches = FieldSemanticMapper::suggestMappings(
        std::span<const FieldSemanticMapper::FieldSemanticSubject>(subjects),
        ProfileFieldSchema::defaultFields());
    std::unordered_map<std::string, std::string> matchByField;
    for (const auto& match : matches) {
        // This settles several matches for one form field. Several form fields with the same
        // profile field all stay in the map, and draftsFrom chooses between them.
        matchByField.emplace(match.fieldID, match.profileFieldID); // first wins
    }
    return draftsFrom(fields, matchByField, now);
}

std::vector<FormProfileFieldValue> drafts(std::span<const DraftSubject> fields,
                                          const std::map<std::string, std::string>& bindings,
                                          std::chrono::system_clock::time_point now)
{
    // The bindings are used as given, without the mapper; draftsFrom is a template so that it
    // takes this ordered map as well as the hashed one above.
    return draftsFrom(fields, bindings, now);
}

} // namespace orvane::FormProfileBuilder
