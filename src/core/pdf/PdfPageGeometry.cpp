/*
 * Works out a page's boxes and rotation and converts points and rectangles between page space and
 * display space. Reading takes the inherited page values, replaces unusable ones with defaults and
 * cuts the crop box to the media box. The conversions then rely on those fields alone, so a
 * geometry filled in by other means needs a rotation already reduced to 0, 90, 180 or 270.
 */
#include "core/pdf/PdfPageGeometry.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr PdfRect letter{0, 0, 612, 792};

int normalisedRotation(QPDFObjectHandle value)
{
    if (!value.isInteger()) {
        return 0;
    }
    const long long degrees = value.getIntValue();
    if (degrees % 90 != 0) {
        return 0;
    }
    // The remainder keeps the sign of a negative value, so a turn is added and reduced again: -90
    // gives 270, and 450 gives 90.
    return static_cast<int>(((degrees % 360) + 360) % 360);
}

bool isUsable(const PdfRect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width > 0 && r.height > 0;
}

std::optional<PdfRect> intersection(const PdfRect& a, const PdfRect& b)
{
    const double x1 = std::max(a.minX(), b.minX());
    const double y1 = std::max(a.minY(), b.minY());
    const double x2 = std::min(a.maxX(), b.maxX());
    const double y2 = std::min(a.maxY(), b.maxY());
    // Boxes that only touch count as disjoint, so a returned rectangle has no zero width or
    // height.
    if (x2 <= x1 || y2 <= y1) {
        return std::nullopt;
    }
    return PdfRect{x1, y1, x2 - x1, y2 - y1};
}

} // namespace

double PdfPageGeometry::displayWidth() const
{
    return rotation % 180 == 0 ? cropBox.width : cropBox.height;
}

double PdfPageGeometry::displayHeight() const
{
    return rotation % 180 == 0 ? cropBox.height : cropBox.width;
}

PdfPoint PdfPageGeometry::toDisplay(PdfPoint p) const
{
    // Offsets inside the crop box, y upwards.
    const double qx = p.x - cropBox.x;
    const double qy = p.y - cropBox.y;
    // With a 612 by 792 crop box, the offset (100, 700) becomes (100, 92) at 0, (700, 100) at 90,
    // (512, 700) at 180 and (92, 512) at 270.
    switch (rotation) {
    case 90:
        return {qy, qx};
    case 180:
        return {cropBox.width - qx, qy};
    case 270:
        return {cropBox.height - qy, cropBox.width - qx};
    default:
        return {qx, cropBox.height - qy};
    }
}

PdfPoint PdfPageGeometry::fromDisplay(PdfPoint d) const
{
    double qx = 0;
    double qy = 0;
    // Each case inverts the same case of toDisplay, so the two switches must change together. At
    // 270, (92, 512) gives back 612 - 512 = 100 and 792 - 92 = 700.
    switch (rotation) {
    case 90:
        qx = d.y;
        qy = d.x;
        break;
    case 180:
        qx = cropBox.width - d.x;
        qy = d.y;
        break;
    case 270:
        qx = cropBox.width - d.y;
        qy = cropBox.height - d.x;
        break;
    default:
        qx = d.x;
        qy = cropBox.height - d.y;
        break;
    }
    return {qx + cropBox.x, qy + cropBox.y};
}

PdfRect PdfPageGeometry::toDisplay(const PdfRect& r) const
{
    // Quarter turns keep edges parallel to the axes, so two opposite corners are enough. Their
    // order can flip, as y does at rotation 0, hence fromCorners.
    return PdfRect::fromCorners(toDisplay(PdfPoint{r.minX(), r.minY()}),
                                toDisplay(PdfPoint{r.maxX(), r.maxY()}));
}

PdfRect PdfPageGeometry::fromDisplay(const PdfRect& r) const
{
    return PdfRect::fromCorners(fromDisplay(PdfPoint{r.minX(), r.minY()}),
                                fromDisplay(PdfPoint{r.maxX(), r.maxY()}));
}

std::optional<PdfPageGeometry> PdfPageGeometry::read(const PdfDocument& document, int pageIndex)
try {
    const auto page = pdf::detail::page(document, pageIndex);
    if (!page) {
        return std::nullopt;
    }
    PdfPageGeometry geometry;
    const auto media = pdf::detail::rectOf(pdf::detail::inheritedPageValue(*page, "/MediaBox"));
    geometry.mediaBox = media && isUsable(*media) ? *media : letter;
    geometry.cropBox = geometry.mediaBox;
    if (const auto crop = pdf::detail::rectOf(pdf::detail::inheritedPageValue(*page, "/CropBox"))) {
        // A crop box that misses the media box is ignored, leaving the whole media box.
        if (const auto cut = intersection(*crop, geometry.mediaBox)) {
            geometry.cropBox = *cut;
        }
    }
    geometry.rotation = normalisedRotation(pdf::detail::inheritedPageValue(*page, "/Rotate"));
    return geometry;
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

} // namespace orvane
