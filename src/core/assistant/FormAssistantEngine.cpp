/*
 * Proposes which profile values belong in which form fields, and builds the assistant's report
 * around those proposals. One private pipeline, suggestions(), gathers candidates and narrows them
 * in a fixed order of passes over a shared run. suggestProfileFills exposes its result,
 * executableProfileFills keeps what may be written now, and profileBindings runs it with made-up
 * values to learn which field stands for which profile entry. makeReport adds export warnings,
 * guidance and counts. Nothing here writes to a field.
 */
#include "core/assistant/FormAssistantEngine.h"

#include "core/assistant/FormAssistantTemplateRules.h"
#include "core/assistant/detail/SuggestionPasses.h"
#include "core/assistant/detail/TemplateKeywords.h"
#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/semantics/LabelWords.h"

namespace orvane::FormAssistantEngine {

namespace {

using Confidence = FormAssistantSuggestionConfidence;
using Reason = FormAssistantSuggestionReason;

// Inclusive lower bound: an alias match scoring 0.85 is high, one scoring 0.84 is medium.
constexpr double highAliasScore = 0.85;

// Says whether the pipeline runs its oneTaxpayerNumber pass: filling asks for oneForAW9, reading
// bindings asks for all.
enum class TaxpayerNumbers { oneForAW9, all };

std::vector<FormAssistantSuggestion>
suggestions(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
            const std::optional<FormProfileValueSet>& profileValueSet,
            std::span<const ProfileFieldDefinition> schema,
            const std::map<std::string, PDFFieldContext>& fieldContexts,
            const std::map<std::string, std::string>& confirmedProfileMappings,
            TaxpayerNumbers taxpayerNumbers)
{
    detail::SuggestionCall call(fields, formID, profileValueSet, schema, fieldContexts);
    detail::SuggestionRun run(call, fields, formID, schema, confirmedProfileMappings);
    // Five sources, strongest first, then the judgement of each box by its own label, party and
    // kind.
    detail::addConfirmed(run);
    // The sources are added before merge, and the narrowing passes come after it. The passes share
    // one run, so moving one changes what the later ones get to see.
    detail::addKnownFormRules(run);
    detail::addLabelMatches(run);
    detail::addCurated(run);
    detail::addPageText(run);
    detail::merge(run);
    detail::limitSharedLabels(run);
    detail::limitCombinedLines(run);
    detail::keepToOwnParty(run);
    detail::keepToBoxKind(run);
    detail::holdWritesToTheRule(run);
    detail::spreadSplitIdentifiers(run);
    // Skipped for profileBindings, which wants every number field recognised even where a fill
    // would propose just one.
    if (taxpayerNumbers == TaxpayerNumbers::oneForAW9) {
        detail::oneTaxpayerNumber(run);
    }
    detail::dropButtons(run);
    detail::oneBoxPerKind(run);
    detail::keepProposalsThatPass(run);
    return detail::sortedSuggestions(run);
}

} // namespace

FormAssistantSuggestionConfidence
suggestionConfidence(double score, FormAssistantSuggestionReason reason, bool hasProfileValue)
{
    // Comes before the reason is looked at: without a value to write, even an exactFieldName match
    // is low.
    if (!hasProfileValue) {
        return Confidence::low;
    }
    switch (reason) {
    case Reason::exactFieldName:
    case Reason::knownFormRule:
        return Confidence::high;
    case Reason::alias:
        // The score matters for this reason alone; the other cases return a fixed level.
        return score >= highAliasScore ? Confidence::high : Confidence::medium;
    case Reason::pageContext:
        return Confidence::medium;
    // Having a value says nothing about how well the field matched, so this reason falls through
    // to low.
    case Reason::valueAvailable:
        break;
    }
    return Confidence::low;
}

std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  const std::optional<std::string>& formID)
{
    // The rule lookup gets both the field and its matching text reduced to words, prepared here so
    // callers need not know that form.
    return detail::templateProfileFieldID(field, LabelWords::wordText(detail::matchText(field)),
                                          formID);
}

std::vector<FormAssistantSuggestion>
suggestProfileFills(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                    const std::optional<FormProfileValueSet>& profileValueSet,
                    std::span<const ProfileFieldDefinition> schema,
                    const std::map<std::string, PDFFieldContext>& fieldContexts,
                    const std::map<std::string, std::string>& confirmedProfileMappings)
{
    return suggestions(fields, formID, profileValueSet, schema, fieldContexts,
                       confirmedProfileMappings, TaxpayerNumbers::oneForAW9);
}

// Narrows the suggestions to those that can be applied without asking. The value set is required
// here, unlike in suggestProfileFills, because each suggestion kept must have text to write.
std::vector<FormAssistantSuggestion>
executableProfileFills(std::span<const PDFFormField> fields,
                       const std::optional<std::string>& formID,
                       const FormProfileValueSet& profileValueSet, bool includeSensitive,
                       std::span<const ProfileFieldDefinition> schema,
                       const std::map<std::string, PDFFieldContext>& fieldContexts,
                       const std::map<std::string, std::string>& confirmedProfileMappings)
{
    auto suggestions = suggestProfileFills(fields, formID, profileValueSet, schema, fieldContexts,
                                           confirmedProfileMappings);
    std::erase_if(suggestions, [&](const FormAssistantSuggestion& suggestion) {
        // includeSensitive is passed on to the suggestion, which decides for itself whether it may
        // be applied.
        if (!suggestion.canAutoApply(includeSensitive)) {
            return true;
        }
        const auto value = profileValueSet.values.find(suggestion.profileFieldID);
        // The end test must come first, as value->second is invalid when the profile has no such
        // entry. A value of spaces counts as nothing to write, so its suggestion is dropped too.
        return value == profileValueSet.values.end() || Text::isBlank(value->second);
    });
    return suggestions;
}

// Maps field id to profile field id, for reading a filled form back into a profile. Several fields
// may point to the same profile entry, but each field has one entry at most.
std::map<std::string, std::string>
profileBindings(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                std::span<const ProfileFieldDefinition> schema,
                const std::map<std::string, PDFFieldContext>& fieldContexts,
                const std::map<std::string, std::string>& confirmedProfileMappings)
{
    // A value for every profile field, so confidence says only how well the field is named.
    FormProfileValueSet everyValue;
    for (const auto& definition : schema) {
        // The placeholder only has to be non-blank. With an empty value set, suggestionConfidence
        // would answer low for everything and no binding would pass the test for high below.
        everyValue.values.emplace(definition.id, "x");
    }
    std::map<std::string, std::string> bindings;
    // Capturing keeps every number the form holds: the W-9's one-number rule is the fill's.
    for (const auto& suggestion : suggestions(fields, formID, everyValue, schema, fieldContexts,
                                              confirmedProfileMappings, TaxpayerNumbers::all)) {
        if (suggestion.confidence == Confidence::high) {
            // emplace keeps the first entry, so if a field came up twice, the one earlier in the
            // sorted suggestions would win.
            bindings.emplace(suggestion.fieldID, suggestion.profileFieldID);
        }
    }
    return bindings;
}

// Suggestions are made against the default schema, and those of low confidence stay in the report.
// The counts start from the report's initial values and overlap: a required, filled amount field
// adds one each to semanticFieldCount, amountFieldCount, requiredCount and filledCount.
FormAssistantReport makeReport(std::span<const PDFFormField> fields,
                               const std::optional<std::string>& formID,
                               std::span<const ValidationIssue> validationIssues,
                               const std::optional<FormProfileValueSet>& profileValueSet,
                               FormExportMode exportMode, bool hasDocument,
                               const std::optional<PDFFormDiagnosticReport>& pdfDiagnostic,
                               const std::map<std::string, PDFFieldContext>& fieldContexts,
                               const std::map<std::string, std::string>& confirmedProfileMappings)
{
    FormAssistantReport report;
    report.formID = formID;
    report.suggestions =
        suggestProfileFills(fields, formID, profileValueSet, ProfileFieldSchema::defaultFields(),
                            fieldContexts, confirmedProfileMappings);
    report.exportWarnings = FormExportReviewEngine::review(hasDocument, fields, validationIssues,
                                                           exportMode, std::nullopt);
    report.guidance = FormAssistantTemplateRules::guidance(formID);
    report.fieldCount = fields.size();
    for (const PDFFormField& field : fields) {
        // Fields without a kind are left out of the semantic counts but still take part in the
        // required and filled counts below.
        if (field.semanticKind) {
            ++report.semanticFieldCount;
            switch (*field.semanticKind) {
            case CuratedFormSemanticKind::amount:
                ++report.amountFieldCount;
                break;
            case CuratedFormSemanticKind::box:
                ++report.boxFieldCount;
                break;
            case CuratedFormSemanticKind::lineItem:
                ++report.lineItemFieldCount;
                break;
            case CuratedFormSemanticKind::checkboxGroup:
                ++report.checkboxGroupFieldCount;
                break;
            // Kinds such as date or email have no counter of their own, so semanticFieldCount can
            // be larger than the four specific counts together.
            default:
                break;
            }
        }
        if (field.isRequired) {
            ++report.requiredCount;
        }
        if (FieldFilling::isFilled(field)) {
            ++report.filledCount;
        }
    }
    report.validationIssueCount = validationIssues.size();
    for (const ValidationIssue& issue : validationIssues) {
        // An issue of another severity would show only in validationIssueCount, so errors and
        // warnings need not add up to that total.
        if (issue.severity == ValidationIssue::Severity::error) {
            ++report.validationErrorCount;
        } else if (issue.severity == ValidationIssue::Severity::warning) {
            ++report.validationWarningCount;
        }
    }
    report.pdfDiagnostic = pdfDiagnostic;
    return report;
}

} // namespace orvane::FormAssistantEngine
