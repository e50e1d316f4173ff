#pragma once

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/pdf/PdfDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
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

enum class PDFPageOperationErrorCase {
    invalidPageIndex = 1,
    fieldNameCollision = 2,
    emptyInput = 3,
    invalidRange = 4,
    signedDocument = 5,
    outputCouldNotBeReopened = 6,
};

// Domain "OrvaneDesk.PDFPageOperations", the case as code. Equal when case and payload are.
class PDFPageOperationError : public Error {
  public:
    static constexpr std::string_view errorDomain = "OrvaneDesk.PDFPageOperations";

    explicit PDFPageOperationError(PDFPageOperationErrorCase errorCase);
    static PDFPageOperationError invalidPageIndex(int pageIndex);
    static PDFPageOperationError fieldNameCollision(std::vector<std::string> names);

    PDFPageOperationErrorCase errorCase() const { return m_case; }
    int pageIndex() const { return m_pageIndex; }
    const std::vector<std::string>& fieldNames() const { return m_fieldNames; }

    bool operator==(const PDFPageOperationError& other) const
    {
        return m_case == other.m_case && m_pageIndex == other.m_pageIndex &&
               m_fieldNames == other.m_fieldNames;
    }

  private:
    PDFPageOperationError(PDFPageOperationErrorCase errorCase, int pageIndex,
                          std::vector<std::string> names);

    PDFPageOperationErrorCase m_case;
    int m_pageIndex = 0;
    std::vector<std::string> m_fieldNames;
};

// Organises the pages of documents. Every operation works on a copy and returns a new document;
// the caller's documents never change. Locked documents, encrypted documents that deny page
// assembly and documents with signature permissions are refused so no signature is broken by a
// rewrite. Page indices are 0-based; sets are visited in ascending order. All functions throw
// PDFPageOperationError (writeVerified also the file writer's Error). Stateless, synchronous.
namespace PDFPageOperations {

// The sources' pages in order, with one open bookmark per source that gave pages when asked.
// Fields of different sources that share a name are refused unless allowed; when allowed, the
// later ones are renamed so each source's fields stay their own.
PdfDocument merge(const std::vector<PDFMergeSource>& sources, bool includeBookmarks,
                  bool allowFieldNameCollisions, bool allowSignedSources);
// The merged PDF's bytes, re-opened and checked to hold every source page.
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
