#include "core/pdf/detail/costs/PdfImageCodestreams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane::pdf::detail {

namespace {

// Measured on this project's machines: per sample decoded, and the memory each holds while the
// image is drawn (openjpeg 32-bit samples and its tiles' buffers, libjpeg 16-bit coefficients,
// JBIG2 a bit for the page and one for the region being decoded).
constexpr double jpeg2000SampleTime = 20;
constexpr double jpeg2000SampleBytes = 6;
// openjpeg's work grows with the coded data too: a 32 MB scan of 100 million samples took 8.5 s
// and 585 MB, a 300-byte image of as many 2 s.
constexpr double jpeg2000CodedByteTime = 200;
constexpr double jpeg2000CodedBytes = 2;
constexpr double jpegSampleTime = 10;
constexpr double jpegSampleBytes = 2;
constexpr double jbig2PixelTime = 15;
constexpr double jbig2PixelBytes = 0.25;

// Big-endian reads that fail past the end.
class Reader {
  public:
    explicit Reader(std::string_view data) : m_data(data) {}
    bool has(std::size_t count) const
    {
        return m_position <= m_data.size() && count <= m_data.size() - m_position;
    }
    std::uint64_t read(std::size_t count)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = (value << 8) | static_cast<unsigned char>(m_data[m_position + i]);
        }
        m_position += count;
        return value;
    }
    void skip(std::uint64_t count)
    {
        const std::size_t left = m_position <= m_data.size() ? m_data.size() - m_position : 0;
        m_position =
            count > left ? m_data.size() + 1 : m_position + static_cast<std::size_t>(count);
    }
    void moveTo(std::size_t position, std::uint64_t past)
    {
        m_position = position;
        skip(past);
    }
    std::size_t position() const { return m_position; }

  private:
    std::string_view m_data;
    std::size_t m_position = 0;
};

ImageDecoding decoding(double units, double time, double bytes)
{
    return {units * bytes,
            std::chrono::nanoseconds{static_cast<std::int64_t>(std::min(units * time, 1e18))}};
}

// A codestream's SIZ marker segment: the image area less its offset, each component subsampled.
std::optional<double> jpeg2000Samples(Reader reader)
{
    if (!reader.has(4) || reader.read(2) != 0xFF4F || reader.read(2) != 0xFF51) {
        return 0.0;
    }
    // Lsiz, Rsiz, then the sizes.
    if (!reader.has(40)) {
        return std::nullopt;
    }
    reader.skip(4);
    const auto width = static_cast<double>(reader.read(4));
    const auto height = static_cast<double>(reader.read(4));
    const auto left = static_cast<double>(reader.read(4));
    const auto top = static_cast<double>(reader.read(4));
    reader.skip(16);
    const auto components = reader.read(2);
    if (!reader.has(3 * components)) {
        return std::nullopt;
    }
    double samples = 0;
    for (std::uint64_t c = 0; c < components; ++c) {
        reader.skip(1);
        const double across = static_cast<double>(std::max<std::uint64_t>(reader.read(1), 1));
        const double down = static_cast<double>(std::max<std::uint64_t>(reader.read(1), 1));
        samples += std::max(std::ceil(width / across) - std::ceil(left / across), 0.0) *
                   std::max(std::ceil(height / down) - std::ceil(top / down), 0.0);
    }
    return samples;
}

// A raw codestream, or a JP2 file whose contiguous codestream box holds one.
std::optional<double> jpeg2000Samples(std::string_view data)
{
    Reader reader(data);
    if (reader.has(2) && Reader(data).read(2) == 0xFF4F) {
        return jpeg2000Samples(reader);
    }
    while (reader.has(8)) {
        const auto start = reader.position();
        std::uint64_t length = reader.read(4);
        const auto type = reader.read(4);
        if (length == 1) {
            if (!reader.has(8)) {
                return std::nullopt;
            }
            length = reader.read(8);
        }
        if (type == 0x6A703263) { // jp2c
            return jpeg2000Samples(Reader(data.substr(reader.position())));
        }
        if (length == 0 || length < reader.position() - start) {
            return 0.0;
        }
        reader.skip(length - (reader.position() - start));
    }
    return std::nullopt;
}

// The frame header (any SOFn marker): lines, samples a line and components.
std::optional<double> jpegSamples(std::string_view data)
{
    Reader reader(data);
    if (!reader.has(2) || reader.read(2) != 0xFFD8) {
        return 0.0;
    }
    while (reader.has(2)) {
        if (reader.read(1) != 0xFF) {
            return 0.0;
        }
        auto marker = reader.read(1);
        while (marker == 0xFF && reader.has(1)) {
            marker = reader.read(1); // fill bytes
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // markers without a segment
        }
        if (marker == 0xDA || marker == 0xD9) {
            return 0.0; // scan or end before any frame
        }
        if (!reader.has(2)) {
            return std::nullopt;
        }
        const auto length = reader.read(2);
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (!reader.has(6)) {
                return std::nullopt;
            }
            reader.skip(1);
            const auto lines = static_cast<double>(reader.read(2));
            const auto samplesPerLine = static_cast<double>(reader.read(2));
            const auto components = static_cast<double>(reader.read(1));
            return lines * samplesPerLine * components;
        }
        if (length < 2) {
            return 0.0;
        }
        reader.skip(length - 2);
    }
    return std::nullopt;
}

// Every segment's header, and the sizes of the page and region segments: the page's bitmap, its
// stripes, and each region, pattern collection and halftone grid decoded pixel by pixel.
std::optional<double> jbig2Pixels(std::string_view data, bool isWhole)
{
    Reader reader(data);
    double pixels = 0;
    double pageWidth = 0;
    double stripeEnd = 0;
    const auto closePage = [&] {
        pixels += pageWidth * stripeEnd;
        pageWidth = 0;
        stripeEnd = 0;
    };
    while (reader.has(6)) {
        const auto number = reader.read(4);
        const auto flags = reader.read(1);
        const auto type = flags & 0x3F;
        std::uint64_t referred = reader.read(1);
        std::uint64_t count = referred >> 5;
        if (count == 7) {
            if (!reader.has(3)) {
                break;
            }
            count = ((referred & 0x1F) << 24 | reader.read(3)) & 0x1FFFFFFF;
            reader.skip((count + 8) / 8);
        }
        const std::uint64_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        reader.skip(count * numberSize + ((flags & 0x40) != 0 ? 4 : 1));
        if (!reader.has(4)) {
            break;
        }
        const auto length = reader.read(4);
        const auto start = reader.position();
        const bool isRegion =
            (type >= 4 && type <= 7) || (type >= 20 && type <= 23) || (type >= 36 && type <= 43);
        if (type == 48 && reader.has(8)) {
            closePage();
            pageWidth = static_cast<double>(reader.read(4));
            const auto height = reader.read(4);
            stripeEnd = height == 0xFFFFFFFF ? 0 : static_cast<double>(height);
        } else if (type == 50 && reader.has(4)) {
            stripeEnd = std::max(stripeEnd, static_cast<double>(reader.read(4)) + 1);
        } else if (type == 16 && reader.has(7)) {
            reader.skip(1);
            const auto patternWidth = static_cast<double>(reader.read(1));
            const auto patternHeight = static_cast<double>(reader.read(1));
            pixels += (static_cast<double>(reader.read(4)) + 1) * patternWidth * patternHeight;
        } else if (isRegion && reader.has(8)) {
            pixels += static_cast<double>(reader.read(4)) * static_cast<double>(reader.read(4));
            if (type >= 20 && type <= 23 && reader.has(18)) {
                reader.skip(10);
                pixels += static_cast<double>(reader.read(4)) * static_cast<double>(reader.read(4));
            }
        }
        if (length == 0xFFFFFFFF) {
            // An immediate generic region of unknown length ends the stream.
            closePage();
            return pixels;
        }
        reader.moveTo(start, length);
    }
    closePage();
    if (!isWhole) {
        return std::nullopt;
    }
    return pixels;
}

} // namespace

std::optional<ImageDecoding> declaredDecoding(ImageCodec codec, std::string_view data, bool isWhole)
{
    switch (codec) {
    case ImageCodec::jpeg2000:
        if (const auto samples = jpeg2000Samples(data)) {
            const auto coded = static_cast<double>(data.size());
            auto total = decoding(*samples, jpeg2000SampleTime, jpeg2000SampleBytes);
            const auto reading = decoding(coded, jpeg2000CodedByteTime, jpeg2000CodedBytes);
            total.bytes += reading.bytes;
            total.time += reading.time;
            return total;
        }
        break;
    case ImageCodec::jpeg:
        if (const auto samples = jpegSamples(data)) {
            return decoding(*samples, jpegSampleTime, jpegSampleBytes);
        }
        break;
    case ImageCodec::jbig2:
        if (const auto pixels = jbig2Pixels(data, isWhole)) {
            return decoding(*pixels, jbig2PixelTime, jbig2PixelBytes);
        }
        break;
    }
    return isWhole ? std::optional<ImageDecoding>(ImageDecoding{}) : std::nullopt;
}

} // namespace orvane::pdf::detail
