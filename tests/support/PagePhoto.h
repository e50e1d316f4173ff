#pragma once

// A photo of a rendered PDF page, as a phone gives one of paper: rendered at a camera's
// resolution, turned a little, lit unevenly, grained and saved as a JPEG. Every option fixes the
// result, so a run makes the same photo each time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Geometry.h"
#include "core/pdf/PdfPageGeometry.h"

namespace orvane {
class PdfDocument;
}

namespace orvane::test {

struct PagePhotoOptions {
    double dpi = 200;
    // Clockwise on the image for a positive angle; the size stays, corners come in white.
    double degrees = 0;
    // Grain of up to +- this many grey levels, from a sequence the seed starts.
    int grain = 24;
    std::uint32_t seed = 0;
    // Light falling off towards the lower right corner, by up to this many grey levels.
    int shade = 0;
    int jpegQuality = 60;
    // Held at an angle: the top edge is this share of the width shorter than the bottom edge,
    // as a phone held over the lower half of the sheet sees it.
    double keystone = 0;
    // The sheet lies on a ground of this grey level that shows on every side, this share of the
    // page's size wide; 0 fills the photo with the page as before.
    double groundMargin = 0;
    int groundLevel = 80;
};

struct PagePhoto {
    std::string jpeg;
    int width = 0;
    int height = 0;
    double scale = 1;
    double radians = 0;
    PdfPageGeometry geometry;
    // Where the page's pixels go before the turn (leptonica's projective coefficients); empty
    // when the page fills the photo.
    std::vector<double> placement;

    // A page rectangle on the photo canvas the photo opens as (VisualPhotoFormEngine): turned
    // with the page and taken as the rectangle around it, in canvas points (y up).
    Rect onCanvas(const Rect& pageRect) const;
    // The same in the canvas's display points (top-left origin), as a recogniser reports lines.
    Rect onCanvasDisplay(const Rect& pageRect) const;
    // A page rectangle on a canvas that shows the sheet alone, drawn out to the canvas's bounds
    // (a rectified photo), in canvas points (y up).
    Rect onSheetCanvas(const Rect& pageRect, const Rect& canvasBounds) const;
};

std::optional<PagePhoto> photographPage(const PdfDocument& document, int pageIndex,
                                        const PagePhotoOptions& options);

} // namespace orvane::test
