/*
 * Joins whole PDFs into one and can report on the result. Both merge and mergeData go through
 * assembled, which vets the sources in order, turns the usable ones into parts and has
 * PdfPageAssembly write the bytes; reopen then parses those bytes. merge hands back the opened
 * document, while mergeData hands back the bytes with a report drawn from the opened copy.
 */
#include "core/documents/PDFDocumentMerger.h"

#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfOutline.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfWidget.h"

#include <algorithm>
#include <set>

namespace orvane {

namespace {

using Case = PDFPageOperationErrorCase;

// Goes by the permission keys alone and does not look at signature fields; one of the three keys
// is enough.
bool hasSignature(const PdfDocument& document)
{
    for (const auto& key : PdfCatalog::permissionKeys(document)) {
        if (key == "DocMDP" || key == "UR" || key == "UR3") {
            return true;
        }
    }
    return false;
}

// Counts each item once plus its whole subtree: a chapter with two sections, one of them holding a
// subsection, gives 1 + 1 + (1 + 1) = 4.
std::int64_t countBookmarks(const std::vector<PdfOutlineItem>& items)
{
    std::int64_t count = 0;
    for (const auto& item : items) {
        count += 1 + countBookmarks(item.kids);
    }
    return count;
}

// The assembled bytes of the merge, not yet re-opened.
std::string assembled(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                      bool allowFieldNameCollisions, bool allowSignedSources)
{
    if (sources.empty()) {
        throw PDFPageOperationError(Case::emptyInput);
    }
    // Field names of the sources accepted so far, filled only when collisions are refused.
    std::set<std::string> seen;
    std::vector<PdfPageAssembly::Part> parts;
    for (const auto& source : sources) {
        const PdfDocument& document = *source.document;
        // A locked document shows no pages; it is refused rather than silently left out.
        if (document.pageCount() == 0 && !document.isLocked()) {
            // Skipped ahead of the editability check, so a document without pages cannot stop the
            // merge through its permissions.
            continue;
        }
        if (!allowSignedSources) {
            PDFDocumentMerger::ensureEditable(document);
        }
        // Reached by a locked document only when signed sources are allowed, because
        // ensureEditable throws for it otherwise.
        if (document.isLocked()) {
            continue;
        }
        // Names are only needed to refuse collisions; renaming is left to the assembly.
        if (!allowFieldNameCollisions) {
            const auto names = PDFDocumentMerger::formFieldNames(document);
            std::vector<std::string> collisions;
            for (const auto& name : names) {
                if (seen.count(name)) {
                    collisions.push_back(name);
                }
            }
            // The whole source is compared before throwing, so the error carries all its clashing
            // names, with repeats if the source repeats them.
            if (!collisions.empty()) {
                throw PDFPageOperationError::fieldNameCollision(std::move(collisions));
            }
            // Added only after the comparison, so a name used twice within one source is no
            // collision; only a name from an earlier source is.
            seen.insert(names.begin(), names.end());
        }
        // The part keeps a pointer to the source document, which must therefore stay alive until
        // assemble returns.
        PdfPageAssembly::Part part{&document, PDFDocumentMerger::allPages(document), std::nullopt};
        if (includeBookmarks) {
            part.bookmarkTitle = source.name;
        }
        parts.push_back(std::move(part));
    }
    // Differs from the check at the top: here sources were given, but each was left out as empty
    // or locked.
    if (parts.empty()) {
        throw PDFPageOperationError(Case::emptyInput);
    }
    try {
        return PdfPageAssembly::assemble(parts);
    } catch (const Error& error) {
        // A source too large to copy is refused as such, not as an output that failed.
        if (isPdfError(error, PdfDocumentError::tooLargeToCopy)) {
            throw;
        }
        throw PDFPageOperationError(Case::outputCouldNotBeReopened);
    }
}

} // namespace

void to_json(Json& json, const PDFPageOperationReport& report)
{
    json = Json{{"operation", report.operation},
                {"inputPageCount", report.inputPageCount},
                {"outputPageCount", report.outputPageCount},
                {"fieldNames", report.fieldNames},
                {"bookmarkCount", report.bookmarkCount},
                {"warnings", report.warnings}};
}

namespace PDFDocumentMerger {

// The three refusals share one error case, so signedDocument can also mean locked or denied page
// assembly. The lock is tested first, and the other tests are not run on a locked document.
void ensureEditable(const PdfDocument& document)
{
    if (document.isLocked() || !PdfPageAssembly::allowsPageAssembly(document) ||
        hasSignature(document)) {
        throw PDFPageOperationError(Case::signedDocument);
    }
}

std::vector<std::string> formFieldNames(const PdfDocument& document)
{
    // The scanner's fields without recognising the form: names need no display names, and
    // recognition reads the text of a merged document of thousands of pages.
    std::vector<std::string> names;
    const int pages = document.pageCount();
    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        // Works widget by widget, so two widgets that yield the same name add it twice.
        for (const PdfWidget& widget : PdfWidget::readPage(document, pageIndex)) {
            std::string name = PDFFormScanner::makeField(widget, pageIndex).fieldName;
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

std::int64_t bookmarkCount(const PdfDocument& document)
{
    return countBookmarks(PdfOutlineItem::readAll(document));
}

// Checks only that the result has pages; the comparison with the sources' page total is made in
// mergeData alone.
PdfDocument merge(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                  bool allowFieldNameCollisions, bool allowSignedSources)
{
    PdfDocument output =
        reopen(assembled(sources, includeBookmarks, allowFieldNameCollisions, allowSignedSources));
    if (output.pageCount() == 0) {
        throw PDFPageOperationError(Case::emptyInput);
    }
    return output;
}

std::pair<std::string, PDFPageOperationReport> mergeData(const std::vector<PDFMergeSource>& sources,
                                                         bool includeBookmarks,
                                                         bool allowFieldNameCollisions,
                                                         bool allowSignedSources)
{
    std::int64_t expected = 0;
    for (const auto& source : sources) {
        // A locked source adds 0 and is also left out of the output, so the totals still agree: 3
        // pages, a locked file and 2 pages give 5.
        expected += source.document->pageCount();
    }
    // The assembled bytes are what is delivered: opened once to check them, never rewritten.
    std::string bytes =
        assembled(sources, includeBookmarks, allowFieldNameCollisions, allowSignedSources);
    // Passes a copy, since reopen takes its argument by value and the same bytes are returned
    // below; moving them here would deliver an emptied string.
    const PdfDocument reopened = reopen(bytes);
    if (reopened.pageCount() == 0) {
        throw PDFPageOperationError(Case::emptyInput);
    }
    // The expected total fills both page counts; this holds because the report is returned only if
    // the check below finds the same number in the output.
    PDFPageOperationReport report{
        "merge", expected, expected, formFieldNames(reopened), bookmarkCount(reopened), {}};
    // A page that could not be copied fails the whole merge here.
    if (reopened.pageCount() != expected) {
        throw PDFPageOperationError(Case::outputCouldNotBeReopened);
    }
    return {std::move(bytes), std::move(report)};
}

// Indexes are zero-based: a document of 3 pages gives 0, 1, 2, and one without pages gives an
// empty list.
std::vector<int> allPages(const PdfDocument& document)
{
    std::vector<int> pages(static_cast<std::size_t>(document.pageCount()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i] = static_cast<int>(i);
    }
    return pages;
}

PdfDocument reopen(std::string bytes)
{
    try {
        return PdfDocument::fromBytes(std::move(bytes));
    } catch (const Error&) {
        // Whatever Error the parser raised is replaced by this one case, so its details do not
        // reach the caller.
        throw PDFPageOperationError(Case::outputCouldNotBeReopened);
    }
}

} // namespace PDFDocumentMerger
} // namespace orvane
