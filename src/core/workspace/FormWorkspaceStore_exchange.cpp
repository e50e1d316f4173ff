// Exports and field-data imports of the store.

#include "core/workspace/FormWorkspaceStore.h"

#include "core/common/Cancelled.h"
#include "core/common/Text.h"
#include "core/documents/PDFFormFlattener.h"
#include "core/exchange/FieldDataReadBack.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/pdf/PdfDocument.h"
#include "core/workspace/detail/ChangeScope.h"
#include "core/workspace/detail/StoreSentences.h"

namespace orvane {

using workspace::detail::addDrawingSentences;
using workspace::detail::drawingSentence;
using workspace::detail::plural;
using workspace::detail::storeError;

namespace {

// Checked in memory first, so that a file the program could not read back never replaces the
// user's; then the file as written, before any status says it was exported.
void writeFieldData(const FormOutputWriting& writer, std::string_view bytes,
                    const std::filesystem::path& destination, FormOutputOperation operation,
                    PDFFieldExchangeFormat format, std::span<const PDFFormField> fields)
{
    const std::string fileName = destination.filename().string();
    FieldDataReadBack::check(fileName, bytes, format, fields);
    writer.write(bytes, destination, operation);
    FieldDataReadBack::check(fileName, writer.readBack(destination), format, fields);
}

} // namespace

// Exports

void FormWorkspaceStore::exportFlattenedPDF(const std::filesystem::path& destination,
                                            const FormOutputWriting& writer)
{
    // Runs the three steps back to back on the calling thread and passes no cancel function, so
    // the call blocks until the drawing is done. The store itself changes only in the last step; a
    // throw from the first two leaves the destination and the status alone.
    finishFlattenedExport(runFlattenedExport(prepareFlattenedExport()), destination, writer);
}

// Gathers everything the drawing needs into one value, because the store has no locks and its
// fields may be edited while another thread draws. The services object is shared through its
// pointer rather than copied.
FormWorkspaceStore::FlattenedExportWork FormWorkspaceStore::prepareFlattenedExport() const
{
    if (!m_document) {
        throw storeError(FormWorkspaceStoreError::noFormOpen);
    }
    FlattenedExportWork work;
    // Unconfirmed visual fields never reach the export. When none is confirmed the list stays
    // empty, and that alone sends the run down the plain flattening path.
    std::copy_if(m_visualFields.begin(), m_visualFields.end(), std::back_inserter(work.confirmed),
                 [](const auto& field) { return field.isConfirmed; });
    // The map's page and annotation keys are dropped; the run names the fields through the widget
    // index and field list copied below.
    for (const auto& [widget, problem] : m_drawingProblems) {
        work.drawnValues.push_back(problem);
    }
    work.widgets = m_widgets;
    work.fields = m_fields;
    work.visualFieldServices = m_collaborators.visualFieldServices;
    try {
        // Yields a function that produces the document, not the document itself; the run calls it
        // on its own thread. An Error here or at that later call is reported with the same code 3.
        work.document = m_document->copyLater();
    } catch (const Error&) {
        // A locked document flattens to nothing.
        throw storeError(FormWorkspaceStoreError::cannotFlatten);
    }
    return work;
}

// Static and fed only by the work value, so it reads no store member and needs no access to the
// store's thread. Copies the document, draws it by one of two paths, collects the sentences about
// what could not be drawn, and returns bytes and note together.
FormWorkspaceStore::FlattenedExport
FormWorkspaceStore::runFlattenedExport(const FlattenedExportWork& work,
                                       const std::function<bool()>& shouldCancel)
{
    // The lambda initialises the document straight from the call while turning an Error into code
    // 3. Errors thrown by the drawing further down are not translated.
    PdfDocument document = [&] {
        try {
            return work.document();
        } catch (const Error&) {
            throw storeError(FormWorkspaceStoreError::cannotFlatten);
        }
    }();
    // The overlay path takes no cancel function, so with visual fields a cancellation is noticed
    // only here and after the drawing. Plain flattening is handed the function as well.
    stopIfCancelled(shouldCancel);
    FlattenedExport exported;
    exported.drawsVisualFields = !work.confirmed.empty();
    std::optional<std::string> bytes;
    // What the PDF does not show of the values it draws (the values the program drew, the drawing
    // of a value it did not draw itself, or of the visual fields' values), named after their
    // fields.
    std::string& drawingNote = exported.drawingNote;
    if (exported.drawsVisualFields) {
        // A missing service or an overlay without a result ends in error 3. There is no fallback
        // to plain flattening, which would produce a PDF lacking the confirmed visual fields.
        const auto overlay =
            work.visualFieldServices
                ? work.visualFieldServices->exportOverlayPDF(document, work.confirmed)
                : std::nullopt;
        if (overlay) {
            bytes = overlay->bytes;
            for (const auto& [field, characters] : overlay->undrawable) {
                // The key is an index into the confirmed list, so that list must keep the order in
                // which it was given to the overlay; at() throws for an index outside it.
                const VisualFormField& drawn = work.confirmed.at(field);
                const std::string sentence = drawingSentence(
                    {0, 0, characters, false}, drawn.label.empty() ? drawn.id : drawn.label);
                // Two visual fields with the same label and the same undrawable characters give
                // the same sentence, which is then kept once. Different sentences are joined by a
                // single space.
                if (drawingNote.find(sentence) == std::string::npos) {
                    drawingNote += (drawingNote.empty() ? "" : " ") + sentence;
                }
            }
            addDrawingSentences(drawingNote, work.drawnValues, work.widgets, work.fields);
            // The form's own values the flattening drew under the overlay.
            addDrawingSentences(drawingNote, overlay->drawingProblems, work.widgets, work.fields);
        }
    } else if (auto flattened =
                   PDFFormFlattener::flattenReportingProblems(document, shouldCancel)) {
        bytes = std::move(flattened->bytes);
        addDrawingSentences(drawingNote, work.drawnValues, work.widgets, work.fields);
        addDrawingSentences(drawingNote, flattened->drawingProblems, work.widgets, work.fields);
    }
    // Tested before the missing-bytes check, so a drawing that stopped without a result because of
    // the cancellation is reported as cancelled and not as error 3.
    stopIfCancelled(shouldCancel);
    if (!bytes) {
        throw storeError(FormWorkspaceStoreError::cannotFlatten);
    }
    exported.bytes = std::move(*bytes);
    return exported;
}

void FormWorkspaceStore::finishFlattenedExport(const FlattenedExport& exported,
                                               const std::filesystem::path& destination,
                                               const FormOutputWriting& writer)
{
    // Written before the scope opens: a writer that throws leaves the status as it was and no
    // export is announced.
    writer.write(exported.bytes, destination, FormOutputOperation::cleanPDF);
    ChangeScope scope(*this);
    m_drawingNoteInOperation = exported.drawingNote;
    setStatus(exported.drawsVisualFields ? "Exported flattened PDF with visual fields."
                                         : "Exported flattened PDF.");
}

void FormWorkspaceStore::exportEditablePDF(const std::filesystem::path& destination,
                                           const FormOutputWriting& writer)
{
    // Having no form gives code 4 here, whereas the flattened export answers code 2. A failed or
    // empty serialization below gives code 4 too.
    if (!m_document) {
        throw storeError(FormWorkspaceStoreError::cannotExportEditable);
    }
    std::string bytes;
    try {
        bytes = m_document->serialize();
    } catch (const Error&) {
        throw storeError(FormWorkspaceStoreError::cannotExportEditable);
    }
    // Stops before the writer is called, so an empty result cannot replace an existing file at the
    // destination.
    if (bytes.empty()) {
        throw storeError(FormWorkspaceStoreError::cannotExportEditable);
    }
    writer.write(bytes, destination, FormOutputOperation::editablePDF);
    // The appearances the program drew keep their blank gaps in the exported copy.
    std::string drawingNote;
    std::vector<PdfDrawingProblem> drawnValues;
    for (const auto& [widget, problem] : m_drawingProblems) {
        drawnValues.push_back(problem);
    }
    addDrawingSentences(drawingNote, drawnValues, m_widgets, m_fields);
    // The editable copy is the document's own bytes: values typed into visual fields are drawn
    // only by the flattened export, and the status must not let the user think otherwise.
    const std::int64_t visualValues = filledVisualFieldCount();
    std::string status = "Exported editable PDF.";
    if (visualValues == 1) {
        status += " The value of 1 visual field is only in the flattened export.";
    } else if (visualValues > 1) {
        status += " The values of " + std::to_string(visualValues) +
                  " visual fields are only in the flattened export.";
    }
    ChangeScope scope(*this);
    m_drawingNoteInOperation = std::move(drawingNote);
    setStatus(status);
}

void FormWorkspaceStore::exportFDF(const std::filesystem::path& destination,
                                   const FormOutputWriting& writer)
{
    if (m_fields.empty()) {
        throw storeError(FormWorkspaceStoreError::noFieldsForFDF);
    }
    writeFieldData(writer, PDFFieldDataExchange::fdfData(m_fields), destination,
                   FormOutputOperation::fdf, PDFFieldExchangeFormat::fdf, m_fields);
    // Reached only after the written file has passed its read-back, so a throw from either check
    // or from the writer leaves the previous status standing. The other field-data exports keep
    // the same order.
    ChangeScope scope(*this);
    setStatus("Exported FDF field data.");
}

void FormWorkspaceStore::exportXFDF(const std::filesystem::path& destination,
                                    const FormOutputWriting& writer)
{
    if (m_fields.empty()) {
        throw storeError(FormWorkspaceStoreError::noFieldsForXFDF);
    }
    writeFieldData(writer, PDFFieldDataExchange::xfdfData(m_fields), destination,
                   FormOutputOperation::xfdf, PDFFieldExchangeFormat::xfdf, m_fields);
    ChangeScope scope(*this);
    setStatus("Exported XFDF field data.");
}

void FormWorkspaceStore::exportFieldDataCSV(const std::filesystem::path& destination,
                                            const FormOutputWriting& writer)
{
    if (m_fields.empty()) {
        throw storeError(FormWorkspaceStoreError::noFieldsForCSV);
    }
    writeFieldData(writer, FormFieldDataExporter::csvData(m_fields), destination,
                   FormOutputOperation::fieldDataCSV, PDFFieldExchangeFormat::csv, m_fields);
    ChangeScope scope(*this);
    setStatus("Exported field data CSV.");
}

void FormWorkspaceStore::exportFieldDataJSON(const std::filesystem::path& destination,
                                             const FormOutputWriting& writer)
{
    if (m_fields.empty()) {
        throw storeError(FormWorkspaceStoreError::noFieldsForJSON);
    }
    std::optional<std::string> sourceName;
    // Only the file name goes into the JSON, not the folders of the user's path; without a source
    // the name stays unset.
    if (m_sourceURL) {
        sourceName = m_sourceURL->filename().string();
    }
    // The time is cut down to whole seconds: 12:00:05.900 is passed on as 12:00:05. It comes from
    // the injected clock, so a fixed clock gives a fixed time.
    const auto bytes = FormFieldDataExporter::jsonData(
        m_fields, sourceName, m_formID,
        std::chrono::floor<std::chrono::seconds>(m_collaborators.now()));
    writeFieldData(writer, bytes, destination, FormOutputOperation::fieldDataJSON,
                   PDFFieldExchangeFormat::json, m_fields);
    ChangeScope scope(*this);
    setStatus("Exported field data JSON.");
}

// Field-data imports

PDFFieldExchangeResult FormWorkspaceStore::inspectFieldExchange(
    std::string_view data, PDFFieldExchangeFormat format,
    const std::optional<std::string>& expectedTemplateFingerprint,
    const std::optional<std::string>& actualTemplateFingerprint) const
{
    if (m_fields.empty()) {
        throw storeError(FormWorkspaceStoreError::noFieldsForImport);
    }
    // Matches by the two template fingerprints the caller supplies, while inspectFieldDataImport
    // passes the open form's own id instead. Both only return a result; applyFieldExchangeResult
    // does the writing.
    return PDFFieldDataExchange::importData(data, format, m_fields, expectedTemplateFingerprint,
                                            actualTemplateFingerprint);
}

PDFFieldExchangeResult
FormWorkspaceStore::inspectFieldDataImport(std::string_view data,
                                           PDFFieldExchangeFormat format) const
{
    if (m_fields.empty()) {
        throw storeError(FormWorkspaceStoreError::noFieldsForImport);
    }
    return PDFFieldDataExchange::importFieldData(data, format, m_fields, m_formID);
}

std::int64_t FormWorkspaceStore::applyFieldExchangeResult(const PDFFieldExchangeResult& result)
{
    // Returns before a scope is opened, so an unsafe result touches neither values nor status.
    if (!result.isSafeToApply()) {
        return 0;
    }
    // Held across the whole loop so that the single edits belong to one operation, with one
    // closing status.
    ChangeScope scope(*this);
    // The exchange decides each field's new value (a radio group's on-button by the file's
    // per-button states); the store applies them in list order through the one edit path.
    const std::vector<PDFFormField> before = m_fields;
    // Works from a copy because updateField changes the store's fields during the loop. The target
    // list is read by the same index as the copy, so both must have the same length and order.
    const auto target = PDFFieldDataExchange::applying(result, before);
    const bool fillsBlanksOnly = result.format == PDFFieldExchangeFormat::csv ||
                                 result.format == PDFFieldExchangeFormat::json;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& field = before[i];
        // Read-only fields are skipped here although updateField would ignore them too; otherwise
        // they would be counted as applied.
        if (!PDFFieldDataExchange::reaches(result, field) || field.isReadOnly) {
            continue;
        }
        // With "Smith" in the form and "Jones" in the file, CSV and JSON keep "Smith", while FDF
        // and XFDF go on to write "Jones". The value tested is the one from before the import.
        if (fillsBlanksOnly && !Text::isBlank(field.value)) {
            continue;
        }
        // Each changed value is written to its widget, revalidated and autosaved before the next
        // one, so a large import writes the snapshot many times.
        updateField(field.id, target[i].value);
        ++count;
    }
    // Also reached with a count of 0 when the result is safe but no field qualifies; unlike the
    // unsafe case, the status is then set.
    setStatus("Applied " + plural(count, "exchanged field value") + ".");
    return count;
}

} // namespace orvane
