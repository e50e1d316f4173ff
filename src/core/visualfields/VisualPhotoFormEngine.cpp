#include "core/visualfields/VisualPhotoFormEngine.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/pdf/PdfImagePage.h"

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

// Decoded pixels as 8-bit grey or RGB; transparency is laid over white, as the page shows it.
PdfImagePixels decodePng(std::string_view bytes)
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
    const int width = pixGetWidth(pix.get());
    const int height = pixGetHeight(pix.get());
    const int wordsPerLine = pixGetWpl(pix.get());
    const bool isColor = pixGetDepth(pix.get()) == 32;
    const l_uint32* data = pixGetData(pix.get());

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

// A JPEG goes into the page as it is stored, so a cut or damaged one would open and then fail
// to draw. Decoding it once, at an eighth of its size and in grey only, reads every scan through
// and stops at the first damage.
void checkJpegDecodes(std::string_view bytes)
{
    l_int32 warnings = 0;
    PixHandle pix(pixReadMemJpeg(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), 0, 8,
                                 &warnings, L_JPEG_READ_LUMINANCE));
    if (!pix || warnings > 0) {
        throw notAnImage();
    }
}

std::string renderImagePDF(std::string_view bytes, const ImageHeader& header,
                           const Rect& pageBounds)
{
    if (header.format == ImageFormat::jpeg) {
        checkJpegDecodes(bytes);
    }
    std::string pdf;
    try {
        pdf = header.format == ImageFormat::jpeg
                  ? PdfImagePage::fromJpeg(bytes, pageBounds.width, pageBounds.height)
                  : PdfImagePage::fromPixels(decodePng(bytes), pageBounds.width, pageBounds.height);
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
    const VisualPhotoPixelSize pixelSize{static_cast<double>(header.width),
                                         static_cast<double>(header.height)};
    const Rect pageBounds = pageBoundsForImage(pixelSize);
    std::string pdf = renderImagePDF(bytes, header, pageBounds);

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
