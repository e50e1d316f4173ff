#pragma once

// Internal to the PDF layer: images poppler would decode past any bound before a drawing device
// could weigh them.

#include "core/pdf/detail/costs/PdfImageCodestreams.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

namespace orvane::pdf::detail {

// JPEG 2000 images whose data declare more decoding than maxDecodedImageBytes or the shortest
// drawing's time, or whose declaration cannot be read (under another filter): poppler decodes a
// JPEG 2000 image whole when it first asks for its parameters, before the drawing device sees it,
// and a drawing past its deadline when that ends leaves the image undrawn anyway.
std::vector<QPDFObjectHandle> imagesDecodedPastTheirBound(QPDF& qpdf);

// Makes each image empty and marked, for the drawing device to leave out.
void leaveImagesOut(const std::vector<QPDFObjectHandle>& images);

} // namespace orvane::pdf::detail
