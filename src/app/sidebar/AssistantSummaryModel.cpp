/*
 * Turns form and profile data into what the assistant's sidebar and review sheet display, and
 * carries out the review's decisions. These are free functions without state: a value set and a
 * report are made first, then passed to the functions that derive the summary, the initial
 * selection and the rows. Two paths lead out of a review: applySelectedAssistantSuggestions writes
 * the ticked values to the store, while confirm handles one suggestion and returns a record for
 * the caller to act on. Both take the selection as a set of suggestion ids, so they work across
 * separately built reports.
 */
#include "app/sidebar/AssistantSummaryModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/assistant/FormAssistantEngine.h"
#include "core/common/Text.h"
#include "core/profiles/FormProfileStore.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <algorithm>

namespace orvane::app::AssistantSummaryModel {

namespace {

// The cast settles on one QString::number overload, whichever integer type std::size_t is on the
// platform.
QString digits(std::size_t count)
{
    return QString::number(static_cast<qulonglong>(count));
}

} // namespace

std::optional<FormProfileValueSet> selectedProfileValueSet(const FormProfileStore* profileStore)
{
    if (!profileStore) {
        return std::nullopt;
    }
    const FormProfile* profile = profileStore->selectedProfile();
    if (!profile) {
        return std::nullopt;
    }
    return profileStore->valueSet(*profile);
}

// Gathers the store's current state for the engine. The export mode is fixed to flattenedPDF, so
// the guidance does not follow any export choice made elsewhere.
FormAssistantReport report(const FormWorkspaceStore& store,
                           const std::optional<FormProfileValueSet>& profileValueSet)
{
    return FormAssistantEngine::makeReport(store.fields(), store.formID(), store.validationIssues(),
                                           profileValueSet, FormExportMode::flattenedPDF,
                                           store.document() != nullptr, store.pdfDiagnostic(),
                                           store.fieldContexts(), store.confirmedProfileMappings());
}

AssistantSummaryPresentation summary(const FormAssistantReport& report,
                                     const FormWorkspaceStore& store)
{
    AssistantSummaryPresentation summary;
    summary.title =
        report.formID ? InterfaceLocalization::format("Assistant: %@",
                                                      {toQString(Text::uppercased(*report.formID))})
                      : interfaceLocalized("Assistant");
    // The same test as in actionableSuggestions, so the button appears exactly when the review of
    // this report would have rows.
    summary.showsReviewButton =
        std::any_of(report.suggestions.begin(), report.suggestions.end(),
                    [](const FormAssistantSuggestion& s) { return s.hasProfileValue; });

    summary.metrics.push_back({interfaceLocalized("Fields"), digits(report.fieldCount)});
    // The filled count and the progress come from the live store, the other figures from the
    // report. Pass the store the report was built from, with no edits in between, or the numbers
    // will not match.
    summary.metrics.push_back({interfaceLocalized("Filled"), QString::number(store.filledCount())});
    // Fields and Filled are shown even at zero, while these counts are left out. With 12 fields,
    // none filled, 2 errors and nothing else, the metrics are Fields 12, Filled 0 and Errors 2.
    const auto addIfAny = [&](const char* label, std::size_t count, SidebarTint tint) {
        if (count >= 1) {
            summary.metrics.push_back({interfaceLocalized(label), digits(count), tint});
        }
    };
    addIfAny(interfaceKey("Errors"), report.validationErrorCount, SidebarTint::red);
    addIfAny(interfaceKey("Warnings"), report.validationWarningCount, SidebarTint::orange);
    addIfAny(interfaceKey("Profile"), report.safeSuggestionCount(), SidebarTint::blue);
    addIfAny(interfaceKey("Sensitive"), report.sensitiveSuggestionCount(), SidebarTint::orange);
    summary.progress = store.progress();

    for (const auto& item : report.guidance) {
        // Only the warning severity gets the orange triangle; every other severity takes the
        // secondary tint and the check mark.
        const bool isWarning = item.severity == ValidationIssue::Severity::warning;
        summary.checklist.push_back({interfaceLocalized(toQString(item.detail)),
                                     isWarning ? SidebarTint::orange : SidebarTint::secondary,
                                     isWarning ? "exclamationmark.triangle" : "checkmark.circle"});
    }
    return summary;
}

std::set<std::string> prepareAssistantReview(const FormAssistantReport& report)
{
    std::set<std::string> selection;
    for (const auto& suggestion : report.suggestions) {
        if (suggestion.isHighConfidenceSafeFill()) {
            selection.insert(suggestion.id);
        }
    }
    return selection;
}

std::vector<FormAssistantSuggestion> actionableSuggestions(const FormAssistantReport& report)
{
    std::vector<FormAssistantSuggestion> rows;
    std::copy_if(report.suggestions.begin(), report.suggestions.end(), std::back_inserter(rows),
                 [](const FormAssistantSuggestion& s) { return s.hasProfileValue; });
    return rows;
}

// Covers what the tick box cannot: a suggestion with a value that is neither sensitive nor a
// high-confidence fill. As row enables the tick only for the latter, no row offers both ways of
// applying.
bool canConfirm(const FormAssistantSuggestion& suggestion)
{
    return suggestion.hasProfileValue && !suggestion.requiresSensitiveConfirmation &&
           !suggestion.isHighConfidenceSafeFill();
}

// Returns a copy of the stored value, or nothing when there is no value set or no entry for the
// field. An entry holding an empty string comes back as an empty string, so a caller that treats
// it as missing has to test for that.
std::optional<std::string> profileValue(const FormAssistantSuggestion& suggestion,
                                        const std::optional<FormProfileValueSet>& profileValueSet)
{
    if (!profileValueSet) {
        return std::nullopt;
    }
    const auto found = profileValueSet->values.find(suggestion.profileFieldID);
    if (found == profileValueSet->values.end()) {
        return std::nullopt;
    }
    return found->second;
}

QString previewValue(const FormAssistantSuggestion& suggestion,
                     const std::optional<std::string>& profileValue, bool isRevealed)
{
    // Checked before sensitivity, so a sensitive field without a value reads "No value" instead of
    // hinting that something is hidden.
    if (!profileValue || profileValue->empty()) {
        return interfaceKey(QStringLiteral("No value"));
    }
    if (suggestion.requiresSensitiveConfirmation && !isRevealed) {
        return interfaceKey(QStringLiteral("Hidden sensitive value"));
    }
    return toQString(*profileValue);
}

QString reasonText(FormAssistantSuggestionReason reason)
{
    switch (reason) {
    case FormAssistantSuggestionReason::exactFieldName:
        return interfaceKey(QStringLiteral("Reason: exact field name match"));
    case FormAssistantSuggestionReason::alias:
        return interfaceKey(QStringLiteral("Reason: profile alias match"));
    case FormAssistantSuggestionReason::knownFormRule:
        return interfaceKey(QStringLiteral("Reason: known form rule"));
    case FormAssistantSuggestionReason::pageContext:
        return interfaceKey(QStringLiteral("Reason: page context match"));
    case FormAssistantSuggestionReason::valueAvailable:
        return interfaceKey(QStringLiteral("Reason: profile value available"));
    }
    return {};
}

AssistantSuggestionRowPresentation row(const FormAssistantSuggestion& suggestion,
                                       const std::optional<std::string>& value, bool isRevealed)
{
    AssistantSuggestionRowPresentation row;
    row.suggestionID = suggestion.id;
    row.fieldLabel = interfaceLocalized(toQString(suggestion.fieldLabel));
    QString confidence =
        toQString(FormAssistantSuggestionConfidences::rawValue(suggestion.confidence));
    // Capitalises the first letter, so a raw value of "low" would show as "Low". Indexing needs a
    // non-empty string, so each confidence must have a raw value.
    confidence[0] = confidence[0].toUpper();
    switch (suggestion.confidence) {
    case FormAssistantSuggestionConfidence::low:
        row.confidence = {confidence, SidebarTint::secondary};
        break;
    case FormAssistantSuggestionConfidence::medium:
        row.confidence = {confidence, SidebarTint::orange};
        break;
    case FormAssistantSuggestionConfidence::high:
        row.confidence = {confidence, SidebarTint::green};
        break;
    }
    row.profileLine = toQString(suggestion.profileFieldLabel) + QStringLiteral(": ") +
                      previewValue(suggestion, value, isRevealed);
    row.reasonText = reasonText(suggestion.reason);
    row.decisionDetail = toQString(suggestion.reviewDecisionDetail());
    row.isToggleEnabled = suggestion.isHighConfidenceSafeFill();
    row.canConfirm = canConfirm(suggestion);
    // Does not depend on isRevealed, so the button stays after revealing and can hide the value
    // again.
    row.canReveal = suggestion.requiresSensitiveConfirmation && value && !value->empty();
    return row;
}

int applySelectedAssistantSuggestions(FormWorkspaceStore& store,
                                      const std::optional<FormProfileValueSet>& profileValueSet,
                                      const std::set<std::string>& selection)
{
    if (!profileValueSet) {
        return 0;
    }
    int applied = 0;
    // The report is built before the first write and kept for the whole loop, so updateField does
    // not change which suggestions are visited.
    for (const auto& suggestion : report(store, profileValueSet).suggestions) {
        // Being selected is not enough: the id must still occur in the fresh report and pass the
        // auto-apply test. With A, B and C selected, B gone from the report and C's value now
        // empty, only A is written and the result is 1.
        if (!selection.contains(suggestion.id) || !suggestion.canAutoApply(false)) {
            continue;
        }
        const auto value = profileValue(suggestion, profileValueSet);
        if (!value || value->empty()) {
            continue;
        }
        store.updateField(suggestion.fieldID, *value);
        ++applied;
    }
    return applied;
}

std::optional<ProfileSuggestionConfirmation>
confirm(const FormAssistantSuggestion& suggestion,
        const std::optional<FormProfileValueSet>& profileValueSet, std::set<std::string>& selection)
{
    // Leaving here, or for want of a value just below, does not touch the selection.
    if (!profileValueSet || profileValueSet->values.empty()) {
        return std::nullopt;
    }
    const auto value = profileValue(suggestion, profileValueSet);
    if (!value) {
        return std::nullopt;
    }
    // Dropped before the last check, so a sensitive suggestion is deselected even though no
    // confirmation is returned. It also keeps a value confirmed here from being written again by
    // Apply Selected.
    selection.erase(suggestion.id);
    // A high-confidence fill is not turned away here; canConfirm is what keeps the button off such
    // rows.
    if (!suggestion.hasProfileValue || suggestion.requiresSensitiveConfirmation) {
        return std::nullopt;
    }
    return ProfileSuggestionConfirmation{suggestion.fieldID, suggestion.profileFieldID, *value};
}

} // namespace orvane::app::AssistantSummaryModel
