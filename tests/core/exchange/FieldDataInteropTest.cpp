#include "core/documents/PDFFormScanner.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/exchange/detail/FieldDataReaders.h"
#include "core/pdf/PdfDocument.h"

#include "SampleForm.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// Runs pdftk; "" when it succeeds, else what it wrote to its error output.
std::string pdftk(const test::TempDir& folder, const std::string& arguments)
{
    const auto errors = folder / "stderr.txt";
    if (std::system(("pdftk " + arguments + " 2>" + quoted(errors)).c_str()) == 0) {
        return "";
    }
    return "pdftk " + arguments + " failed: " + test::readAll(errors);
}

// One page holding the sample form's fields: four text fields (case_number read-only), the check
// boxes "agree" and "married" whose on-states are "1" and "Married", and the radio group "choice"
// of three buttons whose on-states are "Single", "Married jointly" and "Head".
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
    b.checkBox({.name = "agree", .rect = {72, 500, 84, 512}, .onState = "1"});
    b.checkBox({.name = "married", .rect = {120, 500, 132, 512}, .onState = "Married"});
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 460, 84, 472}, .onState = "Single"},
                              {.rect = {112, 460, 124, 472}, .onState = "Married jointly"},
                              {.rect = {152, 460, 164, 472}, .onState = "Head"}}});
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

    // The fields as a scan of that form gives them.
    auto fields = test::sampleForm();
    fields[2].onStateName = "1";
    fields[3].onStateName = "Single";
    fields[4].onStateName = "Married jointly";
    fields[5].onStateName = "Head";
    auto married = test::makeField("0_married_120_500", "married", "Married",
                                   PDFFormField::Kind::checkbox(), "Yes");
    married.onStateName = "Married";
    fields.insert(fields.begin() + 3, married);
    for (const auto format : {PDFFieldExchangeFormat::fdf, PDFFieldExchangeFormat::xfdf}) {
        const std::string extension(PDFFieldExchangeFormats::fileExtension(format));
        SCOPED_TRACE(extension);
        const auto data =
            folder.write("data." + extension, PDFFieldDataExchange::exportData(fields, format));
        const auto filled = folder / ("filled-" + extension + ".pdf");
        const auto dump = folder / ("dump-" + extension + ".txt");
        ASSERT_EQ(pdftk(folder,
                        quoted(form) + " fill_form " + quoted(data) + " output " + quoted(filled)),
                  "");
        ASSERT_EQ(pdftk(folder, quoted(filled) + " dump_data_fields_utf8 output " + quoted(dump)),
                  "");
        const auto values = dumpedValues(test::readAll(dump));
        // The dump writes the value's line break as it is, so its line ends at the line feed.
        EXPECT_EQ(values.at("full_name"), "a(b)c\\d\r");
        EXPECT_EQ(values.at("city"), "Z\u00fcrich/Nord & <Co>");
        EXPECT_EQ(values.at("agree"), "1");
        EXPECT_EQ(values.at("married"), "Married");
        EXPECT_EQ(values.at("bank_account"), "12345678");
        EXPECT_EQ(values.at("case_number"), "CN-1");
        EXPECT_EQ(values.at("choice"), "Married jointly");

        // And what pdftk reads back from the filled form comes back to the same fields.
        const auto generated = folder / ("generated-" + extension + ".fdf");
        ASSERT_EQ(pdftk(folder, quoted(filled) + " generate_fdf output " + quoted(generated)), "");
        auto blank = fields;
        for (auto& field : blank) {
            field.value = field.kind.isButtonLike() ? "Off" : "";
        }
        const auto result =
            PDFFieldDataExchange::importData(test::readAll(generated), PDFFieldExchangeFormat::fdf,
                                             blank, std::nullopt, std::nullopt);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        const auto applied = PDFFieldDataExchange::applying(result, blank);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i].isReadOnly) {
                EXPECT_EQ(applied[i].value, fields[i].value) << fields[i].id;
            }
        }
    }
}

// A form as other tools' forms are made: text fields two levels down a hierarchy (one partial
// name holding a full stop, which pdftk writes as one more level), filled with non-ASCII text in
// PDFDocEncoding and UTF-16, and check boxes whose on-states are "1" and "Married".
void writeNestedFormPDF(const std::filesystem::path& path)
{
    using B = test::PdfFixtureBuilder;
    const auto box = [](const std::string& state, double y) {
        return B::FieldNode{.name = "c1_" + state + "[0]",
                            .entries = "/FT /Btn /V /" + state + " /DA (/ZaDb 0 Tf 0 g)",
                            .widget =
                                B::Widget{.rect = {72, y, 84, y + 12},
                                          .entries = "/AS /" + state,
                                          .appearances = {{state, "0 0 12 12 re f"}, {"Off", ""}}}};
    };
    B b;
    b.page();
    b.field({.name = "topmostSubform[0]",
             .kids = {{.name = "Page1[0]",
                       .kids = {{.name = "f1_01[0]",
                                 .entries = "/FT /Tx /V (caf\\351 \\(1\\)) /DA (/Helv 10 Tf 0 g)",
                                 .widget = B::Widget{.rect = {72, 700, 300, 720}}},
                                {.name = "Most recent U.S. passport card number",
                                 .entries = "/FT /Tx /V <FEFF6771004E4EAC> /DA (/Helv 10 Tf 0 g)",
                                 .widget = B::Widget{.rect = {72, 660, 300, 680}}},
                                box("1", 620),
                                box("Married", 580)}}}});
    b.writeTo(path);
}

TEST(FieldDataInterop, ReadsTheFDFPdftkGenerates)
{
    if (!hasPdftk()) {
        GTEST_SKIP() << "pdftk is not on PATH (Debian package pdftk-java); reading its FDF is not "
                        "checked.";
    }
    const test::TempDir folder;
    const auto form = folder / "form.pdf";
    writeNestedFormPDF(form);
    const auto fdf = folder / "data.fdf";
    ASSERT_EQ(pdftk(folder, quoted(form) + " generate_fdf output " + quoted(fdf)), "");
    const std::string prefix = "topmostSubform[0].Page1[0].";
    std::vector<std::string> unreadable;
    auto pairs = exchange::detail::parseFDF(test::readAll(fdf), &unreadable);
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(pairs, (std::vector<exchange::detail::FieldDataPair>{
                         {prefix + "Most recent U.S. passport card number", "\u6771N\u4eac"},
                         {prefix + "c1_1[0]", "1"},
                         {prefix + "c1_Married[0]", "Married"},
                         {prefix + "f1_01[0]", "caf\u00e9 (1)"}}));
    EXPECT_TRUE(unreadable.empty());
}

// Buttons as published forms make them: a check box "Selection" of three widgets whose
// on-states differ ("Book", "Card", "Both"), and a radio group "Gender" whose on-states are only
// positions, with its names in /Opt.
void writeButtonGroupsPDF(const std::filesystem::path& path)
{
    using B = test::PdfFixtureBuilder;
    const auto widget = [](const std::string& state, double x) {
        return B::FieldNode{.widget =
                                B::Widget{.rect = {x, 600, x + 12, 612},
                                          .entries = "/AS /Off",
                                          .appearances = {{state, "0 0 12 12 re f"}, {"Off", ""}}}};
    };
    B b;
    b.page();
    b.field({.name = "Selection",
             .entries = "/FT /Btn /V /Off",
             .kids = {widget("Book", 72), widget("Card", 112), widget("Both", 152)}});
    b.field({.name = "Gender",
             .entries = "/FT /Btn /Ff 49152 /V /Off /Opt [(M) (F) (X)]",
             .kids = {widget("0", 72), widget("1", 112), widget("2", 152)}});
    b.writeTo(path);
}

// Our FDF and XFDF, filled into the form by pdftk, turn on the same widgets; and the FDF pdftk
// generates from that filled form, with the radio group's value given by its /Opt name, comes
// back to the same widgets.
TEST(FieldDataInterop, ButtonGroupsSurviveTheWayThroughPdftk)
{
    if (!hasPdftk()) {
        GTEST_SKIP() << "pdftk is not on PATH (Debian package pdftk-java); interoperability of "
                        "button groups is not checked.";
    }
    const test::TempDir folder;
    const auto form = folder / "form.pdf";
    writeButtonGroupsPDF(form);
    const auto blank = PDFFormScanner::scan(PdfDocument::open(form), test::shippedCatalogue());
    ASSERT_EQ(blank.size(), 6u);
    EXPECT_EQ(blank[3].buttonOption, "M");
    for (const std::size_t on : {std::size_t{0}, std::size_t{2}}) {
        for (const std::size_t choice : {std::size_t{3}, std::size_t{5}}) {
            auto fields = blank;
            fields[on].value = "Yes";
            fields[choice].value = "Yes";
            for (const auto format : {PDFFieldExchangeFormat::fdf, PDFFieldExchangeFormat::xfdf}) {
                const std::string extension(PDFFieldExchangeFormats::fileExtension(format));
                SCOPED_TRACE(extension + " " + std::to_string(on) + " " + std::to_string(choice));
                const auto data = folder.write("data." + extension,
                                               PDFFieldDataExchange::exportData(fields, format));
                const auto filled = folder / "filled.pdf";
                ASSERT_EQ(pdftk(folder, quoted(form) + " fill_form " + quoted(data) + " output " +
                                            quoted(filled)),
                          "");
                EXPECT_EQ(test::valuesByID(PDFFormScanner::scan(PdfDocument::open(filled),
                                                                test::shippedCatalogue())),
                          test::valuesByID(fields));

                const auto generated = folder / "generated.fdf";
                ASSERT_EQ(
                    pdftk(folder, quoted(filled) + " generate_fdf output " + quoted(generated)),
                    "");
                const auto result = PDFFieldDataExchange::importData(
                    test::readAll(generated), PDFFieldExchangeFormat::fdf, blank, std::nullopt,
                    std::nullopt);
                EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
                EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                          test::valuesByID(fields));
            }
        }
    }
}

// Every writable text field and button of the form given a value: text fields "7", each check box
// and radio group its last widget on (every widget of a check box whose widgets share a state).
std::vector<PDFFormField> filledOfficialForm(std::vector<PDFFormField> fields)
{
    using Type = PDFFormField::Kind::Type;
    std::map<std::string, const PDFFormField*> lastButton;
    for (const auto& field : fields) {
        if (field.kind.isButtonLike() && !field.isReadOnly) {
            lastButton[field.fieldName] = &field;
        }
    }
    std::map<std::string, std::string> onButton;
    for (const auto& [name, button] : lastButton) {
        onButton[name] = button->id;
    }
    for (auto& field : fields) {
        if (field.isReadOnly) {
            continue;
        }
        if (field.kind.type == Type::text && !field.fieldName.empty()) {
            field.value = "7";
        } else if (field.kind.isButtonLike()) {
            const auto* last = lastButton.at(field.fieldName);
            const bool sharesState =
                field.kind.type == Type::checkbox && field.onStateName == last->onStateName;
            field.value = field.id == onButton.at(field.fieldName) || sharesState ? "Yes" : "Off";
        }
    }
    return fields;
}

// Every official form both ways through pdftk: our FDF and XFDF filled into the form by pdftk give
// back every value and button, and the FDF pdftk generates from the blank form and from the
// filled one imports with no error and gives back the same values.
TEST(FieldDataInterop, OfficialFormsGoBothWaysThroughPdftk)
{
    if (!hasPdftk()) {
        GTEST_SKIP() << "pdftk is not on PATH (Debian package pdftk-java); official forms are not "
                        "checked against it.";
    }
    const test::TempDir folder;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official")) {
        const auto& form = entry.path();
        SCOPED_TRACE(form.filename().string());
        if (!pdftk(folder,
                   quoted(form) + " dump_data_fields output " + quoted(folder / "fields.txt"))
                 .empty()) {
            // pdftk opens no file encrypted with AES-256 (the I-9).
            continue;
        }
        const auto blank = PDFFormScanner::scan(PdfDocument::open(form), test::shippedCatalogue());
        const auto fields = filledOfficialForm(blank);
        const auto importGenerated = [&](const std::filesystem::path& pdf) {
            const auto generated = folder / "generated.fdf";
            EXPECT_EQ(pdftk(folder, quoted(pdf) + " generate_fdf output " + quoted(generated)), "");
            const auto result = PDFFieldDataExchange::importData(test::readAll(generated),
                                                                 PDFFieldExchangeFormat::fdf, blank,
                                                                 std::nullopt, std::nullopt);
            EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
            return test::valuesByID(PDFFieldDataExchange::applying(result, blank));
        };
        EXPECT_EQ(importGenerated(form), test::valuesByID(blank));
        for (const auto format : {PDFFieldExchangeFormat::fdf, PDFFieldExchangeFormat::xfdf}) {
            const std::string extension(PDFFieldExchangeFormats::fileExtension(format));
            SCOPED_TRACE(extension);
            const auto data =
                folder.write("data." + extension, PDFFieldDataExchange::exportData(fields, format));
            const auto filled = folder / "filled.pdf";
            ASSERT_EQ(pdftk(folder, quoted(form) + " fill_form " + quoted(data) + " output " +
                                        quoted(filled)),
                      "");
            EXPECT_EQ(test::valuesByID(PDFFormScanner::scan(PdfDocument::open(filled),
                                                            test::shippedCatalogue())),
                      test::valuesByID(fields));
            if (format == PDFFieldExchangeFormat::fdf) {
                EXPECT_EQ(importGenerated(filled), test::valuesByID(fields));
            }
        }
    }
}

} // namespace
} // namespace orvane
