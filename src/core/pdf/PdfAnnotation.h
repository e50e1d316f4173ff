#pragma once

#include "core/pdf/PdfGeometry.h"
#include "core/pdf/PdfValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class PdfDocument;

// Whether reading annotations looks for their appearance streams. Looking resolves every
// appearance stream object, which on a form of many fields costs more than the rest of reading.
enum class PdfAppearanceCheck { check, skip };

// One annotation of a page, read from the page's /Annots array.
struct PdfAnnotation {
    int pageIndex = 0;
    // Position in the page's /Annots array; entries that are not dictionaries are skipped but
    // keep their positions, so the index always finds the same annotation again.
    int index = 0;
    // /Subtype without the slash ("Widget"); nullopt when missing or not a name.
    std::optional<std::string> subtype;
    // The normalised /Rect in page space; all zero when missing or malformed.
    PdfRect rect;
    // /F as an integer (a real is truncated); 0 when missing or not a number.
    long long flags = 0;
    // /AP /N is a stream, or a dictionary holding at least one stream; none when read without
    // the check.
    std::optional<bool> hasAppearanceStream;

    bool operator==(const PdfAnnotation&) const = default;

    bool isWidget() const { return subtype == "Widget"; }
    bool isHidden() const { return (flags & hiddenFlag) != 0; }

    static constexpr long long hiddenFlag = 2;

    // The page's annotations in /Annots order; empty for a locked document or a page index out
    // of range. Throws Error damaged when the PDF library fails on the page's objects (as does
    // value()).
    static std::vector<PdfAnnotation>
    readPage(const PdfDocument& document, int pageIndex,
             PdfAppearanceCheck appearance = PdfAppearanceCheck::check);

    // The raw entry of this annotation's own dictionary for a key such as "/F" or "/RV" (the
    // slash is optional); none when absent or when the annotation is gone.
    PdfValue value(const PdfDocument& document, std::string_view key) const;
    // Whether value() would give something other than none, without converting the value: a
    // megabyte entry shared by thousands of widgets is asked about once per widget.
    bool hasEntry(const PdfDocument& document, std::string_view key) const;
};

} // namespace orvane
