/*
 * Checks requested page edits, has the PDF layer perform them, and hands back a result only after
 * its bytes were opened again with the expected number of pages. Rotating, deleting, inserting and
 * extracting share one path: the editability check, then the argument checks, then a rewrite run
 * through verified(). Splitting is repeated extraction, while both merge functions pass straight
 * to PDFDocumentMerger and skip that path. Writing to disk checks the page count twice, on the
 * serialized bytes and on what the file writer passes back. No state is kept between calls.
 */
#include "core/documentservices/PDFPageOperations.h"

#include "core/documents/PDFDocumentMerger.h"
#include "core/documents/VerifiedFileWriter.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfPageGeometry.h"

#include <algorithm>

namespace orvane {

namespace {

using Case = PDFPageOperationErrorCase;

PDFPageOperationError failure(Case errorCase)
{
    return PDFPageOperationError(errorCase);
}

void ensureEditable(const PdfDocument& document)
{
    PDFDocumentMerger::ensureEditable(document);
}

std::vector<std::string> fieldNames(const PdfDocument& document)
{
    return PDFDocumentMerger::formFieldNames(document);
}

// Brings an angle into 0 to 359. The remainder in C++ takes the sign of the dividend, so -90 stays
// -90 and needs 360 added to become 270, while 450 gives 90 directly.
int positiveModulo(long long value)
{
    const long long remainder = value % 360;
    return static_cast<int>(remainder < 0 ? remainder + 360 : remainder);
}

// Runs a rewrite of the PDF layer and re-opens its bytes, requiring the expected page count.
template <typename Rewrite> PdfDocument verified(Rewrite rewrite, int expectedPages)
{
    std::string bytes;
    try {
        bytes = rewrite();
    } catch (const PDFPageOperationError&) {
        // Passed on unchanged, so the caller sees the specific case instead of the general
        // reopening failure below.
        throw;
    } catch (const Error& error) {
        // Excessive size keeps its own error; other PDF layer errors are reported as output that
        // could not be reopened.
        if (isPdfError(error, PdfDocumentError::tooLargeToCopy)) {
            throw;
        }
        throw failure(Case::outputCouldNotBeReopened);
    }
    PdfDocument output = PDFDocumentMerger::reopen(std::move(bytes));
    if (output.pageCount() != expectedPages) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    return output;
}

} // namespace

namespace PDFPageOperations {

PdfDocument merge(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                  bool allowFieldNameCollisions, bool allowSignedSources)
{
    return PDFDocumentMerger::merge(sources, includeBookmarks, allowFieldNameCollisions,
                                    allowSignedSources);
}

std::pair<std::string, PDFPageOperationReport> mergeData(const std::vector<PDFMergeSource>& sources,
                                                         bool includeBookmarks,
                                                         bool allowFieldNameCollisions,
                                                         bool allowSignedSources)
{
    return PDFDocumentMerger::mergeData(sources, includeBookmarks, allowFieldNameCollisions,
                                        allowSignedSources);
}

PdfDocument rotate(const PdfDocument& document, const std::optional<std::set<int>>& pages,
                   int clockwise)
{
    ensureEditable(document);
    std::vector<std::pair<int, int>> rotations;
    // No set means every page, but an empty set means none: the document is then still rewritten,
    // with no rotation changed.
    const auto indices = pages ? std::vector<int>(pages->begin(), pages->end())
                               : PDFDocumentMerger::allPages(document);
    for (int index : indices) {
        // A negative index never reaches the geometry reader; an index without readable geometry
        // ends in the same error.
        const auto geometry = index < 0 ? std::nullopt : PdfPageGeometry::read(document, index);
        if (!geometry) {
            throw PDFPageOperationError::invalidPageIndex(index);
        }
        // The new angle is absolute, built on the page's present one: 270 turned by 180 gives 450,
        // stored as 90. Widening before the addition keeps a huge clockwise value from overflowing
        // int.
        rotations.emplace_back(
            index, positiveModulo(static_cast<long long>(geometry->rotation) + clockwise));
    }
    return verified([&] { return PdfPageAssembly::setRotations(document, rotations); },
                    document.pageCount());
}

PdfDocument deletePages(const PdfDocument& document, const std::set<int>& pages)
{
    ensureEditable(document);
    const int count = document.pageCount();
    // The set is sorted, so its first and last elements bound all the others; the empty test must
    // come first because both are dereferenced. The last condition keeps at least one page: with
    // three pages, {0, 1, 2} is refused.
    if (pages.empty() || *pages.begin() < 0 || *pages.rbegin() >= count ||
        static_cast<int>(pages.size()) >= count) {
        throw failure(Case::invalidRange);
    }
    const std::vector<int> indices(pages.begin(), pages.end());
    return verified([&] { return PdfPageAssembly::removePages(document, indices); },
                    count - static_cast<int>(pages.size()));
}

PdfDocument insertBlankPage(const PdfDocument& document, int index)
{
    ensureEditable(document);
    const int count = document.pageCount();
    if (index < 0 || index > count) {
        throw PDFPageOperationError::invalidPageIndex(index);
    }
    // Stays in force when there are no pages or the neighbour's geometry cannot be read.
    double width = 612;
    double height = 792;
    if (count > 0) {
        // With five pages, index 2 takes its size from page 2 and index 5 from page 4. Only the
        // media box size is used, not the neighbour's rotation.
        if (const auto geometry = PdfPageGeometry::read(document, std::min(count - 1, index))) {
            width = geometry->mediaBox.width;
            height = geometry->mediaBox.height;
        }
    }
    return verified(
        [&] { return PdfPageAssembly::insertBlankPage(document, index, width, height); },
        count + 1);
}

PdfDocument insertPages(const PdfDocument& document, const PdfDocument& source,
                        const std::set<int>& pages, int index)
{
    ensureEditable(document);
    const int count = document.pageCount();
    // The position is checked against the target, the page set against the source.
    if (index < 0 || index > count || pages.empty() || *pages.begin() < 0 ||
        *pages.rbegin() >= source.pageCount()) {
        throw failure(Case::invalidRange);
    }
    // Names are gathered from the whole source, so a clash refuses the insertion even if that
    // field lies on a page not chosen.
    const auto targetNames = fieldNames(document);
    const std::set<std::string> taken(targetNames.begin(), targetNames.end());
    std::vector<std::string> collisions;
    for (const auto& name : fieldNames(source)) {
        if (taken.count(name)) {
            collisions.push_back(name);
        }
    }
    if (!collisions.empty()) {
        throw PDFPageOperationError::fieldNameCollision(std::move(collisions));
    }
    const std::vector<int> indices(pages.begin(), pages.end());
    return verified([&] { return PdfPageAssembly::insertPages(document, source, indices, index); },
                    count + static_cast<int>(pages.size()));
}

PdfDocument extract(const PdfDocument& document, const std::set<int>& pages)
{
    ensureEditable(document);
    if (pages.empty() || *pages.begin() < 0 || *pages.rbegin() >= document.pageCount()) {
        throw failure(Case::invalidRange);
    }
    // The part only points to the document, which must outlive the assembly; verified() runs the
    // rewrite before returning, so it does.
    const PdfPageAssembly::Part part{&document, std::vector<int>(pages.begin(), pages.end()),
                                     std::nullopt};
    return verified(
        [&] {
            return PdfPageAssembly::assemble({&part, 1});
        },
        static_cast<int>(pages.size()));
}

std::vector<PdfDocument> split(const PdfDocument& document, int every)
{
    const int count = document.pageCount();
    // A step of zero would never advance the loop below.
    if (every < 1 || count == 0) {
        throw failure(Case::invalidRange);
    }
    std::vector<PdfDocument> parts;
    // Ten pages in fours start at 0, 4 and 8; the last step is cut to 2, so start lands exactly on
    // the count and a huge step cannot overflow.
    for (int start = 0; start < count; start += std::min(every, count - start)) {
        std::set<int> pages;
        for (int index = start; index < std::min(start + every, count); ++index) {
            pages.insert(index);
        }
        // Each part gets the full checks of extract(); if one throws, no parts are returned.
        parts.push_back(extract(document, pages));
    }
    return parts;
}

PDFPageOperationReport writeVerified(const PdfDocument& document,
                                     const std::filesystem::path& target)
{
    std::string bytes;
    try {
        bytes = document.serialize();
    } catch (const Error&) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    // Opened from a copy, since the same bytes are written below.
    const PdfDocument reopened = PDFDocumentMerger::reopen(bytes);
    // Field names and bookmarks are counted in the reopened output, so the report describes what
    // is written rather than the document in memory.
    PDFPageOperationReport report{"write",
                                  document.pageCount(),
                                  reopened.pageCount(),
                                  fieldNames(reopened),
                                  PDFDocumentMerger::bookmarkCount(reopened),
                                  {}};
    if (reopened.pageCount() != document.pageCount()) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    const int expected = document.pageCount();
    // The callback accepts the written bytes by returning and rejects them by throwing. A parse
    // error and a wrong page count both reach the final throw, which stands outside the try so
    // that the empty handler cannot swallow it.
    VerifiedFileWriter::writeAtomically(bytes, target, [expected](std::string_view written) {
        try {
            if (PdfDocument::fromBytes(std::string(written)).pageCount() == expected) {
                return;
            }
        } catch (const Error&) {
        }
        throw failure(Case::outputCouldNotBeReopened);
    });
    return report;
}

} // namespace PDFPageOperations
} // namespace orvane
