/*
 * Checks the batch dry run, which pairs form fields with the rows of a data table through column
 * mappings and judges each row. Most tests build fields in memory, tie them to columns with
 * mapped, wrap rows with tableOf and compare the returned row numbers, statuses and issues. One
 * test scans a PDF it has just built, since measuring text needs the boxes. Several also call
 * helpers in batch::detail, so that a wrong status can be told apart from a wrongly prepared
 * value. Throughout, an error makes its row skipped, while a warning leaves it ready.
 */
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchTestFields.h"
#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/DryRunChecks.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

namespace orvane {
namespace {

using test::batchField;
using Kind = PDFFormField::Kind;

// The braces fill BatchFieldMapping by position, so this order has to follow the struct's own
// member order. An empty column gives an entry that is present but unmapped, which the identifier
// split test uses.
BatchFieldMapping mapped(const PDFFormField& field, std::string column)
{
    return {field.id, field.fieldName,   field.displayName, std::move(column),
            1.0,      field.semanticKind};
}

// Headers and rows are passed separately, so a row may lack a key that the headers name. The dry
// run numbers rows by their position here, starting at 1.
BatchDataTable tableOf(std::vector<std::string> headers, std::vector<BatchDataRow> rows)
{
    return {"data.csv", std::move(headers), std::move(rows)};
}

struct RowCase {
    std::string_view name;
    // Column name to cell text. A column left out is not the same as an empty cell: the first
    // keeps the template's value, the second clears it.
    std::map<std::string, std::string> row;
    BatchRowStatus status;
    // The exact texts in the order they must come back, warnings and errors alike. An empty list
    // also means that the row's summary must read "Ready".
    std::vector<std::string> messages;
};

// Each case is a table of one row against the same seven mapped fields, so no case can affect
// another. Messages are compared as an ordered list, which fixes both the order of the fields and
// the order of the checks within one field.
TEST(BatchDryRun, ChecksEachRecordOfAPdfTemplate)
{
    auto agree = batchField("agree", "agree", "Agree", Kind::checkbox());
    auto code = batchField("code", "code", "Code");
    code.maxLength = 5;
    auto sign = batchField("sign", "sign", "Signature", Kind::signature());
    auto total =
        batchField("total", "total", "Sum due", Kind::text(), CuratedFormSemanticKind::amount);
    auto line =
        batchField("line", "line", "Line 1", Kind::text(), CuratedFormSemanticKind::lineItem);
    auto box = batchField("box", "box", "Box 2", Kind::text(), CuratedFormSemanticKind::box);
    auto note = batchField("note", "note", "Note");
    // A required field that already has a value shows that the check runs on the value left after
    // the row is applied. Without a note cell the template value satisfies it; an empty note cell
    // replaces that value and the row is skipped.
    note.value = "template value";
    note.isRequired = true;
    // The expected messages follow this order: in the semantic warnings case, total comes before
    // line and line before box.
    const std::vector<PDFFormField> fields = {agree, code, sign, total, line, box, note};
    const std::vector<BatchFieldMapping> mappings = {
        mapped(agree, "agree"), mapped(code, "code"), mapped(sign, "sign"), mapped(total, "total"),
        mapped(line, "line"),   mapped(box, "box"),   mapped(note, "note")};

    // The same word can weigh differently by field. "maybe" in the check box agree is an error, as
    // it cannot be turned into a state, but in box, a text field only marked as a selection, it is
    // a warning. "N/A" in total draws two warnings, one from the numeric check and one from the
    // amount check. For the line item, "7" is very short while "12" passes.
    const RowCase cases[] = {
        {"clean record",
         {{"agree", " TRUE "}, {"code", "Ab\u0301cde"}, {"total", "$1,234.50"}},
         BatchRowStatus::ready,
         {}},
        {"unmapped column keeps the template value", {}, BatchRowStatus::ready, {}},
        {"empty note clears the template value",
         {{"note", ""}},
         BatchRowStatus::skipped,
         {"This field is required"}},
        {"check box word it cannot read",
         {{"agree", "maybe"}},
         BatchRowStatus::skipped,
         {"Agree must be Yes/No, TRUE/FALSE, 1/0, X, or blank; received \"maybe\"."}},
        {"too long",
         {{"code", "abcdef"}},
         BatchRowStatus::skipped,
         {"Exceeds maximum length of 5 characters",
          "Value exceeds this PDF field's maximum length of 5 characters; row was not "
          "generated."}},
        {"signature text",
         {{"sign", "Ada"}},
         BatchRowStatus::skipped,
         {"Signature is a signature field and cannot be filled from a data table. Leave it "
          "blank and sign the PDF separately."}},
        {"blank signature", {{"sign", "  "}}, BatchRowStatus::ready, {}},
        {"semantic warnings",
         {{"total", "N/A"}, {"line", "7"}, {"box", "maybe"}},
         BatchRowStatus::ready,
         {"This field expects a numeric value",
          "Sum due is marked as an amount; review non-numeric value \"N/A\".",
          "Line 1 looks like a line item; review very short value \"7\".",
          "Box 2 is a selection field; review value \"maybe\" before generating."}},
        {"accepted semantic values",
         {{"total", "45.00"}, {"line", "12"}, {"box", "no"}},
         BatchRowStatus::ready,
         {}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = BatchFormEngine::dryRun(
            fields, std::nullopt,
            tableOf({"agree", "code", "sign", "total", "line", "box", "note"}, {c.row}), mappings);
        // The checks below index the first result, so a wrong count has to end the test here.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].rowNumber, 1);
        EXPECT_EQ(results[0].status, c.status);
        std::vector<std::string> messages;
        for (const auto& issue : results[0].issues) {
            messages.push_back(issue.message);
        }
        EXPECT_EQ(messages, c.messages);
        // The summary depends on whether there are issues, not on the status: a row with warnings
        // alone is ready and still asks for a review.
        EXPECT_EQ(results[0].message, c.messages.empty() ? "Ready" : "Review validation issues");
        // A dry run produces no document, so even a ready row carries no output name.
        EXPECT_FALSE(results[0].outputFileName);
    }
}

// With the template at hand, the dry run measures each record's values in their boxes: a value
// the PDF would not show whole is a warning of its row before anything is written.
TEST(BatchDryRun, WarnsOfValuesTheTemplateWouldNotShowWhole)
{
    test::PdfFixtureBuilder builder;
    builder.page();
    // The rectangle gives two opposite corners, so this box is 300 units wide and 20 high; the
    // address box below is 200 by 20.
    builder.textField({.name = "full_name", .rect = {72, 700, 372, 720}});
    builder.textField({.name = "address", .rect = {72, 660, 272, 680}});
    const auto form = PdfDocument::fromBytes(builder.build());
    const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
    // The mappings rely on the scan returning the two fields in the order they were added, and the
    // indexing on there being two.
    ASSERT_EQ(fields.size(), 2U);
    const std::vector<BatchFieldMapping> mappings = {mapped(fields[0], "name"),
                                                     mapped(fields[1], "address")};
    std::string address;
    // Each pass adds 42 bytes, so the loop stops after eight passes at 336 bytes, far more than
    // the small address box can show at any text size the dry run accepts.
    while (address.size() < 317) {
        address += "1234 Long Meadow Boulevard, Apartment 56, ";
    }
    // U+F0000 lies in a Unicode private use area, where no standard character is defined, so fonts
    // are not expected to have a glyph for it. The second row uses short plain values in the same
    // boxes, which shows that the warnings come from the values and not from the fields.
    const auto table =
        tableOf({"name", "address"}, {{{"name", "Ana \U000F0000"}, {"address", address}},
                                      {{"name", "Ben"}, {"address", "12 Main St"}}});

    const auto results = BatchFormEngine::dryRun(form, fields, std::nullopt, table, mappings);
    ASSERT_EQ(results.size(), 2U);
    // A value that would be cut off or partly blank does not hold the row back.
    EXPECT_EQ(results[0].status, BatchRowStatus::ready);
    std::vector<std::pair<std::string, std::string>> issues;
    for (const auto& issue : results[0].issues) {
        issues.emplace_back(issue.severity, issue.message);
    }
    // The display names are read from the scanned fields, because the scan and not this test
    // decides them. The order of the pairs is again the field order.
    EXPECT_EQ(issues, (std::vector<std::pair<std::string, std::string>>{
                          {"warning", fields[0].displayName +
                                          " has characters no installed font can draw, left "
                                          "blank in the PDF: U+F0000."},
                          {"warning", fields[1].displayName +
                                          " does not fit its box even at the smallest text size; "
                                          "the PDF shows it cut off."}}));
    EXPECT_TRUE(results[1].issues.empty());
    // Without the template nothing is measured.
    EXPECT_TRUE(BatchFormEngine::dryRun(fields, std::nullopt, table, mappings)[0].issues.empty());
}

// normalizedValue turns a cell into what the field stores, depending on the field's kind. Spaces
// and letter case are ignored for check boxes and radio buttons.
TEST(BatchDryRun, CheckBoxCellsBecomeYesOrOff)
{
    using batch::detail::normalizedValue;
    EXPECT_EQ(normalizedValue(" TRUE ", Kind::checkbox()), "Yes");
    EXPECT_EQ(normalizedValue("X", Kind::radio("group")), "Yes");
    // An unreadable word and a blank cell both give "Off", so this result alone cannot tell them
    // apart. The dry run has to report the unreadable word from the cell itself, as the first test
    // expects.
    EXPECT_EQ(normalizedValue("maybe", Kind::checkbox()), "Off");
    EXPECT_EQ(normalizedValue("", Kind::checkbox()), "Off");
    // Text is passed through untouched, outer spaces included, even where it looks like a check
    // box word.
    EXPECT_EQ(normalizedValue(" TRUE ", Kind::text()), " TRUE ");
}

// A group is judged as a whole: the warning appears once, on its first box, when none of its boxes
// is selected. The box g3 is off in both rows and adds no warning of its own.
TEST(BatchDryRun, WarnsOnceForACheckboxGroupWithNothingSelected)
{
    const auto first = batchField("g1", "c1_1[0]", "Individual", Kind::checkbox(),
                                  CuratedFormSemanticKind::checkboxGroup);
    const auto second = batchField("g2", "c1_2[0]", "Partnership", Kind::checkbox(),
                                   CuratedFormSemanticKind::checkboxGroup);
    const auto alone = batchField("g3", "other[0]", "Other", Kind::checkbox(),
                                  CuratedFormSemanticKind::checkboxGroup);
    const std::vector<PDFFormField> fields = {first, second, alone};
    const std::vector<BatchFieldMapping> mappings = {mapped(first, "a"), mapped(second, "b"),
                                                     mapped(alone, "c")};
    // In the first row "no", "0" and "off" are three accepted ways to leave a box unselected, so
    // none raises an unreadable word error. In the second row one "yes" is enough to satisfy the
    // group of g1 and g2.
    const auto table = tableOf({"a", "b", "c"}, {{{"a", "no"}, {"b", "0"}, {"c", "off"}},
                                                 {{"a", "no"}, {"b", "yes"}, {"c", "off"}}});
    const auto results = BatchFormEngine::dryRun(fields, std::nullopt, table, mappings);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(results[0].issues.size(), 1u);
    EXPECT_EQ(results[0].issues[0].fieldID, "g1");
    EXPECT_EQ(results[0].issues[0].severity, "warning");
    EXPECT_EQ(results[0].issues[0].message,
              "No option selected in checkbox group near Individual.");
    EXPECT_EQ(results[0].status, BatchRowStatus::ready);
    EXPECT_TRUE(results[1].issues.empty());
    // The single warning rests on this: boxes with different ids, names and labels have to give
    // the same key to be counted as one group.
    EXPECT_EQ(batch::detail::checkboxGroupKey(first), batch::detail::checkboxGroupKey(second));
}

TEST(BatchDryRun, RecognisesAmountsByTheirShape)
{
    // A currency sign, grouping commas, a leading minus, parentheses and a percent sign are all
    // part of the accepted shape.
    for (const std::string_view amount : {"$1,234.50", "(45)", "-12", "7.5%"}) {
        EXPECT_TRUE(batch::detail::looksLikeAmount(amount)) << amount;
    }
    // These mark the edges of the shape: three decimals, no digits at all, two points, a sign with
    // no number. "inf" is here because common number parsers accept it, so parsing alone would not
    // be enough.
    for (const std::string_view other : {"12.345", "N/A", "1.2.3", "$", "inf"}) {
        EXPECT_FALSE(batch::detail::looksLikeAmount(other)) << other;
    }
}

// A thousand rows give the dry run enough work for progress reports and for stopping partway.
// Whatever way the rows are processed, the results have to come back in table order.
TEST(BatchDryRun, ManyRecordsComeBackInOrderAndCancelStopsAtAPrefix)
{
    const auto name = batchField("name", "name", "Name");
    auto code = batchField("code", "code", "Code");
    code.maxLength = 3;
    const std::vector<PDFFormField> fields = {name, code};
    const std::vector<BatchFieldMapping> mappings = {mapped(name, "name"), mapped(code, "code")};
    std::vector<BatchDataRow> rows;
    for (int i = 0; i < 1000; ++i) {
        // The code field holds three characters, so "long" fails and "ok" passes. Rows 0, 7, 14
        // and so on are bad, a pattern that would show up as wrong statuses if results were
        // shuffled.
        rows.push_back({{"name", "N" + std::to_string(i)}, {"code", i % 7 == 0 ? "long" : "ok"}});
    }
    const auto table = tableOf({"name", "code"}, rows);
    std::vector<std::int64_t> progress;
    // The empty braces fill the cancel argument so that the progress callback can be passed after
    // it. The callback appends to a plain vector without a lock, so this test counts on its calls
    // not overlapping.
    const auto results = BatchFormEngine::dryRun(fields, std::nullopt, table, mappings, {},
                                                 [&](std::int64_t done, std::int64_t total) {
                                                     EXPECT_EQ(total, 1000);
                                                     progress.push_back(done);
                                                 });
    ASSERT_EQ(results.size(), 1000u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].rowNumber, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(results[i].status, i % 7 == 0 ? BatchRowStatus::skipped : BatchRowStatus::ready);
    }
    // How many reports arrive is left open. They must exist, never go backwards and end at the
    // full count; equal neighbours would still pass as sorted.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1000);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // Cancel answers false twice and true from the third question on. How many rows are done by
    // then depends on how often the dry run asks, so the size of the result is not checked.
    int asked = 0;
    const auto partly =
        BatchFormEngine::dryRun(fields, std::nullopt, table, mappings, [&] { return ++asked > 2; });
    // Numbers that run 1, 2, 3 without a gap show that a cancelled run returns the leading rows,
    // not whichever ones happened to be finished.
    for (std::size_t i = 0; i < partly.size(); ++i) {
        EXPECT_EQ(partly[i].rowNumber, static_cast<std::int64_t>(i) + 1);
    }
    // A cancel that is true from the first question gives no results at all, and so does a table
    // without rows below.
    EXPECT_TRUE(BatchFormEngine::dryRun(fields, std::nullopt, table, mappings, [] {
                    return true;
                }).empty());
    EXPECT_TRUE(
        BatchFormEngine::dryRun(fields, std::nullopt, tableOf({"name"}, {}), mappings).empty());
}

// Two fields share the label "Name", so they are shown as "Name #1" and "Name #2". The required d2
// has no mapping and stays empty, and its message must use the numbered name, or the user could
// not tell which of the two is meant.
TEST(BatchDryRun, DocxRequiredFieldsUseShownNames)
{
    const std::vector<DocxFormField> fields = {
        {"d1", DocxFormFieldKind::placeholder, "Name", "", true},
        {"d2", DocxFormFieldKind::underline, "Name", "", true},
        {"d3", DocxFormFieldKind::contentControlCheckbox, "Agree", "", false},
        {"d4", DocxFormFieldKind::contentControlText, "Note", "", false},
    };
    // The fields d3 and d4 read the same column, which is allowed: a column may feed several
    // fields.
    const std::vector<BatchFieldMapping> mappings = {
        {"d1", "Name #1", "Name #1", "name", 1.0, std::nullopt},
        {"d3", "Agree", "Agree", "agree", 1.0, std::nullopt},
        {"d4", "Note", "Note", "agree", 1.0, std::nullopt}};
    const auto table = tableOf({"name", "agree"}, {{{"name", "Ada"}, {"agree", "x"}}});
    const auto results = BatchFormEngine::dryRunDocx(fields, table, mappings);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, BatchRowStatus::skipped);
    ASSERT_EQ(results[0].issues.size(), 1u);
    EXPECT_EQ(results[0].issues[0].fieldID, "d2");
    EXPECT_EQ(results[0].issues[0].message, "Name #2 is required");

    // The one cell "x" ends up differently by field kind: the check box stores "Yes", the text
    // field keeps "x". The result follows the order of the fields, so indexes 2 and 3 are d3 and
    // d4.
    const auto filled = batch::detail::docxFieldsForRow(fields, table.rows[0],
                                                        batch::detail::mappingIndex(mappings));
    EXPECT_EQ(filled[2].value, "Yes");
    EXPECT_EQ(filled[3].value, "x");
}

// The two issues differ in their id alone, so equal results prove that the conversion drops it.
// The severity changes from an enum value to the text "warning".
TEST(BatchDryRun, ConvertsEngineIssuesWithoutTheirIds)
{
    const ValidationIssue a("f", ValidationIssue::Severity::warning, "Check this.");
    ValidationIssue b = a;
    b.id = "another";
    EXPECT_EQ(BatchFormEngine::batchValidationIssue(a), BatchFormEngine::batchValidationIssue(b));
    EXPECT_EQ(BatchFormEngine::batchValidationIssue(a).severity, "warning");
}

// A W-9-like block: SSN boxes told by their maximum lengths (3, 2, 4), EIN boxes by their labels,
// then a single nine-digit SSN box.
std::vector<PDFFormField> identifierBoxes()
{
    std::vector<PDFFormField> fields;
    // The id serves as the field name too, so it is copied while the other strings are moved. The
    // identifier goes into semanticProfileFieldID, which is what ties the boxes of one number
    // together.
    const auto box = [&](std::string id, std::string label, std::string identifier,
                         std::optional<std::int64_t> maxLength) {
        auto field = batchField(id, id, std::move(label));
        field.semanticProfileFieldID = std::move(identifier);
        field.maxLength = maxLength;
        fields.push_back(std::move(field));
    };
    // Labels without the words the generic identifier rules look for, so only the split speaks.
    box("t1", "Taxpayer box", "ssn", 3);
    box("t2", "Taxpayer box", "ssn", 2);
    box("t3", "Taxpayer box", "ssn", 4);
    // These boxes have no maximum length, so the sizes 2 and 7 can only come from the words in
    // their labels.
    box("e1", "Employer no. first 2 digits", "ein", std::nullopt);
    box("e2", "Employer no. last 7 digits", "ein", std::nullopt);
    // This box carries the same identifier as t1 to t3 but has room for all nine digits, so it
    // must stay out of their split.
    box("spouse", "Spouse number", "ssn", 9);
    return fields;
}

// Checks the found splits first, then for each case both the values a row puts into the boxes and
// the verdict of the dry run on the same row. The two have to agree: a number that does not divide
// leaves its boxes alone and gives an error.
TEST(BatchDryRun, OneIdentifierColumnFeedsEveryBoxOfItsSplit)
{
    const auto fields = identifierBoxes();
    const auto split = BatchFormEngine::identifierSplits(fields);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], (BatchFormEngine::IdentifierSplit{"ssn", {"t1", "t2", "t3"}}));
    EXPECT_EQ(split[1], (BatchFormEngine::IdentifierSplit{"ein", {"e1", "e2"}}));

    using Values = std::vector<std::optional<std::string>>;
    // In the expected values none means that the row does not touch the box, while an empty string
    // means that the row clears it.
    const std::nullopt_t none = std::nullopt;
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> mapping; // field id, column
        std::map<std::string, std::string> row;
        Values values; // t1, t2, t3, e1, e2, spouse
        std::vector<std::string> errorFields;
    };
    // A number is reduced to its digits and dealt out by box size: "123-45-6700" becomes
    // 123456700, then 123, 45 and 6700. It makes no difference which box of the split is mapped,
    // and the error for a wrong count goes to the mapped one. A cell that is just one box's part,
    // such as "123" for t1, stays there. For the single box, "987-65-4321" fits as nine digits,
    // but "987-65-432" has only eight, so its ten characters are kept and exceed the limit.
    const Case cases[] = {
        {"one entry on the first box",
         {{"t1", "SSN"}},
         {{"SSN", "123-45-6700"}},
         {"123", "45", "6700", none, none, none},
         {}},
        {"one entry on a middle box",
         {{"t2", "SSN"}},
         {{"SSN", "123456700"}},
         {"123", "45", "6700", none, none, none},
         {}},
        {"the same column on every box",
         {{"t1", "SSN"}, {"t2", "SSN"}, {"t3", "SSN"}},
         {{"SSN", "123 45 6700"}},
         {"123", "45", "6700", none, none, none},
         {}},
        {"eight digits leave the boxes alone",
         {{"t1", "SSN"}},
         {{"SSN", "123-45-670"}},
         {none, none, none, none, none, none},
         {"t1"}},
        {"ten digits leave the boxes alone",
         {{"e1", "EIN"}},
         {{"EIN", "12-34567890"}},
         {none, none, none, none, none, none},
         {"e1"}},
        {"a blank cell empties every box",
         {{"t1", "SSN"}},
         {{"SSN", "  "}},
         {"", "", "", none, none, none},
         {}},
        {"an EIN in one column",
         {{"e1", "EIN"}},
         {{"EIN", "12-3456789"}},
         {none, none, none, "12", "3456789", none},
         {}},
        {"a column per part",
         {{"t1", "A"}, {"t2", "B"}, {"t3", "C"}},
         {{"A", "123"}, {"B", "45"}, {"C", "6700"}},
         {"123", "45", "6700", none, none, none},
         {}},
        {"one box's own part stays in that box",
         {{"t1", "A"}},
         {{"A", "123"}},
         {"123", none, none, none, none, none},
         {}},
        {"a single box takes the digits that fill it",
         {{"spouse", "Spouse"}},
         {{"Spouse", "987-65-4321"}},
         {none, none, none, none, none, "987654321"},
         {}},
        {"a single box keeps a value that does not fill it, too long for it",
         {{"spouse", "Spouse"}},
         {{"Spouse", "987-65-432"}},
         {none, none, none, none, none, "987-65-432"},
         {"spouse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BatchFieldMapping> mappings;
        for (const auto& field : fields) {
            // Stays empty for a field that the case does not map.
            std::string column;
            for (const auto& [id, mappedColumn] : c.mapping) {
                column = id == field.id ? mappedColumn : column;
            }
            // Unmapped entries are in the list too, as the wizard keeps them.
            mappings.push_back(mapped(field, column));
        }
        const BatchDataRow row(c.row);
        const auto index = batch::detail::mappingIndex(mappings);
        EXPECT_EQ(batch::detail::rowValues(fields, row, index), c.values);

        // The headers are taken from the row's own keys, so the table has just the columns the
        // case speaks of.
        std::vector<std::string> headers;
        for (const auto& [header, value] : c.row) {
            headers.push_back(header);
        }
        const auto results =
            BatchFormEngine::dryRun(fields, std::nullopt, tableOf(headers, {row}), mappings);
        ASSERT_EQ(results.size(), 1u);
        std::vector<std::string> errorFields;
        for (const auto& issue : results[0].issues) {
            // Only errors are collected, because they alone decide between ready and skipped.
            if (issue.severity == "error") {
                errorFields.push_back(issue.fieldID);
            }
        }
        EXPECT_EQ(errorFields, c.errorFields);
        EXPECT_EQ(results[0].status,
                  c.errorFields.empty() ? BatchRowStatus::ready : BatchRowStatus::skipped);
    }
}

// Boxes of nine characters that no profile field claims but whose labels name an SSN or EIN (a
// dependent's SSN on Form 1040, the petitioner's EIN on Form I-140, its screen-reader text when
// nothing is curated) take an SSN or EIN written with dashes as its digits. Other boxes, and
// values not written as an SSN or EIN, stay as they are, too long for the box.
TEST(BatchDryRun, ABoxLabelledAsAnSSNOrEINTakesTheDigitsOfOneWrittenWithDashes)
{
    struct Case {
        std::string label;
        std::string cell;
        std::string value;
        bool tooLong;
    };
    // The dashes have to match the label: "12-3456789" is written as an EIN, so an SSN box refuses
    // it although it has nine digits, and the reverse holds too. Kept as written, the values are
    // 10 or 11 characters long and exceed the limit of 9. "Reinstated since" has the letters "ein"
    // inside a word, which must not count as naming an EIN.
    const Case cases[] = {
        {"Dependent 1 - SSN", "123-45-6789", "123456789", false},
        {"Spouse's social security number", " 123-45-6789 ", "123456789", false},
        {"Part 1 - 4 Internal Revenue Service (IRS) Employer Identification Number (EIN)",
         "12-3456789", "123456789", false},
        {"Part 1. Information About the Person or Organization Filing This Petition. Other "
         "Information. 4. Enter Internal Revenue Service (I R S) Employer Identification Number "
         "(E I N). Must be 9 digits; no dashes.",
         "12-3456789", "123456789", false},
        {"Dependent 1 - SSN", "12-3456789", "12-3456789", true},
        {"Part 1 - 4 Employer Identification Number (EIN)", "123-45-6789", "123-45-6789", true},
        {"Receipt number", "123-45-6789", "123-45-6789", true},
        {"Reinstated since", "12-3456789", "12-3456789", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + " <- " + c.cell);
        auto box = batchField("box", "box", c.label);
        box.maxLength = 9;
        const std::vector<PDFFormField> fields = {box};
        const std::vector<BatchFieldMapping> mappings = {mapped(box, "Number")};
        const BatchDataRow row({{"Number", c.cell}});
        // The prepared value is checked apart from the status, so that a value passing for the
        // wrong reason would still be noticed.
        EXPECT_EQ(batch::detail::rowValues(fields, row, batch::detail::mappingIndex(mappings)),
                  std::vector<std::optional<std::string>>{c.value});
        const auto results =
            BatchFormEngine::dryRun(fields, std::nullopt, tableOf({"Number"}, {row}), mappings);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].status, c.tooLong ? BatchRowStatus::skipped : BatchRowStatus::ready);
    }
}

// The message names the column, the count found and the sizes of the boxes, but leaves out the
// number itself, since it is personal data. "123-45-670" has 3 + 2 + 3 = 8 digits.
TEST(BatchDryRun, AnIdentifierThatDoesNotSplitSaysWhyWithoutItsDigits)
{
    const auto fields = identifierBoxes();
    std::vector<BatchFieldMapping> mappings = {mapped(fields[0], "SSN")};
    const auto results = BatchFormEngine::dryRun(
        fields, std::nullopt, tableOf({"SSN"}, {{{"SSN", "123-45-670"}}}), mappings);
    ASSERT_EQ(results.size(), 1u);
    // One issue for the whole split, not one for each of its three boxes.
    ASSERT_EQ(results[0].issues.size(), 1u);
    EXPECT_EQ(results[0].issues[0].message,
              "SSN in column \"SSN\" has 8 digits; its boxes take exactly 9 (3, 2 and 4 digits), "
              "so they were left empty; row was not generated.");
}

// The field id holds é as one code point and the mapping id holds e followed by a combining
// accent. They differ in bytes but are the same text under Unicode, so they must match.
TEST(BatchDryRun, MappingIdsMatchFieldsUnderCanonicalEquivalence)
{
    auto box = batchField("0_pr\u00e9nom", "prenom", "Agree", Kind::checkbox());
    const std::vector<PDFFormField> fields = {box};
    const std::vector<BatchFieldMapping> mappings = {
        {"0_pre\u0301nom", "prenom", "Agree", "agree", 1.0, std::nullopt}};
    // The unreadable word serves as the probe: it can only cause a skip if the mapping reached the
    // check box.
    const auto results = BatchFormEngine::dryRun(
        fields, std::nullopt, tableOf({"agree"}, {{{"agree", "maybe"}}}), mappings);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, BatchRowStatus::skipped);
}

} // namespace
} // namespace orvane
