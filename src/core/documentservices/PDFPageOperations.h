#pragma once

#include "core/documents/PDFDocumentMerger.h"
#include "core/documents/PDFPageOperationError.h"
#include "core/pdf/PdfDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// Organises the pages of documents. Every operation works on a copy and returns a new document;
// the caller's documents never change. Locked documents, encrypted documents that deny page
// assembly and documents with signature permissions are refused so no signature is broken by a
// rewrite. Page indices are 0-based; sets are visited in ascending order. All functions throw
// PDFPageOperationError (writeVerified also the file writer's Error). Stateless, synchronous.
namespace PDFPageOperations {

// PDFDocumentMerger::merge and mergeData: the merge lives with the form documents so that batch
// runs can merge their records too.
PdfDocument merge(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                  bool allowFieldNameCollisions, bool allowSignedSources);
std::pair<std::string, PDFPageOperationReport> mergeData(const std::vector<PDFMergeSource>& sources,
                                                         bool includeBookmarks,
                                                         bool allowFieldNameCollisions,
                                                         bool allowSignedSources);

// Adds clockwise degrees to the pages' rotation (every page without a set).
PdfDocument rotate(const PdfDocument& document, const std::optional<std::set<int>>& pages,
                   int clockwise);
PdfDocument deletePages(const PdfDocument& document, const std::set<int>& pages);
// An empty page before `index` (the page count appends), sized like the page that follows it,
// the last page when appending, or US Letter in an empty document.
PdfDocument insertBlankPage(const PdfDocument& document, int index);
// Copies of the source's pages inserted as one block before the target page at `index`.
PdfDocument insertPages(const PdfDocument& document, const PdfDocument& source,
                        const std::set<int>& pages, int index);
PdfDocument extract(const PdfDocument& document, const std::set<int>& pages);
// Parts of `every` pages (the last may be shorter).
std::vector<PdfDocument> split(const PdfDocument& document, int every);

// Writes the document only after its bytes were read back with the same page count; an existing
// file is untouched on failure.
PDFPageOperationReport writeVerified(const PdfDocument& document,
                                     const std::filesystem::path& target);

} // namespace PDFPageOperations
} // namespace orvane
