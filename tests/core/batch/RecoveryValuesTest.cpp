/*
 * Builds small PDF forms in memory, runs them through BatchFormEngine::recoverFieldData and checks
 * what reaches the recovered rows and the CSV, JSON and XLSX made from them. Each document goes in
 * as a name paired with a callable that opens it, and rows are expected back in the order the
 * documents were given. Several tests parse the written table again, because the contract is a
 * round trip: what the writer quotes or escapes, the reader must undo. The last test needs no PDF
 * and hands good and damaged tables straight to the read-back checks.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/batch/BatchPackageContents.h"
#include "core/batch/detail/RecoveredTableCheck.h"
#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

namespace orvane {
namespace {

using BatchFormEngine::BatchRecoveryDocument;
using B = test::PdfFixtureBuilder;

// The lambda takes the bytes over by move and keeps them, so the document can still be opened
// after this call has returned, and opened again with the same content.
BatchRecoveryDocument fromBytes(std::string sourceName, std::string bytes)
{
    return {std::move(sourceName),
            [bytes = std::move(bytes)] { return PdfDocument::fromBytes(bytes); }};
}

// A completed form of another library: a note and a multi-select list holding two selections.
std::string completedForm(const std::string& note)
{
    B b;
    b.page();
    b.textField({.name = "note", .value = note});
    // With isCombo false and the multi-select flag this is a list box, the kind of choice field
    // that may hold two selections at once. The non-ASCII label takes a multi-byte value along the
    // same path.
    b.choiceField({.name = "cities",
                   .rect = {72, 500, 272, 580},
                   .isCombo = false,
                   .options = {{.label = "San Francisco"}, {.label = "S\u00e3o Paulo"}},
                   .selections = {"San Francisco", "S\u00e3o Paulo"},
                   .flags = B::multiSelect});
    return b.build();
}

// Gives the value of the first field with that name. The "(missing)" text keeps an absent field
// apart from one whose value is empty.
std::string valueOf(const BatchRecoveredRow& row, const std::string& fieldName)
{
    for (const auto& field : row.fields) {
        if (field.fieldName == fieldName) {
            return field.value;
        }
    }
    return "(missing)";
}

TEST(BatchRecoveryValues, AMultiSelectListKeepsEverySelection)
{
    const auto result = BatchFormEngine::recoverFieldData(
        std::vector{fromBytes("a.pdf", completedForm("n"))}, std::nullopt, std::nullopt, true,
        test::shippedCatalogue());
    ASSERT_EQ(result.rows.size(), 1U);
    // Several selections are joined into one cell as the text of a JSON array, in compact form
    // without a space after the comma.
    const std::string both = "[\"San Francisco\",\"S\u00e3o Paulo\"]";
    EXPECT_EQ(valueOf(result.rows[0], "cities"), both);
    // The array text holds both commas and quotation marks, so it survives as one cell only if the
    // writer quotes it and the reader undoes that quoting.
    const auto table = BatchFormEngine::parseDelimitedText(
        BatchFormEngine::recoveredCSVData(result), "recovered.csv", U',');
    ASSERT_EQ(table.rows.size(), 1U);
    bool found = false;
    // The value is looked for under every header because this test does not fix the name of its
    // column.
    for (const auto& header : table.headers) {
        found = found || table.rows[0].value(header) == std::optional<std::string_view>(both);
    }
    EXPECT_TRUE(found) << BatchFormEngine::recoveredCSVData(result);
    // In the JSON the selections stay one string value, not a nested array, which is why the inner
    // quotation marks appear escaped.
    EXPECT_NE(BatchFormEngine::recoveredJSONData(result).find(
                  "\"[\\\"San Francisco\\\",\\\"S\u00e3o Paulo\\\"]\""),
              std::string::npos);
}

// Cells a spreadsheet would run as formulas are neutralised in the recovered tables; our own
// reader of them gives every value back exactly.
TEST(BatchRecoveryValues, FormulaCellsAreNeutralisedAndReadBack)
{
    // The samples cover the leading characters =, +, -, @ and tab. An apostrophe already standing
    // before a formula gets a second one, so that taking one away on reading gives '=already
    // quoted back. An apostrophe before ordinary text is left alone and must not be stripped.
    const std::vector<std::string> notes = {
        "=HYPERLINK(\"http://x\")", "=1+2", "+1", "-2", "@SUM(A1)", "\tx", "'=already quoted",
        "'plain apostrophe",        "plain"};
    std::vector<BatchRecoveryDocument> documents;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // One document per note keeps row i and notes[i] in step, which the comparison at the end
        // relies on.
        documents.push_back(fromBytes("f" + std::to_string(i) + ".pdf", completedForm(notes[i])));
    }
    const auto result = BatchFormEngine::recoverFieldData(documents, std::nullopt, std::nullopt,
                                                          true, test::shippedCatalogue());
    ASSERT_EQ(result.rows.size(), notes.size());
    const std::string csv = BatchFormEngine::recoveredCSVData(result);
    // Both rules meet here: the apostrophe goes in front of the value, then the whole cell is
    // quoted and its inner quotation marks doubled, so the apostrophe ends up inside the quotes.
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'=1+2"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'-2"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",''=already quoted"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'plain apostrophe"), std::string::npos) << csv;
    EXPECT_EQ(csv.find(",=1+2"), std::string::npos) << csv;

    const auto table = BatchFormEngine::parseDelimitedText(csv, "recovered.csv", U',');
    ASSERT_EQ(table.rows.size(), notes.size());
    // The column is found by content: the last row is the one made from "plain", and the header
    // holding that text is the note column. Keep "plain" as the last note, or this search finds
    // nothing and the assertion after it stops the test.
    std::string noteColumn;
    for (const auto& header : table.headers) {
        if (table.rows.back().value(header) == std::optional<std::string_view>("plain")) {
            noteColumn = header;
        }
    }
    ASSERT_FALSE(noteColumn.empty()) << csv;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(notes[i]);
        EXPECT_EQ(table.rows[i].value(noteColumn), std::optional<std::string_view>(notes[i]));
    }
}

// A recovered radio group is one Yes/Off column per button; each column names the option its
// button stands for (its own /Opt entry, else its on-state), so the table shows which was chosen.
TEST(BatchRecoveryValues, EachRadioColumnNamesItsOption)
{
    B b;
    b.page();
    // Without an /Opt entry the columns are named by the on-states, here Single and Married.
    b.radioGroup({.name = "status",
                  .buttons = {{.rect = {72, 700, 84, 712}, .onState = "Single"},
                              {.rect = {100, 700, 112, 712}, .onState = "Married"}},
                  .selected = "Married"});
    // The on-states are mere positions here and /Opt supplies the names: state 0 becomes Small and
    // state 1 becomes Large, so the selected "0" puts Yes under Small.
    b.radioGroup({.name = "size",
                  .buttons = {{.rect = {72, 660, 84, 672}, .onState = "0"},
                              {.rect = {100, 660, 112, 672}, .onState = "1"}},
                  .selected = "0",
                  .extra = "/Opt [(Small) (Large)]"});
    // Both /Opt entries read "Yes", which would give two columns the same name. The expected
    // headers therefore go back to the on-states, [0] and [1], and the selected "1" puts Yes under
    // the second.
    b.radioGroup({.name = "answer",
                  .buttons = {{.rect = {72, 620, 84, 632}, .onState = "0"},
                              {.rect = {100, 620, 112, 632}, .onState = "1"}},
                  .selected = "1",
                  .extra = "/Opt [(Yes) (Yes)]"});
    const auto result =
        BatchFormEngine::recoverFieldData(std::vector{fromBytes("a.pdf", b.build())}, std::nullopt,
                                          std::nullopt, true, test::shippedCatalogue());
    ASSERT_EQ(result.rows.size(), 1U);
    using Row = std::map<std::string, std::string>;
    // A map compares names and values but says nothing of column order; the header line checked in
    // the CSV below fixes that, with the buttons in the order they were added to the form.
    EXPECT_EQ(result.rows[0].values, (Row{{"Field status [Single]", "Off"},
                                          {"Field status [Married]", "Yes"},
                                          {"Field size [Small]", "Yes"},
                                          {"Field size [Large]", "Off"},
                                          {"Field answer [0]", "Off"},
                                          {"Field answer [1]", "Yes"}}));
    const std::string csv = BatchFormEngine::recoveredCSVData(result);
    EXPECT_NE(
        csv.find(
            "Field status [Single],Field status [Married],Field size [Small],Field size [Large],"
            "Field answer [0],Field answer [1]\r\n"),
        std::string::npos)
        << csv;
    EXPECT_NE(BatchFormEngine::recoveredJSONData(result).find("\"Field status [Married]\""),
              std::string::npos);
}

// A document that cannot be opened does not end the run: it still yields a row, which carries the
// reason as its message and holds no fields.
TEST(BatchRecoveryValues, APasswordProtectedPDFIsNamedAsSuch)
{
    B locked;
    locked.page();
    locked.textField({.name = "note", .value = "secret"});
    locked.encryptWithUserPassword("pw");
    const auto result = BatchFormEngine::recoverFieldData(
        std::vector{fromBytes("locked.pdf", locked.build())}, std::nullopt, std::nullopt, true,
        test::shippedCatalogue());
    ASSERT_EQ(result.rows.size(), 1U);
    EXPECT_EQ(result.rows[0].message, "The PDF document is locked with a password.");
    EXPECT_TRUE(result.rows[0].fields.empty());
}

// reportlab names a non-ASCII radio state by Latin-1 bytes ("/#DCnsicher"): every recovered
// table carries it as the text it is, as well-formed UTF-8, and reads back.
TEST(BatchRecoveryValues, StatesInOtherEncodingsReachEveryTableAsText)
{
    B b;
    b.page();
    // "\xDC" is one byte, not UTF-8. The escape ends there because the following n is not a
    // hexadecimal digit; a state whose next letter was a to f would need the literal split in two.
    b.radioGroup({.name = "sure",
                  .buttons = {{.rect = {72, 700, 84, 712}, .onState = "\xDCnsicher"},
                              {.rect = {100, 700, 112, 712}, .onState = "Sicher"}},
                  .selected = "\xDCnsicher"});
    const auto result =
        BatchFormEngine::recoverFieldData(std::vector{fromBytes("a.pdf", b.build())}, std::nullopt,
                                          std::nullopt, true, test::shippedCatalogue());
    ASSERT_EQ(result.rows.size(), 1U);
    using Row = std::map<std::string, std::string>;
    // The expected name holds U+00DC, two bytes in UTF-8, so copying the single byte of the state
    // through unchanged would fail here.
    EXPECT_EQ(result.rows[0].values,
              (Row{{"Field sure [\u00dcnsicher]", "Yes"}, {"Field sure [Sicher]", "Off"}}));
    const auto contents = BatchFormEngine::recoveryPackageContents(
        result, {}, {}, "", BatchTemplateKind::pdf, true, true, std::nullopt, "", {});
    for (const auto& [name, data] : contents.files) {
        SCOPED_TRACE(name);
        // An XLSX file is a ZIP archive, so its raw bytes need not be valid UTF-8; its text is
        // checked through the workbook reader below.
        if (!name.ends_with(".xlsx")) {
            EXPECT_TRUE(Text::isValidUtf8(data));
        }
    }
    const auto workbook =
        XLSXWorkbookReader::read(contents.files.at("recovered-data.xlsx"), "recovered-data.xlsx");
    ASSERT_FALSE(workbook.workbook.sheets.empty());
    const auto& header = workbook.workbook.sheets.front().rows.front();
    // Guards the index that follows: the radio columns start at position 1, after one leading
    // column.
    ASSERT_GE(header.size(), 2U);
    EXPECT_EQ(header[1].stringValue(), "Field sure [\u00dcnsicher]");
}

// A table that does not read back as written fails the run, naming the file and the reason.
TEST(BatchRecoveryValues, ATableThatDoesNotReadBackIsNamed)
{
    // The first record is the header and the second the only data row. The row counts in the
    // messages below include the header, while "row 1" in a message means the first data row.
    const batch::detail::TableRecords records = {{"record_id", "Name"}, {"0001-a", "Ada"}};
    struct Case {
        std::string_view name;
        std::function<void()> check;
        // Empty when the check is expected to pass without throwing.
        std::string sentence;
    };
    const Case cases[] = {
        {"CSV with a value lost",
         [&] {
             batch::detail::checkCSVReadsBack("a.csv", "record_id,Name\r\n0001-a,\r\n", records);
         },
         "The recovered data in a.csv could not be read back: the value of \"Name\" in row 1 "
         "does not come back."},
        {"CSV with an open quotation mark",
         [&] {
             // The quotation mark before Ada is never closed, so the line end belongs to the cell
             // and the record does not finish.
             batch::detail::checkCSVReadsBack("a.csv", "record_id,Name\r\n0001-a,\"Ada\r\n",
                                              records);
         },
         "The recovered data in a.csv could not be read back: its quotation marks do not close."},
        {"CSV with a row missing",
         [&] { batch::detail::checkCSVReadsBack("a.csv", "record_id,Name\r\n", records); },
         "The recovered data in a.csv could not be read back: it holds 1 rows where 2 were "
         "written."},
        {"CSV as written",
         [&] {
             // The second argument makes csvData begin with a byte order mark, so this case also
             // shows that the check accepts one.
             batch::detail::checkCSVReadsBack("a.csv", BatchFormEngine::csvData(records, true),
                                              records);
         },
         ""},
        {"XLSX as written",
         [&] {
             batch::detail::checkXLSXReadsBack(
                 "a.xlsx", BatchFormEngine::temporaryXLSXData(records[0], {records[1]}, {}, ""),
                 records);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty unless an Error is thrown, so one comparison serves both the passing and the
        // failing cases. An exception not derived from Error is not caught here and fails the
        // test.
        std::string thrown;
        try {
            c.check();
        } catch (const Error& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, c.sentence);
    }
    // Only the start of this sentence is compared, leaving the wording of the reason open.
    std::string garbled;
    try {
        batch::detail::checkXLSXReadsBack("a.xlsx", "not a workbook", records);
    } catch (const Error& error) {
        garbled = error.what();
    }
    EXPECT_TRUE(garbled.starts_with("The recovered data in a.xlsx could not be read back: "))
        << garbled;
}

} // namespace
} // namespace orvane
