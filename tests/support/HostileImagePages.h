#pragma once

// One-page PDFs whose images are decoded whole before any row is drawn, at the size their coded
// data declare rather than their dictionaries.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace orvane::test {

// A Letter page with a black square at its lower left corner and the text "Visible", then an
// image on the square from (100, 100) to (300, 300) whose dictionary says 16 x 16 pixels while its
// coded data declare `side` x `side`: a JPEG 2000 codestream, a JBIG2 page with one generic
// region, or a progressive JPEG as an image XObject or inline: in the page's content (also in
// hexadecimal), in a tiling pattern's cell or in a Type 3 glyph. The data hold no more than empty
// scans; decoders fill in the rest.
enum class PageImage {
    jpeg2000,
    jbig2,
    progressiveJpeg,
    inlineProgressiveJpeg,
    inlineProgressiveJpegInHex,
    inlineProgressiveJpegInPattern,
    inlineProgressiveJpegInGlyph
};
std::string pageWithImage(PageImage kind, std::uint32_t side);

// A Letter page with an image of 600 x 600 pixels over the square from (100, 100) to (500, 500),
// an axial shading over the page or a function-based one over the page, each in a DeviceN space
// of four components whose tint transform runs a calculator program of `operators` operators;
// then a black square at its lower left corner and the text "Visible".
enum class PageTint { image, axialShading, functionShading };
std::string pageTintedThrough(PageTint kind, std::size_t operators);

// The coded data of those images: `side` x `side` grey pixels.
std::string jpeg2000Codestream(std::uint32_t side);
std::string jbig2Segments(std::uint32_t side);
std::string progressiveJpeg(std::uint32_t side);

// Big-endian bytes, each value `width` bytes wide.
std::string bigEndian(std::initializer_list<std::uint32_t> values, int width);

} // namespace orvane::test
