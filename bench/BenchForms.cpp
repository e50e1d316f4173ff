/*
 * Builds PDF forms that each stress a different part of a reader: embedded fonts and images, large
 * font tables, object streams, or long page content. Each starts from a fixture form that is
 * parsed into QPDF, and three of them gain resources and page content before being written back to
 * bytes. The fonts are read from the system's DejaVu directory. Fixed random seeds and a static
 * file ID keep those sources of variation out of the output.
 */
#include "BenchForms.h"

#include "support/PdfFixtureBuilder.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace orvane::bench {
namespace {

const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";

// A file that cannot be opened yields an empty string and no error, so the fonts must be installed
// for the forms to have their intended weight.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The descriptor of a TrueType font file embedded whole, as form makers that do not subset write
// it.
QPDFObjectHandle embeddedDescriptor(QPDF& pdf, const std::filesystem::path& fontFile,
                                    const std::string& baseName)
{
    const std::string data = fileBytes(fontFile);
    auto file = QPDFObjectHandle::newStream(&pdf, data);
    // Length1 is the size of the font program before compression, which the stream's own Length no
    // longer tells once the writer has compressed it.
    file.getDict().replaceKey("/Length1",
                              QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
    auto descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /" + baseName +
        " /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928"
        " /Descent -236 /CapHeight 729 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    return descriptor;
}

// A simple TrueType font over the whole font file.
QPDFObjectHandle embeddedFont(QPDF& pdf, const std::filesystem::path& fontFile,
                              const std::string& baseName)
{
    std::string widths = "[";
    // Codes 32 to 126 make 95 widths, which must match FirstChar and LastChar below. Every width
    // is 600, whatever the real glyph measures.
    for (int code = 32; code <= 126; ++code) {
        widths += " 600";
    }
    widths += " ]";
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseName +
        " /FirstChar 32 /LastChar 126 /Widths " + widths + " /Encoding /WinAnsiEncoding >>"));
    font.replaceKey("/FontDescriptor", embeddedDescriptor(pdf, fontFile, baseName));
    return font;
}

// A whole TrueType font as a composite font, as word processors embed it: every glyph's width
// and a ToUnicode map, thousands of numbers for a reader's lexer.
QPDFObjectHandle compositeFont(QPDF& pdf, const std::filesystem::path& fontFile,
                               const std::string& baseName, int glyphs)
{
    // Opens a width list that starts at glyph 0; both brackets are closed where the descendant
    // font is parsed. Widths cycle from 500 to 799, so glyph 650 gets 550.
    std::string widths = "[0 [";
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    char entry[32];
    for (int glyph = 0; glyph < glyphs; ++glyph) {
        widths += " " + std::to_string(500 + glyph % 300);
        // A bfchar section may hold at most 100 entries, so glyph 100 closes the first and opens
        // the second. Each header announces 100 entries, so the glyph count must be a multiple of
        // 100; 5000 gives 50 full sections.
        if (glyph % 100 == 0) {
            cmap += std::string(glyph > 0 ? "endbfchar\n" : "") + "100 beginbfchar\n";
        }
        // Glyph 4 is written as 0004 mapped to 0024. With 5000 glyphs the highest target is 13A7,
        // which still fits the four digits.
        std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", glyph, 0x20 + glyph);
        cmap += entry;
    }
    cmap += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    auto descendant = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseName +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /CIDToGIDMap /Identity /W " +
        widths + "]] >>"));
    descendant.replaceKey("/FontDescriptor", embeddedDescriptor(pdf, fontFile, baseName));
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName + " /Encoding /Identity-H >>"));
    // A Type0 font names its descendant in an array, even though there is only one.
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, cmap));
    return font;
}

// A photo-like RGB image: noise does not compress, as scanned logos and photos barely do.
QPDFObjectHandle noisyImage(QPDF& pdf, int side, unsigned seed)
{
    std::mt19937 random(seed);
    // A side of 265 needs 210,675 bytes, three per pixel. The product is formed as int before the
    // cast, which limits the side to 26,754.
    std::string pixels(static_cast<std::size_t>(side * side * 3), '\0');
    for (auto& pixel : pixels) {
        pixel = static_cast<char>(random() & 0xFF);
    }
    auto image = QPDFObjectHandle::newStream(&pdf, pixels);
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(side));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(side));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

// Keeps a parsed PDF together with its bytes. QPDF reads from the buffer without copying it, so
// the bytes must live as long as the document; declaring source first has it built before pdf and
// destroyed after it.
struct Parsed {
    std::string source;
    QPDF pdf;

    explicit Parsed(std::string bytes) : source(std::move(bytes))
    {
        pdf.processMemoryFile("form.pdf", source.data(), source.size());
    }
};

std::string instructionLine(int line)
{
    return "1 0 0 1 72 " + std::to_string(60 - (line % 8) * 6) +
           " Tm (Read the instructions before you fill in line " + std::to_string(line + 1) +
           ".) Tj ";
}

} // namespace

std::string written(QPDF& pdf, bool objectStreams)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Replaces the usual generated file ID with a fixed one, so the ID does not make the bytes
    // differ between runs.
    writer.setStaticID(true);
    writer.setCompressStreams(true);
    if (objectStreams) {
        writer.setObjectStreamMode(qpdf_o_generate);
    }
    writer.write();
    // The buffer exists only after write; its bytes are copied into the returned string.
    const auto buffer = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

std::string realSizedForm()
{
    Parsed parsed(test::PdfFixtureBuilder::generatedForm(300, 6).build());
    QPDF& pdf = parsed.pdf;
    // Each font is made once as an indirect object, so all pages refer to the same copy.
    auto sans = embeddedFont(pdf, dejavu / "DejaVuSans.ttf", "DejaVuSans");
    auto serif = embeddedFont(pdf, dejavu / "DejaVuSerif.ttf", "DejaVuSerif");
    unsigned seed = 1;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        auto resources = page.getObjectHandle().getKey("/Resources");
        auto fontResources = resources.getKey("/Font");
        // The handle refers to the page's own dictionary, so replacing a key here changes the page
        // directly.
        fontResources.replaceKey("/FS", sans);
        fontResources.replaceKey("/FR", serif);
        auto xobjects = QPDFObjectHandle::newDictionary();
        // The seed goes up with each page, so the logos differ and each page brings its own image
        // data.
        xobjects.replaceKey("/Logo", noisyImage(pdf, 265, seed++));
        resources.replaceKey("/XObject", xobjects);
        // The matrix scales the unit-square image to 60 by 60 points at (500, 760), and Q undoes
        // it before the text. The second text object stays open for the instruction lines and is
        // closed after the loop.
        std::string content = "q 60 0 0 60 500 760 cm /Logo Do Q BT /FS 16 Tf 72 770 Td "
                              "(Application for Employment Authorization) Tj ET BT /FR 9 Tf ";
        for (int line = 0; line < 8; ++line) {
            content += instructionLine(line);
        }
        content += "ET";
        // False appends the stream after the page's existing content.
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, content), false);
    }
    return written(pdf);
}

std::string fontHeavyOnePageForm()
{
    test::PdfFixtureBuilder builder;
    builder.page().text(72, 740, "Statement of account", 14);
    builder.textField({.name = "account"});
    Parsed parsed(builder.build());
    QPDF& pdf = parsed.pdf;
    auto page = QPDFPageDocumentHelper(pdf).getAllPages().front();
    auto fonts = page.getObjectHandle().getKey("/Resources").getKey("/Font");
    // The fonts join the page's font dictionary under the names that the content below selects
    // with Tf.
    fonts.replaceKey("/F1S", compositeFont(pdf, dejavu / "DejaVuSans.ttf", "DejaVuSans", 5000));
    fonts.replaceKey("/F2B",
                     compositeFont(pdf, dejavu / "DejaVuSans-Bold.ttf", "DejaVuSansBold", 5000));
    // Identity-H reads two bytes per glyph, so this string is three glyphs: 0024, 0046 and 0046,
    // which the ToUnicode map turns into U+0044, U+0066 and U+0066.
    std::string content = "BT /F2B 11 Tf 72 720 Td <002400460046> Tj ET BT /F1S 9 Tf 72 700 Td ";
    for (int line = 0; line < 20; ++line) {
        // Td moves relative to the line before, so the 20 lines run from 700 down to 491.
        content += "<0037004B0048005700440055> Tj 0 -11 Td ";
    }
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, content + "ET"), false);
    return written(pdf);
}

std::string objectStreamForm()
{
    Parsed parsed(test::PdfFixtureBuilder::generatedForm(300, 3).build());
    // True makes the writer pack eligible objects into compressed object streams, which a reader
    // has to unpack before it can use them.
    return written(parsed.pdf, true);
}

std::string largeContentForm()
{
    Parsed parsed(test::PdfFixtureBuilder::generatedForm(20, 2).build());
    QPDF& pdf = parsed.pdf;
    auto serif = embeddedFont(pdf, dejavu / "DejaVuSerif.ttf", "DejaVuSerif");
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        page.getObjectHandle().getKey("/Resources").getKey("/Font").replaceKey("/FR", serif);
        // A ruled grid of boxes drawn a segment at a time, as form designers' tools write it,
        // with a page of fine print: about 750 KB of operators per page.
        std::string content = "0.5 w ";
        // Sixty cells to a row make 400 rows. Cell 61 starts at (45, 38), and its path runs 9 to
        // the right and then 2 up, so each cell strokes two edges.
        for (int cell = 0; cell < 24'000; ++cell) {
            const int x = 36 + (cell % 60) * 9;
            const int y = 36 + (cell / 60) % 400 * 2;
            content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 9) +
                       " " + std::to_string(y) + " l " + std::to_string(x + 9) + " " +
                       std::to_string(y + 2) + " l S ";
        }
        content += "BT /FR 6 Tf ";
        // The hundred lines fall on the same eight heights and overprint each other; they add
        // operators to parse, not readable text.
        for (int line = 0; line < 100; ++line) {
            content += instructionLine(line);
        }
        content += "ET";
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, content), false);
    }
    return written(pdf);
}

} // namespace orvane::bench
