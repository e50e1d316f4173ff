#include "core/assistant/detail/SuggestionPasses.h"

#include "core/assistant/FormAssistantEngine.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/assistant/detail/TemplateKeywords.h"
#include "core/common/Text.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/semantics/BoxFit.h"
#include "core/semantics/BoxLabel.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/GenericValidationRules.h"

namespace orvane::FormAssistantEngine::detail {

namespace {

constexpr double ruleScore = 1.0;
constexpr double pageContextScore = 0.62;

FieldIDs coveredBy(const std::vector<FormAssistantSuggestion>& list)
{
    FieldIDs ids;
    for (const auto& suggestion : list) {
        ids.insert(suggestion.fieldID);
    }
    return ids;
}

Confidence ruleConfidence(const SuggestionRun& run, const ProfileFieldDefinition& definition,
                          Confidence withoutValue)
{
    return run.call.hasValue(definition.id) ? Confidence::high : withoutValue;
}

bool isIn(std::string_view id, std::initializer_list<std::string_view> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool isDateField(std::string_view id)
{
    return isIn(id, {"date", "date_of_birth", "start_date"});
}

// Profile fields of one kind of value: a box that asks for one of them may be offered another.
bool sameKind(std::string_view asked, std::string_view offered)
{
    const auto bothIn = [&](std::initializer_list<std::string_view> ids) {
        return isIn(asked, ids) && isIn(offered, ids);
    };
    return asked == offered || bothIn({"date", "date_of_birth", "start_date"}) ||
           bothIn({"ssn", "ein", "itin", "sin", "ftin"}) || bothIn({"business_name", "dba_name"});
}

bool hasAnyWord(const std::vector<std::string>& words, std::initializer_list<std::string_view> any)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return isIn(word, any); });
}

bool hasLetters(std::string_view value)
{
    return std::any_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               static_cast<unsigned char>(c) >= 0x80;
    });
}

// Why a box cannot take the value at all, by what its own label asks: an amount or a count
// takes no name or street, a "type of" box no name, a prefix, a title or an agency no person's
// name, an initial no whole name.
bool asksAnotherKind(const SuggestionRun& run, std::size_t index, std::string_view id)
{
    const auto words = run.call.ownLabelWords(index);
    const auto value = run.call.value(id);
    const std::string wordText = LabelWords::wordText(Text::join(words, " "));
    const bool quantity =
        hasAnyWord(words,
                   {"amount",   "income", "employees", "total",     "salary",     "wages",  "wage",
                    "dollars",  "fee",    "fees",      "percent",   "percentage", "gross",  "net",
                    "quantity", "price",  "cost",      "extension", "ext",        "revenue"}) ||
        LabelWords::containsWordText(wordText, LabelWords::wordText("number of"));
    if (quantity && (value ? hasLetters(*value)
                           : !isIn(id, {"ssn", "ein", "itin", "sin", "phone", "zip", "bank_routing",
                                        "bank_account", "business_code"}))) {
        return true;
    }
    if (hasAnyWord(words, {"type", "kind", "category", "classification"}) &&
        !isIn(id, {"entity_type", "bank_account_type", "filing_status", "citizenship_status",
                   "tax_residency"})) {
        return true;
    }
    const bool personName =
        isIn(id, {"full_name", "first_name", "last_name", "middle_name", "signature"});
    if (personName &&
        hasAnyWord(words, {"prefix",       "suffix",       "title",    "salutation",  "agency",
                           "organization", "organisation", "company",  "firm",        "institution",
                           "school",       "bank",         "business", "department",  "office",
                           "hospital",     "facility",     "court",    "corporation", "association",
                           "university",   "college"})) {
        return true;
    }
    // "Middle Initial" asks for a letter; "First name and middle initial" still for a name.
    if (personName && hasAnyWord(words, {"initial", "initials"}) && !hasAnyWord(words, {"name"}) &&
        (id != "middle_name" ||
         (value && Text::graphemeCount(Text::trimmedOfWhiteSpaceAndLineBreaks(*value)) > 2))) {
        return true;
    }
    if (run.call.statesDateLayout(index) && !isDateField(id)) {
        return true;
    }
    // A list takes one of its options.
    const PDFFormField& field = run.fields[index];
    return value && field.kind.type == PDFFormField::Kind::Type::choice &&
           !field.kind.options.empty() && !BoxFit::isOption(*value, field.kind.options);
}

} // namespace

SuggestionRun::SuggestionRun(SuggestionCall& runCall, std::span<const PDFFormField> runFields,
                             const std::optional<std::string>& runFormID,
                             std::span<const ProfileFieldDefinition> runSchema,
                             const std::map<std::string, std::string>& runConfirmedMappings)
    : call(runCall), fields(runFields), formID(runFormID), schema(runSchema),
      confirmedMappings(runConfirmedMappings)
{
    for (std::size_t index = 0; index < fields.size(); ++index) {
        firstIndex.emplace(fields[index].id, index);
    }
}

std::optional<std::size_t> SuggestionRun::indexOf(std::string_view fieldID) const
{
    const auto found = firstIndex.find(fieldID);
    return found == firstIndex.end() ? std::nullopt : std::optional(found->second);
}

bool SuggestionRun::chosenByUser(const FormAssistantSuggestion& suggestion) const
{
    return confirmedIDs.contains(suggestion.fieldID) || curatedIDs.contains(suggestion.fieldID);
}

void addConfirmed(SuggestionRun& run)
{
    for (const auto& [fieldID, profileFieldID] : run.confirmedMappings) {
        const auto index = run.indexOf(fieldID);
        const auto* definition = run.call.definition(profileFieldID);
        if (!index || definition == nullptr) {
            continue;
        }
        run.confirmed.push_back(run.call.suggestion(
            *index, *definition, ruleConfidence(run, *definition, Confidence::low),
            Reason::knownFormRule, ruleScore));
    }
    run.confirmedIDs = coveredBy(run.confirmed);
}

void addKnownFormRules(SuggestionRun& run)
{
    // The mapper reads each field's own label first, then, for a field whose own label it does
    // not match, the whole name.
    std::vector<FieldSemanticMapper::FieldSemanticSubject> ownSubjects;
    ownSubjects.reserve(run.fields.size());
    for (std::size_t index = 0; index < run.fields.size(); ++index) {
        const PDFFormField& field = run.fields[index];
        ownSubjects.push_back({field.id, field.displayName,
                               run.call.isGrouped(index) ? std::string_view(run.call.leaf(index))
                                                         : std::string_view(field.fieldName),
                               field.semanticKind});
    }
    run.ownMatches = FieldSemanticMapper::suggestMappings(
        std::span<const FieldSemanticMapper::FieldSemanticSubject>(ownSubjects), run.schema);
    for (const auto& match : run.ownMatches) {
        if (const auto index = run.indexOf(match.fieldID)) {
            run.call.markOwnLabelNamed(*index);
        }
    }
    for (std::size_t index = 0; index < run.fields.size(); ++index) {
        const PDFFormField& field = run.fields[index];
        if (run.confirmedIDs.contains(field.id) || field.semanticProfileFieldID) {
            continue;
        }
        const auto& id = run.call.templateID(index);
        const auto* definition = id ? run.call.definition(*id) : nullptr;
        if (definition != nullptr) {
            run.fromTemplate.push_back(run.call.suggestion(
                index, *definition, ruleConfidence(run, *definition, Confidence::low),
                Reason::knownFormRule, ruleScore));
        }
    }
    run.templateIDs = coveredBy(run.fromTemplate);
    for (std::size_t index = 0; index < run.fields.size(); ++index) {
        if (run.templateIDs.contains(run.fields[index].id) && run.call.sharedTemplateID(index)) {
            run.sharedLabel.insert(index);
        }
    }
}

void addLabelMatches(SuggestionRun& run)
{
    std::vector<std::pair<FieldSemanticMatch, bool>> labelMatches; // match, from the group name
    {
        const auto byField = [](const std::vector<FieldSemanticMatch>& matches) {
            std::unordered_map<std::string_view, const FieldSemanticMatch*> found;
            for (const auto& match : matches) {
                found.emplace(match.fieldID, &match); // first wins
            }
            return found;
        };
        const auto wholeMatches = FieldSemanticMapper::suggestMappings(run.fields, run.schema);
        const auto own = byField(run.ownMatches);
        const auto whole = byField(wholeMatches);
        std::set<std::string_view> done;
        for (const auto& field : run.fields) {
            if (!done.insert(field.id).second) {
                continue;
            }
            if (const auto ownMatch = own.find(field.id); ownMatch != own.end()) {
                labelMatches.emplace_back(*ownMatch->second, false);
            } else if (const auto wholeMatch = whole.find(field.id); wholeMatch != whole.end()) {
                labelMatches.emplace_back(*wholeMatch->second, true);
            }
        }
    }
    for (const auto& [match, fromGroupName] : labelMatches) {
        if (run.confirmedIDs.contains(match.fieldID) || run.templateIDs.contains(match.fieldID)) {
            continue;
        }
        const auto index = run.indexOf(match.fieldID);
        const auto* matched = run.call.definition(match.profileFieldID);
        if (!index || matched == nullptr) {
            continue;
        }
        if (const auto* context = run.call.contextDefinition(*index)) {
            run.fromLabels.push_back(run.call.suggestion(
                *index, *context,
                run.call.hasValue(context->id) ? Confidence::medium : Confidence::low,
                Reason::pageContext, std::max(match.score, pageContextScore)));
            continue;
        }
        const ProfileFieldDefinition* proposed = matched;
        bool shared = fromGroupName;
        if (const auto& id = run.call.templateID(*index)) {
            if (const auto* fromRules = run.call.definition(*id)) {
                proposed = fromRules;
                shared = run.call.sharedTemplateID(*index);
            }
        }
        if (shared) {
            run.sharedLabel.insert(*index);
        }
        const Reason reason = run.call.reason(*index, *proposed);
        run.fromLabels.push_back(run.call.suggestion(
            *index, *proposed,
            suggestionConfidence(match.score, reason, run.call.hasValue(proposed->id)), reason,
            match.score));
    }
    run.labelIDs = coveredBy(run.fromLabels);
}

void addCurated(SuggestionRun& run)
{
    for (std::size_t index = 0; index < run.fields.size(); ++index) {
        const PDFFormField& field = run.fields[index];
        if (run.confirmedIDs.contains(field.id) || !field.semanticProfileFieldID) {
            continue;
        }
        if (const auto* definition = run.call.definition(*field.semanticProfileFieldID)) {
            run.curated.push_back(run.call.suggestion(
                index, *definition, ruleConfidence(run, *definition, Confidence::medium),
                Reason::knownFormRule, ruleScore));
        }
    }
    run.curatedIDs = coveredBy(run.curated);
}

void addPageText(SuggestionRun& run)
{
    for (std::size_t index = 0; index < run.fields.size(); ++index) {
        const PDFFormField& field = run.fields[index];
        if (run.confirmedIDs.contains(field.id) || run.templateIDs.contains(field.id) ||
            run.labelIDs.contains(field.id) || field.semanticProfileFieldID) {
            continue;
        }
        if (const auto* context = run.call.contextDefinition(index)) {
            run.fromPageText.push_back(run.call.suggestion(
                index, *context,
                run.call.hasValue(context->id) ? Confidence::medium : Confidence::low,
                Reason::pageContext, pageContextScore));
        }
    }
}

void merge(SuggestionRun& run)
{
    run.merged = std::move(run.confirmed);
    run.merged.insert(run.merged.end(), run.curated.begin(), run.curated.end());
    for (auto* list : {&run.fromTemplate, &run.fromLabels}) {
        for (auto& suggestion : *list) {
            if (!run.curatedIDs.contains(suggestion.fieldID)) {
                run.merged.push_back(std::move(suggestion));
            }
        }
    }
    run.merged.insert(run.merged.end(), run.fromPageText.begin(), run.fromPageText.end());
}

// A name shared by a whole group of fields is no box's own label: it gives its profile field to
// the group's first field at most, and never with high confidence.
void limitSharedLabels(SuggestionRun& run)
{
    std::set<std::pair<std::string_view, std::string_view>> given;
    std::set<std::size_t> dropped;
    for (const std::size_t index : run.sharedLabel) { // in field order
        const auto& field = run.fields[index];
        const auto suggestion = std::find_if(run.merged.begin(), run.merged.end(),
                                             [&](const auto& s) { return s.fieldID == field.id; });
        if (suggestion == run.merged.end() || run.curatedIDs.contains(field.id)) {
            continue;
        }
        if (!given.emplace(run.call.parent(index), suggestion->profileFieldID).second) {
            dropped.insert(index);
            continue;
        }
        suggestion->confidence = std::min(suggestion->confidence, Confidence::medium);
    }
    std::erase_if(run.merged, [&](const FormAssistantSuggestion& suggestion) {
        const auto index = run.indexOf(suggestion.fieldID);
        return index && dropped.contains(*index) && !run.confirmedIDs.contains(suggestion.fieldID);
    });
}

void limitCombinedLines(SuggestionRun& run)
{
    for (auto& suggestion : run.merged) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (index && !run.chosenByUser(suggestion) &&
            isCombinedLinePart(suggestion.profileFieldID) && run.call.isCombinedLine(*index)) {
            suggestion.confidence = std::min(suggestion.confidence, Confidence::medium);
        }
    }
}

// A keyword or an alias never gives a value to another party's box, nor to a box its label
// keeps for something else.
void keepToOwnParty(SuggestionRun& run)
{
    std::erase_if(run.merged, [&](const FormAssistantSuggestion& suggestion) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (!index || run.chosenByUser(suggestion)) {
            return false;
        }
        if (run.call.namesAnotherPerson(*index)) {
            return true;
        }
        // A box kept for another value ("Address Line 2" offered the street) is left to be
        // given the value its own label asks for.
        const auto* asked = run.call.askedDefinition(*index);
        return !run.call.mayHold(*index, suggestion.profileFieldID) &&
               (asked == nullptr || asked->id == suggestion.profileFieldID ||
                !run.call.mayHold(*index, asked->id));
    });
}

// A proposal is of the kind the box asks for: a label that names another profile field ("First
// Name", "ZIP", "E-mail") gets that field or nothing, and a box that cannot take the value gets
// nothing.
void keepToBoxKind(SuggestionRun& run)
{
    std::vector<FormAssistantSuggestion> kept;
    kept.reserve(run.merged.size());
    for (auto& suggestion : run.merged) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (!index || run.chosenByUser(suggestion)) {
            kept.push_back(std::move(suggestion));
            continue;
        }
        const PDFFormField& field = run.fields[*index];
        // A known form's own machine name names its box exactly, unless the box's own label
        // names another value (an older revision numbers its boxes otherwise).
        const auto* named = run.call.askedDefinition(*index);
        const bool machineNamed =
            knownRawFieldProfileFieldID(field, run.formID) == suggestion.profileFieldID &&
            (named == nullptr || !LabelWords::isRealLabel(field.displayName) ||
             sameKind(named->id, suggestion.profileFieldID));
        const auto* asked = machineNamed ? nullptr : named;
        // A combined line ("City, state, and ZIP code") asks for all its parts; any is a clue.
        const bool combined = asked != nullptr && isCombinedLinePart(asked->id) &&
                              isCombinedLinePart(suggestion.profileFieldID) &&
                              run.call.isCombinedLine(*index);
        // A label read without its numbering ("Address Line 2" as "Address Line") may seem to
        // ask for a value the box cannot hold; the offered value then speaks for itself.
        const bool askedFits =
            asked != nullptr && (run.call.mayHold(*index, asked->id) ||
                                 !run.call.mayHold(*index, suggestion.profileFieldID));
        if (askedFits && !combined && !sameKind(asked->id, suggestion.profileFieldID)) {
            if (!run.call.mayHold(*index, asked->id) || asksAnotherKind(run, *index, asked->id)) {
                continue;
            }
            // The box's own label naming its value whole is as sure as a keyword match.
            const bool sure = run.call.hasValue(asked->id) && run.call.hasRealOwnLabel(*index) &&
                              run.call.labelNamesWhole(*index, *asked) &&
                              run.call.fitsBox(*index, asked->id);
            kept.push_back(run.call.suggestion(*index, *asked,
                                               sure                           ? Confidence::high
                                               : run.call.hasValue(asked->id) ? Confidence::medium
                                                                              : Confidence::low,
                                               Reason::alias, suggestion.score));
            continue;
        }
        if (!machineNamed && asksAnotherKind(run, *index, suggestion.profileFieldID)) {
            continue;
        }
        kept.push_back(std::move(suggestion));
    }
    run.merged = std::move(kept);
}

// A value is written without asking only where the box's own real label names it whole and the
// value fits the box; otherwise it stays a proposal for review.
void holdWritesToTheRule(SuggestionRun& run)
{
    for (auto& suggestion : run.merged) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (!index || run.chosenByUser(suggestion) || suggestion.confidence != Confidence::high) {
            continue;
        }
        // A known form's own machine name is no keyword: it names its box exactly.
        if (knownRawFieldProfileFieldID(run.fields[*index], run.formID) ==
            suggestion.profileFieldID) {
            continue;
        }
        const auto* definition = run.call.definition(suggestion.profileFieldID);
        if (definition == nullptr || !run.call.hasRealOwnLabel(*index) ||
            !run.call.labelNamesWhole(*index, *definition) ||
            !run.call.fitsBox(*index, suggestion.profileFieldID)) {
            suggestion.confidence = Confidence::medium;
        }
        // "Name(s)" may take more people than the person.
        const auto texts = run.call.texts(*index);
        if (BoxLabel::namesSeveral(texts.displayName) ||
            (!run.call.hasRealOwnLabel(*index) && BoxLabel::namesSeveral(texts.printedLabel))) {
            suggestion.confidence = Confidence::medium;
        }
        // A bare "Date" nothing printed ties to the person's own signature may be any date.
        if (suggestion.profileFieldID == "date" &&
            run.call.bareDate(*index) == BoxLabel::BareDate::unknown) {
            suggestion.confidence = Confidence::medium;
        }
    }
}

void keepProposalsThatPass(SuggestionRun& run)
{
    static const FormValidationRuleList rules = GenericValidationRules::all();
    std::set<std::size_t> splitBoxes;
    for (const auto& split : ProfileIdentifierSegments::splitsByLayout(run.fields)) {
        splitBoxes.insert(split.boxes.begin(), split.boxes.end());
    }
    std::erase_if(run.merged, [&](const FormAssistantSuggestion& suggestion) {
        const auto index = run.indexOf(suggestion.fieldID);
        const auto value = run.call.value(suggestion.profileFieldID);
        // A combined line ("City, state, and ZIP code") takes each part only as a clue.
        if (!index || !value || suggestion.confidence == Confidence::high ||
            run.chosenByUser(suggestion) || splitBoxes.contains(*index) ||
            (isCombinedLinePart(suggestion.profileFieldID) && run.call.isCombinedLine(*index))) {
            return false;
        }
        // The box as it would be with the value in it, judged alone by its own checks.
        PDFFormField filled = run.fields[*index];
        filled.value = *value;
        const std::span<const PDFFormField> alone(&filled, 1);
        return std::ranges::any_of(rules, [&](const auto& rule) {
            return std::ranges::any_of(rule->validateInContext(filled, alone, run.call.contexts()),
                                       [&](const ValidationIssue& issue) {
                                           return issue.fieldID == filled.id &&
                                                  issue.severity != ValidationIssue::Severity::info;
                                       });
        });
    });
}

void oneBoxPerKind(SuggestionRun& run)
{
    // The boxes of a number split over boxes side by side share its kind by design.
    std::set<std::size_t> splitBoxes;
    for (const auto& split : ProfileIdentifierSegments::splitsByLayout(run.fields)) {
        splitBoxes.insert(split.boxes.begin(), split.boxes.end());
    }
    // Profile field and own label to the names of the fields whose boxes carry both; widgets of
    // one field are one box. A copy that says whose it is ("from Section 1", "If different")
    // reads otherwise and is told apart by that.
    std::map<std::pair<std::string, std::vector<std::string>>, std::set<std::string_view>> carriers;
    for (const auto& suggestion : run.merged) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (index && !splitBoxes.contains(*index)) {
            carriers[{suggestion.profileFieldID, run.call.ownLabelWords(*index)}].insert(
                run.fields[*index].fieldName);
        }
    }
    for (auto& suggestion : run.merged) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (!index || run.chosenByUser(suggestion) || splitBoxes.contains(*index) ||
            suggestion.confidence != Confidence::high ||
            suggestion.reason == Reason::knownFormRule) {
            continue;
        }
        const auto found =
            carriers.find({suggestion.profileFieldID, run.call.ownLabelWords(*index)});
        if (found != carriers.end() && found->second.size() > 1) {
            suggestion.confidence = Confidence::medium;
        }
    }
}

// An SSN or EIN split over boxes side by side: the box best suggested for the number brings the
// rest of its run, whatever their own labels say (often nothing, or "Last 4 digits"). A run one
// of whose boxes names another person ("Mother's Social Security Number", then "Second 2
// digits", "Last 4 digits") is that person's whole.
void spreadSplitIdentifiers(SuggestionRun& run)
{
    auto& merged = run.merged;
    for (const auto& split : ProfileIdentifierSegments::splitsByLayout(run.fields)) {
        const auto inSplit = [&](const FormAssistantSuggestion& suggestion) {
            return std::ranges::any_of(
                split.boxes, [&](std::size_t i) { return run.fields[i].id == suggestion.fieldID; });
        };
        if (std::ranges::any_of(split.boxes,
                                [&](std::size_t i) { return run.call.namesAnotherPerson(i); })) {
            std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
                return inSplit(suggestion) && !run.chosenByUser(suggestion);
            });
            continue;
        }
        std::optional<FormAssistantSuggestion> lead;
        for (const auto& suggestion : merged) {
            if (suggestion.profileFieldID == split.profileFieldID && inSplit(suggestion) &&
                (!lead || suggestion.confidence > lead->confidence)) {
                lead = suggestion;
            }
        }
        const auto* definition = run.call.definition(split.profileFieldID);
        if (definition == nullptr) {
            continue;
        }
        // Boxes whose labels name nothing ("Field 11") are named by the line printed over them,
        // as surely as that line names the number.
        if (!lead || lead->confidence < Confidence::high) {
            for (const std::size_t i : split.boxes) {
                if (run.confirmedIDs.contains(run.fields[i].id) ||
                    run.curatedIDs.contains(run.fields[i].id)) {
                    continue;
                }
                if (const auto named = run.call.printedLabelNames(i, *definition)) {
                    const Confidence confidence =
                        run.call.hasValue(definition->id) ? *named : Confidence::low;
                    if (!lead || confidence > lead->confidence) {
                        lead = run.call.suggestion(i, *definition, confidence, Reason::alias,
                                                   ruleScore);
                    }
                    break;
                }
            }
        }
        if (!lead) {
            continue;
        }
        std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
            return inSplit(suggestion) && !run.confirmedIDs.contains(suggestion.fieldID);
        });
        for (const std::size_t i : split.boxes) {
            if (!run.confirmedIDs.contains(run.fields[i].id)) {
                merged.push_back(run.call.suggestion(i, *definition, lead->confidence, lead->reason,
                                                     lead->score));
            }
        }
    }
}

// A W-9 takes one taxpayer identification number: the SSN, or the EIN where the profile's
// business name goes on the form. The other number stays a suggestion for review.
void oneTaxpayerNumber(SuggestionRun& run)
{
    if (!run.formID || *run.formID != "w9") {
        return;
    }
    const auto sure = [&](std::string_view profileFieldID) {
        return std::any_of(run.merged.begin(), run.merged.end(), [&](const auto& suggestion) {
            return suggestion.profileFieldID == profileFieldID && suggestion.hasProfileValue &&
                   suggestion.confidence == Confidence::high;
        });
    };
    if (sure("ssn") && sure("ein")) {
        const std::string_view other = sure("business_name") ? "ssn" : "ein";
        for (auto& suggestion : run.merged) {
            if (suggestion.profileFieldID == other &&
                !run.confirmedIDs.contains(suggestion.fieldID)) {
                suggestion.confidence = std::min(suggestion.confidence, Confidence::medium);
            }
        }
    }
}

// A profile value is text: a check box, radio button, push button or signature never takes one,
// whatever its label.
void dropButtons(SuggestionRun& run)
{
    std::erase_if(run.merged, [&](const FormAssistantSuggestion& suggestion) {
        const auto index = run.indexOf(suggestion.fieldID);
        if (!index) {
            return false;
        }
        const auto& kind = run.fields[*index].kind;
        return kind.isButtonLike() || kind.type == PDFFormField::Kind::Type::button ||
               kind.type == PDFFormField::Kind::Type::signature;
    });
}

std::vector<FormAssistantSuggestion> sortedSuggestions(SuggestionRun& run)
{
    // Labels compared by scalar values after composition; each key is composed once.
    std::vector<std::pair<std::string, FormAssistantSuggestion>> keyed;
    keyed.reserve(run.merged.size());
    for (auto& suggestion : run.merged) {
        keyed.emplace_back(Text::nfc(suggestion.fieldLabel), std::move(suggestion));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.hasProfileValue != b.second.hasProfileValue) {
            return a.second.hasProfileValue;
        }
        if (a.second.confidence != b.second.confidence) {
            return a.second.confidence > b.second.confidence;
        }
        return a.first < b.first; // UTF-8 byte order is scalar-value order
    });
    std::vector<FormAssistantSuggestion> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) {
        sorted.push_back(std::move(entry.second));
    }
    return sorted;
}

} // namespace orvane::FormAssistantEngine::detail
