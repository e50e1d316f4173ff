#include "core/workspace/FormWorkspaceStore.h"

#include "core/assistant/FormAssistantEngine.h"
#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/semantics/BoxFit.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "core/workspace/detail/ChangeScope.h"
#include "core/workspace/detail/StoreSentences.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvane {

namespace {

using namespace workspace::detail;
using Type = PDFFormField::Kind::Type;

// The boxes of a split SSN or EIN that only their maximum lengths tell apart: boxes side by side
// on one row with the parts' lengths, one of them suggested for the identifier; where boxes have
// no place on a page, consecutive fields suggested for it whose lengths are the parts' in order.
std::map<std::string, ProfileIdentifierSegments::Component>
identifierBoxParts(const std::vector<PDFFormField>& fields,
                   const std::vector<FormAssistantSuggestion>& suggestions)
{
    std::vector<std::optional<std::int64_t>> lengths;
    lengths.reserve(fields.size());
    for (const auto& field : fields) {
        lengths.push_back(field.maxLength);
    }
    const auto splits = ProfileIdentifierSegments::splitsByLayout(fields);
    std::map<std::string, ProfileIdentifierSegments::Component> parts;
    for (const std::string_view identifier : {"ssn", "ein"}) {
        std::set<std::string_view> targets;
        for (const auto& suggestion : suggestions) {
            if (suggestion.profileFieldID == identifier) {
                targets.insert(suggestion.fieldID);
            }
        }
        const auto takes = [&](std::size_t i) { return targets.contains(fields[i].id); };
        const auto laidOut =
            ProfileIdentifierSegments::componentsOfSplits(splits, fields.size(), identifier, takes);
        const auto consecutive =
            ProfileIdentifierSegments::componentsOfConsecutiveBoxes(lengths, takes, identifier);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (const auto& found = laidOut[i] ? laidOut[i] : consecutive[i]) {
                parts.emplace(fields[i].id, *found);
            }
        }
    }
    return parts;
}

} // namespace

void FormWorkspaceStore::applyProfile(const FormProfileValueSet& profile, bool includeSensitive)
{
    using Confidence = FormAssistantSuggestionConfidence;
    ChangeScope scope(*this);
    const auto suggestions = FormAssistantEngine::suggestProfileFills(
        m_fields, m_formID, profile, ProfileFieldSchema::defaultFields(), m_fieldContexts,
        m_confirmedProfileMappings);
    const auto profileValue = [&profile](const std::string& profileFieldID) {
        const auto found = profile.values.find(profileFieldID);
        return found == profile.values.end() ? std::optional<std::string>()
                                             : std::optional<std::string>(found->second);
    };
    const auto boxParts = identifierBoxParts(m_fields, suggestions);
    bool heldBackSensitive = false;
    std::int64_t lowerConfidence = 0;
    std::int64_t applied = 0;
    std::int64_t tooLong = 0;
    for (const auto& suggestion : suggestions) {
        if (!suggestion.hasProfileValue) {
            continue;
        }
        const bool high = suggestion.confidence == Confidence::high;
        if (suggestion.requiresSensitiveConfirmation) {
            heldBackSensitive = heldBackSensitive || (high && !includeSensitive);
        } else if (!high) {
            ++lowerConfidence;
        }
        if (!high || (suggestion.requiresSensitiveConfirmation && !includeSensitive)) {
            continue;
        }
        const auto value = profileValue(suggestion.profileFieldID);
        if (!value || Text::isBlank(*value)) {
            continue;
        }
        const PDFFormField* target = field(suggestion.fieldID);
        // A box that holds a value keeps it: a pre-filled record or another party's entry is
        // never overwritten without asking.
        if (target == nullptr || target->kind.isButtonLike() || target->isReadOnly ||
            FieldFilling::isFilled(*target)) {
            continue;
        }
        // A box of a split SSN or EIN takes only its digits; a number that is not nine digits
        // leaves such boxes alone.
        const auto box = boxParts.find(target->id);
        const auto text =
            box != boxParts.end()
                ? ProfileIdentifierSegments::partValue(*value, box->second)
                : ProfileIdentifierSegments::fieldValue(*value, *target, suggestion.profileFieldID);
        if (!text) {
            continue;
        }
        // Cut to the field's length a value would be wrong (a third of an SSN in each box); a
        // whole SSN or EIN box of nine takes the digits alone.
        auto written = *text;
        if (target->maxLength && *target->maxLength >= 1 &&
            std::cmp_greater(Text::graphemeCount(written), *target->maxLength)) {
            auto digits = box == boxParts.end()
                              ? ProfileIdentifierSegments::singleBoxValue(
                                    written, suggestion.profileFieldID, target->maxLength)
                              : std::nullopt;
            if (!digits) {
                ++tooLong;
                continue;
            }
            written = std::move(*digits);
        }
        updateField(suggestion.fieldID, written);
        // Counted only when the box now holds the value: updateField leaves some boxes alone.
        if (const PDFFormField* after = field(suggestion.fieldID);
            after != nullptr && after->value == written) {
            ++applied;
        }
    }
    persistAutosave();
    const std::string tooLongSentence =
        tooLong == 0 ? std::string()
                     : " " + plural(tooLong, "profile value") + " longer than " +
                           (tooLong == 1 ? "its field allows was" : "their fields allow were") +
                           " left unchanged.";
    // Sure matches held back as sensitive were found: saying none were would be untrue.
    if (applied == 0 && !heldBackSensitive) {
        setStatus("No high-confidence profile matches were found. Review suggestions before "
                  "applying lower-confidence matches." +
                  tooLongSentence);
        return;
    }
    std::string status =
        (applied == 0 ? std::string("No profile values were applied")
                      : "Applied " + plural(applied, "high-confidence profile value")) +
        (heldBackSensitive ? ". Sensitive fields were left unchanged." : ".");
    if (lowerConfidence > 0) {
        status += " " + std::to_string(lowerConfidence) + " lower-confidence match" +
                  (lowerConfidence == 1 ? " needs" : "es need") + " review.";
    }
    setStatus(std::move(status) + tooLongSentence);
}

std::map<std::string, std::string> FormWorkspaceStore::profileBindings() const
{
    return FormAssistantEngine::profileBindings(m_fields, m_formID,
                                                ProfileFieldSchema::defaultFields(),
                                                m_fieldContexts, m_confirmedProfileMappings);
}

void FormWorkspaceStore::confirmProfileMapping(const std::string& fieldID,
                                               const std::string& profileFieldID,
                                               const std::optional<std::string>& value)
{
    ChangeScope scope(*this);
    m_confirmedProfileMappings[fieldID] = profileFieldID;
    markChanged(FormWorkspaceChange::profileMappings);
    const auto before = m_currentSnapshot ? m_currentSnapshot->revision : 0;
    // A confirmed match still writes only a value the box can hold: one of a list's options,
    // within its length, and never text into a check box or radio button.
    const PDFFormField* target = field(fieldID);
    const bool fits =
        target == nullptr || !value ||
        (!target->kind.isButtonLike() &&
         (target->kind.type != PDFFormField::Kind::Type::choice || target->kind.options.empty() ||
          BoxFit::isOption(*value, target->kind.options)) &&
         (!target->maxLength || *target->maxLength < 1 ||
          static_cast<std::int64_t>(Text::graphemeCount(
              Text::trimmedOfWhiteSpaceAndLineBreaks(*value))) <= *target->maxLength));
    if (value && !Text::isBlank(*value) && fits) {
        updateField(fieldID, *value);
    }
    // updateField does nothing for an unknown, read-only or unchanged field; the mapping is
    // saved all the same.
    if ((m_currentSnapshot ? m_currentSnapshot->revision : 0) == before) {
        persistAutosave();
    }
    setStatus(fits ? "Remembered this profile match for future review."
                   : "Remembered this profile match for future review. The profile value does "
                     "not fit this field, so it was not written.");
}

} // namespace orvane
