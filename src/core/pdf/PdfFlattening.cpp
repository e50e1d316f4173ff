#include "core/pdf/PdfFlattening.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfAppearanceBuilder.h"
#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfDrawing.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfWidgetFields.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace orvane::PdfFlattening {

namespace {

using pdf::detail::PdfMatrix;
using pdf::detail::WidgetKind;

// Annotation flags that keep an annotation off the screen.
constexpr long long hiddenFlag = 1 << 1;
constexpr long long noViewFlag = 1 << 5;
// Direct objects nested deeper than this are not copied.
constexpr int maxCopyDepth = 64;

constexpr const char* overlayFontName = "Helvetica";

// qpdf copies a foreign object by recursing once per container it has not copied before, so a
// chain of some fifty thousand objects overflows the stack. A copy that would visit more new
// containers than this is refused; a page with its fonts and images needs a few hundred.
constexpr std::size_t maxContainersPerCopy = 10000;

// The new document and the source's indirect objects already copied into it.
struct Destination {
    QPDF& pdf;
    std::set<QPDFObjGen> copied;
};

// Counts, without recursion, the containers a copy of the object will visit: those not copied
// before, stopping at pages and page tree nodes, which qpdf does not cross.
void checkCopySize(Destination& to, QPDFObjectHandle object)
{
    std::vector<QPDFObjectHandle> pending{object};
    std::size_t containers = 0;
    while (!pending.empty()) {
        auto node = pending.back();
        pending.pop_back();
        if (node.isIndirect() && !to.copied.insert(node.getObjGen()).second) {
            continue;
        }
        if (node.isStream()) {
            pending.push_back(node.getDict());
        } else if (node.isArray()) {
            for (auto& item : node.aitems()) {
                pending.push_back(item);
            }
        } else if (node.isDictionary()) {
            if (node.isDictionaryOfType("/Page") || node.isDictionaryOfType("/Pages")) {
                continue;
            }
            for (auto& [key, value] : node.ditems()) {
                pending.push_back(value);
            }
        } else {
            continue;
        }
        if (++containers > maxContainersPerCopy) {
            throw std::length_error("object graph too large to copy");
        }
    }
}

// Copies an object of the source into the new document. Indirect objects go through qpdf's
// foreign-object copy (shared objects are copied once); direct containers are rebuilt so that
// nothing of the source is shared.
QPDFObjectHandle copyInto(Destination& to, QPDFObjectHandle foreign, int depth = 0)
{
    if (foreign.isIndirect()) {
        // qpdf does not copy page tree nodes and hands back an empty handle for one, which
        // crashes later; a page or page tree node in place of a resource draws nothing anyway.
        if (foreign.isDictionaryOfType("/Pages") || foreign.isDictionaryOfType("/Page")) {
            return QPDFObjectHandle::newNull();
        }
        checkCopySize(to, foreign);
        auto copy = to.pdf.copyForeignObject(foreign);
        return copy.isInitialized() ? copy : QPDFObjectHandle::newNull();
    }
    if (depth > maxCopyDepth) {
        return QPDFObjectHandle::newNull();
    }
    if (foreign.isArray()) {
        auto array = QPDFObjectHandle::newArray();
        for (auto& item : foreign.aitems()) {
            array.appendItem(copyInto(to, item, depth + 1));
        }
        return array;
    }
    if (foreign.isDictionary()) {
        auto dict = QPDFObjectHandle::newDictionary();
        for (auto& [key, value] : foreign.ditems()) {
            dict.replaceKey(key, copyInto(to, value, depth + 1));
        }
        return dict;
    }
    return foreign.shallowCopy();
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

// redrawText: the document asks viewers to draw its fields (/NeedAppearances), so text and choice
// widgets are drawn from their values rather than from appearances that may be stale.
void collectAnnotationDraws(QPDF& source, Destination& to, QPDFObjectHandle sourcePage,
                            int pageIndex, bool redrawText, pdf::detail::AppearanceBatch& batch,
                            std::vector<Draw>& draws, std::vector<DrawnWidget>& drawnWidgets)
{
    auto annots = sourcePage.getKey("/Annots");
    if (!annots.isArray()) {
        return;
    }
    int annotationIndex = -1;
    for (auto& annotation : annots.aitems()) {
        ++annotationIndex;
        if (!annotation.isDictionary() || annotation.getKey("/Subtype").isNameAndEquals("/Popup")) {
            continue;
        }
        if ((annotationFlags(annotation) & (hiddenFlag | noViewFlag)) != 0) {
            continue;
        }
        const auto rect = pdf::detail::annotationRect(annotation);
        if (!rect || rect->width <= 0 || rect->height <= 0) {
            continue;
        }
        const bool redraw = redrawText && isTextOrChoiceWidget(annotation);
        if (const auto appearance = normalAppearance(annotation); appearance && !redraw) {
            draws.push_back(
                {completeFormXObject(copyInto(to, *appearance), *rect), std::nullopt, *rect});
            continue;
        }
        if (!annotation.getKey("/Subtype").isNameAndEquals("/Widget")) {
            continue;
        }
        switch (pdf::detail::widgetKind(annotation)) {
        case WidgetKind::text:
        case WidgetKind::choice:
            if (const auto text = pdf::detail::textAppearanceFor(source, annotation)) {
                const std::size_t index = batch.addText(*text);
                draws.push_back({std::nullopt, index, *rect});
                drawnWidgets.push_back({pageIndex, annotationIndex, index});
            }
            break;
        case WidgetKind::checkBox:
        case WidgetKind::radioButton:
            if (const auto button = pdf::detail::buttonAppearanceFor(source, annotation)) {
                const bool on = pdf::detail::isButtonOn(annotation);
                if (on || !button->look.background.isEmpty() || !button->look.border.isEmpty()) {
                    draws.push_back(
                        {pdf::detail::makeButtonStream(to.pdf, *button, on), std::nullopt, *rect});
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
                                                     std::span<const PdfOverlayText> overlay)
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
        std::map<int, std::vector<const PdfOverlayText*>> overlayByPage;
        for (const auto& item : overlay) {
            overlayByPage[item.pageIndex].push_back(&item);
        }

        const bool redrawText = needsAppearances(*source);
        std::vector<std::pair<std::size_t, std::u32string>> overlayUndrawable;
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        // The pages keep their content, so the copy needs what the source declared.
        pdf::detail::requirePdfVersion(out, pdf::detail::declaredPdfVersion(*source));
        Destination to{out, {}};
        pdf::detail::AppearanceBatch batch;
        std::vector<DrawnWidget> drawnWidgets;
        std::vector<PageWork> work;
        work.reserve(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            auto sourcePage = pages[i];
            PageWork pageWork;
            pageWork.page = newPageFrom(to, sourcePage);
            auto resources = pdf::detail::inheritedPageValue(sourcePage, "/Resources");
            pageWork.resources = resources.isDictionary() ? copyInto(to, resources)
                                                          : QPDFObjectHandle::newDictionary();
            auto contents = QPDFObjectHandle::newArray();
            contents.appendItem(pdf::detail::newCompressedStream(out, "q\n"));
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
            collectAnnotationDraws(*source, to, sourcePage, static_cast<int>(i), redrawText, batch,
                                   pageWork.draws, drawnWidgets);

            const auto found = overlayByPage.find(static_cast<int>(i));
            if (found != overlayByPage.end()) {
                const PdfRect box = mediaBoxOf(sourcePage);
                const std::size_t index = batch.size();
                auto canvas = batch.addDrawing(box.width, box.height,
                                               PdfMatrix{1, 0, 0, 1, box.minX(), box.minY()});
                for (const PdfOverlayText* item : found->second) {
                    const pdf::detail::TextLayout layout(
                        pdf::detail::fontForPdfName(overlayFontName, item->fontSize), item->text);
                    std::u32string undrawable;
                    layout.appendUndrawableCharacters(undrawable);
                    if (!undrawable.empty()) {
                        overlayUndrawable.emplace_back(
                            static_cast<std::size_t>(item - overlay.data()), std::move(undrawable));
                    }
                    const double gray = std::clamp(item->grayLevel, 0.0, 1.0);
                    canvas.setColor(gray, gray, gray);
                    canvas.drawText(layout, item->baselineOrigin.x - box.minX(),
                                    box.maxY() - item->baselineOrigin.y - layout.baseline());
                }
                pageWork.draws.push_back({std::nullopt, index, std::nullopt});
            }
            work.push_back(std::move(pageWork));
        }

        const auto drawn = batch.finish(out);
        QPDFPageDocumentHelper pageHelper(out);
        for (auto& pageWork : work) {
            std::string operators = "\nQ\n";
            if (!pageWork.draws.empty()) {
                auto resources = pageWork.resources.isIndirect() ? pageWork.resources.shallowCopy()
                                                                 : pageWork.resources;
                auto xobjects = resources.getKey("/XObject");
                xobjects = xobjects.isDictionary() ? xobjects.shallowCopy()
                                                   : QPDFObjectHandle::newDictionary();
                int counter = 0;
                for (const auto& draw : pageWork.draws) {
                    const auto form = draw.form ? *draw.form : drawn.at(*draw.batchIndex);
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
                    operators += "q " + pdf::detail::pdfMatrixOperands(placement) + " cm " + name +
                                 " Do Q\n";
                }
                resources.replaceKey("/XObject", xobjects);
                pageWork.resources = resources;
            }
            pageWork.page.replaceKey("/Resources", pageWork.resources);
            pageWork.page.getKey("/Contents")
                .appendItem(pdf::detail::newCompressedStream(out, operators));
            pageHelper.addPage(QPDFPageObjectHelper(out.makeIndirectObject(pageWork.page)), false);
        }
        PdfFlattened flattened{pdf::detail::writeQpdf(out, false), {}, {}};
        std::sort(overlayUndrawable.begin(), overlayUndrawable.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        flattened.overlayUndrawable = std::move(overlayUndrawable);
        for (const auto& widget : drawnWidgets) {
            auto outcome = batch.outcome(widget.batchIndex);
            if (!outcome.isWhole()) {
                flattened.drawingProblems.push_back({widget.pageIndex, widget.annotationIndex,
                                                     std::move(outcome.undrawable),
                                                     outcome.isCutOff});
            }
        }
        return flattened;
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

} // namespace orvane::PdfFlattening
