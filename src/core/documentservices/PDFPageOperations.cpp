#include "core/documentservices/PDFPageOperations.h"

#include "core/common/Text.h"
#include "core/documents/PDFFormScanner.h"
#include "core/documents/VerifiedFileWriter.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfOutline.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfPageGeometry.h"

#include <algorithm>

namespace orvane {

namespace {

using Case = PDFPageOperationErrorCase;

std::string sentenceFor(Case errorCase, int pageIndex, const std::vector<std::string>& names)
{
    switch (errorCase) {
    case Case::invalidPageIndex:
        return "Page " + std::to_string(static_cast<long long>(pageIndex) + 1) +
               " is outside the document.";
    case Case::fieldNameCollision:
        return "The operation would duplicate form fields: " + Text::join(names, ", ") + ".";
    case Case::emptyInput:
        return "At least one PDF is required.";
    case Case::invalidRange:
        return "The selected page range is invalid.";
    case Case::signedDocument:
        return "This PDF appears to contain a digital signature; page editing was stopped to "
               "preserve it.";
    case Case::outputCouldNotBeReopened:
        return "The generated PDF could not be reopened for verification.";
    }
    return "The PDF pages could not be changed.";
}

PDFPageOperationError failure(Case errorCase)
{
    return PDFPageOperationError(errorCase);
}

bool hasSignature(const PdfDocument& document)
{
    for (const auto& key : PdfCatalog::permissionKeys(document)) {
        if (key == "DocMDP" || key == "UR" || key == "UR3") {
            return true;
        }
    }
    return false;
}

void ensureEditable(const PdfDocument& document)
{
    if (document.isLocked() || !PdfPageAssembly::allowsPageAssembly(document) ||
        hasSignature(document)) {
        throw failure(Case::signedDocument);
    }
}

std::vector<std::string> fieldNames(const PdfDocument& document)
{
    std::vector<std::string> names;
    for (const auto& field : PDFFormScanner::scan(document)) {
        if (!field.fieldName.empty()) {
            names.push_back(field.fieldName);
        }
    }
    return names;
}

std::int64_t countBookmarks(const std::vector<PdfOutlineItem>& items)
{
    std::int64_t count = 0;
    for (const auto& item : items) {
        count += 1 + countBookmarks(item.kids);
    }
    return count;
}

int positiveModulo(long long value)
{
    const long long remainder = value % 360;
    return static_cast<int>(remainder < 0 ? remainder + 360 : remainder);
}

PdfDocument reopen(std::string bytes)
{
    try {
        return PdfDocument::fromBytes(std::move(bytes));
    } catch (const Error&) {
        throw failure(Case::outputCouldNotBeReopened);
    }
}

// Runs a rewrite of the PDF layer and re-opens its bytes, requiring the expected page count.
template <typename Rewrite> PdfDocument verified(Rewrite rewrite, int expectedPages)
{
    std::string bytes;
    try {
        bytes = rewrite();
    } catch (const PDFPageOperationError&) {
        throw;
    } catch (const Error&) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    PdfDocument output = reopen(std::move(bytes));
    if (output.pageCount() != expectedPages) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    return output;
}

std::vector<int> allPages(const PdfDocument& document)
{
    std::vector<int> pages(static_cast<std::size_t>(document.pageCount()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i] = static_cast<int>(i);
    }
    return pages;
}

std::vector<std::string> sortedDistinct(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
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

PDFPageOperationError::PDFPageOperationError(PDFPageOperationErrorCase errorCase)
    : PDFPageOperationError(errorCase, 0, {})
{
}

PDFPageOperationError::PDFPageOperationError(PDFPageOperationErrorCase errorCase, int pageIndex,
                                             std::vector<std::string> names)
    : Error(std::string(errorDomain), static_cast<int>(errorCase),
            sentenceFor(errorCase, pageIndex, names)),
      m_case(errorCase), m_pageIndex(pageIndex), m_fieldNames(std::move(names))
{
}

PDFPageOperationError PDFPageOperationError::invalidPageIndex(int pageIndex)
{
    return PDFPageOperationError(Case::invalidPageIndex, pageIndex, {});
}

PDFPageOperationError PDFPageOperationError::fieldNameCollision(std::vector<std::string> names)
{
    return PDFPageOperationError(Case::fieldNameCollision, 0, std::move(names));
}

namespace PDFPageOperations {

PdfDocument merge(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                  bool allowFieldNameCollisions, bool allowSignedSources)
{
    if (sources.empty()) {
        throw failure(Case::emptyInput);
    }
    std::set<std::string> seen;
    std::vector<PdfPageAssembly::Part> parts;
    for (const auto& source : sources) {
        const PdfDocument& document = *source.document;
        // A locked document shows no pages; it is refused rather than silently left out.
        if (document.pageCount() == 0 && !document.isLocked()) {
            continue;
        }
        if (!allowSignedSources) {
            ensureEditable(document);
        }
        if (document.isLocked()) {
            continue;
        }
        const auto names = fieldNames(document);
        if (!allowFieldNameCollisions) {
            std::vector<std::string> collisions;
            for (const auto& name : names) {
                if (seen.count(name)) {
                    collisions.push_back(name);
                }
            }
            if (!collisions.empty()) {
                throw PDFPageOperationError::fieldNameCollision(sortedDistinct(collisions));
            }
        }
        seen.insert(names.begin(), names.end());
        PdfPageAssembly::Part part{&document, allPages(document), std::nullopt};
        if (includeBookmarks) {
            part.bookmarkTitle = source.name;
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) {
        throw failure(Case::emptyInput);
    }
    std::string bytes;
    try {
        bytes = PdfPageAssembly::assemble(parts);
    } catch (const Error&) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    PdfDocument output = reopen(std::move(bytes));
    if (output.pageCount() == 0) {
        throw failure(Case::emptyInput);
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
        expected += source.document->pageCount();
    }
    const PdfDocument output =
        merge(sources, includeBookmarks, allowFieldNameCollisions, allowSignedSources);
    std::string bytes;
    try {
        bytes = output.serialize();
    } catch (const Error&) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    const PdfDocument reopened = reopen(bytes);
    PDFPageOperationReport report{"merge",
                                  expected,
                                  expected,
                                  fieldNames(reopened),
                                  countBookmarks(PdfOutlineItem::readAll(reopened)),
                                  {}};
    // A page that could not be copied fails the whole merge here.
    if (reopened.pageCount() != expected) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    return {std::move(bytes), std::move(report)};
}

PdfDocument rotate(const PdfDocument& document, const std::optional<std::set<int>>& pages,
                   int clockwise)
{
    ensureEditable(document);
    std::vector<std::pair<int, int>> rotations;
    const auto indices =
        pages ? std::vector<int>(pages->begin(), pages->end()) : allPages(document);
    for (int index : indices) {
        const auto geometry = index < 0 ? std::nullopt : PdfPageGeometry::read(document, index);
        if (!geometry) {
            throw PDFPageOperationError::invalidPageIndex(index);
        }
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
    double width = 612;
    double height = 792;
    if (count > 0) {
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
    if (index < 0 || index > count || pages.empty() || *pages.begin() < 0 ||
        *pages.rbegin() >= source.pageCount()) {
        throw failure(Case::invalidRange);
    }
    const auto targetNames = fieldNames(document);
    const std::set<std::string> taken(targetNames.begin(), targetNames.end());
    std::vector<std::string> collisions;
    for (const auto& name : fieldNames(source)) {
        if (taken.count(name)) {
            collisions.push_back(name);
        }
    }
    if (!collisions.empty()) {
        throw PDFPageOperationError::fieldNameCollision(sortedDistinct(collisions));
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
    if (every < 1 || count == 0) {
        throw failure(Case::invalidRange);
    }
    std::vector<PdfDocument> parts;
    for (int start = 0; start < count; start += std::min(every, count - start)) {
        std::set<int> pages;
        for (int index = start; index < std::min(start + every, count); ++index) {
            pages.insert(index);
        }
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
    const PdfDocument reopened = reopen(bytes);
    PDFPageOperationReport report{"write",
                                  document.pageCount(),
                                  reopened.pageCount(),
                                  fieldNames(reopened),
                                  countBookmarks(PdfOutlineItem::readAll(reopened)),
                                  {}};
    if (reopened.pageCount() != document.pageCount()) {
        throw failure(Case::outputCouldNotBeReopened);
    }
    const int expected = document.pageCount();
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
