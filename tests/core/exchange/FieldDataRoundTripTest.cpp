#include "core/common/ListSelections.h"
#include "core/documents/PDFFormScanner.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"

#include "ExchangeCalls.h"
#include "SampleForm.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Format = PDFFieldExchangeFormat;
using Type = PDFFormField::Kind::Type;

bool hasPdftk()
{
    return std::system("command -v pdftk >/dev/null 2>&1") == 0;
}

std::string quoted(const std::filesystem::path& path)
{
    // Temporary paths hold no single quote.
    return "'" + path.string() + "'";
}

// The shapes other programs write that lost values: a multi-select list, OpenOffice's empty
// on-state, radio buttons whose /Opt entries repeat, a check box of two widgets with /Opt, radio
// states as reportlab names them (Latin-1 bytes, "/#DCnsicher") and as pdftk's forms do
// (UTF-8).
std::string otherProgramsForm()
{
    const auto box = [](B::Rect rect, const std::string& state) {
        return B::Widget{.rect = rect,
                         .entries = "/AS /Off",
                         .appearances = {{state, "0 0 1 rg 0 0 10 10 re f"}, {"Off", "q Q"}}};
    };
    B b;
    b.page();
    b.choiceField(
        {.name = "cities",
         .rect = {72, 650, 272, 730},
         .isCombo = false,
         .options = {{.label = "Tokyo"}, {.label = "San Francisco"}, {.label = "S\u00e3o Paulo"}},
         .flags = B::multiSelect});
    b.field({.name = "openoffice",
             .entries = "/FT /Btn /Ff 49152",
             .kids = {{.widget = box({72, 600, 84, 612}, "")},
                      {.widget = box({100, 600, 112, 612}, "Other")}}});
    b.radioGroup({.name = "answer",
                  .buttons = {{.rect = {72, 560, 84, 572}, .onState = "0"},
                              {.rect = {100, 560, 112, 572}, .onState = "1"},
                              {.rect = {128, 560, 140, 572}, .onState = "2"}},
                  .extra = "/Opt [(Yes) (Yes) (Yes)]"});
    b.field({.name = "kind",
             .entries = "/FT /Btn /Opt [(1) (2)]",
             .kids = {{.widget = box({72, 520, 84, 532}, "0")},
                      {.widget = box({100, 520, 112, 532}, "1")}}});
    b.radioGroup({.name = "sure",
                  .buttons = {{.rect = {72, 480, 84, 492}, .onState = "\xDCnsicher"},
                              {.rect = {100, 480, 112, 492}, .onState = "Sicher"}}});
    b.radioGroup({.name = "gender",
                  .buttons = {{.rect = {72, 440, 84, 452}, .onState = "m\u00e4nnlich"},
                              {.rect = {100, 440, 112, 452}, .onState = "\u5973\u6027"}}});
    return b.build();
}

// Every writable field given a value: text "7", a multi-select list its last one or two options
// (labels that are their own export values), each check box and radio group its widget at `pick`
// from the end on (every widget of a check box that shares that widget's state).
std::vector<PDFFormField> filled(std::vector<PDFFormField> fields, std::size_t pick)
{
    std::map<std::string, std::vector<const PDFFormField*>> buttons;
    for (const auto& field : fields) {
        if (field.kind.isButtonLike() && !field.isReadOnly) {
            buttons[field.fieldName].push_back(&field);
        }
    }
    std::map<std::string, PDFFormField> chosen;
    for (const auto& [name, group] : buttons) {
        chosen.emplace(name, *group[group.size() - 1 - std::min(pick, group.size() - 1)]);
    }
    for (auto& field : fields) {
        if (field.isReadOnly || field.fieldName.empty()) {
            continue;
        }
        if (field.kind.type == Type::text) {
            field.value = "7";
        } else if (field.isMultiSelect && field.kind.options.size() >= 2) {
            const auto& options = field.kind.options;
            const auto first = options.end() - 1 - static_cast<std::ptrdiff_t>(pick);
            field.value = ListSelections::joined(std::vector<std::string>(first, options.end()));
        } else if (field.kind.isButtonLike()) {
            const auto& on = chosen.at(field.fieldName);
            const bool sharesState =
                field.kind.type == Type::checkbox && field.onStateName == on.onStateName;
            field.value = field.id == on.id || sharesState ? "Yes" : "Off";
        }
    }
    return fields;
}

// The fields written into the form's PDF by our writer, as a scan reads them back.
std::vector<PDFFormField> writtenAndRead(const std::string& form,
                                         const std::vector<PDFFormField>& values)
{
    auto document = PdfDocument::fromBytes(form);
    auto scan = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
    for (std::size_t i = 0; i < scan.fields.size(); ++i) {
        scan.fields[i].value = values.at(i).value;
    }
    std::vector<std::size_t> all(scan.fields.size());
    std::iota(all.begin(), all.end(), 0);
    const auto writes = scan.widgets.syncRecordsAndCollectWrites(scan.fields, all);
    PdfFieldWriter::writeValues(document, writes);
    return PDFFormScanner::scan(PdfDocument::fromBytes(document.serialize()),
                                test::shippedCatalogue());
}

struct Form {
    std::string name;
    std::string bytes;
};

std::vector<Form> forms()
{
    std::vector<Form> list{{"other programs", otherProgramsForm()}};
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official")) {
        if (entry.path().extension() == ".pdf") {
            list.push_back({entry.path().filename().string(), test::readAll(entry.path())});
        }
    }
    return list;
}

// Ours to ours: every format's export of a filled form, imported into the blank form and written
// into its PDF, gives back every value, every selection and every button.
TEST(FieldDataRoundTrip, EveryFormatGivesBackEveryValue)
{
    for (const auto& form : forms()) {
        SCOPED_TRACE(form.name);
        const auto blank =
            PDFFormScanner::scan(PdfDocument::fromBytes(form.bytes), test::shippedCatalogue());
        for (const std::size_t pick : {std::size_t{0}, std::size_t{1}}) {
            const auto fields = filled(blank, pick);
            const auto expected = test::valuesByID(fields);
            EXPECT_EQ(test::valuesByID(writtenAndRead(form.bytes, fields)), expected);
            for (const auto format : {Format::fdf, Format::xfdf, Format::csv, Format::json}) {
                SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format) + " " +
                             std::to_string(pick));
                const auto result = test::importAny(test::exportAny(fields, format), format, blank);
                EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
                EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                          expected);
            }
        }
    }
}

// Ours through pdftk: our FDF and XFDF filled into the form by pdftk read back as every value,
// and the FDF pdftk then generates imports back to the same values (but the selections of a
// multi-select list, which pdftk leaves out of that FDF, and, where it names a radio button by an
// /Opt entry all its buttons share, that group, which is reported). It starts pdftk's Java
// runtime over a hundred times: disabled among the discovered tests and run on its own (label
// "long").
TEST(FieldDataRoundTrip, DISABLED_PdftkGivesBackEveryValueOfOurFiles)
{
    if (!hasPdftk()) {
        GTEST_SKIP() << "pdftk is not on PATH (Debian package pdftk-java); the round trip "
                        "through it is not checked.";
    }
    const test::TempDir folder;
    const auto run = [&](const std::string& arguments) {
        return std::system(("pdftk " + arguments + " 2>/dev/null").c_str()) == 0;
    };
    for (const auto& form : forms()) {
        SCOPED_TRACE(form.name);
        const auto pdf = folder.write("form.pdf", form.bytes);
        if (!run(quoted(pdf) + " dump_data_fields output " + quoted(folder / "fields.txt"))) {
            // pdftk opens no file encrypted with AES-256 (the I-9).
            continue;
        }
        const auto blank =
            PDFFormScanner::scan(PdfDocument::fromBytes(form.bytes), test::shippedCatalogue());
        for (const std::size_t pick : {std::size_t{0}, std::size_t{1}}) {
            const auto fields = filled(blank, pick);
            for (const auto format : {Format::fdf, Format::xfdf}) {
                const std::string extension(PDFFieldExchangeFormats::fileExtension(format));
                SCOPED_TRACE(extension + " " + std::to_string(pick));
                const auto data = folder.write("data." + extension,
                                               PDFFieldDataExchange::exportData(fields, format));
                const auto out = folder / "filled.pdf";
                ASSERT_TRUE(
                    run(quoted(pdf) + " fill_form " + quoted(data) + " output " + quoted(out)));
                auto expected = test::valuesByID(fields);
                if (format == Format::xfdf) {
                    // pdftk makes an XFDF value into a name of its PDFDocEncoding bytes, so a
                    // state named in UTF-8 ("m\u00e4nnlich") is out of its reach: that group
                    // stays as it was (our FDF, which writes the name's bytes, reaches it).
                    for (const auto& field : blank) {
                        if (field.fieldName == "gender") {
                            expected[field.id] = field.value;
                        }
                    }
                }
                EXPECT_EQ(test::valuesByID(PDFFormScanner::scan(PdfDocument::open(out),
                                                                test::shippedCatalogue())),
                          expected);
                if (format == Format::xfdf && pick == 1) {
                    // The PDFDocEncoding name pdftk made of "m\u00e4nnlich" stays in its /V, and
                    // its own FDF carries it back: read as text, it names that state again.
                    const auto chosen = test::valuesByID(fields);
                    for (const auto& field : blank) {
                        if (field.fieldName == "gender") {
                            expected[field.id] = chosen.at(field.id);
                        }
                    }
                }
                const auto generated = folder / "generated.fdf";
                ASSERT_TRUE(run(quoted(out) + " generate_fdf output " + quoted(generated)));
                const auto result = PDFFieldDataExchange::importData(
                    test::readAll(generated), Format::fdf, blank, std::nullopt, std::nullopt);
                auto applicable = result;
                if (!result.isSafeToApply()) {
                    // pdftk names a radio button by its /Opt entry even where every button has
                    // the same one: that group is reported, never moved, and every other value
                    // comes back exact.
                    EXPECT_EQ(result.firstErrorMessage(),
                              "The value \"Yes\" names several buttons of this radio group by "
                              "their export value. Give the on-state of one button.");
                    std::erase_if(applicable.issues, [](const PDFFieldExchangeIssue& issue) {
                        return issue.fieldName == "answer";
                    });
                    applicable.values.erase("answer");
                    ASSERT_TRUE(applicable.isSafeToApply())
                        << applicable.firstErrorMessage().value_or("");
                    for (const auto& field : blank) {
                        if (field.fieldName == "answer") {
                            expected[field.id] = field.value;
                        }
                    }
                }
                const auto applied =
                    test::valuesByID(PDFFieldDataExchange::applying(applicable, blank));
                for (const auto& field : fields) {
                    // pdftk's generate_fdf writes "/V ()" for a list whose value is an array
                    // (one our FDF filled in): the selections its filled PDF holds (checked
                    // above) do not reach its FDF. Empty, never other selections.
                    if (field.isMultiSelect && applied.at(field.id).empty()) {
                        expected[field.id] = "";
                    }
                }
                EXPECT_EQ(applied, expected);
            }
        }
    }
}

} // namespace
} // namespace orvane
