#pragma once

// Internal to the PDF layer: the work a page worker does for the program, as both ends write and
// read it.
//
// A request: its kind (std::uint8_t), the processor time it may take (std::int64_t nanoseconds,
// before sanitized builds stretch it), then
// - drawing: the document's key (std::uint64_t), whether its bytes follow (std::uint8_t) and then
//   the bytes (text), the page index (std::int32_t), the resolution (double) and whether gray
//   (std::uint8_t);
// - reading text: the one-page document's bytes (text).
// A reply: its status (std::uint8_t), then for a failure the PdfDocumentError (std::int32_t), for
// a drawing its width, height and bytes per row (std::int32_t each) and whether whole
// (std::uint8_t), the pixels in the descriptor passed with it (a memory file), for a reading
// whether whole (std::uint8_t), the text, the number of words (std::uint64_t) and each word's text,
// x, y, width, height (double each) and whether a space follows (std::uint8_t).

#include "core/pdf/PdfLimits.h"

#include <cstddef>
#include <cstdint>

namespace orvane::pdf::detail {

enum class PageWorkKind : std::uint8_t { draw = 1, readText = 2 };

enum class PageWorkStatus : std::uint8_t { done = 0, failed = 1 };

} // namespace orvane::pdf::detail
