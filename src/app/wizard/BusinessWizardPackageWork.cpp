/*
 * Turns one run snapshot into the bytes of a result package and the sentence that reports it. The
 * work takes one of two paths: filling a template from the rows of a table, or reading field data
 * back out of completed PDFs. On both, the batch engine first produces a result and then archives
 * it, with the cancellation checked between these stages. A cancel leaves as
 * BusinessWizardCancelledError and input that cannot be opened as Error, so a caller can tell the
 * two apart. The snapshot's output file lends its name to the sentence; the package itself is
 * handed back in memory.
 */
#include "app/wizard/BusinessWizardPackageWork.h"

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessRecoveryReview.h"
#include "core/batch/BatchFormEngine.h"
#include "core/batchdata/BatchOutputSettings.h"
#include "core/business/BatchFormEngineArchives.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/common/Cancelled.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfDrawingProblem.h"

namespace orvane::app {

namespace {

constexpr const char* preparingPhase = "Preparing batch...";
constexpr const char* generatingPhase = "Generating forms...";
constexpr const char* recoveringPhase = "Recovering completed forms...";
// Reported before the archive call and again for the archive's own packaging phase, so the label
// stays the same when the archiving begins.
constexpr const char* packagingPhase = "Packaging package...";

std::string phaseText(BusinessPackageArchive::WritePhase phase)
{
    switch (phase) {
    case BusinessPackageArchive::WritePhase::packaging:
        return packagingPhase;
    case BusinessPackageArchive::WritePhase::verifying:
        return "Verifying package...";
    case BusinessPackageArchive::WritePhase::finalizing:
        return "Finalizing package...";
    }
    // Reached only by a value outside the three phases above; it gives the function a result on
    // that path too.
    return packagingPhase;
}

// Throws rather than returning a flag, so a cancel unwinds through generate and the working folder
// is removed on the way.
void checkCancellation(const BusinessWizardCancellation& cancellation)
{
    if (cancellation.isCancelled()) {
        throw BusinessWizardCancelledError();
    }
}

// The package makers stop within a member when asked; a package they dropped is this run's
// cancel, told as the wizard tells every other.
template <typename Make> std::string cancellablePackage(Make make)
{
    try {
        // Errors of other types pass through unchanged, so a real packaging failure is still told
        // as a failure.
        return make();
    } catch (const CancelledError&) {
        throw BusinessWizardCancelledError();
    }
}

// A cancel between phases stops the package there; a generation's records stay in its working
// folder until the work ends, which removes it.
BusinessPackageArchive::OnPhase archivePhases(const BusinessWizardProgressReporter& reporter,
                                              std::int64_t count,
                                              const BusinessWizardCancellation& cancellation)
{
    // The reporter and the cancellation are held by reference, so the callback must not outlive
    // them; count is copied. Both callers pass it straight into an archive call that ends before
    // they return.
    return [&reporter, count, &cancellation](BusinessPackageArchive::WritePhase phase) {
        if (cancellation.isCancelled()) {
            throw BusinessWizardCancelledError();
        }
        // Done equals total here because the records are finished by now; only the phase text
        // changes, for example 40 of 40 while verifying.
        reporter.update(phaseText(phase), count, count);
    };
}

// Only flattening differs between the kinds of run: generate asks for it with visual fields, and
// not for DOCX templates or ordinary PDF form fields.
BatchOutputSettings outputSettings(bool flatten)
{
    BatchOutputSettings settings;
    settings.flattenOutput = flatten;
    settings.includeIndividualPDFs = true;
    settings.includeReports = true;
    return settings;
}

// Removes the store's working folder on every way out of the generation.
class WorkingFolder {
  public:
    // The folder is made during construction, so if that throws, the destructor does not run and
    // there is nothing to remove. The store is kept by reference and must outlive this object.
    explicit WorkingFolder(WebsiteExportRecoveryStore& store)
        : m_store(store), m_path(store.makeWorkingDirectory())
    {
    }
    ~WorkingFolder() { m_store.removeWorkingDirectory(m_path); }
    // A copy would remove the same folder a second time, and could do so while the first object
    // still uses it.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    WebsiteExportRecoveryStore& m_store;
    std::filesystem::path m_path;
};

BusinessWizardPackageOutcome generate(const BusinessWizardRunSnapshot& snapshot,
                                      WebsiteExportRecoveryStore& store,
                                      const BusinessWizardCancellation& cancellation,
                                      const BusinessWizardProgressReporter& reporter)
{
    // Safe to dereference because build comes here only when the snapshot has a table.
    const BatchDataTable& table = *snapshot.table;
    const std::int64_t rows = table.rowCount();
    // Declared ahead of the engine calls so that the folder lasts through the packaging below and
    // goes away when this function returns or throws.
    const WorkingFolder working(store);
    reporter.update(generatingPhase, 0, rows);
    // Polled by the engine during the generation and the archiving, so a cancel need not wait for
    // the checks between them.
    const auto shouldCancel = [&cancellation] { return cancellation.isCancelled(); };
    const auto onProgress = [&reporter](std::int64_t done, std::int64_t total) {
        reporter.update(generatingPhase, done, total);
    };

    BatchGenerationResult result;
    // Recorded in the archive. Both PDF branches keep this default; only the DOCX branch changes
    // it.
    BatchTemplateKind kind = BatchTemplateKind::pdf;
    if (snapshot.docxTemplate) {
        kind = BatchTemplateKind::docx;
        result = BatchFormEngine::generateDocx(*snapshot.docxTemplate, table.sourceName, table,
                                               snapshot.mappings, working.path(),
                                               outputSettings(false), shouldCancel, onProgress);
    } else {
        // Missing bytes and bytes that do not parse both leave this empty, so the two cases end in
        // the one error below. The bytes come from the snapshot, not from the template's path.
        std::optional<PdfDocument> document;
        if (snapshot.templateBytes) {
            try {
                document = PdfDocument::fromBytes(*snapshot.templateBytes);
            } catch (const Error&) {
                document.reset();
            }
        }
        if (!document) {
            throw Error(BusinessWizardPackageWork::errorDomain,
                        BusinessWizardPackageWork::templateUnreadableCode,
                        "The selected template could not be opened.");
        }
        if (snapshot.useVisualFields) {
            result = BatchFormEngine::generateVisualPDF(
                *document, table.sourceName, table, snapshot.mappings,
                snapshot.confirmedVisualFields, working.path(), outputSettings(true), shouldCancel,
                onProgress);
        } else {
            // Put together from the fields and widgets the snapshot already carries, so the
            // document is not scanned again here; the curated template stays empty.
            const PDFFormScan scanned{
                .fields = snapshot.fields, .widgets = snapshot.widgets, .curatedTemplate = {}};
            result = BatchFormEngine::generate(
                *document, scanned, table.sourceName, snapshot.formID, table, snapshot.mappings,
                working.path(), outputSettings(false), shouldCancel, onProgress);
        }
    }
    // A cancelled engine call may come back with a result instead of throwing, so this stops such
    // a result from being packaged.
    checkCancellation(cancellation);

    reporter.update(packagingPhase, rows, rows);
    BusinessWizardPackageOutcome outcome;
    outcome.packageBytes = cancellablePackage([&] {
        return BatchFormEngine::generationArchiveData(
            result, snapshot.mappings, snapshot.templateFingerprint, snapshot.formID, kind,
            snapshot.inputDataLayout, &table, snapshot.packageExtensions,
            archivePhases(reporter, rows, cancellation), shouldCancel);
    });
    // Drops a finished package when the cancel arrived during its last moments, so a cancelled run
    // does not report success.
    checkCancellation(cancellation);
    // With 12 generated rows and an output file named Generated-Forms.zip this reads "Generated 12
    // forms in Generated-Forms.zip."
    outcome.sentence = "Generated " + std::to_string(result.generatedRows) + " forms in " +
                       snapshot.outputFile.filename().string() + ".";
    // Said before the run too; a finished run is judged by its last sentence.
    std::vector<BatchFieldMapping> reading;
    // A mapping with an empty source column reads nothing from the table, so it is left out before
    // the headers are compared with the mappings.
    std::ranges::copy_if(snapshot.mappings, std::back_inserter(reading),
                         [](const BatchFieldMapping& m) { return !m.sourceColumn.empty(); });
    if (const auto unused = BatchFormEngine::columnsFillingNothing(table.headers, reading);
        !unused.empty()) {
        QStringList names;
        for (const auto& name : unused) {
            names.push_back(QString::fromStdString(name));
        }
        outcome.sentence +=
            " " + InterfaceLocalization::format(QStringLiteral("These columns fill nothing: %@."),
                                                {names.join(QStringLiteral(", "))})
                      .toStdString();
    }
    // The rows' warnings name these too, but a run of many rows is judged by its last sentence.
    std::u32string undrawable;
    // Counts forms, not characters: a generated row that lacks five characters adds one. Rows with
    // another status are passed over.
    std::int64_t formsWithGaps = 0;
    for (const BatchRowResult& row : result.rows) {
        if (row.status == BatchRowStatus::generated && !row.undrawableCharacters.empty()) {
            ++formsWithGaps;
            addCharactersOnce(undrawable, row.undrawableCharacters);
        }
    }
    if (formsWithGaps > 0) {
        outcome.sentence +=
            " " +
            InterfaceLocalization::format(
                QStringLiteral("In %@ forms, no installed font can draw these characters, "
                               "which are left as blank gaps in the PDF: %@."),
                {QString::number(formsWithGaps), QString::fromStdString(codePointList(undrawable))})
                .toStdString();
    }
    return outcome;
}

BusinessWizardPackageOutcome recover(const BusinessWizardRunSnapshot& snapshot,
                                     const BusinessWizardCancellation& cancellation,
                                     const BusinessWizardProgressReporter& reporter)
{
    // The unit of progress here is one completed PDF, where generate counts table rows.
    const auto count = static_cast<std::int64_t>(snapshot.recoveryURLs.size());
    reporter.update(recoveringPhase, 0, count);

    // Every input must open before any field is recovered; each is opened again, one at a time,
    // when recovery reaches it, so thousands of documents are never held at once.
    const auto unreadable = BusinessRecoveryReview::firstUnreadable(
        snapshot.recoveryURLs.items(), [&cancellation] { return cancellation.isCancelled(); });
    // Has to come before the result of the check is read, so that a cancel during it is told as a
    // cancel and not as an unreadable PDF.
    checkCancellation(cancellation);
    if (unreadable) {
        // One PDF that does not open ends the whole recovery before any package is made, rather
        // than leaving that document out.
        throw Error(BusinessWizardPackageWork::errorDomain,
                    BusinessWizardPackageWork::completedPDFUnreadableCode,
                    "One or more completed PDFs could not be opened.");
    }
    std::vector<BatchFormEngine::BatchRecoveryDocument> documents;
    documents.reserve(snapshot.recoveryURLs.size());
    for (const std::filesystem::path& url : snapshot.recoveryURLs) {
        // The path is captured by value because the document is opened later, after this loop has
        // ended.
        documents.push_back({url.filename().string(), [url] { return PdfDocument::open(url); }});
    }

    // Unset and empty differ: a DOCX template passes no field list at all, while a PDF template
    // without fields passes an empty list.
    std::optional<std::vector<PDFFormField>> canonical;
    if (!snapshot.docxTemplate) {
        canonical = snapshot.fields;
    }
    // Stands in when the snapshot has no catalogue. Being static, it is built once, on first use,
    // and shared by later runs.
    static const CuratedFormSemanticsCatalog none;
    BatchRecoveryResult result = BatchFormEngine::recoverFieldData(
        documents, snapshot.formID, canonical, true,
        snapshot.curatedCatalogue ? *snapshot.curatedCatalogue : none,
        [&cancellation] { return cancellation.isCancelled(); },
        [&reporter](std::int64_t done, std::int64_t total) {
            reporter.update(recoveringPhase, done, total);
        });
    checkCancellation(cancellation);

    reporter.update(packagingPhase, count, count);
    BusinessWizardPackageOutcome outcome;
    outcome.packageBytes = cancellablePackage([&] {
        return BatchFormEngine::recoveryArchiveData(
            result, snapshot.selectedColumns, snapshot.displayNames, snapshot.templateFingerprint,
            BatchTemplateKind::pdf, snapshot.recoveryOutputLayout, snapshot.includeRecoveryUTF8BOM,
            snapshot.packageExtensions, snapshot.templateBytes, snapshot.templateFileName,
            archivePhases(reporter, static_cast<std::int64_t>(documents.size()), cancellation),
            [&cancellation] { return cancellation.isCancelled(); });
    });
    checkCancellation(cancellation);
    outcome.sentence = "Recovered " + std::to_string(result.recoveredDocuments) + " PDFs into " +
                       snapshot.outputFile.filename().string() + ".";
    // Moved last, since the archive call and the sentence above still read the result; it must not
    // be used after this line.
    outcome.recovery = std::make_shared<const BatchRecoveryResult>(std::move(result));
    return outcome;
}

} // namespace

// A recovery with 250 PDFs gives 250; another task gives the table's row count, or 0 while there
// is no table.
std::int64_t BusinessWizardRunSnapshot::recordTotal() const
{
    if (task == BusinessWizardTask::recover) {
        return static_cast<std::int64_t>(recoveryURLs.size());
    }
    return table ? table->rowCount() : 0;
}

namespace BusinessWizardPackageWork {

// Reads the file as it is now. No path and a failed read give the same text, so two templates that
// cannot be read compare as equal; callers must not take that text as proof of a match.
std::string templateFingerprint(const std::optional<std::filesystem::path>& templateURL)
{
    if (!templateURL) {
        return "sha256:unknown";
    }
    try {
        // The whole file is read into memory to be hashed. Only Error is caught, so other
        // exceptions still reach the caller.
        return BusinessPackageArchive::templateFingerprint(FileIO::readFile(*templateURL));
    } catch (const Error&) {
        return "sha256:unknown";
    }
}

BusinessWizardPackageOutcome build(const BusinessWizardRunSnapshot& snapshot,
                                   WebsiteExportRecoveryStore& store,
                                   const BusinessWizardCancellation& cancellation,
                                   const BusinessWizardProgressReporter& reporter)
{
    // Reported before the first cancellation check, so the total is known from the start, for
    // example 0 of 250.
    reporter.update(preparingPhase, 0, snapshot.recordTotal());
    checkCancellation(cancellation);
    // The table test is what lets generate dereference the table without a check of its own.
    if (snapshot.task == BusinessWizardTask::generate && snapshot.table) {
        return generate(snapshot, store, cancellation, reporter);
    }
    return recover(snapshot, cancellation, reporter);
}

} // namespace BusinessWizardPackageWork

} // namespace orvane::app
