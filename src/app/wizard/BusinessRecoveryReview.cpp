/*
 * Turns chosen files into a list of PDFs, judges them by how many of the template's field ids they
 * hold, and builds the preview recovery, whose columns the last functions select, rename and
 * summarize. The wizard's flow calls `gather`, then `evaluateRecoveryCompatibility`, and `preview`
 * only after a match. Both the check and the preview's readability test open PDFs in parallel
 * through `Workers::runInOrder`, which hands results back in list order. No state is kept between
 * calls: selections and aliases live in containers the caller passes in.
 */
#include "app/wizard/BusinessRecoveryReview.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>

#include "app/common/InterfaceLocalization.h"
#include "core/batch/BatchFormEngine.h"
#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/common/Workers.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsStore.h"

namespace orvane::app::BusinessRecoveryReview {

namespace {

// Errors are swallowed so that a failed deletion cannot replace the exception `gather` is about to
// rethrow.
void removeQuietly(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

Gathered gather(std::span<const std::filesystem::path> chosen,
                const std::filesystem::path& temporaryFolder)
{
    Gathered joined;
    // The result's own list doubles as the cleanup list, so the folders to delete on failure are
    // exactly those recorded so far.
    std::vector<std::filesystem::path>& unpacked = joined.temporaryRoots;
    try {
        for (const std::filesystem::path& item : chosen) {
            BusinessRecoveryPDFImport loaded =
                BusinessRecoveryInputInspector::load(item, temporaryFolder);
            // Recorded before the PDFs are joined, so a failure while joining still finds this
            // folder.
            if (loaded.temporaryRoot) {
                unpacked.push_back(*loaded.temporaryRoot);
            }
            joined.pdfURLs.insert(joined.pdfURLs.end(), loaded.pdfURLs.begin(),
                                  loaded.pdfURLs.end());
        }
    } catch (...) {
        for (const std::filesystem::path& folder : unpacked) {
            removeQuietly(folder);
        }
        // Rethrows the original exception with its type intact, after the cleanup.
        throw;
    }
    return joined;
}

// Three tests run in order and the first that fails decides the message: a template without ids,
// PDFs that did not open, then too little overlap. Later steps rely on the earlier ones having
// passed.
Compatibility compatibility(std::span<const PDFFormField> templateFields,
                            std::span<const ScannedPDF> pdfs)
{
    // A set, so template fields that share an id count once in the overlap.
    std::set<std::string> expected;
    for (const PDFFormField& field : templateFields) {
        expected.insert(field.id);
    }
    // Also keeps the division by `expected.size()` below from dividing by zero.
    if (expected.empty()) {
        return {false,
                interfaceKey("Open an AcroForm PDF template before selecting completed PDFs."),
                {},
                {},
                {}};
    }
    std::vector<std::string> unopened;
    std::vector<std::string> locked;
    for (const ScannedPDF& pdf : pdfs) {
        // No id set means the PDF did not open. An empty set means it opened but has no fields,
        // which counts as zero overlap further down.
        if (!pdf.fieldIDs) {
            unopened.push_back(pdf.name);
            if (pdf.isLocked) {
                locked.push_back(pdf.name);
            }
        }
    }
    // Returning here guarantees that each PDF in the loop below has an id set to dereference.
    if (!unopened.empty()) {
        // The sentence is the product's; the names tell which files to look at, and which of
        // them a password keeps closed.
        return {false,
                interfaceKey("One or more selected PDFs could not be opened."),
                {},
                "(" + Text::join(unopened, ", ") + ")",
                std::move(locked)};
    }
    std::vector<std::string> mismatches;
    double minimum = 1;
    bool any = false;
    for (const ScannedPDF& pdf : pdfs) {
        std::size_t shared = 0;
        for (const std::string& id : *pdf.fieldIDs) {
            // Adds 1 for an id the template knows and 0 for any other, so extra fields in a PDF do
            // not lower its overlap.
            shared += expected.count(id);
        }
        // The divisor is the template's id count, not the PDF's. With 10 template ids, a PDF
        // holding 8 of them and 5 others scores 0.8 and passes, as the test is strictly less than;
        // one holding 7 scores 0.7 and is listed.
        const double overlap = pdf.fieldIDs->empty() ? 0.0
                                                     : static_cast<double>(shared) /
                                                           static_cast<double>(expected.size());
        if (overlap < minimumOverlap) {
            mismatches.push_back(pdf.name);
        }
        minimum = any ? std::min(minimum, overlap) : overlap;
        any = true;
    }
    if (!mismatches.empty()) {
        return {false,
                interfaceKey(
                    "Template mismatch below 80%% field overlap: %@. Choose PDFs created from this "
                    "template."),
                {Text::join(mismatches, ", ")},
                {},
                {}};
    }
    // Rounded to the nearest whole percent: a lowest overlap of 5 ids out of 6 shows as 83. An
    // empty list of PDFs passes with 0.
    const long long percent = any ? std::llround(minimum * 100) : 0;
    return {true,
            interfaceKey("Template check passed. Minimum field overlap: %@%%."),
            {std::to_string(percent)},
            {},
            {}};
}

Compatibility evaluateRecoveryCompatibility(std::span<const PDFFormField> templateFields,
                                            std::span<const std::filesystem::path> pdfs,
                                            const ShouldCancel& shouldCancel,
                                            const OnProgress& onProgress)
{
    // Without template fields the answer is already known, so no PDF is opened.
    if (templateFields.empty()) {
        return compatibility(templateFields, {});
    }
    std::vector<ScannedPDF> scanned;
    scanned.reserve(pdfs.size());
    const auto total = static_cast<std::int64_t>(pdfs.size());
    // Thousands of completed PDFs are opened on every core; the results still come in order.
    Workers::runInOrder<ScannedPDF>(
        pdfs.size(), Workers::count(pdfs.size()),
        [&pdfs](std::size_t index, std::size_t) {
            // Starts without ids, the state that counts as not opened; the locked case returns it
            // that way. Each call works on its own entry and only reads the shared list.
            ScannedPDF entry{pdfs[index].filename().string(), std::nullopt, false};
            try {
                const PdfDocument document = PdfDocument::open(pdfs[index]);
                if (document.isLocked()) {
                    // A password-protected PDF shows no fields until unlocked: it was not opened,
                    // whatever its fields would match.
                    entry.isLocked = true;
                    return entry;
                }
                std::set<std::string> ids;
                // Only the ids are compared, and no catalogue binding changes an id.
                for (const PDFFormField& field :
                     PDFFormScanner::scan(document, CuratedFormSemanticsCatalog{})) {
                    ids.insert(field.id);
                }
                // Set only once the whole scan has succeeded, so a PDF that fails halfway never
                // shows a partial set of ids.
                entry.fieldIDs = std::move(ids);
            } catch (const Error&) {
                // One unreadable PDF becomes an entry without ids instead of ending the scan of
                // the others.
                entry.fieldIDs.reset();
            }
            return entry;
        },
        shouldCancel,
        [&](std::size_t, ScannedPDF&& entry) {
            scanned.push_back(std::move(entry));
            if (onProgress) {
                onProgress(static_cast<std::int64_t>(scanned.size()), total);
            }
        });
    // After a cancel `scanned` may be shorter than `pdfs`, and the verdict covers just that part.
    // Callers must look at their cancel state before using it.
    return compatibility(templateFields, scanned);
}

std::optional<std::size_t> firstUnreadable(std::span<const std::filesystem::path> pdfs,
                                           const ShouldCancel& shouldCancel)
{
    std::optional<std::size_t> unreadable;
    // Finding an unreadable PDF also serves as the stop signal, so the remaining files need not
    // all be tried.
    Workers::runInOrder<bool>(
        pdfs.size(), Workers::count(pdfs.size()),
        [&pdfs](std::size_t index, std::size_t) {
            try {
                (void)PdfDocument::open(pdfs[index]);
                // Opening without an error is enough here: the lock is not looked at, unlike in
                // the compatibility check.
                return true;
            } catch (const Error&) {
                return false;
            }
        },
        [&] { return unreadable.has_value() || (shouldCancel && shouldCancel()); },
        [&](std::size_t index, bool&& opened) {
            // Results arrive in list order, so the first failure seen has the lowest index. If the
            // PDFs at 3 and 7 both fail, 3 is kept.
            if (!opened && !unreadable) {
                unreadable = index;
            }
        });
    // An empty result after a cancel looks the same as all PDFs being readable.
    return unreadable;
}

BatchRecoveryResult preview(std::span<const std::filesystem::path> pdfs,
                            const std::optional<std::string>& formID,
                            const CuratedFormSemanticsCatalog& catalogue,
                            const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    // Tested before any recovery work, so the error names the first bad file in list order. A
    // cancel during this test does not throw; the engine below receives the same `shouldCancel`.
    if (const auto unreadable = firstUnreadable(pdfs, shouldCancel)) {
        throw Error("OrvaneDesk", unreadablePreviewCode,
                    "Could not read " + pdfs[*unreadable].filename().string() + ".");
    }
    std::vector<BatchFormEngine::BatchRecoveryDocument> documents;
    for (const std::filesystem::path& path : pdfs) {
        // Passes a name and a function that opens the file, so building the list opens nothing and
        // does not hold thousands of PDFs in memory. The path is captured by copy, which keeps
        // each opener independent of the loop and of `pdfs`.
        documents.push_back({path.filename().string(), [path] { return PdfDocument::open(path); }});
    }
    return BatchFormEngine::recoverFieldData(documents, formID, std::nullopt, true, catalogue,
                                             shouldCancel, onProgress);
}

bool isColumnSelected(const std::set<std::string>& selected, const std::string& column)
{
    return selected.contains(column);
}

// Repeating a choice is harmless: inserting a present column or erasing an absent one changes
// nothing.
void setColumnSelected(std::set<std::string>& selected, const std::string& column, bool on)
{
    if (on) {
        selected.insert(column);
    } else {
        selected.erase(column);
    }
}

std::string columnAlias(const std::map<std::string, std::string>& aliases,
                        const std::string& column)
{
    // Looked up with `find`, so reading a name never adds an entry to the aliases.
    const auto found = aliases.find(column);
    return found == aliases.end() ? column : found->second;
}

void setColumnAlias(std::map<std::string, std::string>& aliases, const std::string& column,
                    const std::string& text)
{
    // Trimming serves only the blank test, and the text is stored with its spaces: " Name " stays
    // " Name ", while "  " removes the alias. The map therefore holds only real renames.
    if (!Text::trimmedOfWhiteSpaceAndLineBreaks(text).empty() && text != column) {
        aliases[column] = text;
    } else {
        aliases.erase(column);
    }
}

Statistics statistics(const BatchRecoveryResult& result, const std::string& chosenColumn,
                      bool treatAsNumbers)
{
    Statistics statistics;
    // A chosen column that the result lacks, such as one left from an earlier preview, falls back
    // to the first column. With no columns at all the name stays empty.
    if (std::find(result.columns.begin(), result.columns.end(), chosenColumn) !=
        result.columns.end()) {
        statistics.column = chosenColumn;
    } else if (!result.columns.empty()) {
        statistics.column = result.columns.front();
    }
    // The views point into the strings of `result`, so no cell is copied; they are used only
    // within this call.
    std::vector<std::string_view> cells;
    cells.reserve(result.rows.size());
    for (const BatchRecoveredRow& row : result.rows) {
        const auto found = row.values.find(statistics.column);
        // A row without the column still adds an empty cell, so the cell count equals the row
        // count.
        cells.push_back(found == row.values.end() ? std::string_view()
                                                  : std::string_view(found->second));
        for (const BatchRecoveredField& field : row.fields) {
            // One sensitive field in any row makes the whole column sensitive.
            if (field.isSensitive && field.columnName == statistics.column) {
                statistics.sensitive = true;
            }
        }
    }
    // Sensitivity wins over the caller's wish to treat the column as numbers.
    statistics.numeric = treatAsNumbers && !statistics.sensitive;
    statistics.summary =
        RecoveryStatistics::summarize(cells, statistics.numeric, statistics.sensitive);
    // A whole percent, rounded down: 2 filled of 3 records gives 66. No records give 0 rather than
    // a division by zero.
    statistics.fillRate =
        statistics.summary.recordCount == 0
            ? 0
            : statistics.summary.filledCount * 100 / statistics.summary.recordCount;
    return statistics;
}

} // namespace orvane::app::BusinessRecoveryReview
