#pragma once

#include "core/common/Json.h"
#include "core/documentservices/PDFDocumentMetadataError.h"
#include "core/pdf/PdfDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

// The document information entries.
struct PDFDocumentMetadata {
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> subject;
    std::vector<std::string> keywords;
    std::optional<std::string> creator;
    std::optional<std::string> producer;

    bool operator==(const PDFDocumentMetadata&) const = default;
};
void to_json(Json& json, const PDFDocumentMetadata& metadata);

struct PDFEmbeddedFileSummary {
    std::string name;
    std::int64_t byteCount = 0;
    bool canExport = true;

    bool operator==(const PDFEmbeddedFileSummary&) const = default;
};
void to_json(Json& json, const PDFEmbeddedFileSummary& summary);

struct PDFAttachmentMutationReport {
    // "add" or "delete".
    std::string operation;
    // Sorted by code point.
    std::vector<std::string> attachmentNamesBefore;
    std::vector<std::string> attachmentNamesAfter;
    std::int64_t outputByteCount = 0;

    bool operator==(const PDFAttachmentMutationReport&) const = default;
};
void to_json(Json& json, const PDFAttachmentMutationReport& report);

// A changed document: re-opened from the new bytes, which are the input bytes followed by one
// incremental update.
struct PDFAttachmentMutationResult {
    PdfDocument document;
    std::string bytes;
    PDFAttachmentMutationReport report;
};

// A PDF's information entries and attachments. No operation changes the document or file it is
// given. Attachments are changed only by appending an incremental update to the exact file bytes,
// never on encrypted or signed documents, and every changed document is re-opened and checked
// before it is returned. Stateless and synchronous.
namespace PDFDocumentMetadataManager {

// One attachment may hold at most 50 MiB; all attachments of a document together 200 MiB.
inline constexpr std::size_t maxAttachmentBytes = 52'428'800;
inline constexpr std::size_t maxTotalAttachmentBytes = 209'715'200;

PDFDocumentMetadata read(const PdfDocument& document);
// A re-serialised copy with the entries set (empty texts and lists remove them); nullopt when
// the document cannot be written or re-opened. No encryption or signature checks.
std::optional<PdfDocument> applying(const PDFDocumentMetadata& metadata,
                                    const PdfDocument& document);

std::vector<PDFEmbeddedFileSummary> embeddedFiles(const PdfDocument& document);
// One file name per attachment in document order, numbered ("a-2.pdf") past the names in use.
std::vector<std::string> plannedAttachmentExportNames(const PdfDocument& document,
                                                      std::set<std::string> namesInUse);
// Writes every attachment into the folder under a free name, verified after writing; existing
// files are never replaced. Throws the file layer's Error, or attachmentCouldNotBeRead.
std::vector<std::filesystem::path> exportEmbeddedFiles(const PdfDocument& document,
                                                       const std::filesystem::path& folder);

// `fileBytes` must be the exact bytes the document was opened from. Throw
// PDFDocumentMetadataError.
PDFAttachmentMutationResult addingAttachment(const std::string& name, const std::string& data,
                                             const PdfDocument& document,
                                             const std::string& fileBytes);
PDFAttachmentMutationResult removingAttachment(const std::string& name, const PdfDocument& document,
                                               const std::string& fileBytes);

// The file name an attachment is exported under before numbering.
std::string safeAttachmentName(const std::string& name);

} // namespace PDFDocumentMetadataManager
} // namespace orvane
