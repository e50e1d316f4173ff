#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>

namespace orvane {

// Failures of the document information and attachment services and of the incremental
// attachment writer, in declaration order.
enum class PDFDocumentMetadataErrorCase {
    destinationExists = 1,
    attachmentCouldNotBeRead = 2,
    unsupportedPDFStructure = 3,
    duplicateAttachment = 4,
    attachmentNotFound = 5,
    encryptedDocument = 6,
    signedDocument = 7,
    invalidAttachmentName = 8,
    attachmentTooLarge = 9,
};

// The sentence shown for a case; the payload is the path, name or reason the case carries.
std::string sentence(PDFDocumentMetadataErrorCase errorCase, std::string_view payload);

// Domain "OrvaneDesk.PDFDocumentMetadata", the case as code. Equal when case and payload are.
class PDFDocumentMetadataError : public Error {
  public:
    static constexpr std::string_view errorDomain = "OrvaneDesk.PDFDocumentMetadata";

    explicit PDFDocumentMetadataError(PDFDocumentMetadataErrorCase errorCase,
                                      std::string payload = {});

    PDFDocumentMetadataErrorCase errorCase() const { return m_case; }
    const std::string& payload() const { return m_payload; }

    bool operator==(const PDFDocumentMetadataError& other) const
    {
        return m_case == other.m_case && m_payload == other.m_payload;
    }

  private:
    PDFDocumentMetadataErrorCase m_case;
    std::string m_payload;
};

} // namespace orvane
