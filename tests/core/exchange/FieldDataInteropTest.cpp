#include "core/exchange/PDFFieldDataExchange.h"

#include "SampleForm.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace orvane {
namespace {

bool hasPdftk()
{
    return std::system("command -v pdftk >/dev/null 2>&1") == 0;
}

std::string quoted(const std::filesystem::path& path)
{
    // Temporary paths hold no single quote.
    return "'" + path.string() + "'";
}

// One page holding the sample form's fields: four text fields (case_number read-only), the check
// box "agree" and the radio group "choice" of three buttons whose on-states are A, B and C.
void writeSampleFormPDF(const std::filesystem::path& path)
{
    using B = test::PdfFixtureBuilder;
    B b;
    b.page();
    const std::vector<std::pair<std::string, int>> textFields = {
        {"full_name", 0}, {"city", 0}, {"case_number", B::readOnly}, {"bank_account", 0}};
    double y = 700;
    for (const auto& [name, flags] : textFields) {
        b.textField({.name = name,
                     .rect = {72, y, 372, y + 20},
                     .flags = flags,
                     .defaultAppearance = "/Helv 10 Tf 0 g",
                     .hasAppearance = false});
        y -= 40;
    }
    b.checkBox({.name = "agree", .rect = {72, 500, 84, 512}});
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 460, 84, 472}, .onState = "A"},
                              {.rect = {112, 460, 124, 472}, .onState = "B"},
                              {.rect = {152, 460, 164, 472}, .onState = "C"}}});
    b.writeTo(path);
}

// FieldName → FieldValue of `pdftk dump_data_fields_utf8`; fields without a value are left out.
std::map<std::string, std::string> dumpedValues(const std::string& dump)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(dump);
    std::string line;
    std::string name;
    while (std::getline(lines, line)) {
        if (line == "---") {
            name.clear();
        } else if (line.rfind("FieldName: ", 0) == 0) {
            name = line.substr(11);
        } else if (line.rfind("FieldValue: ", 0) == 0 && !name.empty()) {
            values[name] = line.substr(12);
        }
    }
    return values;
}

TEST(FieldDataInterop, PdftkFillsTheFormFromOurFDFAndXFDF)
{
    if (!hasPdftk()) {
        GTEST_SKIP() << "pdftk is not on PATH (Debian package pdftk-java); interoperability of "
                        "FDF and XFDF exports is not checked.";
    }
    const test::TempDir folder;
    const auto form = folder / "form.pdf";
    writeSampleFormPDF(form);

    const auto fields = test::sampleForm();
    for (const auto format : {PDFFieldExchangeFormat::fdf, PDFFieldExchangeFormat::xfdf}) {
        const std::string extension(PDFFieldExchangeFormats::fileExtension(format));
        SCOPED_TRACE(extension);
        const auto data =
            folder.write("data." + extension, PDFFieldDataExchange::exportData(fields, format));
        const auto filled = folder / ("filled-" + extension + ".pdf");
        const auto dump = folder / ("dump-" + extension + ".txt");
        ASSERT_EQ(std::system(("pdftk " + quoted(form) + " fill_form " + quoted(data) + " output " +
                               quoted(filled) + " 2>" + quoted(folder / "stderr.txt"))
                                  .c_str()),
                  0)
            << test::readAll(folder / "stderr.txt");
        ASSERT_EQ(std::system(
                      ("pdftk " + quoted(filled) + " dump_data_fields_utf8 output " + quoted(dump))
                          .c_str()),
                  0);
        const auto values = dumpedValues(test::readAll(dump));
        // The dump writes the value's line break as it is, so its line ends at the line feed.
        EXPECT_EQ(values.at("full_name"), "a(b)c\\d\r");
        EXPECT_EQ(values.at("city"), "Z\u00fcrich/Nord & <Co>");
        EXPECT_EQ(values.at("agree"), "Yes");
        EXPECT_EQ(values.at("bank_account"), "12345678");
        EXPECT_EQ(values.at("case_number"), "CN-1");
        // A radio button's value is "Yes" or "Off" in the field model, never the button's own
        // on-state (A, B or C here), so the group is accepted but not switched on.
        EXPECT_EQ(values.at("choice"), "Off");
    }
}

} // namespace
} // namespace orvane
