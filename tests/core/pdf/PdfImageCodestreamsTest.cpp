#include "core/pdf/detail/costs/PdfImageCodestreams.h"
#include "support/HostileImagePages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvane {
namespace {

using pdf::detail::declaredDecoding;
using pdf::detail::ImageCodec;
using test::bigEndian;

// A JP2 box: length, type, contents.
std::string box(const std::string& type, const std::string& contents)
{
    return bigEndian({static_cast<std::uint32_t>(contents.size() + 8)}, 4) + type + contents;
}

// The size is read wherever each format puts it, as other writers lay their files out; data that
// end before it are read again in full, unless nothing follows.
TEST(PdfImageCodestreams, ReadTheSizeWhereverTheFormatPutsIt)
{
    const std::string vast = test::jpeg2000Codestream(60'000);
    const std::string jp2 = box("jP  ", "\x0D\x0A\x87\x0A") +
                            box("ftyp", "jp2 " + std::string(8, '\0')) +
                            box("jp2h", box("ihdr", std::string(14, '\0'))) +
                            box("xml ", std::string(5'000, ' ')) + box("jp2c", vast);
    const std::string jpeg = test::progressiveJpeg(60'000);
    // An application segment before the frame, and fill bytes before its marker.
    const std::string jpegWithMetadata = jpeg.substr(0, 2) + bigEndian({0xFFE1, 1'002}, 2) +
                                         std::string(1'000, 'x') + "\xFF\xFF" + jpeg.substr(2);
    // A striped page of unknown height, a segment referring to eight others in the long form.
    const std::string stripedJbig2 =
        bigEndian({0}, 4) + bigEndian({48, 0, 1}, 1) +
        bigEndian({19, 60'000, 0xFFFFFFFF, 0, 0}, 4) + bigEndian({0x80}, 1) +
        bigEndian({0x8000}, 2) + bigEndian({1}, 4) + bigEndian({50}, 1) +
        bigEndian({0xE0000008}, 4) + bigEndian({0, 0}, 1) + std::string(8, '\0') +
        bigEndian({1}, 1) + bigEndian({4, 59'999}, 4);
    // A halftone region of 16 x 16 pixels over a grid of 60,000 x 60,000 cells.
    const std::string halftone = bigEndian({0}, 4) + bigEndian({22, 0, 1}, 1) +
                                 bigEndian({38, 16, 16, 0, 0}, 4) + bigEndian({0, 0}, 1) +
                                 bigEndian({60'000, 60'000, 0, 0}, 4) + bigEndian({0, 0}, 2);
    struct Case {
        const char* name;
        ImageCodec codec;
        std::string data;
        bool isWhole;
        std::optional<double> atLeast; // bytes; empty when unread
    };
    const Case cases[] = {
        {"a codestream of 16 x 16", ImageCodec::jpeg2000, test::jpeg2000Codestream(16), true,
         256 * 6},
        {"a JP2 file whose codestream declares 60,000 x 60,000", ImageCodec::jpeg2000, jp2, true,
         3.6e9 * 6},
        {"a JP2 file cut before its codestream", ImageCodec::jpeg2000, jp2.substr(0, 3'000), false,
         std::nullopt},
        {"a JPEG with metadata and fill bytes before its frame", ImageCodec::jpeg, jpegWithMetadata,
         true, 3.6e9 * 2},
        {"a JPEG cut before its frame", ImageCodec::jpeg, jpegWithMetadata.substr(0, 500), false,
         std::nullopt},
        {"data that are no JPEG", ImageCodec::jpeg, "not a JPEG", true, 0},
        {"a JBIG2 page and region of 60,000 x 60,000", ImageCodec::jbig2,
         test::jbig2Segments(60'000), true, 7.2e9 / 4},
        {"a JBIG2 page striped to 60,000 rows", ImageCodec::jbig2, stripedJbig2, true, 3.6e9 / 4},
        {"a JBIG2 halftone grid of 60,000 x 60,000", ImageCodec::jbig2, halftone, true, 3.6e9 / 4},
        {"JBIG2 segments cut short", ImageCodec::jbig2, test::jbig2Segments(16).substr(0, 30),
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoding = declaredDecoding(c.codec, c.data, c.isWhole);
        ASSERT_EQ(decoding.has_value(), c.atLeast.has_value());
        if (decoding) {
            EXPECT_GE(decoding->bytes, *c.atLeast);
            EXPECT_LT(decoding->bytes, *c.atLeast * 1.01 + 1'000);
        }
    }
}

} // namespace
} // namespace orvane
