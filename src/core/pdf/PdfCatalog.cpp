/*
 * Answers questions about the catalog and the information dictionary by walking from the document
 * root or the trailer. Catalog questions go through lookUp(), which turns a locked document, a
 * broken path and a qpdf exception alike into a null object, so its callers need only test the
 * type they want. The /Info readers start from info(), which also gives null for a locked
 * document.
 */
#include "core/pdf/PdfCatalog.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

namespace orvane::PdfCatalog {

namespace {

QPDFObjectHandle lookUp(const PdfDocument& document, const std::vector<std::string_view>& path)
{
    QPDF* qpdf = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        return QPDFObjectHandle::newNull();
    }
    try {
        QPDFObjectHandle node = qpdf->getRoot();
        // Each node is checked before the step out of it, but the last one is returned whatever
        // its type. For {"AcroForm", "XFA"}, /AcroForm must be a dictionary while /XFA may be
        // anything. An empty path gives the catalog itself.
        for (const auto key : path) {
            if (!node.isDictionary()) {
                return QPDFObjectHandle::newNull();
            }
            node = node.getKey(pdf::detail::pdfKey(key));
        }
        return node;
    } catch (const std::exception&) {
        return QPDFObjectHandle::newNull();
    }
}

QPDFObjectHandle info(const PdfDocument& document)
{
    QPDF* qpdf = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        return QPDFObjectHandle::newNull();
    }
    return qpdf->getTrailer().getKey("/Info");
}

} // namespace

PdfValue value(const PdfDocument& document, const std::vector<std::string_view>& path)
{
    return pdf::detail::toPdfValue(lookUp(document, path));
}

bool hasXfa(const PdfDocument& document)
{
    return hasCatalogXfa(document) || hasAcroFormXfa(document);
}

bool hasCatalogXfa(const PdfDocument& document)
{
    return !lookUp(document, {"XFA"}).isNull();
}

bool hasAcroFormXfa(const PdfDocument& document)
{
    return !lookUp(document, {"AcroForm", "XFA"}).isNull();
}

bool needsAppearances(const PdfDocument& document)
{
    auto flag = lookUp(document, {"AcroForm", "NeedAppearances"});
    // The type is tested first, so a name or number here counts as false.
    return flag.isBool() && flag.getBoolValue();
}

std::vector<std::string> permissionKeys(const PdfDocument& document)
{
    return value(document, {"Perms"}).keys;
}

bool hasEmbeddedFilesTree(const PdfDocument& document)
{
    auto tree = lookUp(document, {"Names", "EmbeddedFiles"});
    if (!tree.isDictionary()) {
        return false;
    }
    // Only the root node is looked at and the arrays are not opened, so an empty /Names array
    // still counts.
    return tree.getKey("/Names").isArray() || tree.getKey("/Kids").isArray();
}

PdfValue infoValue(const PdfDocument& document, std::string_view key)
{
    auto dictionary = info(document);
    if (!dictionary.isDictionary()) {
        return {};
    }
    return pdf::detail::toPdfValue(dictionary.getKey(pdf::detail::pdfKey(key)));
}

std::map<std::string, std::string> infoStrings(const PdfDocument& document)
{
    std::map<std::string, std::string> strings;
    auto dictionary = info(document);
    if (!dictionary.isDictionary()) {
        return strings;
    }
    for (auto [key, entry] : dictionary.ditems()) {
        if (const auto text = pdf::detail::textOf(entry)) {
            // Keys from ditems() carry their slash, which substr(1) removes: "/Title" becomes
            // "Title". Entries for which textOf() gives nothing are left out.
            strings.emplace(key.substr(1), *text);
        }
    }
    return strings;
}

} // namespace orvane::PdfCatalog
