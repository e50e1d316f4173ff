#include "core/visualfields/VisualPhotoFormEngine.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/pdf/PdfImagePage.h"
#include "core/visualfields/detail/PaperCorners.h"

namespace orvane {

namespace VisualPhotoQualityWarnings {

std::string_view rawValue(VisualPhotoQualityWarning warning)
{
    return EnumCoding::rawValue(rawValues, warning);
}

std::optional<VisualPhotoQualityWarning> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

std::string_view message(VisualPhotoQualityWarning warning)
{
    switch (warning) {
    case VisualPhotoQualityWarning::lowResolution:
        return "The photo is low resolution. OCR may miss labels; manual fields are recommended.";
    case VisualPhotoQualityWarning::veryWideOrCropped:
        return "The photo looks cropped or unusually wide. Check that the whole form is visible.";
    case VisualPhotoQualityWarning::veryTallOrNarrow:
        return "The photo is unusually tall or narrow. Crop or rotate before relying on OCR.";
    case VisualPhotoQualityWarning::monochrome:
        return "The photo is monochrome. OCR can still work, but faint lines may be lost.";
    case VisualPhotoQualityWarning::lowLightLikely:
        return "The photo may be low-light or low contrast. Review detected fields carefully.";
    }
    return {};
}

} // namespace VisualPhotoQualityWarnings

void to_json(Json& json, VisualPhotoQualityWarning warning)
{
    EnumCoding::toJson(json, VisualPhotoQualityWarnings::rawValues, warning);
}

void from_json(const Json& json, VisualPhotoQualityWarning& warning)
{
    warning = EnumCoding::fromJson(json, VisualPhotoQualityWarnings::rawValues,
                                   "VisualPhotoQualityWarning",
                                   "Expected a photo quality warning to be a string.");
}

namespace VisualPhotoFormEngine {

namespace {

enum class ImageFormat { jpeg, png };

// Warping keeps the photo and the sheet in memory at four bytes a pixel; larger photos are used
// as they are.
constexpr std::int64_t maximumRectifiedPixelCount = 40'000'000;
// A PNG is searched for its sheet at about this many pixels along its longer side.
constexpr double searchSide = 1000;

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

struct ImageHeader {
    ImageFormat format = ImageFormat::jpeg;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool isMonochromeModel = false;
};

Error photoError(const std::string& sentence)
{
    return Error(std::string(errorDomain), 1, sentence);
}

Error notAnImage()
{
    return photoError("The image could not be opened.");
}

// Only the two formats the open dialog offers; the magic is checked here so that other bytes
// never reach the decoders.
std::optional<ImageFormat> formatOf(std::string_view bytes)
{
    static constexpr std::string_view pngMagic{"\x89PNG\r\n\x1a\n", 8};
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 &&
        static_cast<unsigned char>(bytes[2]) == 0xFF) {
        return ImageFormat::jpeg;
    }
    if (bytes.substr(0, pngMagic.size()) == pngMagic) {
        return ImageFormat::png;
    }
    return std::nullopt;
}

ImageHeader readHeader(std::string_view bytes)
{
    const auto format = formatOf(bytes);
    if (!format || bytes.size() < 16) {
        throw notAnImage();
    }
    l_int32 leptFormat = 0;
    l_int32 width = 0;
    l_int32 height = 0;
    l_int32 bitsPerSample = 0;
    l_int32 samplesPerPixel = 0;
    l_int32 hasColormap = 0;
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), &leptFormat,
                         &width, &height, &bitsPerSample, &samplesPerPixel, &hasColormap) != 0 ||
        width <= 0 || height <= 0) {
        throw notAnImage();
    }
    ImageHeader header;
    header.format = *format;
    header.width = width;
    header.height = height;
    header.bitsPerPixel = bitsPerSample * samplesPerPixel;
    header.isMonochromeModel = samplesPerPixel == 1 && hasColormap == 0;
    return header;
}

// Decoded as 8-bit grey or RGB; transparency is laid over white, as the page shows it.
PixHandle decodePng(std::string_view bytes)
{
    PixHandle pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
    if (!pix) {
        throw notAnImage();
    }
    if (pixGetColormap(pix.get()) != nullptr) {
        pix.reset(pixRemoveColormap(pix.get(), REMOVE_CMAP_BASED_ON_SRC));
    }
    if (pix && pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4) {
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    }
    if (pix && pixGetDepth(pix.get()) != 32 && pixGetDepth(pix.get()) != 8) {
        pix.reset(pixConvertTo8(pix.get(), 0));
    }
    if (!pix) {
        throw notAnImage();
    }
    return pix;
}

// An 8-bit grey or 32-bit RGB image as the rows a PDF image takes.
PdfImagePixels pixelsOf(PIX* pix)
{
    const int width = pixGetWidth(pix);
    const int height = pixGetHeight(pix);
    const int wordsPerLine = pixGetWpl(pix);
    const bool isColor = pixGetDepth(pix) == 32;
    const l_uint32* data = pixGetData(pix);

    PdfImagePixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.components = isColor ? 3 : 1;
    pixels.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(pixels.components));
    std::size_t out = 0;
    for (int y = 0; y < height; ++y) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x) {
            if (isColor) {
                // Leptonica keeps a 32-bit pixel as one word: red in the top byte.
                const l_uint32 word = line[x];
                pixels.data[out++] = static_cast<char>((word >> 24) & 0xFF);
                pixels.data[out++] = static_cast<char>((word >> 16) & 0xFF);
                pixels.data[out++] = static_cast<char>((word >> 8) & 0xFF);
            } else {
                const l_uint32 word = line[x >> 2];
                pixels.data[out++] = static_cast<char>((word >> (24 - 8 * (x & 3))) & 0xFF);
            }
        }
    }
    return pixels;
}

// The reduction a JPEG is decoded at to look for the sheet: the smallest picture whose longer
// side keeps enough pixels to place a corner within a point of the page.
int searchReduction(const ImageHeader& header)
{
    const int longer = std::max(header.width, header.height);
    for (const int reduction : {8, 4, 2}) {
        if (longer / reduction >= 600) {
            return reduction;
        }
    }
    return 1;
}

// A JPEG goes into the page as it is stored, so a cut or damaged one would open and then fail
// to draw. Decoding it once in grey reads every scan through and stops at the first damage; the
// same decoding serves the search for the sheet's corners.
PixHandle checkedJpegLuminance(std::string_view bytes, int reduction)
{
    l_int32 warnings = 0;
    PixHandle pix(pixReadMemJpeg(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), 0,
                                 reduction, &warnings, L_JPEG_READ_LUMINANCE));
    if (!pix || warnings > 0 || pixGetDepth(pix.get()) != 8) {
        throw notAnImage();
    }
    return pix;
}

visualfields::detail::GreyPixels greyPixelsOf(PIX* pix)
{
    PixHandle grey(pixGetDepth(pix) == 8 ? pixClone(pix) : pixConvertRGBToLuminance(pix));
    visualfields::detail::GreyPixels out;
    if (!grey) {
        return out;
    }
    out.width = pixGetWidth(grey.get());
    out.height = pixGetHeight(grey.get());
    out.data.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const int wordsPerLine = pixGetWpl(grey.get());
    for (int y = 0; y < out.height; ++y) {
        const l_uint32* line =
            pixGetData(grey.get()) + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < out.width; ++x) {
            out.data[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                     static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
        }
    }
    return out;
}

struct PtaDeleter {
    void operator()(PTA* pta) const { ptaDestroy(&pta); }
};
using PtaHandle = std::unique_ptr<PTA, PtaDeleter>;

struct BoxDeleter {
    void operator()(BOX* box) const { boxDestroy(&box); }
};
using BoxHandle = std::unique_ptr<BOX, BoxDeleter>;

// The sheet whose corners were found in a picture `reduction` times smaller, warped to an upright
// rectangle as wide and tall as its longer edges; nullptr when the warp fails.
PixHandle rectifiedSheet(PIX* full, const std::array<Point, 4>& corners, double reduction)
{
    std::array<Point, 4> source{};
    for (std::size_t i = 0; i < 4; ++i) {
        source[i] = {corners[i].x * reduction, corners[i].y * reduction};
    }
    const auto length = [](const Point& a, const Point& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    double width = std::max(length(source[0], source[1]), length(source[3], source[2]));
    double height = std::max(length(source[0], source[3]), length(source[1], source[2]));
    // The warp draws into a picture of the photo's size.
    const double fit = std::min({1.0, pixGetWidth(full) / width, pixGetHeight(full) / height});
    width = std::floor(width * fit);
    height = std::floor(height * fit);
    if (width < 1 || height < 1) {
        return nullptr;
    }
    PtaHandle from(ptaCreate(4));
    PtaHandle to(ptaCreate(4));
    const std::array<Point, 4> target{Point{0, 0}, Point{width, 0}, Point{width, height},
                                      Point{0, height}};
    for (std::size_t i = 0; i < 4; ++i) {
        ptaAddPt(from.get(), static_cast<l_float32>(source[i].x),
                 static_cast<l_float32>(source[i].y));
        ptaAddPt(to.get(), static_cast<l_float32>(target[i].x),
                 static_cast<l_float32>(target[i].y));
    }
    PixHandle warped(pixProjectivePta(full, to.get(), from.get(), L_BRING_IN_WHITE));
    if (!warped) {
        return nullptr;
    }
    BoxHandle box(boxCreate(0, 0, static_cast<l_int32>(width), static_cast<l_int32>(height)));
    return PixHandle(pixClipRectangle(warped.get(), box.get(), nullptr));
}

// A photo of a sheet lying on a darker ground becomes the sheet alone, upright and square, so
// that detection reads its lines straight and the canvas shows the form rather than the table.
// nullptr when the photo shows no such sheet (scans, pages that fill the photo) or is too large
// to warp in memory; the photo is then used as it is.
PixHandle rectifiedPhoto(std::string_view bytes, const ImageHeader& header, PIX* searchPicture,
                         PIX* decoded)
{
    if (static_cast<std::int64_t>(header.width) * header.height > maximumRectifiedPixelCount) {
        return nullptr;
    }
    const auto corners = visualfields::detail::paperCorners(greyPixelsOf(searchPicture));
    if (!corners) {
        return nullptr;
    }
    PixHandle full;
    if (decoded != nullptr) {
        full.reset(pixClone(decoded));
    } else {
        l_int32 warnings = 0;
        full.reset(pixReadMemJpeg(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), 0,
                                  1, &warnings, 0));
        if (full && pixGetDepth(full.get()) != 8 && pixGetDepth(full.get()) != 32) {
            full.reset(pixConvertTo32(full.get()));
        }
    }
    if (!full) {
        return nullptr;
    }
    return rectifiedSheet(full.get(), *corners,
                          static_cast<double>(pixGetWidth(full.get())) /
                              std::max(1.0, static_cast<double>(pixGetWidth(searchPicture))));
}

std::string pdfOf(const std::function<std::string()>& make)
{
    std::string pdf;
    try {
        pdf = make();
    } catch (const Error& error) {
        if (error.domain() == PdfImagePage::errorDomain) {
            throw notAnImage();
        }
        throw;
    }
    if (pdf.size() < 4 || pdf.compare(0, 4, "%PDF") != 0) {
        throw photoError("The generated visual form canvas is not a valid PDF.");
    }
    return pdf;
}

} // namespace

Rect pageBoundsForImage(VisualPhotoPixelSize pixelSize)
{
    const double w = std::max(pixelSize.width, 1.0);
    const double h = std::max(pixelSize.height, 1.0);
    const double s = std::min(1000.0 / std::max(w, h), 1.0);
    return {0, 0, w * s, h * s};
}

std::vector<VisualPhotoQualityWarning> qualityWarnings(VisualPhotoPixelSize pixelSize,
                                                       int bitsPerPixel, bool isMonochromeModel,
                                                       std::string_view sourceName)
{
    std::vector<VisualPhotoQualityWarning> warnings;
    const double shorter = std::min(pixelSize.width, pixelSize.height);
    const double longer = std::max(pixelSize.width, pixelSize.height);
    const double ratio = longer / std::max(shorter, 1.0);
    if (shorter <= 899) {
        warnings.push_back(VisualPhotoQualityWarning::lowResolution);
    }
    if (ratio > 2.6) {
        warnings.push_back(pixelSize.height < pixelSize.width
                               ? VisualPhotoQualityWarning::veryWideOrCropped
                               : VisualPhotoQualityWarning::veryTallOrNarrow);
    }
    if (bitsPerPixel < 9 || isMonochromeModel) {
        warnings.push_back(VisualPhotoQualityWarning::monochrome);
    }
    if (Text::lowercased(sourceName).find("night") != std::string::npos ||
        std::string_view(sourceName).find("黑夜") != std::string_view::npos) {
        warnings.push_back(VisualPhotoQualityWarning::lowLightLikely);
    }
    return warnings;
}

VisualPhotoFormCanvas loadPhoto(const std::filesystem::path& url)
{
    const std::string bytes = FileIO::readFile(url);
    const ImageHeader header = readHeader(bytes);
    if (static_cast<std::int64_t>(header.width) * header.height > maximumPixelCount) {
        throw photoError("The image is larger than 100 megapixels and could not be opened.");
    }
    PixHandle decoded;
    PixHandle searchPicture;
    if (header.format == ImageFormat::jpeg) {
        searchPicture = checkedJpegLuminance(bytes, searchReduction(header));
    } else {
        decoded = decodePng(bytes);
        const double scale = std::min(1.0, searchSide / std::max(header.width, header.height));
        searchPicture.reset(scale < 1 ? pixScale(decoded.get(), static_cast<l_float32>(scale),
                                                 static_cast<l_float32>(scale))
                                      : pixClone(decoded.get()));
    }
    const PixHandle sheet =
        searchPicture ? rectifiedPhoto(bytes, header, searchPicture.get(), decoded.get()) : nullptr;

    VisualPhotoPixelSize pixelSize{static_cast<double>(header.width),
                                   static_cast<double>(header.height)};
    if (sheet) {
        pixelSize = {static_cast<double>(pixGetWidth(sheet.get())),
                     static_cast<double>(pixGetHeight(sheet.get()))};
    }
    const Rect pageBounds = pageBoundsForImage(pixelSize);
    std::string pdf = pdfOf([&] {
        if (sheet && header.format == ImageFormat::jpeg) {
            // A photo stays a JPEG: the sheet is stored as one again, at a quality that keeps
            // its print sharp for recognition.
            l_uint8* data = nullptr;
            size_t size = 0;
            if (pixWriteMemJpeg(&data, &size, sheet.get(), 90, 0) != 0 || data == nullptr) {
                throw notAnImage();
            }
            const std::string jpeg(reinterpret_cast<const char*>(data), size);
            lept_free(data);
            return PdfImagePage::fromJpeg(jpeg, pageBounds.width, pageBounds.height);
        }
        if (header.format == ImageFormat::jpeg) {
            return PdfImagePage::fromJpeg(bytes, pageBounds.width, pageBounds.height);
        }
        return PdfImagePage::fromPixels(pixelsOf(sheet ? sheet.get() : decoded.get()),
                                        pageBounds.width, pageBounds.height);
    });

    std::optional<PdfDocument> document;
    try {
        document.emplace(PdfDocument::fromBytes(std::move(pdf)));
    } catch (const Error&) {
        document.reset();
    }
    if (!document || document->pageCount() != 1) {
        throw photoError("The photo could not be converted into a visual form canvas.");
    }
    const std::string sourceName = url.filename().string();
    return VisualPhotoFormCanvas{
        url,
        sourceName,
        pixelSize,
        pageBounds,
        std::move(*document),
        qualityWarnings(pixelSize, header.bitsPerPixel, header.isMonochromeModel, sourceName),
    };
}

} // namespace VisualPhotoFormEngine
} // namespace orvane
