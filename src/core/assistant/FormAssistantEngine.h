#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/assistant/FormAssistantReport.h"
#include "core/assistant/FormAssistantSuggestion.h"
#include "core/assistant/FormExportReviewEngine.h"
#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormField.h"
#include "core/profiles/FormProfile.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

// Which saved profile value fits which field of the open form, how sure that is and why, and the
// assistant's summary of the form. Stateless; its tables are built once; safe on any thread.
namespace FormAssistantEngine {

// At most one suggestion per field, from five sources strongest first: the user's confirmed
// matches, the form's curated bindings, known-form keyword tables, label matches and the page
// text near generically named fields. Sorted: with a value first, then higher confidence, then
// field label. No value set behaves as an empty one.
std::vector<FormAssistantSuggestion>
suggestProfileFills(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                    const std::optional<FormProfileValueSet>& profileValueSet,
                    std::span<const ProfileFieldDefinition> schema,
                    const std::map<std::string, PDFFieldContext>& fieldContexts,
                    const std::map<std::string, std::string>& confirmedProfileMappings);

// The suggestions a profile may fill in one step: high confidence, a value that is not blank,
// and not sensitive unless `includeSensitive`; in suggestion order.
std::vector<FormAssistantSuggestion>
executableProfileFills(std::span<const PDFFormField> fields,
                       const std::optional<std::string>& formID,
                       const FormProfileValueSet& profileValueSet, bool includeSensitive,
                       std::span<const ProfileFieldDefinition> schema,
                       const std::map<std::string, PDFFieldContext>& fieldContexts,
                       const std::map<std::string, std::string>& confirmedProfileMappings);

// The binding a profile fill uses, whatever the profile holds: form field id to the profile field
// that the fill would write into it (a high-confidence suggestion once the profile has a value,
// sensitive ones included). Capturing a profile from the form through it gives back what a fill
// of the same form writes.
std::map<std::string, std::string>
profileBindings(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                std::span<const ProfileFieldDefinition> schema,
                const std::map<std::string, PDFFieldContext>& fieldContexts,
                const std::map<std::string, std::string>& confirmedProfileMappings);

FormAssistantReport makeReport(std::span<const PDFFormField> fields,
                               const std::optional<std::string>& formID,
                               std::span<const ValidationIssue> validationIssues,
                               const std::optional<FormProfileValueSet>& profileValueSet,
                               FormExportMode exportMode, bool hasDocument,
                               const std::optional<PDFFormDiagnosticReport>& pdfDiagnostic,
                               const std::map<std::string, PDFFieldContext>& fieldContexts,
                               const std::map<std::string, std::string>& confirmedProfileMappings);

// The profile field a known form's rules give the field: the W-4 machine names, then the support
// table (longest keyword wins), then the form's own keyword table (first row with a hit). None
// without a form id or for a field bound to a curated kind other than `profile`.
std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  const std::optional<std::string>& formID);

// Low without a value; else high for an exact field name or a known-form rule, high for an alias
// from a score of 0.85, medium for an alias below it and for page text, low otherwise.
FormAssistantSuggestionConfidence
suggestionConfidence(double score, FormAssistantSuggestionReason reason, bool hasProfileValue);

} // namespace FormAssistantEngine

} // namespace orvane
