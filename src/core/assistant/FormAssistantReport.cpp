/*
 * Counts a report's suggestions by how they may be applied, and converts the report to and from
 * JSON. The suggestion counts are worked out from the list on each call and are not written out,
 * so they follow whatever list was loaded. Writer and reader share their key names and have to
 * change together, while nested suggestions, guidance, warnings and the diagnostic go through
 * converters of their own.
 */
#include "core/assistant/FormAssistantReport.h"

#include <algorithm>

#include "core/common/Decoding.h"

namespace orvane {

namespace {

// Each caller passes its own lambda, hence the template. The cast is there because count_if
// returns a signed type.
template <typename Predicate>
std::size_t countSuggestions(const std::vector<FormAssistantSuggestion>& suggestions,
                             Predicate predicate)
{
    return static_cast<std::size_t>(
        std::count_if(suggestions.begin(), suggestions.end(), predicate));
}

} // namespace

// A suggestion without a saved value is in neither this count nor sensitiveSuggestionCount, so the
// two need not add up to the list size. Of five suggestions, two without a value and one of the
// others sensitive, this gives 2 and the sensitive count 1.
std::size_t FormAssistantReport::safeSuggestionCount() const
{
    return countSuggestions(suggestions, [](const auto& s) {
        return s.hasProfileValue && !s.requiresSensitiveConfirmation;
    });
}

// Adds high confidence to the two conditions of safeSuggestionCount, so the result can't exceed
// that count.
std::size_t FormAssistantReport::highConfidenceSafeSuggestionCount() const
{
    return countSuggestions(suggestions,
                            [](const auto& s) { return s.isHighConfidenceSafeFill(); });
}

std::size_t FormAssistantReport::sensitiveSuggestionCount() const
{
    return countSuggestions(suggestions, [](const auto& s) {
        return s.hasProfileValue && s.requiresSensitiveConfirmation;
    });
}

void to_json(Json& json, const FormAssistantReport& report)
{
    json = Json::object();
    // An absent id is written as null, not left out, because from_json rejects a report that lacks
    // the key.
    json["formID"] = report.formID ? Json(*report.formID) : Json(nullptr);
    json["fieldCount"] = report.fieldCount;
    json["requiredCount"] = report.requiredCount;
    json["filledCount"] = report.filledCount;
    json["semanticFieldCount"] = report.semanticFieldCount;
    json["amountFieldCount"] = report.amountFieldCount;
    json["boxFieldCount"] = report.boxFieldCount;
    json["lineItemFieldCount"] = report.lineItemFieldCount;
    json["checkboxGroupFieldCount"] = report.checkboxGroupFieldCount;
    json["suggestions"] = report.suggestions;
    json["guidance"] = report.guidance;
    json["validationIssueCount"] = report.validationIssueCount;
    json["validationErrorCount"] = report.validationErrorCount;
    json["validationWarningCount"] = report.validationWarningCount;
    json["exportWarnings"] = report.exportWarnings;
    if (report.pdfDiagnostic) {
        json["pdfDiagnostic"] = *report.pdfDiagnostic;
    }
}

void from_json(const Json& json, FormAssistantReport& report)
{
    using Decoding::required;
    Decoding::object(json, "an assistant report");
    // Reading fills a local report, so a throw at a later key leaves the caller's object as it
    // was.
    FormAssistantReport result;
    // Separates a missing key from a null one: the missing key fails here, while null passes this
    // test and reaches the optional read below.
    if (!json.contains("formID")) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"formID\".");
    }
    result.formID = Decoding::optional<std::string>(json, "formID");
    result.fieldCount = required<std::size_t>(json, "fieldCount");
    result.requiredCount = required<std::size_t>(json, "requiredCount");
    result.filledCount = required<std::size_t>(json, "filledCount");
    result.semanticFieldCount = required<std::size_t>(json, "semanticFieldCount");
    result.amountFieldCount = required<std::size_t>(json, "amountFieldCount");
    result.boxFieldCount = required<std::size_t>(json, "boxFieldCount");
    result.lineItemFieldCount = required<std::size_t>(json, "lineItemFieldCount");
    result.checkboxGroupFieldCount = required<std::size_t>(json, "checkboxGroupFieldCount");
    result.suggestions = required<std::vector<FormAssistantSuggestion>>(json, "suggestions");
    result.guidance = required<std::vector<FormAssistantGuidanceItem>>(json, "guidance");
    result.validationIssueCount = required<std::size_t>(json, "validationIssueCount");
    result.validationErrorCount = required<std::size_t>(json, "validationErrorCount");
    result.validationWarningCount = required<std::size_t>(json, "validationWarningCount");
    result.exportWarnings = required<std::vector<FormExportReviewWarning>>(json, "exportWarnings");
    // A null diagnostic counts as a missing one and leaves the optional empty.
    if (const auto found = json.find("pdfDiagnostic"); found != json.end() && !found->is_null()) {
        result.pdfDiagnostic = found->get<PDFFormDiagnosticReport>();
    }
    report = std::move(result);
}

} // namespace orvane
