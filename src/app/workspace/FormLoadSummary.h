#pragma once

#include "app/common/InterfaceLocalization.h"
#include "core/documents/PDFFormDiagnostics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

// What one successful opening brought into the workspace, shown once by the load summary sheet.
struct FormLoadSummary {
    enum class Kind { pdf, docx };

    // A new upper-case UUID per summary: each summary is a sheet of its own.
    std::string id;
    Kind kind = Kind::pdf;
    std::string sourceName;
    std::int64_t fieldCount = 0;
    std::int64_t requiredCount = 0;
    std::optional<std::string> formID;
    bool restoredFromAutosave = false;
    std::int64_t visualFieldCount = 0;
    std::string visualFieldsDebug;
    std::optional<PDFFormDiagnosticReport> diagnostic;
    // Only for a photo: what opening it said (its quality warnings, one a line, or that it
    // opened for Visual Fields). A photo is no PDF, so the PDF's note would be wrong for it.
    std::optional<std::string> photoStatus;

    bool operator==(const FormLoadSummary&) const = default;

    static FormLoadSummary pdf(std::string sourceName, std::int64_t fieldCount,
                               std::int64_t requiredCount, std::optional<std::string> formID,
                               bool restoredFromAutosave, std::int64_t visualFieldCount,
                               std::string visualFieldsDebug,
                               std::optional<PDFFormDiagnosticReport> diagnostic);
    static FormLoadSummary docx(std::string sourceName, std::int64_t fieldCount);
    // A PDF summary without fields, as a photo canvas gives one.
    static FormLoadSummary photo(std::string sourceName, std::string photoStatus);
};

// One statistics line: a label (looked up for translation) and a value shown as it stands.
struct FormLoadSummaryLine {
    std::string label;
    std::string value;

    bool operator==(const FormLoadSummaryLine&) const = default;
};

// What the summary sheet shows for a summary; the sheet itself only lays this out.
namespace FormLoadSummaryContent {
// "doc.richtext" for a PDF, "doc.text" for a DOCX form.
std::string_view iconName(const FormLoadSummary& summary);
// Two lines for a DOCX form, eight for a PDF.
std::vector<FormLoadSummaryLine> lines(const FormLoadSummary& summary);
// Only for a PDF without fields: a photo's status, the diagnostic's suggested action, or the
// fixed sentence (`noteIsFixedText` tells which, as only fixed sentences are translated, each
// line on its own).
std::optional<std::string> note(const FormLoadSummary& summary);
bool noteIsFixedText(const FormLoadSummary& summary);
// The "Visual Fields" button appears for a PDF without fields only.
bool offersVisualFields(const FormLoadSummary& summary);

inline constexpr std::string_view noFieldsNote = interfaceKey(
    "This PDF has no interactive AcroForm fields. Visual Fields can detect labels on flat or "
    "scanned pages and draw values onto an exported PDF.");
} // namespace FormLoadSummaryContent

} // namespace orvane::app
