#pragma once

#include "core/pdf/PdfDocument.h"

namespace orvane::PdfPageCopy {

// A document of one page of `document` as it is now, drawn as that page is drawn in it: the page's
// content, resources and annotations with their appearances, the fields its widgets belong to
// (with only this page's widgets among their kids), the interactive form's defaults and the
// optional content settings. It shares nothing with `document`, so it may go to another thread
// at once; only what the page uses is read, so it costs about the page's own size, not the
// document's. Call it on the thread that owns `document`. Throws Error locked while locked,
// pageOutOfRange, damaged when the page cannot be read.
PdfDocument pageAlone(const PdfDocument& document, int pageIndex);

} // namespace orvane::PdfPageCopy
