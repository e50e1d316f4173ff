/*
 * Builds the record of one successful opening and turns it into the text and choices the summary
 * sheet shows. The three factories fill the same struct, and the photo one goes through the PDF
 * one, so a photo carries the PDF kind with zero fields. The content functions are pure reads of
 * that record. The note, its translation flag and the Visual Fields offer share one test, a PDF
 * kind with no fields, so they appear or stay away together.
 */
#include "app/workspace/FormLoadSummary.h"

#include "app/common/InterfaceLocalization.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"

namespace orvane::app {

FormLoadSummary FormLoadSummary::pdf(std::string sourceName, std::int64_t fieldCount,
                                     std::int64_t requiredCount, std::optional<std::string> formID,
                                     bool restoredFromAutosave, std::int64_t visualFieldCount,
                                     std::string visualFieldsDebug,
                                     std::optional<PDFFormDiagnosticReport> diagnostic)
{
    // The values are matched to the struct's members by position, so the order here must follow
    // the declaration order in the header. The last slot is the photo status, which stays empty
    // for a real PDF.
    return {Uuid::generate(),
            Kind::pdf,
            std::move(sourceName),
            fieldCount,
            requiredCount,
            std::move(formID),
            restoredFromAutosave,
            visualFieldCount,
            std::move(visualFieldsDebug),
            std::move(diagnostic),
            std::nullopt};
}

FormLoadSummary FormLoadSummary::photo(std::string sourceName, std::string photoStatus)
{
    // Zero fields and the PDF kind are what make the sheet show the photo's note and offer Visual
    // Fields.
    FormLoadSummary summary =
        pdf(std::move(sourceName), 0, 0, std::nullopt, false, 0, "photo canvas", std::nullopt);
    summary.photoStatus = std::move(photoStatus);
    return summary;
}

FormLoadSummary FormLoadSummary::docx(std::string sourceName, std::int64_t fieldCount)
{
    return {Uuid::generate(),
            Kind::docx,
            std::move(sourceName),
            fieldCount,
            0,
            std::nullopt,
            false,
            0,
            "docx",
            std::nullopt,
            std::nullopt};
}

namespace FormLoadSummaryContent {

namespace {

bool isPdfWithoutFields(const FormLoadSummary& summary)
{
    return summary.kind == FormLoadSummary::Kind::pdf && summary.fieldCount == 0;
}

} // namespace

std::string_view iconName(const FormLoadSummary& summary)
{
    return summary.kind == FormLoadSummary::Kind::pdf ? "doc.richtext" : "doc.text";
}

std::vector<FormLoadSummaryLine> lines(const FormLoadSummary& summary)
{
    if (summary.kind == FormLoadSummary::Kind::docx) {
        return {{interfaceKey("Type"), "DOCX"},
                {interfaceKey("Fields"), std::to_string(summary.fieldCount)}};
    }
    return {
        {interfaceKey("Type"), "PDF"},
        {interfaceKey("Fields"), std::to_string(summary.fieldCount)},
        {interfaceKey("Required"), std::to_string(summary.requiredCount)},
        {interfaceKey("Detected form"),
         summary.formID ? Text::uppercased(*summary.formID) : "Generic"},
        {interfaceKey("PDF type"),
         summary.diagnostic ? std::string(PDFFormDocumentKinds::rawValue(summary.diagnostic->kind))
                            : "unknown"},
        {interfaceKey("Autosave"), summary.restoredFromAutosave ? "Restored" : "New session"},
        {interfaceKey("Visual Fields"), std::to_string(summary.visualFieldCount)},
        {interfaceKey("Visual Debug"), summary.visualFieldsDebug},
    };
}

std::optional<std::string> note(const FormLoadSummary& summary)
{
    if (!isPdfWithoutFields(summary)) {
        return std::nullopt;
    }
    // The photo status comes first, even when it is an empty string, since only its presence is
    // tested.
    if (summary.photoStatus) {
        return summary.photoStatus;
    }
    return summary.diagnostic ? summary.diagnostic->suggestedAction : std::string(noFieldsNote);
}

bool noteIsFixedText(const FormLoadSummary& summary)
{
    // Must mirror the choice made in the note: a photo status or the fixed sentence gives true, a
    // diagnostic's suggested action gives false and is shown untranslated.
    return isPdfWithoutFields(summary) && (summary.photoStatus || !summary.diagnostic);
}

bool offersVisualFields(const FormLoadSummary& summary)
{
    return isPdfWithoutFields(summary);
}

} // namespace FormLoadSummaryContent

} // namespace orvane::app
