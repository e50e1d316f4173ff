/*
 * Makes a one-page PDF filled by a single image, from either a JPEG or raw 8-bit samples. Both
 * entry points validate their input first and throw the same error when it is unusable, then
 * describe the image in a new document, attach its data and let a shared helper build and
 * serialize the page. JPEG bytes are embedded undecoded, so only their header segments are read,
 * for the size and component count the image dictionary must state.
 */
#include "core/pdf/PdfImagePage.h"

#include "core/common/Error.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/drawing/PdfDrawing.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orvane {

std::string sentence(PdfImagePageError error)
{
    switch (error) {
    case PdfImagePageError::invalidImage:
        return "The image could not be placed on a PDF page.";
    }
    return "The image could not be placed on a PDF page.";
}

namespace PdfImagePage {

namespace {

using pdf::detail::maximumPageSide;

Error imageError()
{
    return Error(std::string(errorDomain), static_cast<int>(PdfImagePageError::invalidImage),
                 sentence(PdfImagePageError::invalidImage));
}

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    bool isAdobe = false;
};

// The cast through unsigned char keeps bytes from 0x80 up positive where char is signed, so the
// marker comparisons and shifts work.
unsigned byteAt(std::string_view data, std::size_t i)
{
    return static_cast<unsigned char>(data[i]);
}

bool isFrameMarker(unsigned marker)
{
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads the frame header and notes an Adobe marker (its CMYK data is stored inverted).
std::optional<JpegFrame> readJpegFrame(std::string_view data)
{
    if (data.size() < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8) {
        return std::nullopt;
    }
    JpegFrame frame;
    bool hasFrame = false;
    std::size_t i = 2;
    // Four bytes must remain, a marker and its length; data that ends sooner leaves the loop, and
    // the check after it decides whether a frame was found.
    while (i + 3 < data.size()) {
        if (byteAt(data, i) != 0xFF) {
            return std::nullopt;
        }
        unsigned marker = byteAt(data, i + 1);
        if (marker == 0xFF) {
            // A marker may be preceded by any number of 0xFF fill bytes, so advance by one and
            // look again.
            ++i;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the following
        // bytes for a size.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // At the end of the image or the start of a scan the headers are over, and entropy-coded
        // data can't be walked as segments.
        if (marker == 0xD9 || marker == 0xDA) {
            break;
        }
        // The big-endian length counts its own two bytes but not the marker, so less than 2 is
        // malformed and the payload is length - 2 bytes.
        const std::size_t length = (byteAt(data, i + 2) << 8) | byteAt(data, i + 3);
        if (length < 2 || i + 2 + length > data.size()) {
            return std::nullopt;
        }
        const std::string_view segment = data.substr(i + 4, length - 2);
        if (isFrameMarker(marker) && !hasFrame) {
            if (segment.size() < 6 || marker == 0xC3 || byteAt(segment, 0) != 8) {
                // Lossless and 12-bit JPEGs are not readable through DCTDecode everywhere.
                return std::nullopt;
            }
            // After the precision byte come height, then width, two bytes each: 01 E0 02 80 reads
            // as height 480 and width 640.
            frame.height = static_cast<int>((byteAt(segment, 1) << 8) | byteAt(segment, 2));
            frame.width = static_cast<int>((byteAt(segment, 3) << 8) | byteAt(segment, 4));
            frame.components = static_cast<int>(byteAt(segment, 5));
            hasFrame = true;
        } else if (marker == 0xEE && segment.substr(0, 5) == "Adobe") {
            frame.isAdobe = true;
        }
        i += 2 + length;
    }
    // JPEG allows a height of 0 when a later marker supplies it; such a file is refused here
    // because the image dictionary needs the height.
    if (!hasFrame || frame.width <= 0 || frame.height <= 0 ||
        (frame.components != 1 && frame.components != 3 && frame.components != 4)) {
        return std::nullopt;
    }
    return frame;
}

// NaN and both infinities become 1, not the maximum; finite sides are clamped, so the page box
// always has an area.
double pageSide(double side)
{
    if (!std::isfinite(side)) {
        return 1;
    }
    return std::clamp(side, 1.0, maximumPageSide);
}

const char* colorSpace(int components)
{
    switch (components) {
    case 1:
        return "/DeviceGray";
    case 4:
        return "/DeviceCMYK";
    default:
        return "/DeviceRGB";
    }
}

std::string onePage(QPDF& pdf, QPDFObjectHandle image, double pageWidth, double pageHeight)
{
    const double w = pageSide(pageWidth);
    const double h = pageSide(pageHeight);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
    page.replaceKey("/Resources", resources);
    // An image is drawn in the unit square, so the matrix scales it to the page: sides 200 and 100
    // give "200 0 0 100 0 0 cm". The image is stretched to fit, whatever its own proportions.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                     &pdf, "q " + pdf::detail::pdfNumber(w) + " 0 0 " +
                                               pdf::detail::pdfNumber(h) + " 0 0 cm /Im0 Do Q\n"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    // Serialized here because the result must be complete before the caller's local QPDF, which
    // owns these objects, is destroyed.
    return pdf::detail::writeQpdf(pdf, false);
}

// Fills in the dictionary only; the caller must still supply the data, laid out as 8-bit samples
// with these dimensions and components.
QPDFObjectHandle imageStream(QPDF& pdf, int width, int height, int components)
{
    auto image = QPDFObjectHandle::newStream(&pdf);
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colorSpace(components)));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

} // namespace

std::string fromJpeg(std::string_view jpeg, double pageWidth, double pageHeight)
{
    const auto frame = readJpegFrame(jpeg);
    if (!frame) {
        throw imageError();
    }
    QPDF pdf;
    pdf.emptyPDF();
    auto image = imageStream(pdf, frame->width, frame->height, frame->components);
    // The filter name tells readers the data is still JPEG-encoded; the null means no decode
    // parameters.
    image.replaceStreamData(std::string(jpeg), QPDFObjectHandle::newName("/DCTDecode"),
                            QPDFObjectHandle::newNull());
    if (frame->components == 4 && frame->isAdobe) {
        // Each pair maps a component's range backwards, 0 to full ink and 255 to none, undoing the
        // inversion.
        image.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    }
    return onePage(pdf, image, pageWidth, pageHeight);
}

std::string fromPixels(const PdfImagePixels& pixels, double pageWidth, double pageHeight)
{
    if (pixels.width <= 0 || pixels.height <= 0 ||
        (pixels.components != 1 && pixels.components != 3)) {
        throw imageError();
    }
    const auto w = static_cast<std::size_t>(pixels.width);
    const auto h = static_cast<std::size_t>(pixels.height);
    const auto c = static_cast<std::size_t>(pixels.components);
    // Dividing first keeps the product from wrapping around to a matching size; the checks above
    // rule out a zero divisor. The size must be exact, so rows carry no padding: 2 by 3 pixels
    // with 3 components need 18 bytes.
    if (w > std::numeric_limits<std::size_t>::max() / h / c || pixels.data.size() != w * h * c) {
        throw imageError();
    }
    QPDF pdf;
    pdf.emptyPDF();
    auto image = imageStream(pdf, pixels.width, pixels.height, pixels.components);
    // Written without a filter here; the writer compresses it with Flate.
    image.replaceStreamData(pixels.data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return onePage(pdf, image, pageWidth, pageHeight);
}

} // namespace PdfImagePage
} // namespace orvane
