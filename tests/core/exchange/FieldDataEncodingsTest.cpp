#include "core/common/Text.h"
#include "core/documents/PDFFormScanner.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/pdf/PdfDocument.h"

#include "ExchangeCalls.h"
#include "SampleForm.h"
#include "support/HandWrittenPdf.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Format = PDFFieldExchangeFormat;

// A radio group as reportlab writes a non-ASCII state, a Latin-1 byte name ("/#DCnsicher"), and
// one whose states are UTF-8 names as in pdftk's forms.
std::vector<PDFFormField> encodedStatesForm()
{
    B b;
    b.page();
    b.radioGroup({.name = "sure",
                  .buttons = {{.rect = {72, 700, 84, 712}, .onState = "\xDCnsicher"},
                              {.rect = {100, 700, 112, 712}, .onState = "Sicher"}}});
    b.radioGroup({.name = "gender",
                  .buttons = {{.rect = {72, 660, 84, 672}, .onState = "m\u00e4nnlich"},
                              {.rect = {100, 660, 112, 672}, .onState = "\u5973\u6027"}}});
    return PDFFormScanner::scan(PdfDocument::fromBytes(b.build()), test::shippedCatalogue());
}

const PDFFormField& button(const std::vector<PDFFormField>& fields, const std::string& name,
                           std::size_t position)
{
    std::size_t seen = 0;
    for (const auto& field : fields) {
        if (field.fieldName == name && seen++ == position) {
            return field;
        }
    }
    throw std::out_of_range(name);
}

std::vector<PDFFormField> withOn(std::vector<PDFFormField> fields, const std::string& name,
                                 std::size_t position)
{
    const std::string id = button(fields, name, position).id;
    for (auto& field : fields) {
        if (field.fieldName == name) {
            field.value = field.id == id ? "Yes" : "Off";
        }
    }
    return fields;
}

// A state is text once, whatever bytes the form's writer chose, and keeps its own bytes for the
// writers of PDF names.
TEST(FieldDataEncodings, ScanReadsEveryStateAsTextAndKeepsItsBytes)
{
    const auto fields = encodedStatesForm();
    struct Case {
        std::string_view name;
        std::size_t position;
        std::string text;
        std::string pdfName;
    };
    const Case cases[] = {
        {"sure", 0, "\u00dcnsicher", "#DCnsicher"},
        {"sure", 1, "Sicher", "Sicher"},
        {"gender", 0, "m\u00e4nnlich", "m#C3#A4nnlich"},
        {"gender", 1, "\u5973\u6027", "#E5#A5#B3#E6#80#A7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.position));
        const auto& field = button(fields, std::string(c.name), c.position);
        EXPECT_EQ(field.onStateName, c.text);
        EXPECT_EQ(field.onStatePDFName, c.pdfName);
        EXPECT_TRUE(Text::isValidUtf8(Json(field).dump()));
    }
}

// Our FDF names the chosen button by the form's own bytes; every other format carries the text,
// as well-formed UTF-8; and each comes back to the same button.
TEST(FieldDataEncodings, EveryFormatNamesTheChosenButtonAndComesBack)
{
    const auto blank = encodedStatesForm();
    const auto fields = withOn(withOn(blank, "sure", 0), "gender", 1);
    const auto fdf = PDFFieldDataExchange::exportData(fields, Format::fdf);
    EXPECT_NE(fdf.find("<< /T (sure) /V /#DCnsicher >>"), std::string::npos) << fdf;
    EXPECT_NE(fdf.find("<< /T (gender) /V /#E5#A5#B3#E6#80#A7 >>"), std::string::npos) << fdf;
    for (const auto format : {Format::fdf, Format::xfdf, Format::csv, Format::json}) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto data = test::exportAny(fields, format);
        EXPECT_TRUE(Text::isValidUtf8(data));
        const auto result = test::importAny(data, format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                  test::valuesByID(fields));
    }
}

// Files other programs write name the states in either encoding: pdftk's FDF gives the form's
// bytes as a name, or the text as a UTF-16 string; an Acrobat-style XFDF gives the text.
TEST(FieldDataEncodings, OtherProgramsFilesNameTheButton)
{
    const auto blank = encodedStatesForm();
    struct Case {
        std::string_view name;
        Format format;
        std::string data;
        std::string group;
        std::size_t position;
    };
    const auto xfdf = [](const std::string& name, const std::string& value) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xfdf "
               "xmlns=\"http://ns.adobe.com/xfdf/\">"
               "<fields><field name=\"" +
               name + "\"><value>" + value + "</value></field></fields></xfdf>";
    };
    const Case cases[] = {
        {"Latin-1 name", Format::fdf, test::fdfFile("<< /T (sure) /V /#DCnsicher >>"), "sure", 0},
        {"UTF-8 name", Format::fdf, test::fdfFile("<< /T (gender) /V /m#C3#A4nnlich >>"), "gender",
         0},
        {"UTF-8 name unescaped", Format::fdf,
         test::fdfFile("<< /T (gender) /V /\xE5\xA5\xB3\xE6\x80\xA7 >>"), "gender", 1},
        {"UTF-16 string", Format::fdf,
         test::fdfFile("<< /T (sure) /V <FEFF00DC006E007300690063006800650072> >>"), "sure", 0},
        {"XFDF text", Format::xfdf, xfdf("sure", "\u00dcnsicher"), "sure", 0},
        {"XFDF UTF-8 text", Format::xfdf, xfdf("gender", "\u5973\u6027"), "gender", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = test::importAny(c.data, c.format, blank);
        ASSERT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                  test::valuesByID(withOn(blank, c.group, c.position)));
    }
}

// A radio group whose buttons name their field only by /Parent, the field listing no /Kids: the
// buttons still have their /Opt names and positions, so pdftk's FDF naming one by its /Opt text
// turns it on.
TEST(FieldDataEncodings, ButtonsReachingTheirFieldOnlyByParentKeepTheirNames)
{
    const auto button = [](int x, const std::string& state) {
        return "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [" + std::to_string(x) +
               " 700 " + std::to_string(x + 12) + " 712] /AS /Off /AP << /N << /" + state +
               " 7 0 R /Off 7 0 R >> >> >>";
    };
    const std::string pdf = test::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R] >>",
        "<< /FT /Btn /Ff 49152 /T (veg) /V /Off /Opt [(Potato) (Carrot)] >>",
        button(72, "0"),
        button(100, "1"),
        test::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", "0 0 12 12 re f"),
    });
    const auto blank = PDFFormScanner::scan(PdfDocument::fromBytes(pdf), test::shippedCatalogue());
    ASSERT_EQ(blank.size(), 2U);
    EXPECT_EQ(blank[0].buttonOption, "Potato");
    EXPECT_EQ(blank[1].buttonOption, "Carrot");
    const auto result =
        test::importAny(test::fdfFile("<< /T (veg) /V (Carrot) >>"), Format::fdf, blank);
    ASSERT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
    EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
              test::valuesByID(withOn(blank, "veg", 1)));
}

// A state holding "#" and a delimiter, as a file may escape it: read as its bytes, written to FDF
// escaped so that every reader takes it back as the same bytes.
TEST(FieldDataEncodings, StatesHoldingEscapedBytesLeaveEscaped)
{
    const std::string pdf = test::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (hash) /Rect [72 700 84 712] /V /Off /AS "
        "/Off /AP << /N << /No#2E#231#28a#29 5 0 R /Off 5 0 R >> >> >>",
        test::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", "0 0 12 12 re f"),
    });
    const auto blank = PDFFormScanner::scan(PdfDocument::fromBytes(pdf), test::shippedCatalogue());
    ASSERT_EQ(blank.size(), 1U);
    EXPECT_EQ(blank[0].onStateName, "No.#1(a)");
    auto fields = blank;
    fields[0].value = "Yes";
    const auto fdf = PDFFieldDataExchange::exportData(fields, Format::fdf);
    EXPECT_NE(fdf.find("<< /T (hash) /V /No.#231#28a#29 >>"), std::string::npos) << fdf;
    for (const auto format : {Format::fdf, Format::xfdf}) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = test::importAny(test::exportAny(fields, format), format, blank);
        ASSERT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                  test::valuesByID(fields));
    }
}

} // namespace
} // namespace orvane
