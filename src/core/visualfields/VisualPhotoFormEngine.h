#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Geometry.h"
#include "core/common/Json.h"
#include "core/pdf/PdfDocument.h"

namespace orvane {

// Why text recognition may suffer on a photo; judged from its size, pixel format and file name.
enum class VisualPhotoQualityWarning {
    lowResolution,
    veryWideOrCropped,
    veryTallOrNarrow,
    monochrome,
    lowLightLikely,
};

namespace VisualPhotoQualityWarnings {
constexpr auto rawValues = EnumCoding::table<VisualPhotoQualityWarning>({
    {VisualPhotoQualityWarning::lowResolution, "lowResolution"},
    {VisualPhotoQualityWarning::veryWideOrCropped, "veryWideOrCropped"},
    {VisualPhotoQualityWarning::veryTallOrNarrow, "veryTallOrNarrow"},
    {VisualPhotoQualityWarning::monochrome, "monochrome"},
    {VisualPhotoQualityWarning::lowLightLikely, "lowLightLikely"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(VisualPhotoQualityWarning warning);
std::optional<VisualPhotoQualityWarning> fromRawValue(std::string_view raw);
// The sentence shown to the user.
std::string_view message(VisualPhotoQualityWarning warning);
} // namespace VisualPhotoQualityWarnings

void to_json(Json& json, VisualPhotoQualityWarning warning);
// Throws orvane::Error (decoding) for any text but the five raw values.
void from_json(const Json& json, VisualPhotoQualityWarning& warning);

struct VisualPhotoPixelSize {
    double width = 0;
    double height = 0;

    bool operator==(const VisualPhotoPixelSize&) const = default;
};

// A photo or scan of a paper form as a one-page PDF that shows the whole image, so that Visual
// Fields can be detected, filled and exported on it as on a scanned PDF. Move-only: it owns its
// document.
struct VisualPhotoFormCanvas {
    std::filesystem::path sourceURL;
    std::string sourceName; // the file name with its extension
    VisualPhotoPixelSize pixelSize;
    Rect pageBounds; // origin (0, 0), the longer side at most 1000 points
    PdfDocument document;
    std::vector<VisualPhotoQualityWarning> warnings;
};

namespace VisualPhotoFormEngine {

inline constexpr std::string_view errorDomain = "OrvaneAIForms.VisualPhotoFormEngine";
// Larger images are refused from their header, before any pixel is decoded.
inline constexpr std::int64_t maximumPixelCount = 100'000'000;

// Opens a JPEG or PNG file as it is stored (an orientation in its metadata is not applied). A
// photo of a whole sheet lying on a darker ground becomes the sheet alone: its four corners are
// drawn out to an upright rectangle, and pixelSize is the sheet's; any other image is kept whole.
// Throws the file-reading orvane::Error unchanged when the file cannot be read, and an Error of
// errorDomain, code 1, otherwise: "The image could not be opened." for anything that is not a
// readable JPEG or PNG, a sentence naming the limit for an image of more than 100 megapixels.
VisualPhotoFormCanvas loadPhoto(const std::filesystem::path& url);

// The longer side becomes at most 1000 points; a smaller image keeps one point per pixel. A size
// below one pixel counts as one.
Rect pageBoundsForImage(VisualPhotoPixelSize pixelSize);

// In the order of the enumeration. isMonochromeModel: the image stores one grey channel.
std::vector<VisualPhotoQualityWarning> qualityWarnings(VisualPhotoPixelSize pixelSize,
                                                       int bitsPerPixel, bool isMonochromeModel,
                                                       std::string_view sourceName);

} // namespace VisualPhotoFormEngine
} // namespace orvane
