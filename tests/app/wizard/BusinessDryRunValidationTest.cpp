/*
 * Checks the validation of table rows against mapped form fields before a batch run, and the
 * summaries made from it. Rows come either straight from the validation or through the scheduler,
 * which posts the work to a background queue and its results to a main queue. The test queues hold
 * these calls until a test steps or drains them, so the states in between can be examined without
 * real threads. The resulting rows then feed the error list, the panel and the review status,
 * which must agree on what counts as an error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WizardTestQueues.h"
#include "app/wizard/BusinessDryRunValidation.h"
#include "core/batch/BatchFormEngine.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

namespace orvane::app {
namespace {

using test::PdfFixtureBuilder;

// A comb field of nine boxes and a check box, mapped from two columns.
BusinessDryRunInput combAndCheckBoxInput(std::vector<BatchDataRow> rows)
{
    PdfFixtureBuilder builder;
    builder.page();
    PdfFixtureBuilder::TextField code;
    code.name = "member_code";
    // The limit of nine characters is what the ten- and eleven-character codes in the tests below
    // exceed.
    code.maxLen = 9;
    code.flags = PdfFixtureBuilder::comb;
    builder.textField(code);
    PdfFixtureBuilder::CheckBox agree;
    agree.name = "agree";
    builder.checkBox(agree);
    const PdfDocument document = PdfDocument::fromBytes(builder.build());

    BusinessDryRunInput input;
    // The fields come from scanning the built PDF, so the mappings carry the IDs the scanner
    // assigns instead of invented ones.
    input.fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    input.table = std::make_shared<const BatchDataTable>(
        BatchDataTable{"people.csv", {"Code", "Agree"}, std::move(rows)});
    for (const PDFFormField& field : input.fields) {
        BatchFieldMapping mapping;
        mapping.fieldID = field.id;
        mapping.fieldName = field.fieldName;
        mapping.displayName = field.displayName;
        // Any field other than member_code is mapped to "Agree", which is enough for the two
        // fields built here. A third field would silently share that column.
        mapping.sourceColumn = field.fieldName == "member_code" ? "Code" : "Agree";
        mapping.score = 1;
        input.mappings.push_back(mapping);
    }
    return input;
}

// Makes a row with one issue per severity, all on field "f". The message repeats the severity and
// the row number, so rowWith(2, {"warning"}) carries "warning 2". An empty list gives a row
// without issues.
BatchRowResult rowWith(std::int64_t number, std::vector<std::string> severities)
{
    BatchRowResult row;
    row.rowNumber = number;
    for (const std::string& severity : severities) {
        row.issues.push_back({"f", severity, severity + " " + std::to_string(number)});
    }
    return row;
}

// A row's messages read as separate sentences, however each check words its own.
TEST(BusinessDryRunValidation, EachMessageOfARowEndsAsASentence)
{
    struct Case {
        std::string_view name;
        std::vector<std::string> messages;
        std::string line;
    };
    // A full stop is added only where a message does not already end as a sentence. A question
    // mark or a stop inside the closing quotation mark counts as an ending, while a bare closing
    // quotation mark does not and gets the stop after it.
    const std::vector<Case> cases = {
        {"bare phrases",
         {"Name is required", "Zip is required"},
         "Name is required. Zip is required."},
        {"sentence then phrase",
         {"Row was not generated.", "Name is required"},
         "Row was not generated. Name is required."},
        {"quoted sentence",
         {"Expected yes or no; received \"maybe.\"", "Is this right?"},
         "Expected yes or no; received \"maybe.\" Is this right?"},
        {"quotation without a stop",
         {"Received \"maybe\"", "Name is required"},
         "Received \"maybe\". Name is required."},
        {"an empty message adds nothing", {"", "Name is required"}, "Name is required."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchRowResult row;
        row.rowNumber = 1;
        for (const auto& message : c.messages) {
            row.issues.push_back({"f", "error", message});
        }
        EXPECT_EQ(BusinessDryRunValidation::errorMessage(row), c.line);
        // The same messages are turned into warnings to show that the panel's warning list builds
        // its line by the same rules as the error message.
        for (auto& issue : row.issues) {
            issue.severity = "warning";
        }
        const auto panel = BusinessDryRunValidation::panel(false, std::vector{row});
        ASSERT_EQ(panel.listedWarnings.size(), 1u);
        EXPECT_EQ(panel.listedWarnings[0].second, c.line);
    }
}

TEST(BusinessDryRunValidation, CombFieldTooLongAndInvalidCheckBoxAreErrorRows)
{
    // Row 1 is valid, row 2 has a code of ten characters, row 3 has an answer the check box does
    // not accept, and row 4 has both problems. Three of the four are therefore error rows.
    const BusinessDryRunInput input = combAndCheckBoxInput({
        {{"Code", "123456789"}, {"Agree", "yes"}},
        {{"Code", "1234567890"}, {"Agree", "no"}},
        {{"Code", "123456789"}, {"Agree", "maybe"}},
        {{"Code", "12345678901"}, {"Agree", "perhaps"}},
    });
    ASSERT_EQ(input.fields.size(), 2u);
    test::WizardTestQueues queues;
    BusinessDryRunScheduler scheduler(queues.backgroundPoster(), queues.mainPoster());
    bool validating = false;
    std::vector<BatchRowResult> stored;
    scheduler.onUpdate = [&](bool isValidating, std::vector<BatchRowResult> rows,
                             BusinessDryRunValidation::Summary) {
        validating = isValidating;
        // The update that announces the start carries no finished rows, so only the final one is
        // stored.
        if (!isValidating) {
            stored = std::move(rows);
        }
    };
    scheduler.refresh(input);
    // The flag is already set when refresh returns, before any queued work has run. The panel
    // shows the checking state from that moment.
    EXPECT_TRUE(validating);
    EXPECT_EQ(BusinessDryRunValidation::panel(validating, stored).kind,
              BusinessDryRunValidation::Panel::Kind::checking);
    queues.drain();
    ASSERT_FALSE(validating);
    ASSERT_EQ(stored.size(), 4u);

    const auto errors = BusinessDryRunValidation::errorRows(stored);
    ASSERT_EQ(errors.size(), 3u);
    // Row numbers start at 1 and count data rows, so the second row of the table is the first
    // error.
    EXPECT_EQ(errors[0].rowNumber, 2);
    const std::string tooLong = "Value exceeds this PDF field's maximum length of 9 characters; "
                                "row was not generated.";
    EXPECT_EQ(BusinessDryRunValidation::errorMessage(errors[0]), tooLong);
    // Only a part of the message is compared, which leaves the rest of the wording free to change.
    EXPECT_NE(BusinessDryRunValidation::errorMessage(errors[1]).find("received \"maybe\""),
              std::string::npos);
    // Both errors of one record are joined with one space.
    const std::string both = BusinessDryRunValidation::errorMessage(errors[2]);
    EXPECT_NE(both.find(tooLong + " "), std::string::npos);
    EXPECT_NE(both.find("received \"perhaps\"."), std::string::npos);

    const auto panel = BusinessDryRunValidation::panel(false, stored);
    EXPECT_EQ(panel.kind, BusinessDryRunValidation::Panel::Kind::errors);
    EXPECT_EQ(panel.errorRowCount, 3);
    EXPECT_EQ(panel.rowCount, 4);
    ASSERT_EQ(panel.listedErrors.size(), 3u);
    // A listed entry pairs the row number with the same text that errorMessage gives for the row.
    EXPECT_EQ(panel.listedErrors[0], std::make_pair(std::int64_t{2}, tooLong));
    EXPECT_FALSE(panel.showsMoreErrorsNote);

    // The last argument is the number of rows in the table. It equals the rows checked, so the
    // status rests on the errors alone: three error rows block the run.
    const auto review = BusinessDryRunValidation::reviewStatus(false, stored, 4);
    EXPECT_EQ(review.kind, BusinessDryRunValidation::ReviewStatus::Kind::blocked);
    EXPECT_EQ(review.count, 3);
}

// A dry run of many records hands the GUI thread its progress as one waiting call, not one call
// per record, so a large table never floods the window's event loop.
TEST(BusinessDryRunValidation, ProgressOfManyRecordsWaitsAsOneCall)
{
    std::vector<BatchDataRow> rows;
    for (int r = 0; r < 500; ++r) {
        rows.push_back({{"Code", "123456789"}, {"Agree", "yes"}});
    }
    test::WizardTestQueues queues;
    BusinessDryRunScheduler scheduler(queues.backgroundPoster(), queues.mainPoster());
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::size_t checked = 0;
    scheduler.onProgress = [&](std::int64_t done, std::int64_t total) {
        progress.emplace_back(done, total);
    };
    scheduler.onUpdate = [&](bool isValidating, std::vector<BatchRowResult> result,
                             BusinessDryRunValidation::Summary) {
        if (!isValidating) {
            checked = result.size();
        }
    };
    scheduler.refresh(combAndCheckBoxInput(std::move(rows)));
    // A refresh posts one background task for the whole table, not one per row.
    ASSERT_EQ(queues.background.size(), 1u);
    // The main queue is left untouched here, so whatever the worker posts piles up and can be
    // counted.
    queues.step(); // the whole dry run, on the worker
    // One progress call and the rows.
    EXPECT_EQ(queues.main.size(), 2u);
    queues.drain();
    EXPECT_EQ(checked, 500u);
    ASSERT_EQ(progress.size(), 1u);
    // The single waiting call delivers the latest count, 500 of 500, and not the count at the time
    // it was posted.
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{500}, std::int64_t{500}));
}

// With the template's bytes the check measures each value in its box: an address too long for
// its field is a warning of its row before the run, as the run's own row will say.
TEST(BusinessDryRunValidation, ValuesThatDoNotFitTheirBoxesAreWarnings)
{
    PdfFixtureBuilder builder;
    builder.page();
    // The box is 200 wide, from x 72 to 272, far too narrow for the text built below.
    builder.textField({.name = "address", .rect = {72, 700, 272, 720}});
    const std::string bytes = builder.build();
    const PdfDocument document = PdfDocument::fromBytes(bytes);
    BusinessDryRunInput input;
    input.fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    ASSERT_EQ(input.fields.size(), 1U);
    std::string address;
    // The phrase has 42 characters. Seven copies make 294, which is below 317, so an eighth is
    // added and the value ends at 336 characters.
    while (address.size() < 317) {
        address += "1234 Long Meadow Boulevard, Apartment 56, ";
    }
    input.table = std::make_shared<const BatchDataTable>(
        BatchDataTable{"people.csv", {"Address"}, {BatchDataRow{{"Address", address}}}});
    BatchFieldMapping mapping;
    mapping.fieldID = input.fields[0].id;
    mapping.fieldName = input.fields[0].fieldName;
    mapping.displayName = input.fields[0].displayName;
    mapping.sourceColumn = "Address";
    mapping.score = 1;
    input.mappings.push_back(mapping);

    // Without the template bytes nothing is measured, so the same value gives no warning. This
    // shows that the warning below comes from the box and not from another check.
    EXPECT_EQ(BusinessDryRunValidation::rows(input).at(0).warningCount(), 0);
    // These are the bytes the fields were scanned from, so the field IDs in the mapping still
    // match the template.
    input.templateBytes = std::make_shared<const std::string>(bytes);
    const auto rows = BusinessDryRunValidation::rows(input);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].warningCount(), 1);
    // Text that does not fit is a warning only, so the row does not count among the error rows.
    EXPECT_EQ(rows[0].errorCount(), 0);
}

TEST(BusinessDryRunValidation, PanelListsTenErrorRowsAndNotesMore)
{
    struct Case {
        std::string_view name;
        int errorRows;
        int warningRows;
        BusinessDryRunValidation::Panel::Kind kind;
        std::size_t listed;
        bool note;
    };
    // Ten is the limit of the list, so the note appears from the eleventh error row on. Rows with
    // warnings alone leave the panel ready.
    const Case cases[] = {
        {"ten errors", 10, 0, BusinessDryRunValidation::Panel::Kind::errors, 10, false},
        {"eleven errors", 11, 0, BusinessDryRunValidation::Panel::Kind::errors, 10, true},
        {"warnings only", 0, 2, BusinessDryRunValidation::Panel::Kind::ready, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BatchRowResult> rows;
        for (int i = 0; i < c.errorRows; ++i) {
            // Numbering by the current size keeps row numbers running from 1 across all the loops.
            rows.push_back(rowWith(static_cast<std::int64_t>(rows.size()) + 1, {"error"}));
        }
        for (int i = 0; i < c.warningRows; ++i) {
            rows.push_back(rowWith(static_cast<std::int64_t>(rows.size()) + 1, {"warning"}));
        }
        // A clean row at the end keeps the total apart from the error count. With eleven errors,
        // rowCount is 12 and only ten rows are listed.
        rows.push_back(rowWith(static_cast<std::int64_t>(rows.size()) + 1, {}));
        const auto panel = BusinessDryRunValidation::panel(false, rows);
        EXPECT_EQ(panel.kind, c.kind);
        EXPECT_EQ(panel.listedErrors.size(), c.listed);
        EXPECT_EQ(panel.showsMoreErrorsNote, c.note);
        EXPECT_EQ(panel.warningRowCount, c.warningRows);
        EXPECT_EQ(panel.rowCount, static_cast<std::int64_t>(rows.size()));
    }
}

// The warnings line points to a report the run writes later: the warnings themselves are listed
// with it now, ten rows at most, and errors on fields without a column are the mapping's.
TEST(BusinessDryRunValidation, PanelListsWarningRowsAndLeavesMappingErrorsOut)
{
    std::vector<BatchRowResult> rows;
    for (std::int64_t number = 1; number <= 12; ++number) {
        // Two warnings per row show that rows are counted and not issues: the count is 12, not 24.
        rows.push_back(rowWith(number, {"warning", "warning"}));
    }
    rows.push_back(rowWith(13, {"error"}));
    // The issue moves from "f" to a field ID that the calls below can name as unmapped.
    rows.back().issues.front().fieldID = "unmapped";
    // With the ID in the set, the only error belongs to the mapping and the panel is ready. The
    // call further down leaves the set out, and the same row counts as an error again.
    auto panel = BusinessDryRunValidation::panel(false, rows, {"unmapped"});
    EXPECT_EQ(panel.kind, BusinessDryRunValidation::Panel::Kind::ready);
    EXPECT_EQ(panel.warningRowCount, 12);
    ASSERT_EQ(panel.listedWarnings.size(), 10u);
    // Index 1 is row 2, and its two warnings are joined into one line.
    EXPECT_EQ(panel.listedWarnings[1],
              (std::pair<std::int64_t, std::string>{2, "warning 2. warning 2."}));

    panel = BusinessDryRunValidation::panel(false, rows);
    EXPECT_EQ(panel.kind, BusinessDryRunValidation::Panel::Kind::errors);
    EXPECT_EQ(panel.errorRowCount, 1);

    using Review = BusinessDryRunValidation::ReviewStatus;
    // The review status follows the same rule: it passes when the only error is on an unmapped
    // field and is blocked when that field is not named.
    EXPECT_EQ(BusinessDryRunValidation::reviewStatus(false, rows, 13, {"unmapped"}).kind,
              Review::Kind::passed);
    EXPECT_EQ(BusinessDryRunValidation::reviewStatus(false, rows, 13).kind, Review::Kind::blocked);

    // Read once on the worker, the same rows say the same.
    const auto summary = BusinessDryRunValidation::summarize(rows, {"unmapped"});
    EXPECT_EQ(summary.panel.kind, BusinessDryRunValidation::Panel::Kind::ready);
    EXPECT_EQ(summary.panel.warningRowCount, 12);
    // The panel compared with here was made without the unmapped ID, so the warning list does not
    // depend on that set.
    EXPECT_EQ(summary.panel.listedWarnings, panel.listedWarnings);
    // The summary still counts the row as an error row, although its panel leaves it out. The
    // field ID is kept separately, so the mapping's share can be told apart.
    EXPECT_EQ(summary.errorRows, 1u);
    EXPECT_EQ(summary.mappingErrorFieldIDs, std::set<std::string>{"unmapped"});
    // This overload works from the finished panel and needs no rows. The 13 rows checked match the
    // 13 expected, while 14 below does not.
    EXPECT_EQ(BusinessDryRunValidation::reviewStatus(summary.panel, 13).kind, Review::Kind::passed);
    EXPECT_EQ(BusinessDryRunValidation::reviewStatus(summary.panel, 14).kind, Review::Kind::none)
        << "a dry run of fewer rows than the table passes nothing";
}

TEST(BusinessDryRunValidation, OnlyTheNewestRunIsStored)
{
    test::WizardTestQueues queues;
    BusinessDryRunScheduler scheduler(queues.backgroundPoster(), queues.mainPoster());
    std::vector<std::pair<bool, std::size_t>> updates;
    scheduler.onUpdate = [&](bool isValidating, std::vector<BatchRowResult> rows,
                             BusinessDryRunValidation::Summary) {
        updates.emplace_back(isValidating, rows.size());
    };
    scheduler.refresh(combAndCheckBoxInput({{{"Code", "1"}}}));
    // The second refresh comes before the first run has left the queue. Tables of one and two rows
    // make it plain from the size whose result was delivered.
    scheduler.refresh(combAndCheckBoxInput({{{"Code", "1"}}, {{"Code", "2"}}}));
    queues.drain();
    // The first run's rows are dropped; validating stays on until the second ends.
    const std::vector<std::pair<bool, std::size_t>> expected = {{true, 0}, {true, 0}, {false, 2}};
    EXPECT_EQ(updates, expected);

    // Clearing the data drops a pending run; no task or table empties the rows at once.
    updates.clear();
    scheduler.refresh(combAndCheckBoxInput({{{"Code", "1"}}}));
    // Dropping the pending run produces no update of its own, so the drain that follows adds
    // nothing to the list.
    scheduler.invalidate();
    queues.drain();
    // No drain follows, so the {false, 0} entry must have been added during this call.
    scheduler.refresh(std::nullopt);
    const std::vector<std::pair<bool, std::size_t>> cleared = {{true, 0}, {false, 0}};
    EXPECT_EQ(updates, cleared);
}

TEST(BusinessDryRunValidation, VisualFieldsAndEmptyTables)
{
    BusinessDryRunInput visual;
    // No fields and no mappings are set, so there is nothing to check a value against, and each
    // table row still gets a result with its number and the message "Ready".
    visual.visualFieldsOnly = true;
    visual.table = std::make_shared<const BatchDataTable>(
        BatchDataTable{"people.csv", {"Name"}, {{{"Name", "Ada"}}, {{"Name", "Bo"}}}});
    const auto rows = BusinessDryRunValidation::rows(visual);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].rowNumber, 2);
    EXPECT_EQ(rows[1].message, "Ready");
    EXPECT_TRUE(rows[1].issues.empty());

    const std::vector<BatchRowResult> none;
    EXPECT_EQ(BusinessDryRunValidation::panel(false, none).kind,
              BusinessDryRunValidation::Panel::Kind::hidden);
    // Zero rows checked for a table of zero rows is a complete check and passes. The same empty
    // result for a table of three rows means the check has not covered it, so there is no status
    // yet.
    const auto review = BusinessDryRunValidation::reviewStatus(false, none, 0);
    EXPECT_EQ(review.kind, BusinessDryRunValidation::ReviewStatus::Kind::passed);
    EXPECT_EQ(review.count, 0);
    EXPECT_EQ(BusinessDryRunValidation::reviewStatus(false, none, 3).kind,
              BusinessDryRunValidation::ReviewStatus::Kind::none);
}

} // namespace
} // namespace orvane::app
