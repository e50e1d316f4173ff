/*
 * Flattens small PDF forms built in memory and reads the results back as pages, widgets, extracted
 * text and rendered pixels, and once also through external tools. A flattened copy has to show
 * what the form showed, keep each page's size and rotation, and hold no fields, while the source
 * document stays as it was. Flattening yields an optional holding PDF bytes, so the tests that
 * expect output assert that it has a value before dereferencing it, and reopen the bytes as a
 * fresh document to look inside.
 */
#include "core/documents/PDFFormFlattener.h"

#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

constexpr PdfFixtureBuilder::Rect checkRect{72, 650, 86, 664};

// Two pages of different sizes, the second turned and with its own media box origin.
PdfDocument filledForm(const std::string& checkBoxValue = "Yes")
{
    // The name field starts without an appearance stream, so its text can only show up in the
    // output if a value is written and drawn. City gets its value from the fixture and is not
    // touched by the writer, which covers a value that was already there.
    PdfFixtureBuilder b;
    b.page();
    b.text(72, 740, "Application");
    b.textField({.name = "name", .hasAppearance = false});
    b.checkBox({.name = "agree", .rect = checkRect});
    b.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 420, 595}, .rotate = 90});
    b.textField({.name = "city", .rect = {40, 500, 240, 520}, .value = "Paris"});
    PdfDocument document = PdfDocument::fromBytes(b.build());
    // The check box was added second on the first page, hence 0, 1 beside the name field's 0, 0.
    PdfFieldWriter::writeValues(document, std::vector<PdfWidgetValue>{
                                              {0, 0, "Łódź 東京 José"},
                                              {0, 1, checkBoxValue},
                                          });
    return document;
}

// Counts dark pixels strictly inside a rectangle given in PDF points. Pixel rows run down from the
// top while PDF y runs up, so y is the page height minus the scaled row. At scale 2 and height
// 792, checkRect covers columns 145 to 171 and rows 257 to 283. It reads one byte per pixel, so
// the image must be gray8, and it does not allow for page rotation.
int inkedPixels(const PdfRasterImage& image, const PdfFixtureBuilder::Rect& rect, double pageHeight)
{
    int count = 0;
    for (int py = 0; py < image.height; ++py) {
        for (int px = 0; px < image.width; ++px) {
            const double x = px / image.scale;
            const double y = pageHeight - py / image.scale;
            if (x > rect.llx && x < rect.urx && y > rect.lly && y < rect.ury &&
                image.pixels[static_cast<std::size_t>(py * image.bytesPerRow + px)] < 128) {
                ++count;
            }
        }
    }
    return count;
}

TEST(PDFFormFlattener, DrawsValuesIntoPagesThatKeepTheirGeometryAndLoseTheirFields)
{
    const PdfDocument document = filledForm();
    const auto flat = PDFFormFlattener::flatten(document);
    ASSERT_TRUE(flat.has_value());
    const PdfDocument output = PdfDocument::fromBytes(*flat);

    ASSERT_EQ(output.pageCount(), 2);
    // Both checks matter: the first looks for widgets left on the pages, the second for a form
    // dictionary left in the catalog.
    EXPECT_TRUE(PdfWidget::readAll(output).empty());
    EXPECT_TRUE(PdfCatalog::value(output, {"AcroForm"}).isNone());
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const auto before = PdfPageGeometry::read(document, page);
        const auto after = PdfPageGeometry::read(output, page);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->mediaBox, before->mediaBox);
        EXPECT_EQ(after->rotation, before->rotation);
    }

    const PdfTextExtractor text(output);
    EXPECT_NE(text.text(0).find("Łódź 東京 José"), std::string::npos);
    EXPECT_NE(text.text(0).find("Application"), std::string::npos);
    EXPECT_NE(text.text(1).find("Paris"), std::string::npos);

    // The box's frame is drawn either way; the check adds ink.
    const auto unchecked = PDFFormFlattener::flatten(filledForm("Off"));
    ASSERT_TRUE(unchecked.has_value());
    const auto inkOn =
        inkedPixels(PdfPageRasterizer(output).render(0, 2, PdfPixelFormat::gray8), checkRect, 792);
    const auto inkOff = inkedPixels(
        PdfPageRasterizer(PdfDocument::fromBytes(*unchecked)).render(0, 2, PdfPixelFormat::gray8),
        checkRect, 792);
    // The margin of 20 pixels, out of 27 by 27 examined, keeps small rendering differences in the
    // frame from passing as a check mark.
    EXPECT_GT(inkOn, inkOff + 20);
}

TEST(PDFFormFlattener, KeepsValuesDrawnByTheFormsOwnAppearances)
{
    // The IRS forms' appearance streams carry no /Type and /Subtype; poppler skips such an
    // XObject with a complaint, so a flattened copy would lose every value the form showed.
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete appearances" : "appearances without /Subtype");
        const auto document =
            PdfDocument::fromBytes(PdfFixtureBuilder::rootedForm(2, 2, complete).build());
        const auto flat = PDFFormFlattener::flatten(document);
        ASSERT_TRUE(flat.has_value());
        const auto tools = test::inspectWithTools(*flat);
        EXPECT_EQ(tools.qpdfCheckExitCode, 0) << tools.qpdfCheckOutput;
        EXPECT_EQ(tools.renderComplaints, "");
        for (const char* value : {"Page 1 value 1", "Page 1 value 2", "Page 2 value 1",
                                  "Page 2 value 2", "Shared value"}) {
            EXPECT_NE(tools.text.find(value), std::string::npos) << value;
        }
        EXPECT_TRUE(tools.pdftkFieldNames.empty());
        const auto output = PdfDocument::fromBytes(*flat);
        // This is the shared helper that takes the PDF bytes and a page index, not the local one
        // above that takes a rendered image.
        EXPECT_GT(test::inkedPixels(*flat, 0, {72, 120, 14, 14}), 10) << "check box";
        EXPECT_GT(test::inkedPixels(*flat, 1, {72, 120, 14, 14}), 10) << "check box";
        EXPECT_TRUE(PdfWidget::readAll(output).empty());
    }
}

TEST(PDFFormFlattener, LeavesTheSourceDocumentFillable)
{
    PdfDocument document = filledForm();
    // The bytes are taken before the first flattening, so a change made by either call would show
    // in the later comparison. Equal results from both calls also show that the output is
    // repeatable. The three widgets are name, agree and city.
    const auto before = document.serialize();
    const auto first = PDFFormFlattener::flatten(document);
    const auto second = PDFFormFlattener::flatten(document);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(document.serialize(), before);
    EXPECT_EQ(PdfWidget::readAll(document).size(), 3u);
}

TEST(PDFFormFlattener, GivesNothingForDocumentsWithoutPagesOrLocked)
{
    // A builder on which page() was never called gives a document with no pages.
    EXPECT_FALSE(PDFFormFlattener::flatten(PdfDocument::fromBytes(PdfFixtureBuilder().build())));

    PdfFixtureBuilder locked;
    locked.page();
    locked.encryptWithUserPassword("secret");
    EXPECT_FALSE(PDFFormFlattener::flatten(PdfDocument::fromBytes(locked.build())));
}

} // namespace
} // namespace orvane
