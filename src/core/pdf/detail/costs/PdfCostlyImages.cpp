/*
 * Picks out the JPEG 2000 images that would cost too much to decode, and overwrites images with a
 * one-pixel placeholder. imagesDecodedPastTheirBound judges each image by its raw data and changes
 * nothing. leaveImagesOut edits the streams it is given in place, so references to them reach the
 * placeholder.
 */
#include "core/pdf/detail/costs/PdfCostlyImages.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/costs/PdfImageCodestreams.h"

#include <qpdf/Buffer.hh>

#include <string>
#include <string_view>

namespace orvane::pdf::detail {

namespace {

bool namesJpeg2000(QPDFObjectHandle filter)
{
    if (filter.isName()) {
        return filter.getName() == "/JPXDecode";
    }
    if (filter.isArray()) {
        for (auto item : filter.aitems()) {
            if (item.isName() && item.getName() == "/JPXDecode") {
                return true;
            }
        }
    }
    return false;
}

bool decodesPastItsBound(QPDFObjectHandle image)
{
    auto filter = image.getDict().getKey("/Filter");
    // [/JPXDecode] means the same as /JPXDecode; a longer array stays an array and fails the name
    // test below.
    if (filter.isArray() && filter.getArrayNItems() == 1) {
        filter = filter.getArrayItem(0);
    }
    if (!filter.isName()) {
        return true; // under another filter: its declaration cannot be read here
    }
    const auto data = image.getRawStreamData();
    // A view into `data`, which must stay alive until the declaration is read.
    const std::string_view coded(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    const auto decoding = declaredDecoding(ImageCodec::jpeg2000, coded, true);
    // Passing either bound is enough. A 10000 by 10000 image of three full-size components has 300
    // million samples: at 20 ns and 6 bytes each, 6 s and 1.8 GB before its coded bytes are added.
    return !decoding || decoding->bytes > maxDecodedImageBytes ||
           decoding->time > PdfDrawingLimits::drawingTime;
}

} // namespace

std::vector<QPDFObjectHandle> imagesDecodedPastTheirBound(QPDF& qpdf)
{
    std::vector<QPDFObjectHandle> found;
    for (auto object : qpdf.getAllObjects()) {
        if (!object.isStream()) {
            continue;
        }
        auto dict = object.getDict();
        if (!dict.getKey("/Subtype").isNameAndEquals("/Image") ||
            !namesJpeg2000(dict.getKey("/Filter"))) {
            continue;
        }
        try {
            if (decodesPastItsBound(object)) {
                found.push_back(object);
            }
        } catch (const std::exception&) {
            found.push_back(object); // unreadable data is not handed on either
        }
    }
    return found;
}

void leaveImagesOut(const std::vector<QPDFObjectHandle>& images)
{
    for (auto image : images) {
        auto dict = QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                            "/ImageMask true >>");
        dict.replaceKey(std::string("/") + leftOutImageKey, QPDFObjectHandle::newBool(true));
        // One byte holds the single row of a 1 by 1 mask, whose one bit is padded to a byte.
        image.replaceStreamData(std::string(1, '\0'), QPDFObjectHandle::newNull(),
                                QPDFObjectHandle::newNull());
        // Drops the old entries together, so the former size, colour space and filter do not
        // linger.
        image.replaceDict(dict);
    }
}

} // namespace orvane::pdf::detail
