/*
 * Turns a page's /Annots array into plain records and goes back to the PDF objects when a single
 * entry is asked for. A record holds no PDF handle, only its page index and array position, so
 * value() and hasEntry() find the dictionary again through annotationObject() on each call. If the
 * array is changed in between, a record speaks for whatever now stands at its position. Exceptions
 * from the three public readers leave as Error.
 */
#include "core/pdf/PdfAnnotation.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <cmath>

namespace orvane {

namespace pdf::detail {

// The index counts raw array entries, not records: for /Annots [null dict], index 0 gives nullopt
// and index 1 gives the dictionary.
std::optional<QPDFObjectHandle> annotationObject(const PdfDocument& document, int pageIndex,
                                                 int index)
{
    auto pageObject = page(document, pageIndex);
    if (!pageObject || index < 0) {
        return std::nullopt;
    }
    auto annots = pageObject->getKey("/Annots");
    if (!annots.isArray() || index >= annots.getArrayNItems()) {
        return std::nullopt;
    }
    auto annotation = annots.getArrayItem(index);
    if (!annotation.isDictionary()) {
        return std::nullopt;
    }
    return annotation;
}

bool hasAppearanceStream(QPDFObjectHandle annotation)
{
    auto normal = keyOf(annotation.getKey("/AP"), "/N");
    if (normal.isStream()) {
        return true;
    }
    if (normal.isDictionary()) {
        // A dictionary under /N holds one appearance per state, as for a check box; one stream
        // among them is enough.
        for (auto [key, state] : normal.ditems()) {
            if (state.isStream()) {
                return true;
            }
        }
    }
    return false;
}

PdfAnnotation annotationRecord(QPDFObjectHandle annotation, int pageIndex, int index,
                               PdfAppearanceCheck appearance)
{
    PdfAnnotation record;
    record.pageIndex = pageIndex;
    record.index = index;
    record.subtype = nameOf(annotation.getKey("/Subtype"));
    record.rect = rectOf(annotation.getKey("/Rect")).value_or(PdfRect{});
    // The range test must come before the cast, because converting a double outside the range of
    // long long is undefined. The bound 9.0e18 lies just below 2^63, about 9.22e18; a rejected
    // value leaves flags at 0.
    if (const auto flags = numberOf(annotation.getKey("/F"));
        flags && std::isfinite(*flags) && std::fabs(*flags) < 9.0e18) {
        record.flags = static_cast<long long>(*flags);
    }
    if (appearance == PdfAppearanceCheck::check) {
        record.hasAppearanceStream = hasAppearanceStream(annotation);
    }
    return record;
}

} // namespace pdf::detail

std::vector<PdfAnnotation> PdfAnnotation::readPage(const PdfDocument& document, int pageIndex,
                                                   PdfAppearanceCheck appearance)
try {
    std::vector<PdfAnnotation> result;
    auto pageObject = pdf::detail::page(document, pageIndex);
    if (!pageObject) {
        return result;
    }
    auto annots = pageObject->getKey("/Annots");
    if (!annots.isArray()) {
        return result;
    }
    const int count = annots.getArrayNItems();
    for (int i = 0; i < count; ++i) {
        auto annotation = annots.getArrayItem(i);
        if (annotation.isDictionary()) {
            // Passes i rather than result.size(), as annotationObject() needs the raw position
            // later.
            result.push_back(pdf::detail::annotationRecord(annotation, pageIndex, i, appearance));
        }
    }
    return result;
} catch (const std::exception&) {
    // Works only inside a handler, since it rethrows the current exception to sort it; it never
    // returns, so no result is needed here.
    pdf::detail::rethrowAsPdfError();
}

PdfValue PdfAnnotation::value(const PdfDocument& document, std::string_view key) const
try {
    auto annotation = pdf::detail::annotationObject(document, pageIndex, index);
    if (!annotation) {
        return {};
    }
    return pdf::detail::toPdfValue(annotation->getKey(pdf::detail::pdfKey(key)));
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

bool PdfAnnotation::hasEntry(const PdfDocument& document, std::string_view key) const
try {
    auto annotation = pdf::detail::annotationObject(document, pageIndex, index);
    // getKey() gives null for a missing key, so an absent entry and an explicit null look the
    // same.
    return annotation && !annotation->getKey(pdf::detail::pdfKey(key)).isNull();
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

} // namespace orvane
