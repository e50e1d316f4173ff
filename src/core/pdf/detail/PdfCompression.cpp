/*
 * Compresses a block of bytes in one zlib call, with a window chosen to fit its size, and wraps
 * the result in a new qpdf stream.
 */
#include "core/pdf/detail/PdfCompression.h"

#include <algorithm>
#include <stdexcept>

#include <zlib.h>

namespace orvane::pdf::detail {

std::string flateCompressed(std::string_view data)
{
    constexpr int smallestWindowBits = 9;
    constexpr int largestWindowBits = 15;
    int windowBits = smallestWindowBits;
    // Takes the smallest window that holds the data: 300 bytes keep 9 bits (512) with memory level
    // 3, 5000 bytes take 13 (8192) with level 7, and anything above 16384 takes 15 with level 8.
    while (windowBits < largestWindowBits && (std::size_t{1} << windowBits) < data.size()) {
        ++windowBits;
    }
    // The hash table and symbol buffer shrink with the window; zlib's default is 8.
    const int memoryLevel = std::clamp(windowBits - 6, 1, 8);
    z_stream zip{};
    if (deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("stream compression failed");
    }
    // deflateBound gives the worst-case size, so a single call with Z_FINISH has room to complete.
    std::string compressed(deflateBound(&zip, static_cast<uLong>(data.size())), '\0');
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip.avail_in = static_cast<uInt>(data.size());
    zip.next_out = reinterpret_cast<Bytef*>(compressed.data());
    zip.avail_out = static_cast<uInt>(compressed.size());
    const int result = deflate(&zip, Z_FINISH);
    const auto written = zip.total_out;
    deflateEnd(&zip);
    // Checked after deflateEnd, so zlib's state is freed on failure too.
    if (result != Z_STREAM_END) {
        throw std::runtime_error("stream compression failed");
    }
    compressed.resize(written);
    return compressed;
}

QPDFObjectHandle newCompressedStream(QPDF& destination, std::string_view data)
{
    const std::string compressed = flateCompressed(data);
    auto stream = QPDFObjectHandle::newStream(&destination);
    // The data is already compressed; the filter name tells readers how to decode it, and null
    // means no decode parameters.
    stream.replaceStreamData(compressed, QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    return stream;
}

} // namespace orvane::pdf::detail
