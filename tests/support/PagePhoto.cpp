#include "support/PagePhoto.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualPhotoFormEngine.h"

namespace orvane::test {

namespace {

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

} // namespace

std::optional<PagePhoto> photographPage(const PdfDocument& document, int pageIndex,
                                        const PagePhotoOptions& options)
{
    const auto geometry = PdfPageGeometry::read(document, pageIndex);
    if (!geometry) {
        return std::nullopt;
    }
    const double scale = options.dpi / 72.0;
    const auto image = PdfPageRasterizer(document).render(pageIndex, scale, PdfPixelFormat::gray8);
    PixHandle pix(pixCreate(image.width, image.height, 8));
    for (int y = 0; y < image.height; ++y) {
        l_uint32* row = pixGetData(pix.get()) + y * pixGetWpl(pix.get());
        for (int x = 0; x < image.width; ++x) {
            SET_DATA_BYTE(row, x,
                          image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)]);
        }
    }
    const double radians = options.degrees * M_PI / 180.0;
    PixHandle turned(pixRotate(pix.get(), static_cast<l_float32>(radians), L_ROTATE_AREA_MAP,
                               L_BRING_IN_WHITE, 0, 0));
    if (!turned) {
        return std::nullopt;
    }
    std::uint32_t state = 2463534242u + options.seed;
    const double diagonal = std::hypot(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        l_uint32* row = pixGetData(turned.get()) + y * pixGetWpl(turned.get());
        for (int x = 0; x < image.width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain =
                options.grain > 0
                    ? static_cast<int>(state % static_cast<std::uint32_t>(2 * options.grain + 1)) -
                          options.grain
                    : 0;
            const int shade =
                static_cast<int>(options.shade * std::hypot(x, y) / std::max(diagonal, 1.0));
            const int value = static_cast<int>(GET_DATA_BYTE(row, x)) + grain - shade;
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
    photo.width = image.width;
    photo.height = image.height;
    photo.scale = scale;
    photo.radians = radians;
    photo.geometry = *geometry;
    return photo;
}

Rect PagePhoto::onCanvasDisplay(const Rect& pageRect) const
{
    const Rect canvas = VisualPhotoFormEngine::pageBoundsForImage(
        {static_cast<double>(width), static_cast<double>(height)});
    const double toCanvas = canvas.width / width;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const auto d =
        geometry.toDisplay(PdfRect{pageRect.x, pageRect.y, pageRect.width, pageRect.height});
    double x0 = 1e9;
    double y0 = 1e9;
    double x1 = -1e9;
    double y1 = -1e9;
    for (const double px : {d.x * scale, (d.x + d.width) * scale}) {
        for (const double py : {d.y * scale, (d.y + d.height) * scale}) {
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

Rect PagePhoto::onCanvas(const Rect& pageRect) const
{
    const Rect canvas = VisualPhotoFormEngine::pageBoundsForImage(
        {static_cast<double>(width), static_cast<double>(height)});
    const Rect d = onCanvasDisplay(pageRect);
    return {d.x, canvas.height - d.y - d.height, d.width, d.height};
}

} // namespace orvane::test
