#include "core/pdf/PdfTextExtractor.h"

#include "core/common/FileIO.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "support/HandWrittenPdf.h"
#include "support/HostileTextPages.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::threadTime;

// Pages that would take a reader minutes or gigabytes are read within the limits, every reader of
// a page gives it one text, and what passed a limit is said to be left out. Timed by the page
// deadline, it is too slow and too close to it in the sanitizer run: disabled among the discovered
// tests and run on its own (label "long").
TEST(PdfTextLimits, DISABLED_HostilePagesReadWithinTheLimitsAndAlike)
{
    for (const auto& page : test::hostileTextPages()) {
        SCOPED_TRACE(page.name);
        const auto document = PdfDocument::fromBytes(page.bytes);
        const std::string text = PdfTextExtractor::pageText(document, 0);
        EXPECT_EQ(text, PdfTextExtractor(document).text(0));
        for (const auto& word : page.shown) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
        }
        for (const auto& word : page.unseen) {
            EXPECT_EQ(text.find(word), std::string::npos) << word << " in " << text;
        }
        EXPECT_EQ(PdfTextExtractor::leftOutText(document), page.passesLimits);
    }
}

// Each hostile page is read in a process of its own, so that the peak memory is its read's own.
TEST(PdfTextLimitsDeathTest, HostilePagesReadInBoundedMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 512 * 1024;
    for (const auto& page : test::hostileTextPages()) {
        SCOPED_TRACE(page.name);
        EXPECT_EXIT(test::exitWithinMemory(
                        [&] {
                            const auto document = PdfDocument::fromBytes(page.bytes);
                            const auto text = PdfTextExtractor::pageText(document, 0);
                            return page.shown.empty() ||
                                   text.find(page.shown.front()) != std::string::npos;
                        },
                        boundKilobytes),
                    testing::ExitedWithCode(0), "");
    }
}

// Content in a layer that is off by default is not page text: the user never sees it.
TEST(PdfTextLimits, LayersOffByDefaultAreNotRead)
{
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const auto document = PdfDocument::fromBytes(test::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> "
        ">> >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
        "/Font << /F0 " +
            font + " >> /Properties << /L 5 0 R >> >> >>",
        test::streamObject("", "BT /F0 12 Tf 72 700 Td (Shown) Tj ET /OC /L BDC BT /F0 12 Tf 72 "
                               "600 Td (Hidden) Tj ET EMC"),
        "<< /Type /OCG /Name (Draft) >>",
    }));
    const std::string text = PdfTextExtractor::pageText(document, 0);
    EXPECT_NE(text.find("Shown"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    EXPECT_EQ(PdfTextExtractor(document).text(0), text);
}

// A damaged file whose objects stand elsewhere than its cross-reference table says: qpdf rebuilds
// the table when a read first meets such an object, and the page read before and after that must
// still be one text. The official OSHA 301 with a third of its bytes copied from 10 KB further on
// over them, as a fuzz run found it.
TEST(PdfTextLimits, APageOfAFileWithAMisplacedTableReadsAlikeByEveryReader)
{
    const std::string form = FileIO::readFile(std::filesystem::path(ORVANE_TEST_DATA_DIR) /
                                              "official" / "osha301-2004-04.pdf");
    std::string damaged = form;
    damaged.replace(130'517, 363'155, form.substr(140'645, 363'155));
    const auto document = PdfDocument::fromBytes(damaged);
    const std::string text = PdfTextExtractor::pageText(document, 0);
    EXPECT_EQ(text, PdfTextExtractor(document).text(0));
}

// A reader lays out runs of text scattered over a page in time that grows with their square (8,000
// letters: 24 s), after its deadline. A page of a thousand such letters is read whole; past the
// bound on runs the rest is left out, the letters before it read, and the reading takes about as
// long as the thousand's (measured on the processor, against the same reading in this process).
TEST(PdfTextLimits, ScatteredRunsOfTextAreReadUpToTheirBound)
{
    const auto readingTime = [](int letters, std::string& text, bool& leftOut) {
        std::string content = "BT /F0 1 Tf ";
        std::uint32_t state = 1;
        for (int i = 0; i < letters; ++i) {
            state = state * 1'103'515'245U + 12'345U;
            content += "1 0 0 1 " + std::to_string((state >> 8) % 600) + " " +
                       std::to_string((state >> 20) % 780) + " Tm (z) Tj\n";
        }
        content += "/F0 12 Tf 1 0 0 1 72 790 Tm (Last) Tj ET";
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
            "/Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
            test::streamObject("", content),
        }));
        const auto start = threadTime();
        text = PdfTextExtractor::pageText(document, 0);
        leftOut = PdfTextExtractor::leftOutText(document);
        return threadTime() - start;
    };
    std::string text;
    bool leftOut = true;
    const auto thousand = readingTime(1'000, text, leftOut);
    EXPECT_FALSE(leftOut);
    EXPECT_NE(text.find("Last"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), 'z'), 1'000);

    const auto many = readingTime(8'000, text, leftOut);
    EXPECT_TRUE(leftOut);
    EXPECT_EQ(text.find("Last"), std::string::npos);
    EXPECT_GE(std::count(text.begin(), text.end(), 'z'), 1'000);
    EXPECT_LE(many, 4 * thousand + std::chrono::milliseconds(500));
}

// One text shown is one operator, between whose characters a reader checks no deadline, and it
// keeps every character: 8 MB of letters shown in one place took a minute and 11 GB, and a marked
// span's replacement text reaches the page without being shown. A dense page of 20,000 letters
// reads whole, and so does a short replacement; past PdfTextLimits::characters the rest is left
// out, and the reading ends near its deadline.
TEST(PdfTextLimits, LettersPastTheirBoundAreLeftOutWhateverTheOperator)
{
    struct Case {
        std::string shown;
        bool leftOut;
        std::string read = "";
    };
    const auto replaced = [](const std::string& replacement, int times) {
        std::string spans = "BT /F0 12 Tf 72 400 Td ";
        for (int i = 0; i < times; ++i) {
            spans += "/Span << /ActualText (" + replacement + ") >> BDC (x) Tj EMC\n";
        }
        return spans + "ET";
    };
    std::string lines = "BT /F0 5 Tf 6 TL 20 740 Td ";
    for (int line = 0; line < 100; ++line) {
        lines += "(" + std::string(200, 'z') + ") '\n";
    }
    const Case cases[] = {
        {lines + "ET", false},
        {"BT /F0 12 Tf -8 Tc 72 400 Td (" + std::string(4'000'000, 'z') + ") Tj ET", true},
        {replaced("Replaced", 3), false, "Replaced"},
        {replaced(std::string(1'000'000, 'z'), 6), true}};
    for (const auto& [shown, leftOut, read] : cases) {
        SCOPED_TRACE(shown.size());
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
            "/Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
            test::streamObject("", "BT /F0 12 Tf 72 780 Td (Visible) Tj ET " + shown),
        }));
        const auto start = threadTime();
        const auto text = PdfTextExtractor::pageText(document, 0);
        EXPECT_LT(threadTime() - start,
                  (test::sanitizedBuild ? 10 : 2) * PdfTextLimits::readingTime);
        EXPECT_NE(text.find("Visible"), std::string::npos);
        EXPECT_EQ(PdfTextExtractor::leftOutText(document), leftOut);
        EXPECT_LE(text.size(), 2 * PdfTextLimits::characters);
        EXPECT_NE(text.find(read), std::string::npos);
        if (!leftOut && read.empty()) {
            EXPECT_EQ(std::count(text.begin(), text.end(), 'z'), 20'000);
        }
    }
}

// A reader loads the fonts of each annotation's appearance anew and matches every font against
// all it met before: 10,000 annotations sharing one appearance with a letter took 5 s, and a page
// of more than 10,000 was refused, its text read as empty and not said to be left out. Past a
// thousand annotations the rest are left out of the text, and the page says so; its drawing
// still shows them all.
TEST(PdfTextLimits, AnnotationsPastTheirBoundAreLeftOut)
{
    for (const int annotations : {1'000, 1'001, 10'001}) {
        SCOPED_TRACE(annotations);
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>", "",
            test::streamObject("", "BT /F0 12 Tf 72 700 Td (Visible) Tj ET"),
            test::streamObject("/Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F0 << "
                               "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
                               "BT /F0 8 Tf 0 0 Td (A) Tj ET")};
        std::string listed;
        for (int i = 0; i < annotations; ++i) {
            listed += std::to_string(objects.size() + 1) + " 0 R ";
            objects.push_back("<< /Type /Annot /Subtype /Square /Rect [72 500 82 510] "
                              "/AP << /N 5 0 R >> >>");
        }
        objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont "
                     "/Helvetica >> >> >> /Annots [" +
                     listed + "] >>";
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf(objects));
        const auto start = threadTime();
        const auto text = PdfTextExtractor::pageText(document, 0);
        EXPECT_LT(threadTime() - start,
                  (test::sanitizedBuild ? 10 : 2) * PdfTextLimits::readingTime);
        EXPECT_NE(text.find("Visible"), std::string::npos);
        EXPECT_NE(text.find('A'), std::string::npos);
        EXPECT_EQ(PdfTextExtractor::leftOutText(document),
                  annotations > PdfTextLimits::annotations);
        if (annotations < 2'000) {
            EXPECT_TRUE(PdfPageRasterizer(document).render(0, 0.25, PdfPixelFormat::gray8).isWhole);
        }
    }
}

// A reader makes a form's own fonts anew every time it draws the form, and matches each one it
// shows text with against all it made before on the page: a form of one font drawn 10,000 times
// read until the deadline and took over a second. Past PdfTextLimits::fontLoads the drawing is
// cut, well before the deadline; the page, whose drawing keeps one copy of each font, still draws.
TEST(PdfTextLimits, FontsMadeForEveryDrawAreBounded)
{
    struct Case {
        int draws;
        // Draws of an inner form inside each draw, or none.
        int innerDraws;
        bool leftOut;
    };
    // The page's own font is the first one made, then the form's two at each draw (two, so that
    // the runs of text stay within their own bound).
    const int fitting = static_cast<int>(PdfTextLimits::fontLoads - 1) / 2;
    const Case cases[] = {{fitting, 0, false}, {fitting + 1, 0, true}, {100, 100, true}};
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string fonts = "<< /Font << /F0 " + helvetica + " /F1 " + helvetica + " >> >>";
    const std::string shown = "BT /F0 8 Tf 72 500 Td (A) Tj /F1 8 Tf (B) Tj ET";
    const std::string form = "/Subtype /Form /BBox [0 0 612 792] /Resources ";
    for (const auto& [draws, innerDraws, leftOut] : cases) {
        SCOPED_TRACE(testing::Message() << draws << " x " << innerDraws);
        std::string content = "BT /F0 12 Tf 72 700 Td (Visible) Tj ET ";
        for (int i = 0; i < draws; ++i) {
            content += "/X Do ";
        }
        std::string inner;
        for (int i = 0; i < innerDraws; ++i) {
            inner += "/Y Do ";
        }
        const std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
            "<< /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
            "/XObject << /X 5 0 R >> >> >>",
            test::streamObject("", content + "BT /F0 12 Tf 72 100 Td (After) Tj ET"),
            innerDraws == 0 ? test::streamObject(form + fonts, shown)
                            : test::streamObject(form + "<< /XObject << /Y 6 0 R >> >>", inner),
            test::streamObject(form + fonts, shown)};
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf(objects));
        const auto start = threadTime();
        const auto text = PdfTextExtractor::pageText(document, 0);
        EXPECT_LT(threadTime() - start,
                  (test::sanitizedBuild ? 10 : 1) * PdfTextLimits::readingTime / 2);
        EXPECT_NE(text.find("Visible"), std::string::npos);
        EXPECT_NE(text.find("AB"), std::string::npos);
        EXPECT_EQ(text.find("After") == std::string::npos, leftOut);
        EXPECT_EQ(PdfTextExtractor::leftOutText(document), leftOut);
        EXPECT_TRUE(PdfPageRasterizer(document).render(0, 0.25, PdfPixelFormat::gray8).isWhole);
    }
}
} // namespace
} // namespace orvane
