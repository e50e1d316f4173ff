#pragma once

// Internal to the PDF layer: Flate compression of the streams the drawings and fonts write.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <string_view>

namespace orvane::pdf::detail {

// A new stream holding data compressed with Flate. qpdf's writer would compress it anyway, but
// with a full-size window and state set up again for every stream; a form's appearances are a few
// hundred bytes each, so the window here fits the data.
QPDFObjectHandle newCompressedStream(QPDF& destination, std::string_view data);
// The data compressed with Flate, as newCompressedStream holds it.
std::string flateCompressed(std::string_view data);

} // namespace orvane::pdf::detail
