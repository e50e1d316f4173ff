#include "core/pdf/detail/poppler/PdfPoppler.h"

#include "core/pdf/PdfFileUpdate.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/costs/PdfCostlyImages.h"

#include <poppler-document.h>
#include <poppler-global.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace orvane::pdf::detail {

namespace {

void ignorePopplerMessage(const std::string&, void*) {}

// A one-page PDF with a correct cross-reference table.
std::string smallestPdf()
{
    const PdfFileUpdate::WrittenObject objects[] = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}};
    return PdfFileUpdate::wholeFile("%PDF-1.4\n", objects, "/Size 4 /Root 1 0 R");
}

void removeWidgets(QPDF& qpdf)
{
    for (auto page : qpdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        auto kept = QPDFObjectHandle::newArray();
        for (auto annotation : annots.aitems()) {
            if (!isWidget(annotation)) {
                kept.appendItem(annotation);
            }
        }
        if (kept.getArrayNItems() == 0) {
            page.removeKey("/Annots");
        } else {
            page.replaceKey("/Annots", kept);
        }
    }
    qpdf.getRoot().removeKey("/AcroForm");
}

bool hasDeepFieldTree(QPDF& qpdf)
{
    auto fields = keyOf(qpdf.getRoot().getKey("/AcroForm"), "/Fields");
    if (!fields.isArray()) {
        return false;
    }
    auto top = QPDFObjectHandle::newDictionary();
    top.replaceKey("/Kids", fields);
    return kidsTreeDepth(top, maxFieldDepth + 1) > maxFieldDepth + 1;
}

// A widget whose chain of /Parent fields, or tree of /Kids below it, is deeper than poppler can
// take.
bool isDeepInFieldTree(QPDFObjectHandle widget)
{
    std::set<QPDFObjGen> seen;
    std::size_t length = 0;
    for (auto node = widget; node.isDictionary(); node = node.getKey("/Parent")) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
            break;
        }
        if (++length > maxFieldDepth) {
            return true;
        }
    }
    return kidsTreeDepth(widget, maxFieldDepth) > maxFieldDepth;
}

// The widgets listed on the pages, or only those deep in their field tree.
std::vector<QPDFObjectHandle> pageWidgets(QPDF& qpdf, bool onlyDeep)
{
    std::vector<QPDFObjectHandle> widgets;
    for (auto page : qpdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        for (auto annotation : annots.aitems()) {
            if (isWidget(annotation) && (!onlyDeep || isDeepInFieldTree(annotation))) {
                widgets.push_back(annotation);
            }
        }
    }
    return widgets;
}

// What the pages' annotation lists hold that poppler cannot take, read in one pass.
struct PageAnnotations {
    std::size_t mostWidgetsOnAPage = 0;
    // A widget deep in its field tree (isDeepInFieldTree).
    bool hasDeepWidget = false;
    // A page listing more than maxPopplerPageAnnotations.
    bool listsTooMany = false;
};

PageAnnotations readPageAnnotations(QPDF& qpdf)
{
    PageAnnotations read;
    for (auto page : qpdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        read.listsTooMany =
            read.listsTooMany || annots.getArrayNItems() > maxPopplerPageAnnotations;
        std::size_t widgets = 0;
        for (auto annotation : annots.aitems()) {
            if (isWidget(annotation)) {
                ++widgets;
                read.hasDeepWidget = read.hasDeepWidget || isDeepInFieldTree(annotation);
            }
        }
        read.mostWidgetsOnAPage = std::max(read.mostWidgetsOnAPage, widgets);
    }
    return read;
}

// What parsing the object costs: a unit per token, strings and names by their bytes, and objects
// it refers to one unit each; counted up to a little past `bound`.
std::size_t parsedSize(QPDFObjectHandle object, std::size_t bound)
{
    std::size_t size = 0;
    std::vector<QPDFObjectHandle> pending = {object};
    const auto take = [&](QPDFObjectHandle item) {
        if (item.isIndirect()) {
            ++size;
        } else {
            pending.push_back(item);
        }
    };
    while (!pending.empty() && size <= bound) {
        auto item = pending.back();
        pending.pop_back();
        ++size;
        if (item.isString()) {
            size += item.getStringValue().size();
        } else if (item.isName()) {
            size += item.getName().size();
        } else if (item.isArray()) {
            for (auto inner : item.aitems()) {
                take(inner);
            }
        } else if (item.isDictionary()) {
            for (const auto& [key, value] : item.ditems()) {
                size += key.size();
                take(value);
            }
        }
    }
    return size;
}

// Whether poppler would parse the form's ancestors past maxInheritedReading, or search its fields
// past maxWidgetSearch, given the most widgets a page lists. For a tree no deeper than
// maxFieldDepth.
bool isFormCostly(QPDF& qpdf, std::size_t widgets)
{
    auto fields = keyOf(qpdf.getRoot().getKey("/AcroForm"), "/Fields");
    if (!fields.isArray()) {
        return false;
    }
    // Each field with what parsing its ancestors costs.
    std::vector<std::pair<QPDFObjectHandle, std::size_t>> pending;
    for (auto field : fields.aitems()) {
        pending.emplace_back(field, 0);
    }
    std::set<QPDFObjGen> met;
    std::size_t total = 0;
    while (!pending.empty()) {
        auto [field, above] = pending.back();
        pending.pop_back();
        if (!field.isDictionary() ||
            (field.isIndirect() && !met.insert(field.getObjGen()).second)) {
            continue;
        }
        total += above;
        if (total > maxInheritedReading) {
            return true;
        }
        if (auto kids = field.getKey("/Kids"); kids.isArray()) {
            const std::size_t below = above + parsedSize(field, maxInheritedReading);
            for (auto kid : kids.aitems()) {
                pending.emplace_back(kid, below);
            }
        }
    }
    return widgets > 0 && met.size() > maxWidgetSearch / widgets;
}

// Leaves out of poppler's copy the parts of a form too deep or too costly for it: the form
// dictionary, and the links to their field tree of the deep widgets, or of every widget when the
// tree is costly (poppler reads a page's widgets outside a form as fields of their own, parents
// and all). Those widgets then show their appearance streams only.
void cutFormOut(QPDF& qpdf, bool everyWidget)
{
    qpdf.getRoot().removeKey("/AcroForm");
    for (auto widget : pageWidgets(qpdf, !everyWidget)) {
        widget.removeKey("/Parent");
        widget.removeKey("/Kids");
    }
}

// poppler makes a field of every listing of one in /Fields and /Kids, and an annotation of every
// listing in a page's /Annots: a parent listed a thousand times over a widget listed a thousand
// times is a million fields, 13 s before drawing starts. Its copy lists each field once in the
// whole tree, where it is first met, and each annotation once on its page. Whether anything was
// listed again; with `dropRepeats` the repeats are dropped.
bool listsAgain(QPDF& qpdf, bool dropRepeats)
{
    bool repeats = false;
    const auto listedOnce = [&](QPDFObjectHandle holder, const std::string& key,
                                std::set<QPDFObjGen>& met) {
        std::vector<QPDFObjectHandle> kept;
        auto array = holder.getKey(key);
        if (!array.isArray()) {
            return kept;
        }
        bool dropped = false;
        for (auto item : array.aitems()) {
            if (item.isIndirect() && !met.insert(item.getObjGen()).second) {
                dropped = true;
            } else {
                kept.push_back(item);
            }
        }
        if (dropped) {
            repeats = true;
            if (dropRepeats) {
                holder.replaceKey(key, QPDFObjectHandle::newArray(kept));
            }
        }
        return kept;
    };
    for (auto page : qpdf.getAllPages()) {
        std::set<QPDFObjGen> met;
        listedOnce(page, "/Annots", met);
    }
    auto form = qpdf.getRoot().getKey("/AcroForm");
    if (form.isDictionary()) {
        std::set<QPDFObjGen> met;
        auto pending = listedOnce(form, "/Fields", met);
        while (!pending.empty()) {
            auto field = pending.back();
            pending.pop_back();
            if (field.isDictionary()) {
                auto kids = listedOnce(field, "/Kids", met);
                pending.insert(pending.end(), kids.begin(), kids.end());
            }
        }
    }
    return repeats;
}

// The pages' annotations and the form's fields that name a page, each once.
std::vector<QPDFObjectHandle> namingAPage(QPDF& qpdf)
{
    std::vector<QPDFObjectHandle> pending;
    const auto list = [&pending](QPDFObjectHandle array) {
        if (array.isArray()) {
            for (auto item : array.aitems()) {
                pending.push_back(item);
            }
        }
    };
    for (auto page : qpdf.getAllPages()) {
        list(page.getKey("/Annots"));
    }
    list(keyOf(qpdf.getRoot().getKey("/AcroForm"), "/Fields"));
    std::vector<QPDFObjectHandle> naming;
    std::set<QPDFObjGen> met;
    while (!pending.empty()) {
        auto node = pending.back();
        pending.pop_back();
        if (!node.isDictionary() || (node.isIndirect() && !met.insert(node.getObjGen()).second)) {
            continue;
        }
        if (node.getKey("/P").isIndirect()) {
            naming.push_back(node);
        }
        list(node.getKey("/Kids"));
    }
    return naming;
}

bool looksUpPagesAtLength(QPDF& qpdf)
{
    const std::size_t pages = std::max<std::size_t>(qpdf.getAllPages().size(), 1);
    return namingAPage(qpdf).size() > maxPageLookups / pages;
}

// Pages that list more annotations than poppler takes keep the first of them; the indexes of the
// pages cut.
std::vector<int> cutAnnotations(QPDF& qpdf)
{
    std::vector<int> cut;
    auto pages = qpdf.getAllPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto annots = pages[i].getKey("/Annots");
        if (annots.isArray() && annots.getArrayNItems() > maxPopplerPageAnnotations) {
            std::vector<QPDFObjectHandle> kept;
            for (int item = 0; item < maxPopplerPageAnnotations; ++item) {
                kept.push_back(annots.getArrayItem(item));
            }
            pages[i].replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
            cut.push_back(static_cast<int>(i));
        }
    }
    return cut;
}

// Whether poppler reads the page's boxes and rotation as the layer does. It does not where they
// are damaged (a box of zero height, a crop box outside the media box, a rotation past the
// 32-bit range), and then its pages would not match PdfPageGeometry, nor the pixel limit checked
// against it.
bool readsAsStated(QPDFObjectHandle page, const PdfPageGeometry& geometry)
{
    if (rectOf(inheritedPageValue(page, "/MediaBox")) != geometry.mediaBox) {
        return false;
    }
    auto crop = inheritedPageValue(page, "/CropBox");
    if (!crop.isNull() && rectOf(crop) != geometry.cropBox) {
        return false;
    }
    auto rotate = inheritedPageValue(page, "/Rotate");
    return rotate.isNull() ||
           (rotate.isInteger() && rotate.getIntValue() % 90 == 0 &&
            std::llabs(rotate.getIntValue()) <= std::numeric_limits<int>::max() - 360);
}

// Pages poppler would read differently get the boxes and rotation the layer reports.
void stateBoxes(QPDF& qpdf, const std::vector<PdfPageGeometry>& geometry)
{
    const auto pages = qpdf.getAllPages();
    for (std::size_t i = 0; i < pages.size() && i < geometry.size(); ++i) {
        auto page = pages[i];
        if (!readsAsStated(page, geometry[i])) {
            page.replaceKey("/MediaBox", boxArray(geometry[i].mediaBox));
            page.replaceKey("/CropBox", boxArray(geometry[i].cropBox));
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry[i].rotation));
        }
    }
}

bool readsEveryPageAsStated(QPDF& qpdf, const std::vector<PdfPageGeometry>& geometry)
{
    const auto pages = qpdf.getAllPages();
    for (std::size_t i = 0; i < pages.size() && i < geometry.size(); ++i) {
        if (!readsAsStated(pages[i], geometry[i])) {
            return false;
        }
    }
    return true;
}

std::string decryptedBytes(const PdfDocument& document, bool withoutWidgets,
                           const std::vector<PdfPageGeometry>& geometry,
                           std::vector<int>& annotationsLeftOut)
{
    QPDF* qpdf = PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        throw pdfError(PdfDocumentError::locked);
    }
    try {
        const bool statesBoxes = readsEveryPageAsStated(*qpdf, geometry);
        const PageAnnotations annotations = readPageAnnotations(*qpdf);
        const bool tooDeep = hasDeepFieldTree(*qpdf) || annotations.hasDeepWidget;
        const bool tooCostly = !tooDeep && isFormCostly(*qpdf, annotations.mostWidgetsOnAPage);
        const bool cutsForm = tooDeep || tooCostly;
        const bool repeats = listsAgain(*qpdf, false);
        const bool looksUpPages = looksUpPagesAtLength(*qpdf);
        const bool tooManyAnnotations = annotations.listsTooMany;
        // Writing reads every object, and qpdf keeps what it has read: an unchanged document is
        // written from a copy, so that the caller's document does not keep all of it.
        if (!withoutWidgets && !cutsForm && !repeats && !looksUpPages && !tooManyAnnotations &&
            statesBoxes && document.isModified() && imagesDecodedPastTheirBound(*qpdf).empty()) {
            return writeReadingCopy(*qpdf, document.bytes().size());
        }
        // Changes go to a copy, never to the caller's document.
        auto copy = document.copy();
        QPDF* copied = PdfDocumentAccess::qpdf(copy);
        if (repeats) {
            listsAgain(*copied, true);
        }
        if (looksUpPages) {
            for (auto node : namingAPage(*copied)) {
                node.removeKey("/P");
            }
        }
        if (withoutWidgets) {
            removeWidgets(*copied);
        } else if (cutsForm || !statesBoxes) {
            cutFormOut(*copied, tooCostly);
        }
        if (tooManyAnnotations) {
            annotationsLeftOut = cutAnnotations(*copied);
        }
        if (!statesBoxes) {
            stateBoxes(*copied, geometry);
        }
        leaveImagesOut(imagesDecodedPastTheirBound(*copied));
        return writeReadingCopy(*copied, document.bytes().size());
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdfError(PdfDocumentError::damaged);
    }
}

} // namespace

// poppler prints its errors to stderr unless told otherwise; the core never prints. poppler also
// builds its global tables (fonts, encodings; about a millisecond) when a first document opens and
// drops them when the last one closes: one small document kept open for the life of the process
// keeps them, so that reading one page's text does not build them every time.
void setUpPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
        static const std::string bytes = smallestPdf();
        static const std::unique_ptr<poppler::document> keptOpen(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    });
}

QPDFObjectHandle boxArray(const PdfRect& r)
{
    return QPDFObjectHandle::newArray(
        QPDFObjectHandle::Rectangle(r.minX(), r.minY(), r.maxX(), r.maxY()));
}

std::unique_ptr<PopplerDocument> copyForPoppler(const PdfDocument& document, bool withoutWidgets)
{
    auto loaded = std::make_unique<PopplerDocument>();
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        loaded->geometry.push_back(PdfPageGeometry::read(document, p).value_or(PdfPageGeometry{}));
    }
    loaded->bytes =
        decryptedBytes(document, withoutWidgets, loaded->geometry, loaded->annotationsLeftOut);
    return loaded;
}

} // namespace orvane::pdf::detail
