#pragma once

// Internal to the PDF layer: the size an image's own coded data declares, for the decoders that
// decode a whole image before its first row is read.

#include "core/pdf/PdfLimits.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace orvane::pdf::detail {

enum class ImageCodec { jpeg, jpeg2000, jbig2 };

// The key, without its slash, that marks an image left out of the copy handed to poppler.
constexpr const char* leftOutImageKey = "OrvaneLeftOut";

// What decoding an image takes before its first row is read. Poppler's JPEG 2000 and JBIG2
// decoders decode the whole image at once, and libjpeg holds every coefficient of a progressive
// JPEG, all at the size the coded data declares, whatever the image's dictionary says: 300 bytes
// declaring 60,000 x 60,000 took 14 GB and 109 s.
struct ImageDecoding {
    double bytes = 0;
    std::chrono::nanoseconds time{};
};

// The decoding that `data`, the start of an image coded by `codec`, declares (for JBIG2, the whole
// of a segment stream: its page and every region; symbols are coded inside their data and are not
// counted). Empty when `data` ends before the declaration and `isWhole` says more follows.
std::optional<ImageDecoding> declaredDecoding(ImageCodec codec, std::string_view data,
                                              bool isWhole);

} // namespace orvane::pdf::detail
