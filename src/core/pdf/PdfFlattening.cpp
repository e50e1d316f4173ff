#include "core/pdf/PdfFlattening.h"

#include "core/common/Cancelled.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjectCopier.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/drawing/PdfDrawing.h"
#include "core/pdf/detail/fonts/PdfFontSharing.h"
#include "core/pdf/detail/widgets/PdfAppearanceBuilder.h"
#include "core/pdf/detail/widgets/PdfWidgetFields.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace orvane::PdfFlattening {

namespace {

using pdf::detail::PdfMatrix;
using pdf::detail::WidgetKind;

// Annotation flags that keep an annotation off the screen.
constexpr long long hiddenFlag = 1 << 1;
constexpr long long noViewFlag = 1 << 5;
constexpr const char* overlayFontName = "Helvetica";

// The new document and the one copier of the source's objects into it.
struct Destination {
    explicit Destination(QPDF& into) : pdf(into), copier(into) {}
    QPDF& pdf;
    pdf::detail::PdfObjectCopier copier;
};

// Copies an object of the source into the new document; pages and page tree nodes in place of a
// resource draw nothing anyway and become null. A copy past the copier's bounds (an object graph
// nested or spread wider than any real page's) refuses the whole flattening.
QPDFObjectHandle copyInto(Destination& to, QPDFObjectHandle foreign)
{
    return to.copier.copiedWhole(foreign);
}

long long annotationFlags(QPDFObjectHandle annotation)
{
    auto flags = annotation.getKey("/F");
    if (flags.isInteger()) {
        return flags.getIntValue();
    }
    if (flags.isReal()) {
        return static_cast<long long>(flags.getNumericValue());
    }
    return 0;
}

// The normal appearance a viewer shows: the stream, or the stream of the current state.
std::optional<QPDFObjectHandle> normalAppearance(QPDFObjectHandle annotation)
{
    auto normal = pdf::detail::keyOf(annotation.getKey("/AP"), "/N");
    if (normal.isStream()) {
        return normal;
    }
    if (!normal.isDictionary()) {
        return std::nullopt;
    }
    std::string state;
    if (auto as = annotation.getKey("/AS"); as.isName()) {
        state = as.getName();
    } else if (auto value = pdf::detail::inheritedFieldValue(annotation, "/V"); value.isName()) {
        state = value.getName();
    } else {
        return std::nullopt;
    }
    auto stream = normal.getKey(state);
    if (stream.isStream()) {
        return stream;
    }
    return std::nullopt;
}

// One form XObject to draw on a page: ready, or waiting for the drawing batch.
struct Draw {
    std::optional<QPDFObjectHandle> form;
    std::optional<std::size_t> batchIndex;
    // Where the form's box goes; none draws the form with its own matrix only.
    std::optional<PdfRect> rect;
    // An appearance of this program's own (in the source) drawn again in the batch, so that its
    // faces share the batch's subsets; it is copied instead where the batch draws it otherwise.
    std::optional<QPDFObjectHandle> ownAppearance;
};

struct PageWork {
    QPDFObjectHandle page;
    QPDFObjectHandle resources;
    std::vector<Draw> draws;
};

// A text widget drawn by the batch: its address in the source and its request.
struct DrawnWidget {
    int pageIndex = 0;
    int annotationIndex = 0;
    std::size_t batchIndex = 0;
};

PdfRect mediaBoxOf(QPDFObjectHandle page)
{
    auto box = pdf::detail::inheritedPageValue(page, "/MediaBox");
    if (box.isArray() && box.getArrayNItems() == 4) {
        double v[4];
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            auto item = box.getArrayItem(i);
            ok = ok && item.isNumber() && std::isfinite(item.getNumericValue());
            v[i] = ok ? item.getNumericValue() : 0;
        }
        if (ok) {
            const auto rect = PdfRect::fromCorners(v[0], v[1], v[2], v[3]);
            if (rect.width > 0 && rect.height > 0) {
                return rect;
            }
        }
    }
    return {0, 0, 612, 792};
}

int rotationOf(QPDFObjectHandle page)
{
    auto rotate = pdf::detail::inheritedPageValue(page, "/Rotate");
    if (!rotate.isInteger()) {
        return 0;
    }
    const long long r = ((rotate.getIntValue() % 360) + 360) % 360;
    return r % 90 == 0 ? static_cast<int>(r) : 0;
}

QPDFObjectHandle rectangleArray(const PdfRect& r)
{
    return QPDFObjectHandle::newArray(
        QPDFObjectHandle::Rectangle(r.minX(), r.minY(), r.maxX(), r.maxY()));
}

QPDFObjectHandle newPageFrom(Destination& to, QPDFObjectHandle source)
{
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", rectangleArray(mediaBoxOf(source)));
    if (auto crop = pdf::detail::inheritedPageValue(source, "/CropBox"); crop.isArray()) {
        page.replaceKey("/CropBox", copyInto(to, crop));
    }
    for (const char* key : {"/BleedBox", "/TrimBox", "/ArtBox", "/UserUnit", "/Group"}) {
        if (source.hasKey(key)) {
            page.replaceKey(key, copyInto(to, source.getKey(key)));
        }
    }
    if (const int rotation = rotationOf(source); rotation != 0) {
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
    }
    return page;
}

bool isValidBox(QPDFObjectHandle box)
{
    if (!box.isArray() || box.getArrayNItems() != 4) {
        return false;
    }
    for (auto& item : box.aitems()) {
        if (!item.isNumber() || !std::isfinite(item.getNumericValue())) {
            return false;
        }
    }
    return true;
}

// Viewers draw an annotation's appearance whatever its dictionary says, but a form XObject placed
// in content without /Subtype /Form (the IRS forms' appearances) is skipped by poppler and others,
// so the copy gets the entries a form XObject must have; a missing box is the annotation's size.
QPDFObjectHandle completeFormXObject(QPDFObjectHandle form, const PdfRect& rect)
{
    if (!form.isStream()) {
        return form;
    }
    auto dict = form.getDict();
    if (!dict.getKey("/Type").isNameAndEquals("/XObject")) {
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    }
    if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) {
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    }
    if (!isValidBox(dict.getKey("/BBox"))) {
        dict.replaceKey("/BBox", rectangleArray({0, 0, rect.width, rect.height}));
    }
    return form;
}

bool needsAppearances(QPDF& pdf)
{
    auto flag = pdf::detail::keyOf(pdf.getRoot().getKey("/AcroForm"), "/NeedAppearances");
    return flag.isBool() && flag.getBoolValue();
}

bool isTextOrChoiceWidget(QPDFObjectHandle annotation)
{
    if (!annotation.getKey("/Subtype").isNameAndEquals("/Widget")) {
        return false;
    }
    const WidgetKind kind = pdf::detail::widgetKind(annotation);
    return kind == WidgetKind::text || kind == WidgetKind::choice;
}

// What the annotations of every page add to the drawing batch.
struct AnnotationDrawing {
    QPDF& source;
    Destination& to;
    // The document asks viewers to draw its fields (/NeedAppearances), so text and choice widgets
    // are drawn from their values rather than from appearances that may be stale.
    bool redrawText = false;
    // The batch draws text of its own: the appearances this program drew into the document are
    // drawn again with it, or the copy would hold two subsets of one face.
    bool redrawOwn = false;
    pdf::detail::AppearanceBatch& batch;
    std::vector<DrawnWidget>& drawnWidgets;
    pdf::detail::SharedFieldReads reads{};
};

bool isShownAnnotation(QPDFObjectHandle annotation)
{
    if (!annotation.isDictionary() || annotation.getKey("/Subtype").isNameAndEquals("/Popup") ||
        (annotationFlags(annotation) & (hiddenFlag | noViewFlag)) != 0) {
        return false;
    }
    const auto rect = pdf::detail::annotationRect(annotation);
    return rect && rect->width > 0 && rect->height > 0;
}

// Whether flattening draws text of its own: a text or choice widget drawn from its value.
bool drawsWidgetText(const std::vector<QPDFObjectHandle>& pages, bool redrawText)
{
    for (QPDFObjectHandle page : pages) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        for (auto& annotation : annots.aitems()) {
            if (isShownAnnotation(annotation) && isTextOrChoiceWidget(annotation) &&
                (redrawText || !normalAppearance(annotation))) {
                return true;
            }
        }
    }
    return false;
}

bool isOwnAppearance(QPDFObjectHandle form)
{
    const auto faces = pdf::detail::ownFaceIdentities(form);
    return faces && !faces->empty();
}

void collectAnnotationDraws(AnnotationDrawing& drawing, QPDFObjectHandle sourcePage, int pageIndex,
                            std::vector<Draw>& draws)
{
    auto annots = sourcePage.getKey("/Annots");
    if (!annots.isArray()) {
        return;
    }
    int annotationIndex = -1;
    for (auto& annotation : annots.aitems()) {
        ++annotationIndex;
        if (!isShownAnnotation(annotation)) {
            continue;
        }
        const auto rect = pdf::detail::annotationRect(annotation);
        const bool isText = isTextOrChoiceWidget(annotation);
        const auto appearance = normalAppearance(annotation);
        if (appearance && isText && drawing.redrawOwn && !drawing.redrawText &&
            isOwnAppearance(*appearance)) {
            if (const auto text =
                    pdf::detail::textAppearanceFor(drawing.source, annotation, drawing.reads)) {
                draws.push_back({std::nullopt, drawing.batch.addText(*text), *rect, *appearance});
                continue;
            }
        }
        if (appearance && !(drawing.redrawText && isText)) {
            draws.push_back({completeFormXObject(copyInto(drawing.to, *appearance), *rect),
                             std::nullopt, *rect, std::nullopt});
            continue;
        }
        if (!annotation.getKey("/Subtype").isNameAndEquals("/Widget")) {
            continue;
        }
        switch (pdf::detail::widgetKind(annotation)) {
        case WidgetKind::text:
        case WidgetKind::choice:
            if (const auto text =
                    pdf::detail::textAppearanceFor(drawing.source, annotation, drawing.reads)) {
                const std::size_t index = drawing.batch.addText(*text);
                draws.push_back({std::nullopt, index, *rect, std::nullopt});
                drawing.drawnWidgets.push_back({pageIndex, annotationIndex, index});
            }
            break;
        case WidgetKind::checkBox:
        case WidgetKind::radioButton:
            if (const auto button =
                    pdf::detail::buttonAppearanceFor(drawing.source, annotation, drawing.reads)) {
                const bool on = pdf::detail::isButtonOn(annotation);
                if (on || !button->look.background.isEmpty() || !button->look.border.isEmpty()) {
                    draws.push_back({pdf::detail::makeButtonStream(drawing.to.pdf, *button, on),
                                     std::nullopt, *rect, std::nullopt});
                }
            }
            break;
        default:
            break;
        }
    }
}

std::string uniqueName(QPDFObjectHandle xobjects, int& counter)
{
    for (;;) {
        std::string name = "/Fxo" + std::to_string(++counter);
        if (!xobjects.hasKey(name)) {
            return name;
        }
    }
}

// A page of the copy with the source page's boxes, resources and content, the content wrapped in
// q/Q so that the drawings placed after it start from the default state.
PageWork copiedPage(Destination& to, QPDFObjectHandle sourcePage)
{
    PageWork pageWork;
    pageWork.page = newPageFrom(to, sourcePage);
    auto resources = pdf::detail::inheritedPageValue(sourcePage, "/Resources");
    pageWork.resources = resources.isDictionary() ? to.copier.copiedResources(sourcePage, resources)
                                                  : QPDFObjectHandle::newDictionary();
    if (!to.copier.isComplete()) {
        throw pdf::detail::pdfError(PdfDocumentError::tooLargeToCopy);
    }
    auto contents = QPDFObjectHandle::newArray();
    contents.appendItem(pdf::detail::newCompressedStream(to.pdf, "q\n"));
    auto sourceContents = sourcePage.getKey("/Contents");
    if (sourceContents.isStream()) {
        contents.appendItem(copyInto(to, sourceContents));
    } else if (sourceContents.isArray()) {
        for (auto& part : sourceContents.aitems()) {
            if (part.isStream()) {
                contents.appendItem(copyInto(to, part));
            }
        }
    }
    pageWork.page.replaceKey("/Contents", contents);
    return pageWork;
}

// Draws a page's overlay texts as one drawing of the batch, last on the page; notes the texts
// with characters no installed font has.
void addOverlayDrawing(pdf::detail::AppearanceBatch& batch, QPDFObjectHandle sourcePage,
                       const std::vector<const PdfOverlayText*>& items,
                       std::span<const PdfOverlayText> overlay, PageWork& pageWork,
                       std::vector<std::pair<std::size_t, std::u32string>>& undrawable)
{
    const PdfRect box = mediaBoxOf(sourcePage);
    const std::size_t index = batch.size();
    auto canvas =
        batch.addDrawing(box.width, box.height, PdfMatrix{1, 0, 0, 1, box.minX(), box.minY()});
    for (const PdfOverlayText* item : items) {
        const pdf::detail::TextLayout layout(
            pdf::detail::fontForPdfName(overlayFontName, item->fontSize), item->text);
        std::u32string missing;
        layout.appendUndrawableCharacters(missing);
        if (!missing.empty()) {
            undrawable.emplace_back(static_cast<std::size_t>(item - overlay.data()),
                                    std::move(missing));
        }
        const double gray = std::clamp(item->grayLevel, 0.0, 1.0);
        canvas.setColor(gray, gray, gray);
        canvas.drawText(layout, item->baselineOrigin.x - box.minX(),
                        box.maxY() - item->baselineOrigin.y - layout.baseline());
    }
    pageWork.draws.push_back({std::nullopt, index, std::nullopt, std::nullopt});
}

// The form a draw places: the batch's drawing, or, for an appearance of this program's own that
// the batch draws otherwise now, a copy of that appearance.
QPDFObjectHandle formOf(const Draw& draw, const std::vector<QPDFObjectHandle>& drawn,
                        Destination& to)
{
    if (draw.form) {
        return *draw.form;
    }
    const auto& form = drawn.at(*draw.batchIndex);
    if (draw.ownAppearance && !pdf::detail::drawsTheSame(*draw.ownAppearance, form)) {
        return completeFormXObject(copyInto(to, *draw.ownAppearance), *draw.rect);
    }
    return form;
}

// Places each of the page's drawings over its content and adds the page to the copy.
void finishPage(PageWork& pageWork, const std::vector<QPDFObjectHandle>& drawn, Destination& to,
                QPDFPageDocumentHelper& pageHelper)
{
    std::string operators = "\nQ\n";
    if (!pageWork.draws.empty()) {
        auto resources =
            pageWork.resources.isIndirect() ? pageWork.resources.shallowCopy() : pageWork.resources;
        auto xobjects = resources.getKey("/XObject");
        xobjects =
            xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
        int counter = 0;
        for (const auto& draw : pageWork.draws) {
            const auto form = formOf(draw, drawn, to);
            PdfMatrix placement = pdf::detail::identityMatrix;
            if (draw.rect) {
                const auto fitted = pdf::detail::appearancePlacement(form, *draw.rect);
                if (!fitted) {
                    continue;
                }
                placement = *fitted;
            }
            const std::string name = uniqueName(xobjects, counter);
            xobjects.replaceKey(name, form);
            operators +=
                "q " + pdf::detail::pdfMatrixOperands(placement) + " cm " + name + " Do Q\n";
        }
        resources.replaceKey("/XObject", xobjects);
        pageWork.resources = resources;
    }
    pageWork.page.replaceKey("/Resources", pageWork.resources);
    pageWork.page.getKey("/Contents")
        .appendItem(pdf::detail::newCompressedStream(to.pdf, operators));
    pageHelper.addPage(QPDFPageObjectHelper(to.pdf.makeIndirectObject(pageWork.page)), false);
}

PdfFlattened flattenedPages(QPDF& source, const std::vector<QPDFObjectHandle>& pages,
                            std::span<const PdfOverlayText> overlay,
                            const std::function<bool()>& shouldCancel)
{
    std::map<int, std::vector<const PdfOverlayText*>> overlayByPage;
    for (const auto& item : overlay) {
        overlayByPage[item.pageIndex].push_back(&item);
    }
    QPDF out;
    out.setSuppressWarnings(true);
    out.emptyPDF();
    // The pages keep their content, so the copy needs what the source declared.
    pdf::detail::requirePdfVersion(out, pdf::detail::declaredPdfVersion(source));
    Destination to(out);
    pdf::detail::AppearanceBatch batch;
    std::vector<DrawnWidget> drawnWidgets;
    const bool redrawText = needsAppearances(source);
    const bool drawsOverlay = std::any_of(overlay.begin(), overlay.end(), [&](const auto& item) {
        return item.pageIndex >= 0 && static_cast<std::size_t>(item.pageIndex) < pages.size();
    });
    AnnotationDrawing drawing{
        source, to,           redrawText, drawsOverlay || drawsWidgetText(pages, redrawText),
        batch,  drawnWidgets, {}};
    std::vector<std::pair<std::size_t, std::u32string>> overlayUndrawable;
    std::vector<PageWork> work;
    work.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        stopIfCancelled(shouldCancel);
        PageWork pageWork = copiedPage(to, pages[i]);
        collectAnnotationDraws(drawing, pages[i], static_cast<int>(i), pageWork.draws);
        if (const auto found = overlayByPage.find(static_cast<int>(i));
            found != overlayByPage.end()) {
            addOverlayDrawing(batch, pages[i], found->second, overlay, pageWork, overlayUndrawable);
        }
        work.push_back(std::move(pageWork));
    }

    stopIfCancelled(shouldCancel);
    const auto drawn = batch.finish(out);
    QPDFPageDocumentHelper pageHelper(out);
    for (auto& pageWork : work) {
        stopIfCancelled(shouldCancel);
        finishPage(pageWork, drawn, to, pageHelper);
    }
    stopIfCancelled(shouldCancel);
    PdfFlattened flattened{pdf::detail::writeQpdf(out, false), {}, {}};
    std::sort(overlayUndrawable.begin(), overlayUndrawable.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    flattened.overlayUndrawable = std::move(overlayUndrawable);
    for (const auto& widget : drawnWidgets) {
        auto outcome = batch.outcome(widget.batchIndex);
        if (!outcome.isWhole()) {
            flattened.drawingProblems.push_back({widget.pageIndex, widget.annotationIndex,
                                                 std::move(outcome.undrawable), outcome.isCutOff});
        }
    }
    return flattened;
}

} // namespace

std::optional<std::string> flatten(const PdfDocument& document,
                                   std::span<const PdfOverlayText> overlay)
{
    auto flattened = flattenReportingProblems(document, overlay);
    if (!flattened) {
        return std::nullopt;
    }
    return std::move(flattened->bytes);
}

std::optional<PdfFlattened> flattenReportingProblems(const PdfDocument& document,
                                                     std::span<const PdfOverlayText> overlay,
                                                     const std::function<bool()>& shouldCancel)
{
    QPDF* source = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (source == nullptr) {
        return std::nullopt;
    }
    try {
        const auto pages = source->getAllPages();
        if (pages.empty()) {
            return std::nullopt;
        }
        return flattenedPages(*source, pages, overlay, shouldCancel);
    } catch (const Error&) {
        throw;
    } catch (const CancelledError&) {
        throw;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

} // namespace orvane::PdfFlattening
