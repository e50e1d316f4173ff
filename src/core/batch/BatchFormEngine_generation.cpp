#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <unordered_map>

#include "core/batch/ZipPackageWriter.h"
#include "core/batch/detail/DryRunChecks.h"
#include "core/batch/detail/MappingScores.h"
#include "core/batch/detail/SemanticCounts.h"
#include "core/batchdata/BatchError.h"
#include "core/common/Cancelled.h"
#include "core/common/FileIO.h"
#include "core/common/FileNames.h"
#include "core/common/Text.h"
#include "core/common/Workers.h"
#include "core/documents/PDFDocumentMerger.h"
#include "core/documents/PDFFormFlattener.h"
#include "core/documents/PDFFormScanner.h"
#include "core/documents/VerifiedFileWriter.h"
#include "core/docx/DocxFormEngine.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfDrawingProblem.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/validation/FormValidationEngine.h"
#include "core/visualfields/VisualFormEngine.h"

namespace orvane {

namespace {

using namespace batch::detail;

constexpr std::string_view cancelledMessage = "Cancelled before this row generated";
constexpr std::string_view copyFailedMessage = "The template PDF could not be copied.";
constexpr std::string_view renderFailedMessage = "The output PDF could not be rendered.";
constexpr std::string_view reopenFailedMessage =
    "The generated PDF could not be reopened for verification.";
constexpr std::string_view mergedCheckFailedMessage =
    "The merged PDF could not be reopened with its bookmarks.";
constexpr std::string_view mergedPDFName = "Merged-Batch-Output.pdf";
constexpr std::size_t maximumFileNameBytes = FileNames::maximumBytes;
constexpr std::size_t maximumBaseCharacters = 80;

// What every record starts from: taken once from the template, read by all workers.
struct TemplateCopy {
    // The caller's scan of the template, read in place.
    const std::vector<PDFFormField>& fields;
    // Valid in every copy made from the same bytes.
    const PDFFormWidgetIndex& widgets;
    // Shared by every record's document: each would otherwise copy the whole file first.
    std::shared_ptr<const std::string> bytes;
};

// Fills the record into the field list and returns the widget writes.
std::vector<PdfWidgetValue> applyRow(std::vector<PDFFormField>& fields, const Row& row,
                                     const MappingIndex& mappings,
                                     const PDFFormWidgetIndex& widgets)
{
    std::vector<std::size_t> changed;
    auto values = rowValues(fields, row, mappings);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (values[i]) {
            fields[i].value = std::move(*values[i]);
            changed.push_back(i);
        }
    }
    return widgets.syncRecordsAndCollectWrites(fields, changed);
}

BatchRowResult failedRow(std::int64_t rowNumber, std::string message)
{
    return {rowNumber, BatchRowStatus::failed, std::nullopt, {}, std::move(message), {}};
}

// A record whose DOCX, read back, lacks some of its values: the file is kept with what it holds,
// but the row is not generated; it names each missing value, as does the run's report.
BatchRowResult unplacedDocxRow(std::int64_t rowNumber, const std::vector<std::string>& unplaced,
                               const std::map<std::string, std::string>& shownNames)
{
    std::vector<BatchValidationIssue> issues;
    std::string names;
    for (const std::string& id : unplaced) {
        const auto shown = shownNames.find(id);
        const std::string name = shown == shownNames.end() ? id : shown->second;
        names += (names.empty() ? "" : ", ") + name;
        issues.push_back({id, "warning", name + " is not in the written DOCX."});
    }
    return {rowNumber,
            BatchRowStatus::failed,
            std::nullopt,
            std::move(issues),
            "These values are not in the written DOCX: " + names + ".",
            {}};
}

// Values in every control bound to a node that could not be written: the file holds them, so the
// row keeps its status, and its message and the run's report name them.
void addUnboundDocxWarnings(BatchRowResult& row, const std::vector<std::string>& unbound,
                            const std::map<std::string, std::string>& shownNames)
{
    std::string names;
    for (const std::string& id : unbound) {
        const auto shown = shownNames.find(id);
        const std::string name = shown == shownNames.end() ? id : shown->second;
        names += (names.empty() ? "" : ", ") + name;
        row.issues.push_back(
            {id, "warning",
             name + " is in its controls, but the data they are bound to could not be updated."});
    }
    if (!names.empty()) {
        row.message = row.message.value_or("") +
                      (row.status == BatchRowStatus::generated ? ". " : " ") +
                      "These values are in their controls, but the data the controls are bound "
                      "to could not be updated, so Word or LibreOffice may show the earlier "
                      "values: " +
                      names + ".";
    }
}

// Bytes rather than an open document: a run of thousands of records holds no parsed copies until
// the merge.
void keepForMerge(std::vector<std::optional<std::string>>* mergeBytes, std::int64_t rowNumber,
                  std::string bytes)
{
    if (mergeBytes) {
        (*mergeBytes)[static_cast<std::size_t>(rowNumber - 1)] = std::move(bytes);
    }
}

// A record's row: known once its file is written, which may still be under way.
using PendingRow = std::future<BatchRowResult>;

PendingRow readyRow(BatchRowResult row)
{
    std::promise<BatchRowResult> known;
    known.set_value(std::move(row));
    return known.get_future();
}

// The background threads that put record files in place, and the run's stop: a write that has not
// begun when the run is cancelled never begins, since the user asked for no more files.
struct RecordWrites {
    Workers::Background& threads;
    const std::atomic<bool>& stopped;
};

// The row once `write` put the record's file in place, or the row failed with what the write
// threw, or cancelled when the run stopped first. The write runs on the background threads after
// its worker moved on, so it owns what it writes.
template <typename Write>
PendingRow writtenRow(RecordWrites writes, BatchRowResult row, Write write)
{
    return writes.threads.post(
        [row = std::move(row), write = std::move(write), &stopped = writes.stopped]() mutable {
            if (stopped) {
                return failedRow(row.rowNumber, std::string(cancelledMessage));
            }
            try {
                write();
            } catch (const std::exception& error) {
                return failedRow(row.rowNumber, error.what());
            }
            return std::move(row);
        });
}

// A written record file counts only once it opens again with pages.
void checkOpens(std::string_view bytes)
{
    bool opens = false;
    try {
        opens = PdfDocument::fromBytes(std::string(bytes)).pageCount() > 0;
    } catch (const Error&) {
    }
    if (!opens) {
        throw batchError(std::string(reopenFailedMessage));
    }
}

struct RecordRun {
    const TemplateCopy& templateCopy;
    const std::optional<std::string>& formID;
    const MappingIndex& mappings;
    const std::filesystem::path& outputDirectory;
    const BatchOutputSettings& settings;
    // With a merged PDF: the rendered bytes of each generated record by record index. Each record
    // writes only its own slot.
    std::vector<std::optional<std::string>>* mergeBytes = nullptr;

    PendingRow operator()(const Row& row, std::int64_t rowNumber, RecordWrites writes) const
    {
        try {
            return generateRecord(row, rowNumber, writes);
        } catch (const std::exception& error) {
            return readyRow(failedRow(rowNumber, error.what()));
        }
    }

    PendingRow generateRecord(const Row& row, std::int64_t rowNumber, RecordWrites fileWrites) const
    {
        if (!templateCopy.bytes) {
            return readyRow(failedRow(rowNumber, std::string(copyFailedMessage)));
        }
        std::optional<PdfDocument> copy;
        try {
            copy.emplace(PdfDocument::fromBytes(templateCopy.bytes));
        } catch (const Error&) {
            return readyRow(failedRow(rowNumber, std::string(copyFailedMessage)));
        }
        std::vector<PDFFormField> fields = templateCopy.fields;
        const std::vector<PdfWidgetValue> writes =
            applyRow(fields, row, mappings, templateCopy.widgets);

        std::vector<BatchValidationIssue> issues;
        for (const ValidationIssue& issue :
             FormValidationEngine::shared().validate(fields, formID)) {
            issues.push_back(BatchFormEngine::batchValidationIssue(issue));
        }
        for (const auto& part : {maxLengthIssues(fields),
                                 invalidCheckboxValueIssues(templateCopy.fields, row, mappings),
                                 semanticValidationIssues(fields, mappings),
                                 identifierSplitIssues(templateCopy.fields, row, mappings)}) {
            issues.insert(issues.end(), part.begin(), part.end());
        }
        if (errorCount(issues) > 0) {
            return readyRow({rowNumber,
                             BatchRowStatus::skipped,
                             std::nullopt,
                             std::move(issues),
                             "Skipped because validation has errors",
                             {}});
        }

        std::vector<PdfDrawingProblem> drawingProblems;
        if (!writes.empty()) {
            // A copy that is only flattened gets each appearance drawn once, by the flattening.
            drawingProblems =
                PdfFieldWriter::writeValues(*copy, writes,
                                            settings.flattenOutput
                                                ? PdfFieldWriter::PdfAppearances::leftToFlattening
                                                : PdfFieldWriter::PdfAppearances::drawn)
                    .drawingProblems;
        }
        std::optional<std::string> rendered;
        if (settings.flattenOutput) {
            try {
                if (auto flattened = PDFFormFlattener::flattenReportingProblems(*copy)) {
                    rendered = std::move(flattened->bytes);
                    drawingProblems = std::move(flattened->drawingProblems);
                }
            } catch (const Error& error) {
                // A template too large to copy: the record says why in the flattening's words.
                return readyRow(failedRow(rowNumber, error.what()));
            }
        } else {
            try {
                rendered = copy->serialize();
            } catch (const Error&) {
            }
        }
        if (!rendered) {
            return readyRow(failedRow(rowNumber, std::string(renderFailedMessage)));
        }

        // A value the PDF does not show whole is a warning of its row (the record was written).
        const auto drawing = drawingIssues(drawingProblems, templateCopy.widgets, fields);
        issues.insert(issues.end(), drawing.begin(), drawing.end());
        BatchRowResult result{
            rowNumber, BatchRowStatus::generated, std::nullopt, std::move(issues), "Generated", {}};
        for (const PdfDrawingProblem& problem : drawingProblems) {
            addCharactersOnce(result.undrawableCharacters, problem.undrawableCharacters);
        }
        if (!settings.includeIndividualPDFs) {
            keepForMerge(mergeBytes, rowNumber, std::move(*rendered));
            return readyRow(std::move(result));
        }
        result.outputFileName = BatchFormEngine::outputFileName(row, rowNumber, "pdf");
        const std::filesystem::path target = outputDirectory / *result.outputFileName;
        return writtenRow(
            fileWrites, std::move(result),
            [slots = mergeBytes, target, rowNumber, bytes = std::move(*rendered)]() mutable {
                VerifiedFileWriter::writeAtomically(bytes, target, checkOpens);
                keepForMerge(slots, rowNumber, std::move(bytes));
            });
    }
};

// Per record: the row, its 1-based number, the index of the worker running it and where its file
// is written while the worker goes on. Must not throw.
using RecordFunction =
    std::function<PendingRow(const Row&, std::int64_t, std::size_t, RecordWrites)>;

// How often the run, waiting for a record's file, asks whether to stop.
constexpr std::chrono::milliseconds askInterval(5);

// The records on all cores; rows and progress calls are those of a one-thread run cancelled before
// the same record, except that a record not begun, or whose file had not begun to be written,
// when the cancel came is cancelled too: a cancel stops every write not already under way.
std::vector<BatchRowResult> runRecords(const BatchDataTable& table, std::size_t workers,
                                       const RecordFunction& run,
                                       const BatchFormEngine::ShouldCancel& shouldCancel,
                                       const BatchFormEngine::OnProgress& onProgress)
{
    const std::size_t total = table.rows.size();
    std::vector<BatchRowResult> rows;
    rows.reserve(total);
    std::atomic<bool> stopped = false;
    // Asked on this thread only; once it says stop, it stays stopped.
    const auto stops = [&] {
        if (!stopped && shouldCancel && shouldCancel()) {
            stopped = true;
        }
        return stopped.load();
    };
    // Every posted write is done (or dropped by the stop) before the run returns, or throws.
    Workers::Background threads(workers);
    const RecordWrites writes{threads, stopped};
    const std::optional<std::size_t> cancelledAt = Workers::runInOrder<PendingRow>(
        total, workers,
        [&](std::size_t index, std::size_t worker) {
            const auto rowNumber = static_cast<std::int64_t>(index) + 1;
            // Handed out before the cancel but not begun: nothing to finish.
            if (stopped) {
                return readyRow(failedRow(rowNumber, std::string(cancelledMessage)));
            }
            return run(table.rows[index], rowNumber, worker, writes);
        },
        stops,
        [&](std::size_t, PendingRow&& row) {
            while (row.wait_for(askInterval) != std::future_status::ready) {
                stops();
            }
            rows.push_back(row.get());
            if (onProgress) {
                onProgress(static_cast<std::int64_t>(rows.size()),
                           static_cast<std::int64_t>(total));
            }
        });
    if (cancelledAt) {
        rows.push_back(
            failedRow(static_cast<std::int64_t>(*cancelledAt) + 1, std::string(cancelledMessage)));
    }
    return rows;
}

// A cancelled run writes its reports, the account of what it did, and nothing more: no merged
// PDF or ZIP of the records it has.
bool wasCancelled(const std::vector<BatchRowResult>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const BatchRowResult& row) {
        return row.status == BatchRowStatus::failed && row.message == cancelledMessage;
    });
}

// A new folder is private; an existing one (the user's own) keeps its mode.
void createOutputFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        FileIO::ensureFolder(folder);
    }
}

// Every path and wildcard character becomes its own "-", as do control characters; a run of
// white space becomes one.
std::string replacedFileCharacters(std::string_view text)
{
    constexpr std::u32string_view replaced = U"/\\?%*|\"<>:";
    std::u32string out;
    bool inSpace = false;
    for (const char32_t c : Text::scalars(text)) {
        const bool space = Text::isWhitespace(Text::fromScalars(std::u32string_view(&c, 1)));
        if (space) {
            if (!inSpace) {
                out += U'-';
            }
            inSpace = true;
            continue;
        }
        inSpace = false;
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        out += (control || replaced.find(c) != std::u32string_view::npos) ? U'-' : c;
    }
    return Text::fromScalars(out);
}

// Whether the caller asks the run to stop now; asked again after the records, so a cancel while
// the run's own files are made is not left waiting for all of them.
bool cancelsNow(const BatchFormEngine::ShouldCancel& shouldCancel)
{
    return shouldCancel && shouldCancel();
}

// The generated records in record order, each under its file name, merged into one PDF with a
// bookmark per record and written beside them. A record whose bytes do not open is left out.
// Returns whether a merged PDF was written (no generated record gives none, nor a cancel before
// it was written).
bool writeMergedPDF(const BatchDataTable& table, const std::vector<BatchRowResult>& rows,
                    std::vector<std::optional<std::string>>& mergeBytes,
                    const std::filesystem::path& outputDirectory,
                    const BatchFormEngine::ShouldCancel& shouldCancel)
{
    std::vector<PdfDocument> documents;
    std::vector<std::string> names;
    for (const BatchRowResult& row : rows) {
        if (cancelsNow(shouldCancel)) {
            return false;
        }
        const auto index = static_cast<std::size_t>(row.rowNumber - 1);
        if (row.status != BatchRowStatus::generated || index >= mergeBytes.size() ||
            !mergeBytes[index]) {
            continue;
        }
        try {
            documents.push_back(PdfDocument::fromBytes(std::move(*mergeBytes[index])));
        } catch (const Error&) {
            continue;
        }
        mergeBytes[index].reset();
        names.push_back(BatchFormEngine::outputFileName(table.rows[index], row.rowNumber, "pdf"));
    }
    if (documents.empty()) {
        return false;
    }
    std::vector<PDFMergeSource> sources;
    sources.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        sources.emplace_back(names[i], documents[i]);
    }
    auto [bytes, report] = PDFDocumentMerger::mergeData(sources, true, true, true);
    sources.clear();
    documents.clear();
    if (cancelsNow(shouldCancel)) {
        return false;
    }
    const std::int64_t pages = report.outputPageCount;
    VerifiedFileWriter::writeAtomically(
        bytes, outputDirectory / std::string(mergedPDFName), [pages](std::string_view written) {
            bool valid = false;
            try {
                const PdfDocument merged = PdfDocument::fromBytes(std::string(written));
                valid = merged.pageCount() == pages &&
                        PdfCatalog::value(merged, {"Outlines"}).type == PdfValue::Type::dictionary;
            } catch (const Error&) {
            }
            if (!valid) {
                throw batchError(std::string(mergedCheckFailedMessage));
            }
        });
    return true;
}

// The source workbook depends on the table alone, so it is written on a thread of its own while
// the records run instead of after them. Started once the run can no longer fail before its
// records; finishRun waits for it.
std::future<void> writeSourceWorkbook(const BatchDataTable& table,
                                      const std::filesystem::path& outputDirectory)
{
    return std::async(std::launch::async, [&table, outputDirectory] {
        BatchFormEngine::writeBatchSourceXLSX(table, outputDirectory);
    });
}

// Counts the rows, then writes the reports, waits for the source workbook and writes the ZIP as
// asked. A cancel while the ZIP is made drops it, and the reports are written again without it.
void finishRun(BatchGenerationResult& result, std::future<void>& sourceWorkbook,
               const std::filesystem::path& outputDirectory, const BatchOutputSettings& settings,
               const BatchFormEngine::ShouldCancel& shouldCancel)
{
    for (const BatchRowResult& row : result.rows) {
        if (row.status == BatchRowStatus::generated) {
            ++result.generatedRows;
        } else if (row.status == BatchRowStatus::failed || row.status == BatchRowStatus::skipped) {
            ++result.failedRows;
        }
    }
    result.generatedAt = std::chrono::system_clock::now();
    const bool zip =
        settings.includeZipPackage && !wasCancelled(result.rows) && !cancelsNow(shouldCancel);
    if (zip) {
        result.zipPackageName = "Batch-Output.zip";
    }
    if (settings.includeReports) {
        BatchFormEngine::writeReports(result, outputDirectory);
    }
    sourceWorkbook.get();
    if (zip) {
        try {
            ZipPackageWriter::writeDirectoryContents(
                outputDirectory, outputDirectory / *result.zipPackageName, shouldCancel);
        } catch (const CancelledError&) {
            result.zipPackageName.reset();
            if (settings.includeReports) {
                BatchFormEngine::writeReports(result, outputDirectory);
            }
        }
    }
}

} // namespace

namespace BatchFormEngine {

std::string sanitizeFileComponent(std::string_view text)
{
    return Text::trimmedOfDotsSpacesAndHyphens(
        Text::prefixGraphemes(replacedFileCharacters(text), maximumBaseCharacters));
}

std::string outputFileName(const BatchDataRow& row, std::int64_t rowNumber,
                           std::string_view pathExtension)
{
    std::unordered_map<std::string, std::string_view> byKey;
    row.forEach([&byKey](std::string_view header, std::string_view cell) {
        byKey.try_emplace(normalized(header), cell);
    });
    std::string base = "row-" + std::to_string(rowNumber);
    for (const std::string_view column :
         {"full_name", "name", "last_name", "company", "business_name", "email"}) {
        const auto found = byKey.find(normalized(column));
        if (found == byKey.end()) {
            continue;
        }
        if (std::string cell = Text::trimmedOfWhiteSpaceAndLineBreaks(found->second);
            !cell.empty()) {
            base = std::move(cell);
            break;
        }
    }
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%03lld-", static_cast<long long>(rowNumber));
    const std::string suffix = "." + std::string(pathExtension);
    const std::size_t fixed = std::string_view(prefix).size() + suffix.size();
    const std::string cleaned = sanitizeFileComponent(base);
    return prefix +
           FileNames::prefixOfAtMostBytes(
               cleaned, maximumFileNameBytes > fixed ? maximumFileNameBytes - fixed : 0) +
           suffix;
}

BatchGenerationResult
generate(const PdfDocument& templateDocument, const PDFFormScan& templateScan,
         std::string_view sourceName, const std::optional<std::string>& formID,
         const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
         const std::filesystem::path& outputDirectory, const BatchOutputSettings& settings,
         const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    createOutputFolder(outputDirectory);

    TemplateCopy templateCopy{
        .fields = templateScan.fields, .widgets = templateScan.widgets, .bytes = nullptr};
    if (!templateDocument.isModified() && !templateDocument.isEncrypted()) {
        // The bytes it was opened from reproduce it; writing it again would only cost time.
        templateCopy.bytes = std::make_shared<const std::string>(templateDocument.bytes());
    } else {
        try {
            templateCopy.bytes = std::make_shared<const std::string>(templateDocument.serialize());
        } catch (const Error&) {
            // Every record then fails with its own row: a locked template gives no copies.
        }
    }

    BatchGenerationResult result;
    result.sourceName = std::string(sourceName);
    result.totalRows = table.rowCount();
    result.outputDirectory = outputDirectory.string();
    for (const PDFFormField& field : templateCopy.fields) {
        if (field.semanticKind) {
            batch::detail::countSemanticKind(*field.semanticKind, result);
        }
    }

    const MappingIndex index = mappingIndex(mappings);
    std::vector<std::optional<std::string>> mergeBytes;
    RecordRun run{templateCopy, formID, index, outputDirectory, settings};
    if (settings.includeMergedPDF) {
        mergeBytes.resize(table.rows.size());
        run.mergeBytes = &mergeBytes;
    }
    std::future<void> sourceWorkbook = writeSourceWorkbook(table, outputDirectory);
    result.rows = runRecords(
        table, Workers::count(table.rows.size(), settings.maximumWorkers),
        [&](const Row& row, std::int64_t rowNumber, std::size_t, RecordWrites writes) {
            return run(row, rowNumber, writes);
        },
        shouldCancel, onProgress);
    if (settings.includeMergedPDF && !wasCancelled(result.rows) &&
        writeMergedPDF(table, result.rows, mergeBytes, outputDirectory, shouldCancel)) {
        result.mergedPDFName = std::string(mergedPDFName);
    }
    finishRun(result, sourceWorkbook, outputDirectory, settings, shouldCancel);
    return result;
}

BatchGenerationResult generateDocx(const DocxFormTemplate& docxTemplate,
                                   std::string_view sourceName, const BatchDataTable& table,
                                   std::span<const BatchFieldMapping> mappings,
                                   const std::filesystem::path& outputDirectory,
                                   const BatchOutputSettings& settings,
                                   const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    createOutputFolder(outputDirectory);
    BatchGenerationResult result;
    result.sourceName = std::string(sourceName);
    result.totalRows = table.rowCount();
    result.outputDirectory = outputDirectory.string();

    const MappingIndex index = mappingIndex(mappings);
    const auto shownNames = DocxFormEngine::displayNamesByID(docxTemplate.fields);
    auto record = [&](const Row& row, std::int64_t rowNumber, std::size_t,
                      RecordWrites writes) -> PendingRow {
        try {
            const std::vector<DocxFormField> fields =
                docxFieldsForRow(docxTemplate.fields, row, index);
            std::vector<BatchValidationIssue> issues = docxValidationIssues(fields, shownNames);
            if (!issues.empty()) {
                return readyRow({rowNumber,
                                 BatchRowStatus::skipped,
                                 std::nullopt,
                                 std::move(issues),
                                 "Skipped because validation has errors",
                                 {}});
            }
            // Filled and read back also when no file is kept, so that the row is true.
            DocxFormEngine::DocxFilledDocument filled =
                DocxFormEngine::filledDocx(docxTemplate, fields);
            BatchRowResult generated =
                filled.unplacedFieldIDs.empty()
                    ? BatchRowResult{rowNumber,    BatchRowStatus::generated,
                                     std::nullopt, {},
                                     "Generated",  {}}
                    : unplacedDocxRow(rowNumber, filled.unplacedFieldIDs, shownNames);
            addUnboundDocxWarnings(generated, filled.unboundFieldIDs, shownNames);
            if (!settings.includeIndividualPDFs) {
                return readyRow(std::move(generated));
            }
            generated.outputFileName = outputFileName(row, rowNumber, "docx");
            const std::filesystem::path target = outputDirectory / *generated.outputFileName;
            return writtenRow(
                writes, std::move(generated),
                [target, bytes = std::move(filled.data)] { FileIO::writeOutput(target, bytes); });
        } catch (const std::exception& error) {
            return readyRow(failedRow(rowNumber, error.what()));
        }
    };
    std::future<void> sourceWorkbook = writeSourceWorkbook(table, outputDirectory);
    result.rows = runRecords(table, Workers::count(table.rows.size(), settings.maximumWorkers),
                             record, shouldCancel, onProgress);
    finishRun(result, sourceWorkbook, outputDirectory, settings, shouldCancel);
    return result;
}

BatchGenerationResult
generateVisualPDF(const PdfDocument& templateDocument, std::string_view sourceName,
                  const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
                  std::span<const VisualFormField> visualFields,
                  const std::filesystem::path& outputDirectory, const BatchOutputSettings& settings,
                  const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    std::vector<VisualFormField> confirmed;
    std::copy_if(visualFields.begin(), visualFields.end(), std::back_inserter(confirmed),
                 [](const VisualFormField& field) { return field.isConfirmed; });
    if (confirmed.empty()) {
        throw batchError("Confirm at least one Visual Field before generating forms.");
    }
    createOutputFolder(outputDirectory);
    BatchGenerationResult result;
    result.sourceName = std::string(sourceName);
    result.totalRows = table.rowCount();
    result.outputDirectory = outputDirectory.string();

    // A document belongs to one thread: every worker draws on its own copy.
    const std::size_t workers = Workers::count(table.rows.size(), settings.maximumWorkers);
    std::vector<PdfDocument> copies;
    for (std::size_t i = 0; i < workers; ++i) {
        copies.push_back(templateDocument.copy());
    }
    const MappingIndex index = mappingIndex(mappings);
    // The template's own widgets, to name a pre-filled value the flattening cannot show whole.
    const PDFFormWidgetIndex templateWidgets = PDFFormScanner::widgetIndex(templateDocument);
    auto record = [&](const Row& row, std::int64_t rowNumber, std::size_t worker,
                      RecordWrites writes) -> PendingRow {
        try {
            std::vector<VisualFormField> fields = confirmed;
            for (VisualFormField& field : fields) {
                const auto mapping = index.find(canonicalKey(field.id));
                if (mapping == index.end()) {
                    continue;
                }
                if (const auto cell = row.value(mapping->second->sourceColumn)) {
                    field.value = std::string(*cell);
                }
            }
            auto exported = VisualFormEngine::renderOverlay(copies[worker], fields);
            if (!exported) {
                return readyRow(
                    failedRow(rowNumber, "The visual field overlay could not be written."));
            }
            // A value the PDF does not show whole is a warning of its row, as for form fields.
            std::vector<BatchValidationIssue> issues;
            for (const auto& [field, characters] : exported->undrawable) {
                const VisualFormField& drawn = fields[field];
                issues.push_back({drawn.id, "warning",
                                  (drawn.label.empty() ? drawn.id : drawn.label) +
                                      " has characters no installed font can draw, left blank "
                                      "in the PDF: " +
                                      codePointList(characters) + "."});
            }
            const auto drawing = drawingIssues(exported->drawingProblems, templateWidgets, {});
            issues.insert(issues.end(), drawing.begin(), drawing.end());
            BatchRowResult generated{rowNumber,
                                     BatchRowStatus::generated,
                                     std::nullopt,
                                     std::move(issues),
                                     "Generated flattened visual-field PDF",
                                     {}};
            for (const auto& [field, characters] : exported->undrawable) {
                addCharactersOnce(generated.undrawableCharacters, characters);
            }
            for (const PdfDrawingProblem& problem : exported->drawingProblems) {
                addCharactersOnce(generated.undrawableCharacters, problem.undrawableCharacters);
            }
            if (!settings.includeIndividualPDFs) {
                return readyRow(std::move(generated));
            }
            generated.outputFileName = outputFileName(row, rowNumber, "pdf");
            const std::filesystem::path target = outputDirectory / *generated.outputFileName;
            return writtenRow(writes, std::move(generated),
                              [target, bytes = std::move(exported->bytes)] {
                                  FileIO::writeOutput(target, bytes);
                              });
        } catch (const std::exception& error) {
            return readyRow(failedRow(rowNumber, error.what()));
        }
    };
    std::future<void> sourceWorkbook = writeSourceWorkbook(table, outputDirectory);
    result.rows = runRecords(table, workers, record, shouldCancel, onProgress);
    finishRun(result, sourceWorkbook, outputDirectory, settings, shouldCancel);
    return result;
}

} // namespace BatchFormEngine

} // namespace orvane
