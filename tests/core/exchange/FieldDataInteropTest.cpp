#include "core/exchange/PDFFieldDataExchange.h"
#include "core/exchange/detail/FieldDataReaders.h"

#include "SampleForm.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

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

QPDFObjectHandle appearance(QPDF& pdf, const std::string& content)
{
    auto stream = QPDFObjectHandle::newStream(&pdf, content);
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    stream.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 12 12]"));
    return stream;
}

// One page holding the sample form's fields: five text fields (case_number read-only), the check
// boxes "agree" and "married" whose on-states are "1" and "Married", and the radio group "choice"
// of three buttons whose on-states are "Single", "Married jointly" and "Head".
void writeSampleFormPDF(const std::filesystem::path& path)
{
    QPDF pdf;
    pdf.emptyPDF();
    auto page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
    auto annots = QPDFObjectHandle::newArray();
    auto fields = QPDFObjectHandle::newArray();
    const auto addWidget = [&](QPDFObjectHandle widget, bool isField) {
        widget.replaceKey("/P", page);
        annots.appendItem(widget);
        if (isField) {
            fields.appendItem(widget);
        }
    };

    const std::vector<std::pair<std::string, int>> textFields = {
        {"full_name", 0}, {"city", 0}, {"case_number", 1}, {"bank_account", 0}};
    double y = 700;
    for (const auto& [name, flags] : textFields) {
        addWidget(pdf.makeIndirectObject(QPDFObjectHandle::parse(
                      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /F 4 /Ff " +
                      std::to_string(flags) + " /Rect [72 " + std::to_string(y) + " 372 " +
                      std::to_string(y + 20) + "] /DA (/Helv 10 Tf 0 g) >>")),
                  true);
        y -= 40;
    }

    for (const auto& [name, state, x] :
         {std::tuple{"agree", "1", 72}, {"married", "Married", 120}}) {
        auto checkbox = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Btn /T (" + std::string(name) +
            ") /F 4 /Rect [" + std::to_string(x) + " 500 " + std::to_string(x + 12) +
            " 512] /V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) >>"));
        auto checkboxStates = QPDFObjectHandle::newDictionary();
        checkboxStates.replaceKey("/" + std::string(state), appearance(pdf, "0 0 12 12 re f"));
        checkboxStates.replaceKey("/Off", appearance(pdf, ""));
        auto checkboxAP = QPDFObjectHandle::newDictionary();
        checkboxAP.replaceKey("/N", checkboxStates);
        checkbox.replaceKey("/AP", checkboxAP);
        addWidget(checkbox, true);
    }

    auto radio = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /FT /Btn /Ff 49152 /T (choice) /V /Off /Kids [] >>"));
    double x = 72;
    for (const char* state : {"/Single", "/Married jointly", "/Head"}) {
        auto kid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /F 4 /AS /Off /Rect [" + std::to_string(x) + " 460 " +
            std::to_string(x + 12) + " 472] >>"));
        auto states = QPDFObjectHandle::newDictionary();
        states.replaceKey(state, appearance(pdf, "6 6 5 0 360 arc f"));
        states.replaceKey("/Off", appearance(pdf, ""));
        auto ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", states);
        kid.replaceKey("/AP", ap);
        kid.replaceKey("/Parent", radio);
        radio.getKey("/Kids").appendItem(kid);
        addWidget(kid, false);
        x += 40;
    }
    fields.appendItem(radio);

    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    auto acroForm = QPDFObjectHandle::parse(
        "<< /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
        "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> /ZaDb << /Type /Font /Subtype /Type1 "
        "/BaseFont /ZapfDingbats >> >> >> >>");
    acroForm.replaceKey("/Fields", fields);
    pdf.getRoot().replaceKey("/AcroForm", acroForm);

    QPDFWriter writer(pdf, path.string().c_str());
    writer.setStaticID(true);
    writer.write();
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
        EXPECT_EQ(values.at("agree"), "1");
        EXPECT_EQ(values.at("married"), "Married");
        EXPECT_EQ(values.at("bank_account"), "12345678");
        EXPECT_EQ(values.at("case_number"), "CN-1");
        EXPECT_EQ(values.at("choice"), "Married jointly");

        // And what pdftk reads back from the filled form comes back to the same fields.
        const auto generated = folder / ("generated-" + extension + ".fdf");
        ASSERT_EQ(
            std::system(
                ("pdftk " + quoted(filled) + " generate_fdf output " + quoted(generated)).c_str()),
            0);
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
    QPDF pdf;
    pdf.emptyPDF();
    auto page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
    auto annots = QPDFObjectHandle::newArray();
    auto top = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /T (topmostSubform[0]) >>"));
    auto page1 = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /T (Page1[0]) >>"));
    page1.replaceKey("/Parent", top);
    top.replaceKey("/Kids", QPDFObjectHandle::newArray({page1}));
    auto kids = QPDFObjectHandle::newArray();
    double y = 700;
    const auto widget = [&](const std::string& entries) {
        auto annot = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /F 4 /Rect [72 " + std::to_string(y) + " 300 " +
            std::to_string(y + 20) + "] " + entries + " >>"));
        annot.replaceKey("/P", page);
        annot.replaceKey("/Parent", page1);
        annots.appendItem(annot);
        kids.appendItem(annot);
        y -= 40;
        return annot;
    };
    widget("/FT /Tx /T (f1_01[0]) /V (caf\\351 \\(1\\)) /DA (/Helv 10 Tf 0 g)");
    widget("/FT /Tx /T (Most recent U.S. passport card number) /V <FEFF6771004E4EAC> "
           "/DA (/Helv 10 Tf 0 g)");
    for (const std::string state : {"1", "Married"}) {
        auto box = widget("/FT /Btn /T (c1_" + state + "[0]) /V /" + state + " /AS /" + state +
                          " /DA (/ZaDb 0 Tf 0 g)");
        auto states = QPDFObjectHandle::newDictionary();
        states.replaceKey("/" + state, appearance(pdf, "0 0 12 12 re f"));
        states.replaceKey("/Off", appearance(pdf, ""));
        auto ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", states);
        box.replaceKey("/AP", ap);
    }
    page1.replaceKey("/Kids", kids);
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    auto acroForm = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
    acroForm.replaceKey("/Fields", QPDFObjectHandle::newArray({top}));
    pdf.getRoot().replaceKey("/AcroForm", acroForm);
    QPDFWriter writer(pdf, path.string().c_str());
    writer.setStaticID(true);
    writer.write();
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
    ASSERT_EQ(std::system(("pdftk " + quoted(form) + " generate_fdf output " + quoted(fdf) + " 2>" +
                           quoted(folder / "stderr.txt"))
                              .c_str()),
              0)
        << test::readAll(folder / "stderr.txt");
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

} // namespace
} // namespace orvane
