/*
 * Turns a rendered PDF page into a JPEG that looks photographed, and tells where a page rectangle
 * ends up on it. The page is rendered in grey, optionally laid on a ground with a keystone, turned
 * about its centre, then grained, shaded and compressed. The photo keeps the scale, the placement
 * coefficients and the angle, and the rectangle methods replay those steps in the same order. A
 * change to the geometry of one side must therefore be made on the other as well.
 */
#include "support/PagePhoto.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualPhotoFormEngine.h"

namespace orvane::test {

namespace {

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

struct PtaDeleter {
    void operator()(PTA* pta) const { ptaDestroy(&pta); }
};
using PtaHandle = std::unique_ptr<PTA, PtaDeleter>;

// Applies leptonica's eight projective coefficients to a point: two linear forms over a shared
// divisor. Without eight coefficients the point stays put, which is the case of a page that fills
// the photo.
std::pair<double, double> placed(const std::vector<double>& c, double x, double y)
{
    if (c.size() != 8) {
        return {x, y};
    }
    const double factor = 1.0 / (c[6] * x + c[7] * y + 1.0);
    return {factor * (c[0] * x + c[1] * y + c[2]), factor * (c[3] * x + c[4] * y + c[5])};
}

// Lays the page on a ground with a margin on every side, its top edge drawn in by the keystone;
// returns where each page pixel went, or nothing when leptonica fails.
std::vector<double> placeOnGround(PixHandle& pix, const PagePhotoOptions& options)
{
    const int w = pixGetWidth(pix.get());
    const int h = pixGetHeight(pix.get());
    const int mx = static_cast<int>(std::lround(w * options.groundMargin));
    const int my = static_cast<int>(std::lround(h * options.groundMargin));
    PixHandle wide(pixAddBorderGeneral(pix.get(), mx, mx, my, my, 0xff));
    if (!wide) {
        return {};
    }
    // Half the keystone comes off each end of the top edge: at width 1700 and keystone 0.1 the
    // inset is 85, leaving a top edge of 1530.
    const double inset = w * options.keystone / 2;
    const std::array<std::pair<double, double>, 4> from{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
    const std::array<std::pair<double, double>, 4> to{
        {{mx + inset, my}, {mx + w - inset, my}, {mx + w, my + h}, {mx, my + h}}};
    PtaHandle source(ptaCreate(4));
    PtaHandle target(ptaCreate(4));
    // The corners are kept twice: on the bare page, for the coefficients handed back, and shifted
    // by the margin, for warping the bordered image.
    PtaHandle sourceWide(ptaCreate(4));
    for (std::size_t i = 0; i < 4; ++i) {
        ptaAddPt(source.get(), static_cast<l_float32>(from[i].first),
                 static_cast<l_float32>(from[i].second));
        ptaAddPt(sourceWide.get(), static_cast<l_float32>(from[i].first + mx),
                 static_cast<l_float32>(from[i].second + my));
        ptaAddPt(target.get(), static_cast<l_float32>(to[i].first),
                 static_cast<l_float32>(to[i].second));
    }
    PixHandle warped(
        pixProjectivePta(wide.get(), target.get(), sourceWide.get(), L_BRING_IN_WHITE));
    // These coefficients run from bare page pixels to the ground, the direction needed to place
    // rectangles; the warp above takes its target corners first because it looks up a source for
    // every target pixel.
    l_float32* coefficients = nullptr;
    if (!warped || getProjectiveXformCoeffs(source.get(), target.get(), &coefficients) != 0) {
        return {};
    }
    std::vector<double> placement(coefficients, coefficients + 8);
    lept_free(coefficients);
    // Everything outside the sheet's outline is ground.
    const auto inside = [&](double x, double y) {
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& a = to[i];
            const auto& b = to[(i + 1) % 4];
            // The corners run clockwise on an image whose y points down, so a negative cross
            // product puts the point outside that edge. A point above the top edge, for example,
            // has a negative y difference and fails there.
            if ((b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first) < 0) {
                return false;
            }
        }
        return true;
    };
    const int ww = pixGetWidth(warped.get());
    const int wh = pixGetHeight(warped.get());
    for (int y = 0; y < wh; ++y) {
        l_uint32* row = pixGetData(warped.get()) + y * pixGetWpl(warped.get());
        for (int x = 0; x < ww; ++x) {
            // Tests the pixel's centre, not its corner.
            if (!inside(x + 0.5, y + 0.5)) {
                SET_DATA_BYTE(row, x, static_cast<l_uint8>(options.groundLevel));
            }
        }
    }
    pix = std::move(warped);
    return placement;
}

} // namespace

std::optional<PagePhoto> photographPage(const PdfDocument& document, int pageIndex,
                                        const PagePhotoOptions& options)
{
    const auto geometry = PdfPageGeometry::read(document, pageIndex);
    if (!geometry) {
        return std::nullopt;
    }
    const double scale = options.dpi / 72.0;
    // At 200 dpi the scale is about 2.78, so a Letter page of 612 by 792 points comes out near
    // 1700 by 2200 pixels.
    const auto image = PdfPageRasterizer(document).render(pageIndex, scale, PdfPixelFormat::gray8);
    PixHandle pix(pixCreate(image.width, image.height, 8));
    for (int y = 0; y < image.height; ++y) {
        l_uint32* row = pixGetData(pix.get()) + y * pixGetWpl(pix.get());
        for (int x = 0; x < image.width; ++x) {
            // Leptonica packs pixels into 32-bit words, so its macro places the byte correctly
            // whatever the machine's byte order.
            SET_DATA_BYTE(row, x,
                          image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)]);
        }
    }
    const double radians = options.degrees * M_PI / 180.0;
    std::vector<double> placement;
    const bool onGround = options.groundMargin > 0 || options.keystone > 0;
    if (onGround) {
        placement = placeOnGround(pix, options);
        if (placement.empty()) {
            return std::nullopt;
        }
    }
    // On a ground the turn brings in dark corners, as the table around the sheet would show.
    PixHandle turned(pixRotate(pix.get(), static_cast<l_float32>(radians), L_ROTATE_AREA_MAP,
                               onGround ? L_BRING_IN_BLACK : L_BRING_IN_WHITE, 0, 0));
    if (!turned) {
        return std::nullopt;
    }
    // The size is read after the ground and the turn, since a margin makes the image larger than
    // the render. The rectangle methods take the turn's centre from these numbers.
    const int width = pixGetWidth(turned.get());
    const int height = pixGetHeight(turned.get());
    std::uint32_t state = 2463534242u + options.seed;
    const double diagonal = std::hypot(width, height);
    for (int y = 0; y < height; ++y) {
        l_uint32* row = pixGetData(turned.get()) + y * pixGetWpl(turned.get());
        for (int x = 0; x < width; ++x) {
            // One xorshift step for each pixel, row by row, so equal seeds and sizes give equal
            // grain.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // A grain of 24 takes the remainder by 49, 0 to 48, and shifts it to -24 to 24.
            const int grain =
                options.grain > 0
                    ? static_cast<int>(state % static_cast<std::uint32_t>(2 * options.grain + 1)) -
                          options.grain
                    : 0;
            // Grows with the distance from the upper left corner: a shade of 40 darkens the centre
            // by about 20 and the far corner by nearly 40.
            const int shade =
                static_cast<int>(options.shade * std::hypot(x, y) / std::max(diagonal, 1.0));
            const int value = static_cast<int>(GET_DATA_BYTE(row, x)) + grain - shade;
            // Without the clamp a white pixel of 255 with a grain of 5 would wrap round to 4,
            // nearly black.
            SET_DATA_BYTE(row, x, static_cast<l_uint8>(std::clamp(value, 0, 255)));
        }
    }
    l_uint8* data = nullptr;
    size_t size = 0;
    if (pixWriteMemJpeg(&data, &size, turned.get(), options.jpegQuality, 0) != 0) {
        return std::nullopt;
    }
    PagePhoto photo;
    photo.jpeg.assign(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    photo.width = width;
    photo.height = height;
    photo.scale = scale;
    photo.radians = radians;
    photo.geometry = *geometry;
    photo.placement = std::move(placement);
    return photo;
}

// Takes the page rectangle to display points, then to render pixels, through the placement, round
// the image's centre and finally to canvas points. All four corners make the journey, because
// after a keystone or a turn any of them may be the outermost.
Rect PagePhoto::onCanvasDisplay(const Rect& pageRect) const
{
    const Rect canvas = VisualPhotoFormEngine::pageBoundsForImage(
        {static_cast<double>(width), static_cast<double>(height)});
    // One factor serves both axes, taken from the widths.
    const double toCanvas = canvas.width / width;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const auto d =
        geometry.toDisplay(PdfRect{pageRect.x, pageRect.y, pageRect.width, pageRect.height});
    double x0 = 1e9;
    double y0 = 1e9;
    double x1 = -1e9;
    double y1 = -1e9;
    for (const double sx : {d.x * scale, (d.x + d.width) * scale}) {
        for (const double sy : {d.y * scale, (d.y + d.height) * scale}) {
            const auto [px, py] = placed(placement, sx, sy);
            // With y pointing down, this rotation turns clockwise for a positive angle, as the
            // image itself was turned.
            const double tx = cx + (px - cx) * std::cos(radians) - (py - cy) * std::sin(radians);
            const double ty = cy + (px - cx) * std::sin(radians) + (py - cy) * std::cos(radians);
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    return {x0 * toCanvas, y0 * toCanvas, (x1 - x0) * toCanvas, (y1 - y0) * toCanvas};
}

// Ignores ground, keystone and turn, since the canvas shows the sheet alone. Each axis has its own
// factor, so a canvas of other proportions stretches the rectangle. On a canvas twice the size of
// a 612 by 792 page, a display rectangle at y 92 and 20 high gets y 1584 - 224 = 1360.
Rect PagePhoto::onSheetCanvas(const Rect& pageRect, const Rect& canvasBounds) const
{
    const auto d =
        geometry.toDisplay(PdfRect{pageRect.x, pageRect.y, pageRect.width, pageRect.height});
    const double sx = canvasBounds.width / geometry.displayWidth();
    const double sy = canvasBounds.height / geometry.displayHeight();
    return {d.x * sx, canvasBounds.height - (d.y + d.height) * sy, d.width * sx, d.height * sy};
}

Rect PagePhoto::onCanvas(const Rect& pageRect) const
{
    const Rect canvas = VisualPhotoFormEngine::pageBoundsForImage(
        {static_cast<double>(width), static_cast<double>(height)});
    const Rect d = onCanvasDisplay(pageRect);
    // Flips the y axis: the lower edge in display points becomes the origin's height above the
    // canvas's bottom.
    return {d.x, canvas.height - d.y - d.height, d.width, d.height};
}

} // namespace orvane::test
