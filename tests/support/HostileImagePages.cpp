/*
 * Writes the coded data of JPEG 2000, JBIG2 and progressive JPEG images byte by byte, and wraps
 * them in one-page PDFs. The codestream functions share bigEndian for their numeric fields and put
 * the declared side into the data, while the PDF dictionaries around them say 16 x 16.
 * pageWithImage first chooses the objects and content for the kind, then puts the four fixed
 * objects in front, which makes the chosen ones 5 and 6. pageTintedThrough builds another sort of
 * page, where the cost lies in a calculator program run for colours.
 */
#include "support/HostileImagePages.h"

#include "support/HandWrittenPdf.h"

#include <vector>

namespace orvane::test {

// Writes the highest byte first and drops bits above the width, so 0xFF51 at width 2 gives FF 51.
// The width must be from 1 to 4, since shifting a 32-bit value by 32 or more is undefined.
std::string bigEndian(std::initializer_list<std::uint32_t> values, int width)
{
    std::string out;
    for (const auto value : values) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    return out;
}

// One grey component, one tile, no wavelet levels, one empty packet.
std::string jpeg2000Codestream(std::uint32_t side)
{
    // The side is given twice, as the image size and as the tile size, both with zero offsets.
    // Equal sizes make the whole image a single tile.
    const std::string size = bigEndian({0}, 2) +
                             bigEndian({side, side, 0, 0, side, side, 0, 0}, 4) +
                             bigEndian({1}, 2) + bigEndian({7, 1, 1}, 1);
    const std::string coding =
        bigEndian({0, 0}, 1) + bigEndian({1}, 2) + bigEndian({0, 0, 4, 4, 0, 1}, 1);
    // With no wavelet levels there is one subband and so one exponent. It takes the upper five
    // bits of its byte, hence the shift by 3.
    const std::string quantization = bigEndian({0x40, 8 << 3}, 1);
    std::string out = "\xFF\x4F";
    for (const auto& [marker, segment] :
         {std::pair{0xFF51u, size}, {0xFF52u, coding}, {0xFF5Cu, quantization}}) {
        // A segment's length counts its own two bytes but not the marker: the size segment has 39
        // bytes of data and is declared as 41.
        out += bigEndian({marker}, 2) +
               bigEndian({static_cast<std::uint32_t>(segment.size() + 2)}, 2) + segment;
    }
    const std::string packet(1, '\0');
    // The tile-part length runs from its first marker to the end of the packet: 12 bytes of
    // header, 2 of the data marker and the packet, here 15. It has to follow the packet's size.
    out += bigEndian({0xFF90, 10, 0}, 2) +
           bigEndian({static_cast<std::uint32_t>(14 + packet.size())}, 4) + bigEndian({0, 1}, 1) +
           "\xFF\x93" + packet;
    return out + "\xFF\xD9";
}

// A page information segment, then an immediate generic region over the whole page.
std::string jbig2Segments(std::uint32_t side)
{
    // Each segment header carries the number, the type, no references to other segments, page 1
    // and the length of the data. The length is taken from the data, so the two cannot drift
    // apart.
    const auto segment = [](std::uint32_t number, std::uint32_t type, const std::string& data) {
        return bigEndian({number}, 4) + bigEndian({type, 0, 1}, 1) +
               bigEndian({static_cast<std::uint32_t>(data.size())}, 4) + data;
    };
    const std::string page =
        bigEndian({side, side, 0, 0}, 4) + bigEndian({0}, 1) + bigEndian({0}, 2);
    // The eight bytes are four signed x and y pairs for the template's adaptive pixels, so 0xFD,
    // 0xFF reads as -3, -1. The coded data after them are 16 bytes whatever the side is.
    const std::string region = bigEndian({side, side, 0, 0}, 4) + bigEndian({0, 0}, 1) +
                               bigEndian({3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}, 1) +
                               std::string(16, '\x5A');
    return segment(0, 48, page) + segment(1, 38, region);
}

// Quantization, a frame of one grey component, one DC code for "no change", and the first scan
// of a progressive JPEG with every block grey.
std::string progressiveJpeg(std::uint32_t side)
{
    // The lengths include their own two bytes: 67 is 2 + 1 + 64 for the quantization table. The
    // side has two bytes, so it must not exceed 65,535; 60,000 fits. The one code is a single 0
    // bit, so the four zero bytes of the scan cover 32 blocks.
    return "\xFF\xD8" + bigEndian({0xFFDB, 67}, 2) + std::string(1, '\0') +
           std::string(64, '\x01') + bigEndian({0xFFC2, 11}, 2) + bigEndian({8}, 1) +
           bigEndian({side, side}, 2) + bigEndian({1, 1, 0x11, 0}, 1) + bigEndian({0xFFC4, 20}, 2) +
           bigEndian({0, 1}, 1) + std::string(15, '\0') + std::string(1, '\0') +
           bigEndian({0xFFDA, 8}, 2) + bigEndian({1, 1, 0, 0, 0, 0}, 1) + std::string(4, '\0') +
           "\xFF\xD9";
}

std::string pageWithImage(PageImage kind, std::uint32_t side)
{
    // The image is drawn on the square from (100, 100) to (300, 300), the pattern and the glyph
    // fill it; each is object 5, the glyph's procedure object 6.
    const std::string resources = "<< /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont "
                                  "/Helvetica >> /T 5 0 R >> /XObject << /I 5 0 R >> /Pattern << "
                                  "/P 5 0 R >> >>";
    const std::string before = "0 0 10 10 re f BT /F0 12 Tf 72 700 Td (Visible) Tj ET ";
    const std::string inlineImage =
        "BI /W 16 /H 16 /CS /G /BPC 8 /F /DCT ID " + progressiveJpeg(side) + "\nEI";
    // The content for images that are XObjects; the inline, pattern and glyph kinds replace it
    // below. The matrix maps the unit square of an image to 200 points from (100, 100).
    std::string content = before + "q 200 0 0 200 100 100 cm /I Do Q";
    // The first argument continues the /BitsPerComponent entry, so it must start with the number
    // of bits: 1 for JBIG2, 8 for the others.
    const auto image = [&](const std::string& bitsAndFilter, const std::string& data) {
        return streamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace "
                            "/DeviceGray /BitsPerComponent " +
                                bitsAndFilter,
                            data);
    };
    std::vector<std::string> objects;
    switch (kind) {
    case PageImage::jpeg2000:
        objects = {image("8 /Filter /JPXDecode", jpeg2000Codestream(side))};
        break;
    case PageImage::jbig2:
        objects = {image("1 /Filter /JBIG2Decode", jbig2Segments(side))};
        break;
    case PageImage::progressiveJpeg:
        objects = {image("8 /Filter /DCTDecode", progressiveJpeg(side))};
        break;
    // The image sits in the content itself, so no object 5 is written, and the references to it in
    // the resources read as null.
    case PageImage::inlineProgressiveJpeg:
        content = before + "q 200 0 0 200 100 100 cm " + inlineImage + " Q";
        break;
    case PageImage::inlineProgressiveJpegInHex: {
        std::string hex;
        // Each byte becomes two digits, high half first, so 0xD8 gives D8. The filters are listed
        // in the order of decoding, hexadecimal before JPEG, and the > after the digits ends the
        // first.
        for (const char c : progressiveJpeg(side)) {
            constexpr const char* digits = "0123456789ABCDEF";
            hex += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
            hex += digits[static_cast<unsigned char>(c) & 0xF];
        }
        content = before +
                  "q 200 0 0 200 100 100 cm BI /W 16 /H 16 /CS /G /BPC 8 /F [/AHx /DCT] ID " + hex +
                  ">\nEI Q";
        break;
    }
    case PageImage::inlineProgressiveJpegInPattern:
        // Cells of 200 points start at the page's origin, so the square from 100 to 300 touches
        // four of them.
        content = before + "/Pattern cs /P scn 100 100 200 200 re f";
        objects = {streamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox "
                                "[0 0 200 200] /XStep 200 /YStep 200 /Resources << >>",
                                "q 200 0 0 200 0 0 cm " + inlineImage + " Q")};
        break;
    case PageImage::inlineProgressiveJpegInGlyph:
        // The glyph fills 1,000 units, and 1,000 x 0.001 x 200 points gives the same 200 point
        // square.
        content = before + "BT /T 200 Tf 100 100 Td (a) Tj ET";
        objects = {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 "
                   "0 0.001 0 0] /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> "
                   "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>",
                   streamObject("", "1000 0 d0 q 1000 0 0 1000 0 0 cm " + inlineImage + " Q")};
        break;
    }
    // Inserting the four fixed objects in front turns the first chosen object into 5 and the
    // second into 6, the numbers the resources and the font use.
    objects.insert(objects.begin(),
                   {"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                    "/Resources " +
                        resources + " >>",
                    streamObject("", content)});
    return handWrittenPdf(objects);
}

std::string pageTintedThrough(PageTint kind, std::size_t operators)
{
    // Each round pushes a number and drops it, so the four components stay on the stack however
    // long the program is. The three pops added at the end leave the first component as the grey.
    std::string program = "{ ";
    for (std::size_t i = 0; i < operators; ++i) {
        program += "1 pop ";
    }
    const std::string space = "[/DeviceN [/A /B /C /D] /DeviceGray 6 0 R]";
    std::string content = "/S sh";
    std::string resources = "/Shading << /S 7 0 R >>";
    std::string object;
    switch (kind) {
    case PageTint::image: {
        // The samples step by 7 and repeat after 256 bytes, which gives 64 different colours in a
        // row, so one result does not serve the neighbouring pixels.
        std::string samples(600 * 600 * 4, '\0');
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<char>((i * 7) & 0xFF);
        }
        content = "q 400 0 0 400 100 100 cm /I Do Q";
        resources = "/XObject << /I 7 0 R >>";
        object = streamObject("/Type /XObject /Subtype /Image /Width 600 /Height 600 "
                              "/BitsPerComponent 8 /ColorSpace " +
                                  space + " /Filter /FlateDecode",
                              flated(samples));
        break;
    }
    case PageTint::axialShading:
        object = "<< /ShadingType 2 /ColorSpace " + space +
                 " /Coords [0 0 612 0] /Function 8 0 R /Extend [true true] >>";
        break;
    case PageTint::functionShading:
        object = "<< /ShadingType 1 /ColorSpace " + space +
                 " /Domain [0 1 0 1] /Matrix [612 0 0 792 0 0] /Function 8 0 R >>";
        break;
    }
    // Object 8 turns the shading's input into the four components: one value is copied three times
    // on an axial shading, while x and y are doubled to x y x y on a function-based one.
    const bool isAxial = kind == PageTint::axialShading;
    return handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
         "/Font << /F0 5 0 R >> " +
             resources + " >> >>",
         streamObject("", content + " 0 0 10 10 re f BT /F0 12 Tf 72 700 Td (Visible) Tj ET"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         streamObject("/FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1]",
                      program + "pop pop pop }"),
         object,
         streamObject(std::string("/FunctionType 4 /Domain [") + (isAxial ? "0 1" : "0 1 0 1") +
                          "] /Range [0 1 0 1 0 1 0 1]",
                      isAxial ? "{ dup dup dup }" : "{ 2 copy }")});
}

} // namespace orvane::test
