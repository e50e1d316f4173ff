/*
 * Rewrites a document's /Info entries and, separately, lists the catalog keys of given bytes
 * without letting qpdf repair them. Writing edits a private copy, so the caller's document stays
 * as it was whether the call succeeds or throws. Reading parses the bytes afresh and turns parsing
 * exceptions into nullopt.
 */
#include "core/pdf/PdfDocumentInfo.h"

#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfDocumentAccess.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>

namespace orvane::PdfDocumentInfo {

std::string withEntries(const PdfDocument& document,
                        const std::map<std::string, std::optional<std::string>>& entries)
{
    if (document.isLocked()) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    try {
        PdfDocument working = document.copy();
        QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(working);
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            // A missing or non-dictionary /Info is replaced by an empty indirect one, even when
            // the entries only remove keys.
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        for (const auto& [key, text] : entries) {
            const std::string pdfKey = key.starts_with('/') ? key : "/" + key;
            // Tests presence, not length: an empty string still sets the entry.
            if (text) {
                info.replaceKey(pdfKey, QPDFObjectHandle::newUnicodeString(*text));
            } else {
                info.removeKey(pdfKey);
            }
        }
        return pdf::detail::writeQpdf(pdf, false);
    } catch (const Error&) {
        // Keeps an Error's own case from being turned into cannotSerialize by the handler below.
        throw;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

std::optional<std::vector<std::string>> catalogKeysWithoutRecovery(const std::string& bytes)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(false);
        pdf.processMemoryFile("verify.pdf", bytes.data(), bytes.size());
        QPDFObjectHandle root = pdf.getRoot();
        if (!root.isDictionary()) {
            return std::nullopt;
        }
        std::vector<std::string> keys;
        for (const auto& key : root.getKeys()) {
            // Resolving every entry makes a wrong offset fail here rather than be skipped.
            root.getKey(key).isNull();
            keys.push_back(key.substr(1));
        }
        pdf.getAllPages();
        // qpdf can record a problem as a warning and carry on, so a parse without exceptions is
        // not enough. The page walk comes first so that its warnings count too.
        if (pdf.anyWarnings()) {
            return std::nullopt;
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace orvane::PdfDocumentInfo
