#include "core/documentservices/PDFDocumentMetadataError.h"

namespace orvane {

std::string sentence(PDFDocumentMetadataErrorCase errorCase, std::string_view payload)
{
    const std::string text(payload);
    switch (errorCase) {
    case PDFDocumentMetadataErrorCase::destinationExists:
        return "The attachment destination already exists: " + text + ".";
    case PDFDocumentMetadataErrorCase::attachmentCouldNotBeRead:
        return "The embedded attachment could not be read: " + text + ".";
    case PDFDocumentMetadataErrorCase::unsupportedPDFStructure:
        return "This PDF structure is not safe for attachment editing: " + text;
    case PDFDocumentMetadataErrorCase::duplicateAttachment:
        return "An attachment named " + text + " already exists.";
    case PDFDocumentMetadataErrorCase::attachmentNotFound:
        return "No attachment named " + text + " was found.";
    case PDFDocumentMetadataErrorCase::encryptedDocument:
        return "Encrypted PDFs cannot be changed. Unlock and export an editable copy first.";
    case PDFDocumentMetadataErrorCase::signedDocument:
        return "Signed PDFs cannot be changed because any rewrite can invalidate the signature.";
    case PDFDocumentMetadataErrorCase::invalidAttachmentName:
        return "The attachment name must contain a visible file name without a path.";
    case PDFDocumentMetadataErrorCase::attachmentTooLarge:
        return "The attachment is too large to add safely.";
    }
    return "The PDF attachments could not be changed.";
}

PDFDocumentMetadataError::PDFDocumentMetadataError(PDFDocumentMetadataErrorCase errorCase,
                                                   std::string payload)
    : Error(std::string(errorDomain), static_cast<int>(errorCase),
            orvane::sentence(errorCase, payload)),
      m_case(errorCase), m_payload(std::move(payload))
{
}

} // namespace orvane
