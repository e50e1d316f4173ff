/*
 * Builds small PDF files in memory, opens them with PdfDocument::fromBytes and checks the text,
 * words and lines that come back. Text is reached by two routes: an extractor constructed over the
 * whole document, and the static pageText and pageLines, which take a document and a page index.
 * Several tests run both routes and require equal results, and one compares them with poppler's
 * own reading. The helper functions between the tests pass finished bytes through qpdf, or alter
 * them directly, so that the same page can be read from differently stored files.
 */
#include "core/pdf/PdfTextExtractor.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "support/HandWrittenPdf.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

TEST(PdfTextExtractor, PageTextOfAFilledFormLeavesFieldValuesOut)
{
    B b;
    b.page();
    b.text(72, 740, "Name:");
    b.text(72, 640, "Colour:");
    b.textField({.name = "name", .rect = {120, 735, 320, 755}, .value = "Jane Doe"});
    b.choiceField(
        {.name = "color", .rect = {120, 635, 320, 655}, .options = {{"g", "Green"}}, .value = "g"});
    b.checkBox({.name = "agree", .checked = true});
    b.pushButton({.name = "go", .caption = "Submit"});
    struct Case {
        std::string_view name;
        B builder;
    };
    // B(b) copies the builder before asking for generated appearances, so the setting stays out of
    // b and of the first case.
    const std::vector<Case> cases = {
        {"appearance streams", b},
        {"appearances to be generated", B(b).needAppearances()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison at the end of the loop builds the file a second time and serializes both
        // documents, so it relies on equal builders giving equal bytes.
        const auto document = PdfDocument::fromBytes(c.builder.build());
        const PdfTextExtractor extractor(document);
        const std::string text = extractor.text(0);
        EXPECT_NE(text.find("Name:"), std::string::npos);
        EXPECT_NE(text.find("Colour:"), std::string::npos);
        // "Jane Doe" is searched for as two words because words() is compared one word at a time,
        // where the full value would never equal an entry even if it had leaked in.
        for (const std::string value : {"Jane", "Doe", "Green", "Submit"}) {
            EXPECT_EQ(text.find(value), std::string::npos) << value;
            for (const auto& word : extractor.words(0)) {
                EXPECT_NE(word.text, value);
            }
        }
        // The document itself keeps its widgets.
        EXPECT_EQ(document.serialize(), PdfDocument::fromBytes(c.builder.build()).serialize());
    }
}

TEST(PdfTextExtractor, WordBoxesAreInPageSpace)
{
    // "Hello" drawn at page point (200, 300) in 12 pt Helvetica: its box starts at x 200 and
    // spans the baseline, whatever the media box origin, crop box and rotation.
    struct Case {
        std::string_view name;
        B::PageOptions page;
        double x;
        double y;
    };
    // The media box with corners 100, 100 and 712, 892 still measures 612 by 792. Text drawn there
    // at x 300 is expected back at x 300, not at 200, its distance from the left edge of the box:
    // coordinates stay those of the page's content and are not shifted to a corner.
    const std::vector<Case> cases = {
        {"plain", {}, 200, 300},
        {"media box not at the origin", {.mediaBox = B::Rect{100, 100, 712, 892}}, 300, 400},
        {"offset crop box", {.cropBox = B::Rect{50, 60, 550, 760}}, 200, 300},
        {"turned 90", {.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 90}, 200, 300},
        {"turned 180", {.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 180}, 200, 300},
        {"turned 270, media box offset",
         {.mediaBox = B::Rect{100, 100, 712, 892}, .rotate = 270},
         300,
         400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page(c.page);
        b.text(c.x, c.y, "Hello");
        const PdfTextExtractor extractor(PdfDocument::fromBytes(b.build()));
        const auto words = extractor.words(0);
        ASSERT_EQ(words.size(), 1U);
        EXPECT_EQ(words[0].text, "Hello");
        const PdfRect box = words[0].bounds;
        EXPECT_NEAR(box.x, c.x, 1.0);
        // The width and height limits also catch a box left in turned coordinates. On a page
        // rotated by 90 degrees such a box would be about 12 wide and 28 high, which fails both
        // this check and the height limit of 16.
        EXPECT_NEAR(box.width, 28.7, 2.0);
        EXPECT_LT(box.minY(), c.y);
        EXPECT_GT(box.maxY(), c.y + 6);
        EXPECT_LT(box.height, 16);
    }
}

TEST(PdfTextExtractor, GroupsWordsIntoLines)
{
    B b;
    b.page();
    b.text(72, 700, "First name: Jane");
    b.text(72, 680, "Last name:");
    b.text(140, 680, "Doe");
    b.text(72, 660, "Zoë Café");
    // Far to the right of the row's other text, like the next label of a form row.
    b.text(400, 660, "Box 3");
    const PdfTextExtractor extractor(PdfDocument::fromBytes(b.build()));
    const auto lines = extractor.lines(0);
    // Lines are looked up by their text because only the first line's place in the list is fixed
    // here. Two lines with the same text would share one entry, so the map and the list are both
    // required to hold four.
    std::map<std::string, PdfTextLine> byText;
    for (const auto& line : lines) {
        byText[line.text] = line;
    }
    ASSERT_EQ(byText.size(), 4U);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].text, "First name: Jane");
    EXPECT_EQ(lines[0].words.size(), 3U);
    EXPECT_NEAR(lines[0].bounds.x, 72, 1);
    EXPECT_NEAR(lines[0].bounds.width, 89.4, 1);
    ASSERT_EQ(byText.count("Last name: Doe"), 1U);
    // The subscript would insert an empty line for a missing key, so the count is asserted first
    // and the test stops there instead of comparing zeros.
    const auto& last = byText["Last name: Doe"];
    EXPECT_EQ(last.words.size(), 3U);
    // "Doe" starts at 140 and is about 22 points wide, so the joined line has to end near 162. A
    // line that kept only the bounds of its first piece would end well before that.
    EXPECT_NEAR(last.bounds.maxX(), 162, 1);
    EXPECT_LT(last.bounds.minY(), 680);
    EXPECT_GT(last.bounds.maxY(), 686);
    EXPECT_EQ(byText.count("Zoë Café"), 1U);
    EXPECT_EQ(byText.count("Box 3"), 1U);
}

TEST(PdfTextExtractor, EmptyAndOutOfRangePages)
{
    B b;
    // The text lands on the second page, which has index 1. With two pages, index 2 is the first
    // one past the end; it and -1 give empty results and do not throw.
    b.pages(2);
    b.text(72, 700, "Second");
    const PdfTextExtractor extractor(PdfDocument::fromBytes(b.build()));
    EXPECT_EQ(extractor.pageCount(), 2);
    EXPECT_TRUE(extractor.words(0).empty());
    EXPECT_TRUE(extractor.lines(0).empty());
    EXPECT_EQ(extractor.words(1).size(), 1U);
    EXPECT_EQ(extractor.text(2), "");
    EXPECT_TRUE(extractor.words(-1).empty());
}

TEST(PdfTextExtractor, ReadsEncryptedDocumentsOnceUnlocked)
{
    B b;
    b.page();
    b.text(72, 700, "Secret");
    // The encryption is set on a copy, so b is still unencrypted when the owner-only file is built
    // from it further down.
    auto document = PdfDocument::fromBytes(B(b).encryptWithUserPassword("user").build());
    // The constructor itself has to refuse a locked document. After unlock, the same document
    // object is accepted by a new extractor. ADD_FAILURE records the failure without leaving the
    // test, so the later checks still run.
    try {
        PdfTextExtractor locked(document);
        ADD_FAILURE() << "read a locked document";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::locked));
    }
    ASSERT_TRUE(document.unlock("user"));
    EXPECT_NE(PdfTextExtractor(document).text(0).find("Secret"), std::string::npos);

    // This file opens without a password, so no unlock call comes before the reading.
    const auto restricted = PdfDocument::fromBytes(B(b).encryptOwnerOnly().build());
    EXPECT_NE(PdfTextExtractor(restricted).text(0).find("Secret"), std::string::npos);
}

// The file written again by qpdf with every object that can be in an object stream in one.
std::string written(QPDF& pdf, qpdf_object_stream_e objectStreams)
{
    // The memory output has to be chosen before write, and the buffer can be fetched only after
    // it. The string is built from a pointer and a size because PDF bytes may contain zeros, which
    // would end a C string early.
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // qpdf_o_generate packs eligible objects into compressed object streams, while qpdf_o_disable
    // writes each object on its own. Callers use the two modes to store the same page in both
    // ways.
    writer.setObjectStreamMode(objectStreams);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

std::string withObjectStreams(const std::string& bytes)
{
    QPDF pdf;
    // qpdf reads from the caller's buffer without taking ownership, so bytes has to outlive pdf.
    // The file name only serves as a label in messages.
    pdf.processMemoryFile("in.pdf", bytes.data(), bytes.size());
    return written(pdf, qpdf_o_generate);
}

// Adds composite fonts to the first page, all of one descendant with a /W table of some kilobytes
// whose inline system info holds strings that look like object syntax: /C0 and /C1 name one font,
// /C2 another that lists the descendant through an array object of its own. The page shows
// "Composite", "Shared" and "Listed" in them. Their ToUnicode map lists thousands of codes the
// page does not show before the range it shows, so that it is stored compressed in tens of
// kilobytes.
std::string withCompositeFonts(const std::string& bytes, qpdf_object_stream_e objectStreams)
{
    QPDF pdf;
    pdf.processMemoryFile("in.pdf", bytes.data(), bytes.size());
    std::string widths = "[";
    // Each code gets an array of its own, which makes the table long: 600 entries of 8 to 10
    // characters come to nearly 6 KB. The widths run from 400 to 700 in steps of 50, so code 1 is
    // 450 wide, code 6 is 700 and code 7 is 400 again.
    for (int cid = 1; cid <= 600; ++cid) {
        widths += " " + std::to_string(cid) + " [" + std::to_string(400 + cid % 7 * 50) + "]";
    }
    widths += " ]";
    auto descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /Composite /Flags 32 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"));
    // The word endobj stands inside the /Registry string between escaped parentheses. A scan for
    // that word as plain bytes would end the object in the middle of its dictionary, before the /W
    // table.
    auto descendant = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Composite /CIDSystemInfo << "
        "/Registry (Adobe \\(endobj\\) stream) /Ordering <4964656E74697479> /Supplement 0 >> "
        "/DW 1000 /W " +
        widths + " >>"));
    descendant.replaceKey("/FontDescriptor", descriptor);
    std::string unshown;
    unsigned state = 2024;
    // Forty blocks of 100 entries give 4,000 codes, from 0x1000 to 0x1F9F, far above the codes the
    // page shows. At 14 bytes an entry that is 56,000 bytes before compression. A bfchar block may
    // hold at most 100 entries, hence the split into blocks.
    for (int block = 0; block < 40; ++block) {
        unshown += "100 beginbfchar\n";
        for (int entry = 0; entry < 100; ++entry) {
            // The generator has a fixed seed and unsigned arithmetic that wraps, so every run
            // writes the same map. The target is taken from the high bits, which vary better than
            // the low ones, and falls between 0x4E00 and 0x9DFF; such scattered values keep the
            // compressed stream large.
            state = state * 1103515245 + 12345;
            char line[32];
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", 0x1000 + block * 100 + entry,
                          0x4E00 + state / 65536 % 0x5000);
            unshown += line;
        }
        unshown += "endbfchar\n";
    }
    // The range for codes 0000 to 00FF comes last and maps each code to the character of the same
    // number. A reader that stopped early in the map would lose exactly the entries that the shown
    // words need.
    auto toUnicode = QPDFObjectHandle::newStream(
        &pdf,
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS "
        "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
            unshown +
            "1 beginbfrange <0000> <00FF> <0000> endbfrange endcmap CMapName currentdict /CMap "
            "defineresource pop end end");
    // Each call makes a new font object, while all of them refer to the same ToUnicode stream. The
    // argument may be a direct array or a reference to one, which is the difference between /C0
    // and /C2.
    const auto composite = [&](QPDFObjectHandle descendants) {
        auto font = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type0 /BaseFont /Composite /Encoding /Identity-H >>");
        font.replaceKey("/DescendantFonts", descendants);
        font.replaceKey("/ToUnicode", toUnicode);
        return pdf.makeIndirectObject(font);
    };
    const auto listed = [&] {
        auto array = QPDFObjectHandle::newArray();
        array.appendItem(descendant);
        return array;
    };
    // Calling composite once and storing the result under two names is what makes /C0 and /C1 the
    // same object. A second call would give two equal but separate fonts.
    auto shared = composite(listed());
    auto page = pdf.getAllPages().front();
    // qpdf handles refer to the object itself, so replacing keys here changes the page's own
    // resources. The page must already have a /Font dictionary when it is passed in.
    auto fonts = page.getKey("/Resources").getKey("/Font");
    fonts.replaceKey("/C0", shared);
    fonts.replaceKey("/C1", shared);
    fonts.replaceKey("/C2", composite(pdf.makeIndirectObject(listed())));
    const auto shown = [](std::string_view text) {
        std::string hex = "<";
        for (const char c : text) {
            // Identity-H takes two bytes per character, so "AB" becomes <00410042>. The buffer
            // holds four digits and the terminator, and the cast to unsigned char keeps a byte
            // above 0x7F from being sign-extended to more digits.
            char code[5];
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned char>(c));
            hex += code;
        }
        return hex + ">";
    };
    // The last argument, false, appends the stream after the page's existing content. Each word
    // has a font and a height of its own, so one unreadable font does not disturb the other words.
    page.addPageContents(
        QPDFObjectHandle::newStream(&pdf, "BT /C0 12 Tf 72 400 Td " + shown("Composite") +
                                              " Tj ET BT /C1 12 Tf 72 380 Td " + shown("Shared") +
                                              " Tj ET BT /C2 12 Tf 72 360 Td " + shown("Listed") +
                                              " Tj ET"),
        false);
    return written(pdf, objectStreams);
}

std::string fileText(const std::string& path)
{
    // Binary mode keeps the font program's bytes unchanged. A file that cannot be opened gives an
    // empty string and no error here.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Adds embedded simple fonts to the first page, each showing what its own line says: a Type 1
// program whose built-in encoding swaps A and B, used without an encoding of its own ("BA") and
// with WinAnsiEncoding ("AB"), and a TrueType program ("Hi").
std::string withEmbeddedFonts(const std::string& bytes, qpdf_object_stream_e objectStreams)
{
    QPDF pdf;
    pdf.processMemoryFile("in.pdf", bytes.data(), bytes.size());
    std::string type1 = fileText("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    const std::string standard = "/Encoding StandardEncoding def";
    const auto at = type1.find(standard);
    EXPECT_NE(at, std::string::npos);
    // The loop first fills all 256 slots with .notdef, and then code 65 (A) gets glyph B and code
    // 66 (B) gets glyph A. No other code has a glyph in this encoding, so text shown through it is
    // limited to those two letters.
    type1.replace(at, standard.size(),
                  "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                  "dup 65 /B put\ndup 66 /A put\nreadonly def");
    const auto font = [&](std::string_view subtype, std::string_view encoding,
                          std::string_view programKey, const std::string& program) {
        // The descriptor and the program stream are made anew on each call, so /E0 and /E1 each
        // embed their own copy of the same Type 1 program and differ only in the font's /Encoding.
        auto descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /FontName /ABCDEF+Embedded /Flags 32 /FontBBox [0 -200 "
            "1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"));
        descriptor.replaceKey(std::string(programKey), QPDFObjectHandle::newStream(&pdf, program));
        auto dictionary = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /" + std::string(subtype) +
            " /BaseFont /ABCDEF+Embedded /FirstChar 32 /LastChar 126 /Widths [" +
            [] {
                // /Widths needs one number for each code from /FirstChar to /LastChar: 32 to 126
                // is 95 entries, all 600.
                std::string widths;
                for (int code = 32; code <= 126; ++code) {
                    widths += " 600";
                }
                return widths;
            }() +
            " ] " + std::string(encoding) + " >>");
        dictionary.replaceKey("/FontDescriptor", descriptor);
        return pdf.makeIndirectObject(dictionary);
    };
    auto page = pdf.getAllPages().front();
    auto fonts = page.getKey("/Resources").getKey("/Font");
    fonts.replaceKey("/E0", font("Type1", "", "/FontFile", type1));
    fonts.replaceKey("/E1", font("Type1", "/Encoding /WinAnsiEncoding", "/FontFile", type1));
    fonts.replaceKey("/E2", font("TrueType", "/Encoding /WinAnsiEncoding", "/FontFile2",
                                 fileText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
    page.addPageContents(QPDFObjectHandle::newStream(
                             &pdf, "BT /E0 12 Tf 72 400 Td (AB) Tj ET BT /E1 12 Tf 72 380 Td "
                                   "(AB) Tj ET BT /E2 12 Tf 72 360 Td (Hi) Tj ET"),
                         false);
    return written(pdf, objectStreams);
}

// The last cross-reference offset pointed one byte off, so readers have to rebuild the table.
std::string withDamagedCrossReference(std::string bytes)
{
    // The search runs from the end because a file can hold more than one startxref, and readers
    // begin with the last.
    const auto at = bytes.rfind("startxref");
    auto digit = bytes.find_first_of("0123456789", at);
    // Only the first digit of the offset changes, so 12345 becomes 22345 and 9876 becomes 1876.
    // The 9 is handled apart because the character after it is not a digit. The file keeps its
    // length, so every other offset in it remains as it was.
    bytes[digit] = bytes[digit] == '9' ? '1' : static_cast<char>(bytes[digit] + 1);
    return bytes;
}

// One page read alone gives what the whole document's extractor gives for it.
TEST(PdfTextExtractor, PageTextAloneMatchesTheWholeDocument)
{
    B b;
    // The first page has no media box of its own and takes the box and the 90 degree rotation from
    // its parent node. Reading that page alone therefore has to bring in attributes stored outside
    // the page's dictionary.
    b.inheritedPageAttributes(B::Rect{0, 0, 612, 792}, 90);
    b.page({.mediaBox = std::nullopt});
    b.text(72, 740, "Inherited box and rotation");
    b.image({72, 72, 300, 300}, 40, 30);
    b.textField({.name = "name", .rect = {120, 700, 320, 720}, .value = "Jane Doe"});
    b.page({.mediaBox = B::Rect{100, 100, 712, 892}, .cropBox = B::Rect{150, 150, 600, 800}});
    b.text(200, 500, "Offset media box");
    b.nextContentStream();
    b.text(200, 480, "Second stream");
    b.checkBox({.name = "agree", .checked = true});
    b.page();
    // Ruled a segment at a time, with operator names inside strings and comments.
    b.page();
    // A percent sign starts a comment that runs to the end of the line, so the Tj after "Not text"
    // shows nothing. Parentheses inside a string are either escaped, as in the first one, or
    // balanced, as in the last; both forms must be skipped over when looking for operators.
    b.content("0.5 w [3 2] 0 d 1 0 0 RG 10 10 m 100 10 l 100 12 l S 20 20 50 50 re f* W n\n"
              "% a comment (Not text) Tj\n"
              "q 1 0 0 1 5 5 cm BT /F1 12 Tf 72 700 Td (Ruled \\(m l S\\) page) Tj "
              "[(Kern) -250 (ed)] TJ <20486578> Tj ET Q 30 30 m 40 40 l S "
              "BT /F1 9 Tf 72 600 Td (After (nested) paths) Tj ET");
    b.page();
    // Two gray pixels of 8 bits make exactly two data bytes after ID. The space before EI also
    // ends the C++ escape, which would otherwise take the E as another hexadecimal digit.
    b.content("q 20 0 0 10 72 72 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI Q "
              "BT /F1 12 Tf 72 700 Td (Inline image page) Tj ET");
    struct Case {
        std::string_view name;
        B builder;
        std::optional<std::string> password;
        // Cases that name no rewrite get this one, which returns the bytes unchanged. The last
        // case passes {} to reach the field after it, and that makes an empty function; calling it
        // would throw, so the loop tests it first.
        std::function<std::string(std::string)> rewrite = [](std::string bytes) { return bytes; };
        // A value written after opening, so the bytes no longer say what the document holds.
        bool changedInMemory = false;
    };
    const std::vector<Case> cases = {
        {"plain", b, std::nullopt},
        {"encrypted", B(b).encryptWithUserPassword("user"), "user"},
        {"encrypted, no user password", B(b).encryptOwnerOnly(), std::nullopt},
        {"encrypted with AES-128, no user password", B(b).encryptOwnerOnly().encryptionRevision(4),
         std::nullopt},
        {"objects in object streams", b, std::nullopt, withObjectStreams},
        {"damaged cross-reference table", b, std::nullopt, withDamagedCrossReference},
        {"changed in memory", b, std::nullopt, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document =
            PdfDocument::fromBytes(c.rewrite ? c.rewrite(c.builder.build()) : c.builder.build());
        // Unlocking has to come before any reading, since the extractor's constructor throws on a
        // locked document.
        if (c.password) {
            ASSERT_TRUE(document.unlock(*c.password));
        }
        if (c.changedInMemory) {
            const std::vector<PdfWidgetValue> values = {{0, 0, "Jane Roe"}};
            PdfFieldWriter::writeValues(document, values);
        }
        const PdfTextExtractor whole(document);
        for (int p = 0; p < 5; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(PdfTextExtractor::pageText(document, p), whole.text(p));
            // The lines the document keeps with the text are the whole document's lines.
            EXPECT_EQ(PdfTextExtractor::pageLines(document, p), whole.lines(p));
        }
        EXPECT_NE(PdfTextExtractor::pageText(document, 1).find("Second stream"), std::string::npos);
        // "Jane" begins both the value in the file and the one written in memory, so this one
        // search covers the changed case too.
        EXPECT_EQ(PdfTextExtractor::pageText(document, 0).find("Jane"), std::string::npos);
        const std::string ruled = PdfTextExtractor::pageText(document, 3);
        for (const char* part : {"Ruled (m l S) page", "Kern", "Hex", "After (nested) paths"}) {
            EXPECT_NE(ruled.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(ruled.find("Not text"), std::string::npos);
        EXPECT_NE(PdfTextExtractor::pageText(document, 4).find("Inline image page"),
                  std::string::npos);
        EXPECT_EQ(PdfTextExtractor::pageText(document, 5), "");
        EXPECT_EQ(PdfTextExtractor::pageText(document, -1), "");
        EXPECT_TRUE(PdfTextExtractor::pageLines(document, 5).empty());
    }
}

// A page's text and word boxes are poppler's reading of the page itself, whatever paths it draws
// around, over and between its text: the page text copy leaves them out.
TEST(PdfTextExtractor, PathsChangeNothingInTheText)
{
    struct Case {
        std::string_view name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"ruled around the text",
         "0.5 w 10 10 m 100 10 l 100 12 l S 20 20 50 50 re f* 5 5 m 6 6 7 7 8 8 c 9 9 10 10 v "
         "11 11 12 12 y h B b* s F f B* n BT /F1 12 Tf 72 700 Td (Ruled) Tj ET 30 30 m 40 40 l S "
         "BT /F1 9 Tf 72 600 Td (Below the rules) Tj ET"},
        {"clipped away",
         "q 0 0 10 10 re W n BT /F1 12 Tf 72 700 Td (Outside the clip) Tj ET Q "
         "q 60 590 300 30 re W* n BT /F1 12 Tf 72 600 Td (Inside the clip) Tj ET Q"},
        {"operator names in strings, comments and an inline image",
         "BT /F1 12 Tf 72 700 Td (0 0 m 9 9 l S re f) Tj [(W) -250 (n)] TJ ET\n"
         "% 1 2 m 3 4 l S (Comment) Tj\n"
         "q 20 0 0 10 72 72 cm BI /W 4 /H 1 /CS /G /BPC 8 ID re S EI Q "
         "BT /F1 12 Tf 72 650 Td (After the image) Tj ET"},
        // Where a path ends is where poppler shows what follows in the text object.
        {"paths inside a text object",
         "BT /F1 12 Tf 72 700 Td (Before) Tj 0 0 m 50 50 l S (After) Tj ET"},
        {"text shown outside a text object",
         "BT /F1 12 Tf 72 700 Td (Inside) Tj ET 200 300 m 250 350 l S (Outside) Tj"},
        {"broken statements", "BT /F1 12 Tf 72 700 Td (Before) Tj ET 1 2 3 4 5 m l re "
                              "BT /F1 12 Tf 72 600 Td (Last)Tj ET 7 8 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.content(c.content);
        const std::string bytes = b.build();
        // poppler does not copy the raw data, so bytes is a named variable that outlives the
        // document. The page is declared after the document it came from and is therefore
        // destroyed before it.
        const std::unique_ptr<poppler::document> source(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(source);
        const std::unique_ptr<poppler::page> page(source->create_page(0));
        const auto sourceText = page->text().to_utf8();
        const auto sourceWords = page->text_list();
        // Without this check, a page that poppler read as empty would let the comparisons below
        // pass with nothing compared.
        ASSERT_FALSE(sourceWords.empty());

        const auto document = PdfDocument::fromBytes(bytes);
        EXPECT_EQ(PdfTextExtractor::pageText(document, 0),
                  std::string(sourceText.begin(), sourceText.end()));
        const auto words = PdfTextExtractor(document).words(0);
        ASSERT_EQ(words.size(), sourceWords.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto text = sourceWords[i].text().to_utf8();
            EXPECT_EQ(words[i].text, std::string(text.begin(), text.end()));
            // Shown with the origin at the top left of the letter-size page.
            const auto box = sourceWords[i].bbox();
            EXPECT_DOUBLE_EQ(words[i].bounds.x, box.x());
            // poppler measures down from the top of the page and PdfRect up from the bottom. A box
            // with its top at 80 and a height of 12 has its lower edge at 792 - 80 - 12 = 700.
            EXPECT_DOUBLE_EQ(words[i].bounds.y, 792 - box.y() - box.height());
            EXPECT_DOUBLE_EQ(words[i].bounds.width, box.width());
            EXPECT_EQ(words[i].hasSpaceAfter, sourceWords[i].has_space_after());
        }
    }
}

// Fonts read through the page alone as through the whole document: composite fonts with large
// width tables and ToUnicode maps, wherever their descendant is stored, and embedded font programs.
TEST(PdfTextExtractor, PageTextAloneReadsFontsAsTheWholeDocument)
{
    B b;
    b.page();
    b.text(72, 740, "Plain");
    struct Case {
        std::string_view name;
        std::function<std::string(const std::string&, qpdf_object_stream_e)> withFonts;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"composite fonts", withCompositeFonts, {"Plain", "Composite", "Shared", "Listed"}},
        {"embedded programs", withEmbeddedFonts, {"Plain", "BA", "AB", "Hi"}},
    };
    for (const auto& c : cases) {
        // Dictionaries such as the descendant font can move into an object stream, while streams
        // such as the ToUnicode map and the font programs cannot. The two modes thus change where
        // a font's parts have to be fetched from.
        for (const auto mode : {qpdf_o_disable, qpdf_o_generate}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(mode));
            const auto document = PdfDocument::fromBytes(c.withFonts(b.build(), mode));
            const std::string text = PdfTextExtractor::pageText(document, 0);
            // Equality alone would also hold if both routes lost the same word, so the expected
            // words are searched for as well.
            EXPECT_EQ(text, PdfTextExtractor(document).text(0));
            for (const auto& shown : c.shown) {
                EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
            }
        }
    }
}

// A page whose content is stored in large compressed streams reads as through the whole document.
TEST(PdfTextExtractor, PageTextAloneReadsLargeCompressedContent)
{
    B b;
    b.page();
    // Ruled segments with scattered coordinates compress poorly, so the stored stream is large.
    std::string content = "BT /F1 12 Tf 72 760 Td (First line) Tj ET 0.5 w ";
    unsigned state = 12345;
    for (int segment = 0; segment < 20'000; ++segment) {
        // The seed is fixed, so the content is the same on every run. The first state is
        // 3554416254, which gives 54.52 as the first x. The remainders keep x below 601 and y
        // below 780, on the page.
        state = state * 1103515245 + 12345;
        content += std::to_string(state % 600) + "." + std::to_string(state % 97) + " " +
                   std::to_string(state / 7 % 780) + " m " + std::to_string(state / 11 % 600) +
                   " " + std::to_string(state / 13 % 780) + " l S ";
    }
    // This text follows all 20,000 segments, so a reading that stopped partway through the stream
    // would miss it.
    content += "BT /F1 12 Tf 72 40 Td (Last line) Tj ET";
    b.content(content);
    for (const auto mode : {qpdf_o_disable, qpdf_o_generate}) {
        SCOPED_TRACE(mode);
        QPDF pdf;
        const std::string bytes = b.build();
        pdf.processMemoryFile("in.pdf", bytes.data(), bytes.size());
        const std::string stored = written(pdf, mode);
        // The rewritten file is opened again only to measure it. The test means something only if
        // the compressed stream really exceeds 32,768 bytes, so a smaller one stops it here
        // instead of passing unnoticed.
        QPDF check;
        check.processMemoryFile("stored.pdf", stored.data(), stored.size());
        auto page = check.getAllPages().front();
        auto contents = page.getKey("/Contents");
        ASSERT_GT(contents.getDict().getKey("/Length").getIntValue(), 32 * 1024);
        const auto document = PdfDocument::fromBytes(stored);
        const std::string text = PdfTextExtractor::pageText(document, 0);
        EXPECT_EQ(text, PdfTextExtractor(document).text(0));
        EXPECT_NE(text.find("First line"), std::string::npos);
        EXPECT_NE(text.find("Last line"), std::string::npos);
    }
}

// A form of `pages` pages, each with a line of text and one field: the shape of a batch's merged
// output.
std::string formOfPages(int pages)
{
    std::string fields;
    std::string kids;
    for (int page = 0; page < pages; ++page) {
        // Objects 1 to 3 are the catalog, the page tree and the content shared by all pages. Page
        // n, counted from 0, is then object 4 + 2n and its field 5 + 2n: page 0 is 4 and 5, page 1
        // is 6 and 7.
        fields += std::to_string(5 + 2 * page) + " 0 R ";
        kids += std::to_string(4 + 2 * page) + " 0 R ";
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>",
        "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids +
            "] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
            ">> >> >>",
        test::streamObject("", "BT /F1 12 Tf 72 700 Td (Visible) Tj ET")};
    // The order of the two push_back calls must match the numbers worked out above, since an
    // object's number is its place in the list counted from 1. Swapping them would make /Kids
    // point at fields.
    for (int page = 0; page < pages; ++page) {
        const std::string number = std::to_string(4 + 2 * page);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
                          "/Annots [" +
                          std::to_string(5 + 2 * page) + " 0 R] >>");
        objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(page) +
                          ") /Rect [72 600 300 620] /P " + number + " 0 R >>");
    }
    return test::handWrittenPdf(objects);
}

// Reading a page's text costs what the page holds, not what the document holds: a 50,000-page
// form, whose every page is read when it opens, took over twenty minutes when each page's copy
// went over the whole file's objects.
TEST(PdfTextExtractor, APageOfALongDocumentReadsAsFastAsInAShortOne)
{
    constexpr int readPages = 40;
    const auto readingTime = [&](int pages) {
        // The document is built and opened before the timing starts, so only the page readings
        // count.
        const auto document = PdfDocument::fromBytes(formOfPages(pages));
        return test::threadTimeOf([&] {
            for (int page = 0; page < readPages; ++page) {
                EXPECT_NE(PdfTextExtractor::pageText(document, page).find("Visible"),
                          std::string::npos);
            }
        });
    };
    (void)readingTime(readPages); // the first reading of the process loads fonts
    // Both measurements read the first 40 pages, so the work asked for is the same and only the
    // document's length differs, by a factor of 500. The limit of three times leaves room for
    // noise but not for a cost that grows with the file.
    const auto shortOne = readingTime(readPages);
    const auto longOne = readingTime(20'000);
    EXPECT_LT(longOne, 3 * shortOne) << longOne.count() << " ns against " << shortOne.count();
}

} // namespace
} // namespace orvane
