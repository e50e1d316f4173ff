#pragma once

// Internal to the PDF layer: what poppler's image decoders do before an image's first row is read.

#include "core/pdf/detail/costs/PdfImageCodestreams.h"

#include <optional>

class Stream;

namespace orvane::pdf::detail {

// Whether an image is inline, and if so whether its data were weighed with the content that holds
// it before the page was handed to poppler, which reads an inline image's data only once.
enum class InlineImage { no, weighed, unweighed };

// The decoding the whole-image decoders in `image`'s filter chain (JBIG2 with its globals, JPEG)
// do before its first row is read, from the sizes their coded data declare. Empty when that
// cannot be read within the data read for it, or for an inline image not weighed. JPEG 2000
// images are weighed before poppler sees them, and count nothing here.
std::optional<ImageDecoding> decodingBeforeRows(Stream* image, InlineImage inlineImage);

} // namespace orvane::pdf::detail
