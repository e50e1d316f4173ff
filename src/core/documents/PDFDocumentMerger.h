#pragma once

#include "core/common/Json.h"
#include "core/documents/PDFPageOperationError.h"
#include "core/pdf/PdfDocument.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// One document to merge and the label of its bookmark. The document is only read.
struct PDFMergeSource {
    PDFMergeSource(std::string sourceName, const PdfDocument& sourceDocument)
        : name(std::move(sourceName)), document(&sourceDocument)
    {
    }

    std::string name;
    const PdfDocument* document;
};

struct PDFPageOperationReport {
    // "merge" or "write".
    std::string operation;
    std::int64_t inputPageCount = 0;
    std::int64_t outputPageCount = 0;
    // Non-empty field names of the re-opened output in scan order, repeats kept.
    std::vector<std::string> fieldNames;
    // Outline items at every depth.
    std::int64_t bookmarkCount = 0;
    std::vector<std::string> warnings;

    bool operator==(const PDFPageOperationReport&) const = default;
};
void to_json(Json& json, const PDFPageOperationReport& report);

// Merges whole documents into one, for the page operations of the document services and for batch
// runs that merge their records. Works on copies; the sources never change. Throws
// PDFPageOperationError, or the PDF layer's Error tooLargeToCopy for a source holding more than a
// copy may take. Stateless, synchronous.
namespace PDFDocumentMerger {

// The sources' pages in order, with one open bookmark per source that gave pages when asked.
// Fields of different sources that share a name are refused unless allowed; when allowed, the
// later ones are renamed so each source's fields stay their own. Locked documents, encrypted
// documents that deny page assembly and documents with signature permissions are refused unless
// signed sources are allowed (a locked one is then left out).
PdfDocument merge(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                  bool allowFieldNameCollisions, bool allowSignedSources);
// The merged PDF's bytes, re-opened and checked to hold every source page.
std::pair<std::string, PDFPageOperationReport> mergeData(const std::vector<PDFMergeSource>& sources,
                                                         bool includeBookmarks,
                                                         bool allowFieldNameCollisions,
                                                         bool allowSignedSources);

// Throws signedDocument for a document whose pages may not be rewritten.
void ensureEditable(const PdfDocument& document);
// Non-empty field names in scan order, repeats kept.
std::vector<std::string> formFieldNames(const PdfDocument& document);
// Outline items at every depth.
std::int64_t bookmarkCount(const PdfDocument& document);
// Every page index of the document, in order.
std::vector<int> allPages(const PdfDocument& document);
// Opens the bytes a page operation wrote; throws outputCouldNotBeReopened.
PdfDocument reopen(std::string bytes);

} // namespace PDFDocumentMerger
} // namespace orvane
