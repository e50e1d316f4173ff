#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/assistant/FormAssistantSuggestion.h"
#include "core/assistant/FormExportReviewWarning.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/validation/FormAssistantGuidanceItem.h"

namespace orvane {

// The assistant's summary of the open form, rebuilt on demand.
struct FormAssistantReport {
    std::optional<std::string> formID;
    std::size_t fieldCount = 0;
    std::size_t requiredCount = 0;
    // Trimmed value not empty and untrimmed value not exactly "Off".
    std::size_t filledCount = 0;
    std::size_t semanticFieldCount = 0;
    std::size_t amountFieldCount = 0;
    std::size_t boxFieldCount = 0;
    std::size_t lineItemFieldCount = 0;
    std::size_t checkboxGroupFieldCount = 0;
    std::vector<FormAssistantSuggestion> suggestions;
    std::vector<FormAssistantGuidanceItem> guidance;
    std::size_t validationIssueCount = 0;
    std::size_t validationErrorCount = 0;
    std::size_t validationWarningCount = 0;
    // Never holds the diagnostic warning; the diagnostic itself is `pdfDiagnostic`.
    std::vector<FormExportReviewWarning> exportWarnings;
    std::optional<PDFFormDiagnosticReport> pdfDiagnostic;

    // With a value and not sensitive.
    std::size_t safeSuggestionCount() const;
    std::size_t highConfidenceSafeSuggestionCount() const;
    // With a value and sensitive.
    std::size_t sensitiveSuggestionCount() const;

    bool operator==(const FormAssistantReport&) const = default;
};

// "pdfDiagnostic" is left out when absent and may be missing on reading; every other key is
// required. Throws orvane::Error (decoding) or nlohmann's exception from the diagnostic's coding.
void to_json(Json& json, const FormAssistantReport& report);
void from_json(const Json& json, FormAssistantReport& report);

} // namespace orvane
