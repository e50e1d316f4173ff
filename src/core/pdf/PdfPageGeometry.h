#pragma once

#include "core/pdf/PdfGeometry.h"

#include <optional>

namespace orvane {

class PdfDocument;

// Where a page sits in its own space and how it is shown. Page space is the PDF's default user
// space: points, lower-left origin, the media box's own origin included. Display space is the
// page as a viewer shows it: the crop box, turned clockwise by the rotation, in points, with the
// origin at the top-left corner and y growing downwards. Multiplying display points by a scale
// gives the pixels of a page rendered at that scale.
struct PdfPageGeometry {
    PdfRect mediaBox;
    // The /CropBox cut to the media box; the media box when there is none.
    PdfRect cropBox;
    // Clockwise degrees: 0, 90, 180 or 270.
    int rotation = 0;

    bool operator==(const PdfPageGeometry&) const = default;

    double displayWidth() const;
    double displayHeight() const;

    PdfPoint toDisplay(PdfPoint pagePoint) const;
    PdfPoint fromDisplay(PdfPoint displayPoint) const;
    PdfRect toDisplay(const PdfRect& pageRect) const;
    PdfRect fromDisplay(const PdfRect& displayRect) const;

    // Media box, crop box and rotation of a page, inherited values included. A missing or
    // unusable media box reads as US Letter; a rotation that is not a multiple of 90 as 0.
    // nullopt for a locked document or a page index out of range. Throws Error damaged when the
    // PDF library fails on the page tree.
    static std::optional<PdfPageGeometry> read(const PdfDocument& document, int pageIndex);
};

} // namespace orvane
