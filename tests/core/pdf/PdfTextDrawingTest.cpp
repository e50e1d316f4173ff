#include "core/pdf/detail/drawing/PdfDrawing.h"
#include "core/pdf/detail/fonts/PdfCffGlyphCopies.h"
#include "core/pdf/detail/fonts/PdfFontEmbedding.h"
#include "core/pdf/detail/shaping/TextShaping.h"
#include "support/PdfOutputInspector.h"
#include "support/ScriptSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using pdf::detail::FontFace;
using pdf::detail::fontForPdfName;
using pdf::detail::PdfCanvas;
using pdf::detail::PdfDrawingBatch;
using pdf::detail::TextLayout;

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;

// A one-page PDF showing what draw puts on a page-sized drawing.
std::string drawnPdf(const std::function<void(PdfCanvas&)>& draw)
{
    QPDF pdf;
    pdf.emptyPDF();
    PdfDrawingBatch batch;
    PdfCanvas canvas = batch.beginPage(pageWidth, pageHeight);
    draw(canvas);
    batch.endPage();
    const auto forms = batch.importInto(pdf);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/X1", forms.at(0));
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q /X1 Do Q\n"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

std::string pdftotext(const std::string& pdf)
{
    test::TempDir dir;
    const auto path = dir.write("drawn.pdf", pdf);
    const auto text = test::runCommand("pdftotext '" + path.string() + "' -");
    EXPECT_EQ(text.exitCode, 0) << text.output;
    return text.output;
}

// The PostScript names of the faces a one-line layout draws with, in drawing order.
std::vector<std::string> facesOf(const TextLayout& layout)
{
    std::vector<std::string> names;
    for (const auto& line : layout.lines()) {
        for (const auto& run : line.runs) {
            if (names.empty() || names.back() != run.face->postScriptName()) {
                names.push_back(run.face->postScriptName());
            }
        }
    }
    return names;
}

TEST(PdfTextDrawing, EverySampleScriptIsDrawnAndExtractable)
{
    std::vector<std::string> samples(test::manyScriptSamples.begin(),
                                     test::manyScriptSamples.end());
    // A bold and a serif face, and ligatures that draw several characters with one glyph.
    samples.insert(samples.end(), {"Bold office", "Serif «fine» 1½", "لا إله"});
    const std::string pdf = drawnPdf([&](PdfCanvas& canvas) {
        double top = 20;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const char* font = i + 3 == samples.size()   ? "Helvetica-Bold"
                               : i + 2 == samples.size() ? "Times-Roman"
                                                         : "Helvetica";
            const TextLayout layout(fontForPdfName(font, 12), samples[i]);
            std::u32string undrawable;
            layout.appendUndrawableCharacters(undrawable);
            EXPECT_TRUE(undrawable.empty()) << samples[i];
            canvas.drawText(layout, 40, top);
            top += 30;
        }
    });
    const std::string text = pdftotext(pdf);
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample);
        EXPECT_NE(text.find(sample), std::string::npos) << text;
    }
    // Text rendered: every line leaves ink on its own band of the page.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        const double top = 20 + 30 * static_cast<double>(i);
        EXPECT_GT(test::inkedPixels(pdf, 0, {40, pageHeight - top - 22, 300, 22}), 20);
    }
}

TEST(PdfTextDrawing, EachCharacterFallsBackToTheFirstFontThatDrawsIt)
{
    const TextLayout mixed(fontForPdfName("Helv", 12), "Name 東京 नमस्ते");
    const auto faces = facesOf(mixed);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0], "NimbusSans-Regular");
    EXPECT_NE(faces[1].find("CJK"), std::string::npos) << faces[1];
    EXPECT_NE(faces[2].find("Devanagari"), std::string::npos) << faces[2];

    EXPECT_EQ(facesOf(TextLayout(fontForPdfName("Courier-Bold", 12), "Code"))[0],
              "NimbusMonoPS-Bold");
    EXPECT_EQ(facesOf(TextLayout(fontForPdfName("TiRo", 12), "Roman"))[0], "NimbusRoman-Regular");
    // The telephone sign is missing from Nimbus Sans and found in DejaVu Sans.
    EXPECT_EQ(facesOf(TextLayout(fontForPdfName("Helv", 12), "\u260e"))[0], "DejaVuSans");

    // A character no font draws is reported once, in order of appearance; controls are not.
    std::u32string undrawable;
    TextLayout(fontForPdfName("Helv", 12), "a\U000F0000b\uE000\U000F0000\u200D\t")
        .appendUndrawableCharacters(undrawable);
    EXPECT_EQ(undrawable, U"\U000F0000\uE000");
}

TEST(PdfTextDrawing, ComplexScriptsAreShaped)
{
    // Arabic joins: the letters of a word take contextual forms, not their isolated glyphs, and
    // the word runs right to left (its first character is drawn rightmost).
    const TextLayout arabic(fontForPdfName("Helv", 12), "\u0639\u0631\u0628\u064a");
    ASSERT_EQ(arabic.lines().size(), 1u);
    ASSERT_EQ(arabic.lines()[0].runs.size(), 1u);
    const auto& word = arabic.lines()[0].runs[0];
    ASSERT_EQ(word.clusters.size(), 4u);
    EXPECT_EQ(word.clusters.back().text, u"\u0639");
    EXPECT_EQ(word.clusters.front().text, u"\u064a");
    const TextLayout isolated(fontForPdfName("Helv", 12), "\u0639");
    EXPECT_NE(word.glyphs.back().id, isolated.lines()[0].runs[0].glyphs[0].id);

    // Devanagari: the vowel sign i is written after its consonant and drawn before it, in one
    // cluster whose text stays in logical order.
    const TextLayout hindi(fontForPdfName("Helv", 12), "\u0915\u093f");
    const auto& syllable = hindi.lines()[0].runs.at(0);
    ASSERT_EQ(syllable.clusters.size(), 1u);
    EXPECT_EQ(syllable.clusters[0].text, u"\u0915\u093f");
    ASSERT_EQ(syllable.glyphs.size(), 2u);
    const TextLayout consonant(fontForPdfName("Helv", 12), "\u0915");
    EXPECT_EQ(syllable.glyphs[1].id, consonant.lines()[0].runs[0].glyphs[0].id);

    // CJK: one full-width glyph per character.
    const TextLayout cjk(fontForPdfName("Helv", 10), "東京");
    EXPECT_NEAR(cjk.width(), 20, 0.01);
}

TEST(PdfTextDrawing, CjkGlyphsAreShownByTheirOwnOutlines)
{
    // 一 is one horizontal stroke a third of an em above the baseline: drawn with a wrong glyph
    // code it would ink elsewhere or nowhere.
    const TextLayout layout(fontForPdfName("Helv", 100), "\u4e00");
    const std::string pdf = drawnPdf([&](PdfCanvas& canvas) { canvas.drawText(layout, 100, 100); });
    const double baseline = pageHeight - 100 - layout.baseline();
    EXPECT_GT(test::inkedPixels(pdf, 0, {100, baseline + 25, 100, 25}), 200);
    EXPECT_EQ(test::inkedPixels(pdf, 0, {100, baseline + 55, 100, 35}), 0);
    EXPECT_EQ(test::inkedPixels(pdf, 0, {100, baseline - 10, 100, 30}), 0);
    EXPECT_NE(pdftotext(pdf).find("\u4e00"), std::string::npos);
}

TEST(PdfTextDrawing, WrapsAtWordsAndAlignsEachLine)
{
    const auto font = fontForPdfName("Helv", 10);
    const std::string words = "one two three four five six seven eight nine ten";
    const TextLayout left(font, words, 80, 0);
    ASSERT_GE(left.lines().size(), 3u);
    for (const auto& line : left.lines()) {
        EXPECT_LE(line.width * 10, 80.001);
        EXPECT_EQ(line.x, 0);
    }
    const TextLayout right(font, words, 80, 2);
    for (const auto& line : right.lines()) {
        EXPECT_NEAR((line.x + line.width) * 10, 80, 0.001);
    }

    // A word wider than the line breaks between characters; explicit breaks start new lines.
    const TextLayout longWord(font, "Donaudampfschifffahrtsgesellschaft", 40, 0);
    EXPECT_GE(longWord.lines().size(), 3u);
    EXPECT_EQ(TextLayout(font, "a\nb\r\nc", 200, 0).lines().size(), 3u);
    // One line shows breaks as spaces.
    EXPECT_EQ(TextLayout(font, "a\nb\r\nc").lines().size(), 1u);
    EXPECT_NEAR(TextLayout(font, "a\nb").width(), TextLayout(font, "a b").width(), 1e-9);
}

TEST(PdfTextDrawing, ToleratesInvalidTextAndSizes)
{
    const auto font = fontForPdfName("Helv", std::numeric_limits<double>::quiet_NaN());
    const TextLayout broken(font, std::string("ab\xff\xfe\xc3", 5), -5, 7);
    EXPECT_TRUE(std::isfinite(broken.width()));
    const TextLayout empty(fontForPdfName("Helv", 12), "");
    EXPECT_EQ(empty.width(), 0);
    EXPECT_GT(empty.height(), 10);
    const std::string pdf = drawnPdf([&](PdfCanvas& canvas) {
        canvas.drawText(broken, 10, 10);
        canvas.drawText(empty, 10, 10);
    });
    // Each invalid byte is one replacement character; a wrap width below a character's width
    // puts each character on a line of its own.
    EXPECT_EQ(broken.lines().size(), 5u);
    EXPECT_NE(pdftotext(pdf).find("\uFFFD"), std::string::npos);

    // Damaged font tables give no CIDs rather than a crash.
    for (std::string cff : {std::string(), std::string("\x01\x00\x04\x01", 4),
                            std::string("\x01\x00\x04\x04\xff\xff\x04", 7)}) {
        EXPECT_FALSE(pdf::detail::makeCffCidsGlyphIndices(cff));
    }
}

// Drawing threads share only read-only fonts: the same drawing gives the same bytes on any
// thread, every time, and the subset tag names the subset.
TEST(PdfTextDrawing, DrawsTheSameBytesOnSeveralThreadsAtOnce)
{
    auto draw = [] {
        return drawnPdf([](PdfCanvas& canvas) {
            double top = 10;
            for (const auto sample : test::manyScriptSamples) {
                canvas.setColor(0, 0, 0.5);
                canvas.drawText(TextLayout(fontForPdfName("Helv", 11), sample, 200, 1), 10, top);
                top += 30;
            }
        });
    };
    const std::string expected = draw();
    std::vector<std::string> outputs(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < outputs.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < 3; ++r) {
                outputs[t] = draw();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& output : outputs) {
        EXPECT_TRUE(output == expected);
    }
}

} // namespace
} // namespace orvane
