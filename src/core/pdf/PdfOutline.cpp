/*
 * Turns qpdf's outline tree into plain PdfOutlineItem values. readAll maps each page's object id
 * to its zero-based position, then convert walks the items recursively and looks up their
 * destinations in that map. An exception during the walk discards the items already converted.
 */
#include "core/pdf/PdfOutline.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"

#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>

#include <map>

namespace orvane {

namespace {

using pdf::detail::maxOutlineDepth;

std::vector<PdfOutlineItem> convert(std::vector<QPDFOutlineObjectHelper> items,
                                    const std::map<QPDFObjGen, int>& pageIndices, int depth)
{
    std::vector<PdfOutlineItem> result;
    // Top-level items have depth 0, so with a limit of 64 the kids of an item at depth 64 come
    // back empty.
    if (depth > maxOutlineDepth) {
        return result;
    }
    for (auto& item : items) {
        PdfOutlineItem converted;
        converted.title = item.getTitle();
        auto page = item.getDestPage();
        // An item whose destination is not found here keeps its title and kids, with pageIndex
        // unset.
        if (const auto found = pageIndices.find(page.getObjGen());
            page.isDictionary() && found != pageIndices.end()) {
            converted.pageIndex = found->second;
        }
        converted.kids = convert(item.getKids(), pageIndices, depth + 1);
        result.push_back(std::move(converted));
    }
    return result;
}

} // namespace

std::vector<PdfOutlineItem> PdfOutlineItem::readAll(const PdfDocument& document)
{
    QPDF* qpdf = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        return {};
    }
    std::map<QPDFObjGen, int> pageIndices;
    int index = 0;
    for (auto page : pdf::detail::pages(document)) {
        // For an id met again, emplace keeps the first position, while index still advances for
        // the pages after it.
        pageIndices.emplace(page.getObjGen(), index++);
    }
    try {
        QPDFOutlineDocumentHelper outlines(*qpdf);
        return convert(outlines.getTopLevelOutlines(), pageIndices, 0);
    } catch (const std::exception&) {
        // A broken outline tree reads as no outline.
        return {};
    }
}

} // namespace orvane
