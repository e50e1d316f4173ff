#include "core/documentservices/PDFFormRepair.h"

#include "core/common/Hashing.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfWidget.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane {

namespace {

Error failure(PDFFormRepairError error)
{
    return Error(std::string(PDFFormRepair::errorDomain), static_cast<int>(error), sentence(error));
}

// A widget's box as stored: origin at the first corner of /Rect, sizes possibly negative.
struct Bounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Bounds&) const = default;
    bool isFinite() const
    {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) &&
               std::isfinite(height);
    }
};

// A missing or malformed /Rect reads as an empty box at the origin.
Bounds boundsOf(const PdfDocument& document, const PdfAnnotation& annotation)
{
    const PdfValue rect = annotation.value(document, "Rect");
    if (rect.type != PdfValue::Type::array || rect.items.size() != 4) {
        return {};
    }
    double corners[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto number = rect.items[i].asNumber();
        if (!number) {
            return {};
        }
        corners[i] = *number;
    }
    return {corners[0], corners[1], corners[2] - corners[0], corners[3] - corners[1]};
}

bool isUsableBounds(const Bounds& bounds)
{
    return bounds.isFinite() && std::abs(bounds.width) > 0 && std::abs(bounds.height) > 0;
}

std::optional<Bounds> safeRepairBounds(const Bounds& bounds, const PdfRect& page)
{
    const double minX = std::min(bounds.x, bounds.x + bounds.width);
    const double minY = std::min(bounds.y, bounds.y + bounds.height);
    const double x = std::min(std::max(minX, page.minX()), page.maxX() - 1);
    const double y = std::min(std::max(minY, page.minY()), page.maxY() - 1);
    if (!std::isfinite(x) || !std::isfinite(y) || page.width < 1 || page.height < 1) {
        return std::nullopt;
    }
    return Bounds{x, y, 1, 1};
}

bool hasSignaturePermissions(const PdfDocument& document)
{
    const auto keys = PdfCatalog::permissionKeys(document);
    return std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
        return key == "DocMDP" || key == "UR" || key == "UR3";
    });
}

bool hasFilledSignatureField(const std::vector<PdfWidget>& widgets)
{
    return std::any_of(widgets.begin(), widgets.end(), [](const PdfWidget& widget) {
        if (widget.fieldType != PdfFieldType::signature || widget.value.isNone()) {
            return false;
        }
        // A signature's value is a dictionary; only an empty text counts as unsigned.
        const auto text = widget.value.asString();
        return !text || !text->empty();
    });
}

// Page, name and value of every widget as the scanner records them; neither identifying the form
// nor binding a template changes those, so the widgets alone answer.
std::vector<std::string> fieldSignature(const PdfDocument& document)
{
    std::vector<std::string> lines;
    const int pages = document.pageCount();
    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        for (const auto& widget :
             PdfWidget::readPage(document, pageIndex, PdfAppearanceCheck::skip)) {
            const auto field = PDFFormScanner::makeField(widget, pageIndex);
            lines.push_back(std::to_string(field.pageIndex) + "|" + field.fieldName + "|" +
                            field.value);
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string fingerprint(const std::string& bytes)
{
    return "sha256:" + Hashing::sha256Hex(bytes);
}

std::vector<PdfWidget> widgetsOf(const PdfDocument& document, PDFFormRepairError onFailure)
{
    try {
        return PdfWidget::readAll(document);
    } catch (const Error&) {
        throw failure(onFailure);
    }
}

// Mends one widget's box and rich text where that is safe, and lists it for a new appearance
// when it has none and its kind and value allow one; what cannot be mended becomes a warning.
void repairWidget(PdfDocument& working, const PdfWidget& widget, PDFFormRepairReport& report,
                  std::vector<PdfFieldWriter::PdfWidgetAddress>& toRedraw)
{
    const PdfAnnotation& annotation = widget.annotation;
    const PdfFieldWriter::PdfWidgetAddress address{annotation.pageIndex, annotation.index};
    const std::string name = widget.fieldName && !widget.fieldName->empty()
                                 ? *widget.fieldName
                                 : std::string("unnamed field");

    Bounds bounds = boundsOf(working, annotation);
    if (bounds.isFinite() && (std::abs(bounds.width) <= 0 || std::abs(bounds.height) <= 0)) {
        const auto page = PdfPageGeometry::read(working, annotation.pageIndex);
        const auto safe = page ? safeRepairBounds(bounds, page->mediaBox) : std::nullopt;
        if (safe && *safe != bounds &&
            PdfFieldWriter::setWidgetRect(working, address, safe->x, safe->y, safe->width,
                                          safe->height)) {
            bounds = *safe;
            ++report.repairedRectangleCount;
        }
    }
    if (!isUsableBounds(bounds)) {
        report.warnings.push_back("Bounds for " + name + " could not be repaired safely.");
    }

    if (annotation.hasEntry(working, "RV")) {
        if (!widget.stringValue) {
            report.warnings.push_back("Rich text for " + name +
                                      " was retained because no plain field value was "
                                      "available.");
        } else if (PdfFieldWriter::removeWidgetEntry(working, address, "RV")) {
            ++report.removedRichTextCount;
        }
    }

    if (annotation.hasAppearanceStream.value_or(false)) {
        return;
    }
    switch (widget.fieldType) {
    case PdfFieldType::button:
        toRedraw.push_back(address);
        ++report.regeneratedAppearanceCount;
        break;
    case PdfFieldType::text:
    case PdfFieldType::choice:
        if (widget.stringValue) {
            toRedraw.push_back(address);
            ++report.regeneratedAppearanceCount;
        } else {
            report.warnings.push_back("Appearance for " + name +
                                      " could not be regenerated because it has no "
                                      "current value.");
        }
        break;
    case PdfFieldType::signature:
    case PdfFieldType::unknown:
        report.warnings.push_back("Appearance for " + name +
                                  " was retained because this widget type is not safely "
                                  "regenerable.");
        break;
    }
}

// Counts the widgets of the repaired document still without an appearance or a usable box.
void countUnresolved(const PdfDocument& reopened, PDFFormRepairReport& report)
{
    for (const auto& widget : widgetsOf(reopened, PDFFormRepairError::verificationFailed)) {
        if (!widget.annotation.hasAppearanceStream.value_or(false)) {
            ++report.unresolvedAppearanceCount;
        }
        if (!isUsableBounds(boundsOf(reopened, widget.annotation))) {
            ++report.unresolvedRectangleCount;
        }
    }
}

} // namespace

std::string sentence(PDFFormRepairError error)
{
    switch (error) {
    case PDFFormRepairError::encryptedDocument:
        return "Encrypted PDFs are not modified by automatic repair. Unlock and export an "
               "editable copy first.";
    case PDFFormRepairError::signedDocument:
        return "Signed PDFs are not modified by automatic repair because any rewrite can "
               "invalidate signatures.";
    case PDFFormRepairError::cannotReadDocument:
        return "The PDF could not be copied for repair. The source was left unchanged.";
    case PDFFormRepairError::cannotWriteDocument:
        return "The PDF engine could not serialize the repaired document. The source was left "
               "unchanged.";
    case PDFFormRepairError::verificationFailed:
        return "The repaired PDF failed verification. The source was left unchanged.";
    }
    return "The PDF form could not be repaired. The source was left unchanged.";
}

void to_json(Json& json, const PDFFormRepairReport& report)
{
    json = Json{{"beforeFingerprint", report.beforeFingerprint},
                {"afterFingerprint", report.afterFingerprint},
                {"pageCount", report.pageCount},
                {"fieldCountBefore", report.fieldCountBefore},
                {"fieldCountAfter", report.fieldCountAfter},
                {"regeneratedAppearanceCount", report.regeneratedAppearanceCount},
                {"removedRichTextCount", report.removedRichTextCount},
                {"repairedRectangleCount", report.repairedRectangleCount},
                {"unresolvedAppearanceCount", report.unresolvedAppearanceCount},
                {"unresolvedRectangleCount", report.unresolvedRectangleCount},
                {"warnings", report.warnings}};
}

namespace PDFFormRepair {

std::pair<PdfDocument, PDFFormRepairReport> repair(const PdfDocument& document)
{
    if (document.isEncrypted()) {
        throw failure(PDFFormRepairError::encryptedDocument);
    }
    if (hasSignaturePermissions(document) ||
        hasFilledSignatureField(widgetsOf(document, PDFFormRepairError::cannotReadDocument))) {
        throw failure(PDFFormRepairError::signedDocument);
    }
    std::string inputBytes;
    std::optional<PdfDocument> working;
    try {
        inputBytes = document.serialize();
        working.emplace(PdfDocument::fromBytes(inputBytes));
    } catch (const Error&) {
        throw failure(PDFFormRepairError::cannotReadDocument);
    }

    PDFFormRepairReport report;
    const auto signatureBefore = fieldSignature(*working);
    report.fieldCountBefore = static_cast<std::int64_t>(signatureBefore.size());

    std::vector<PdfFieldWriter::PdfWidgetAddress> toRedraw;
    try {
        for (const auto& widget : widgetsOf(*working, PDFFormRepairError::cannotReadDocument)) {
            repairWidget(*working, widget, report, toRedraw);
        }
        PdfFieldWriter::redrawAppearances(*working, toRedraw);
    } catch (const Error&) {
        throw failure(PDFFormRepairError::cannotWriteDocument);
    }

    std::string repairedBytes;
    std::optional<PdfDocument> reopened;
    try {
        repairedBytes = working->serialize();
        reopened.emplace(PdfDocument::fromBytes(repairedBytes));
    } catch (const Error&) {
        throw failure(PDFFormRepairError::cannotWriteDocument);
    }
    const auto signatureAfter = fieldSignature(*reopened);
    if (reopened->pageCount() != document.pageCount() || signatureAfter != signatureBefore) {
        throw failure(PDFFormRepairError::verificationFailed);
    }

    countUnresolved(*reopened, report);
    if (report.unresolvedAppearanceCount > 0) {
        report.warnings.push_back(
            std::to_string(report.unresolvedAppearanceCount) +
            " widget appearance stream(s) remain missing after the PDF engine's "
            "serialization.");
    }
    if (report.unresolvedRectangleCount > 0) {
        report.warnings.push_back(std::to_string(report.unresolvedRectangleCount) +
                                  " widget rectangle(s) remain invalid after the PDF engine's "
                                  "serialization.");
    }
    report.beforeFingerprint = fingerprint(inputBytes);
    report.afterFingerprint = fingerprint(repairedBytes);
    report.pageCount = reopened->pageCount();
    // A damaged file can open without a single page; that is no successful repair.
    if (report.pageCount == 0) {
        report.warnings.push_back("No page of the document could be recovered.");
    }
    report.fieldCountAfter = static_cast<std::int64_t>(signatureAfter.size());
    return {std::move(*reopened), std::move(report)};
}

} // namespace PDFFormRepair
} // namespace orvane
