/*
 * Estimates the work an image's decoders do before the first row, and detects image data that end
 * too soon. The estimate walks the filter chain from the outermost decoder inwards, reads a
 * bounded prefix of each JPEG or JBIG2 decoder's input, and adds up what those prefixes declare.
 * The row reader forwards to the wrapped stream and compares the bytes delivered with the size
 * expected.
 */
#include "core/pdf/detail/poppler/PdfPopplerImages.h"

#include "core/pdf/PdfLimits.h"

#include <Object.h>
#include <Stream.h>

#include <algorithm>
#include <array>
#include <string>

namespace orvane::pdf::detail {

namespace {

std::optional<ImageDecoding> declaredBy(ImageCodec codec, Stream& coded)
{
    // The prefix limit depends on the codec. `isWhole` becomes true only if a read finds the end
    // before the limit is reached; data of exactly the limit's length leave it false.
    const std::size_t most = codec == ImageCodec::jbig2 ? segmentBytes : headBytes;
    std::string data;
    std::array<unsigned char, 4096> buffer{};
    bool isWhole = false;
    // poppler resets the stream again when it decodes the image.
    coded.reset();
    while (data.size() < most) {
        // The smaller of buffer and remainder keeps the total within the limit: a limit of 10,000
        // allows reads of at most 4096, 4096 and 1808 bytes.
        const int read = coded.doGetChars(
            static_cast<int>(std::min(buffer.size(), most - data.size())), buffer.data());
        if (read <= 0) {
            isWhole = true;
            break;
        }
        data.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(read));
    }
    coded.close();
    return declaredDecoding(codec, data, isWhole);
}

std::optional<ImageCodec> codecOf(const Stream& stream)
{
    switch (stream.getKind()) {
    case strDCT:
        return ImageCodec::jpeg;
    case strJPX:
        return ImageCodec::jpeg2000;
    case strJBIG2:
        return ImageCodec::jbig2;
    default:
        return std::nullopt;
    }
}

// The globals the image's decoding parameters name, read from its dictionary: libpoppler does not
// export its JBIG2 decoder's type, which asking the decoder would need.
Object jbig2Globals(Stream& stream)
{
    Dict* dict = stream.getDict();
    if (dict == nullptr) {
        return Object(objNull);
    }
    Object parameters = dict->lookup("DecodeParms");
    // `DP` is the abbreviated key that inline images may use.
    if (parameters.isNull()) {
        parameters = dict->lookup("DP");
    }
    if (parameters.isDict()) {
        return parameters.dictLookup("JBIG2Globals");
    }
    // An array holds parameters per filter, and entries may be null; the first dictionary whose
    // globals are a stream wins.
    if (parameters.isArray()) {
        for (int i = 0; i < parameters.arrayGetLength(); ++i) {
            Object item = parameters.arrayGet(i);
            if (item.isDict()) {
                Object globals = item.dictLookup("JBIG2Globals");
                if (globals.isStream()) {
                    return globals;
                }
            }
        }
    }
    return Object(objNull);
}

} // namespace

ImageRowsRead::ImageRowsRead(Stream* data, std::uint64_t rowBytes, std::uint64_t rows)
    : m_data(data), m_expected(rowBytes * rows)
{
}

void ImageRowsRead::reset()
{
    // Only the count restarts. `m_endedEarly` stays set, so a short pass is still reported after a
    // rewind.
    m_read = 0;
    m_data->reset();
}

int ImageRowsRead::getChar()
{
    const int c = m_data->getChar();
    if (c == EOF) {
        // With 100 rows of 30 bytes, an end after 2,999 bytes sets the flag, while one after 3,000
        // does not.
        m_endedEarly = m_endedEarly || m_read < m_expected;
    } else {
        ++m_read;
    }
    return c;
}

int ImageRowsRead::lookChar()
{
    // Peeking does not count the byte, since `getChar` counts it when it is consumed.
    const int c = m_data->lookChar();
    if (c == EOF) {
        m_endedEarly = m_endedEarly || m_read < m_expected;
    }
    return c;
}

std::optional<ImageDecoding> decodingBeforeRows(Stream* image, InlineImage inlineImage)
{
    ImageDecoding total;
    const auto add = [&total](const ImageDecoding& decoding) {
        total.bytes += decoding.bytes;
        total.time += decoding.time;
    };
    for (Stream* stream = image; stream != nullptr; stream = stream->getNextStream()) {
        const auto codec = codecOf(*stream);
        if (!codec) {
            continue;
        }
        // Tested before the JPEG 2000 skip, so an unweighed inline image with any of the three
        // codecs gives no estimate. Its data are left unread here, as poppler could not read them
        // again.
        if (inlineImage == InlineImage::unweighed) {
            return std::nullopt;
        }
        if (inlineImage == InlineImage::weighed || *codec == ImageCodec::jpeg2000) {
            // A JPEG 2000 image was decoded when poppler asked for its parameters, and the copy
            // holds only those within their bound.
            continue;
        }
        // The next stream in the chain supplies this decoder's input, with any filters beneath it
        // already undone.
        Stream* coded = stream->getNextStream();
        if (coded == nullptr) {
            return std::nullopt;
        }
        const auto declared = declaredBy(*codec, *coded);
        if (!declared) {
            return std::nullopt;
        }
        add(*declared);
        if (*codec == ImageCodec::jbig2) {
            Object globals = jbig2Globals(*stream);
            // Globals are a separate stream, so their cost is added to the image's own. If they
            // cannot be estimated, the whole result is empty rather than too low.
            if (globals.isStream()) {
                const auto shared = declaredBy(ImageCodec::jbig2, *globals.getStream());
                if (!shared) {
                    return std::nullopt;
                }
                add(*shared);
            }
        }
    }
    return total;
}

} // namespace orvane::pdf::detail
