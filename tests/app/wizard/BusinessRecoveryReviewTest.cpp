/*
 * Checks how completed PDFs are compared with a template, gathered from folders and archives, and
 * turned into a preview with column choices and statistics. Most tests call BusinessRecoveryReview
 * directly, with made-up field ids where no real PDF is needed and with files written to temporary
 * folders where one is. One test goes through BusinessRecoveryInputsFlow instead: its work waits
 * in a manual worker, so the test connects to the chosen signal first, then calls choose, then
 * runs the worker. The tests share no state; each builds its own input with the helpers below.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WizardFixture.h"
#include "app/wizard/BusinessRecoveryInputsFlow.h"
#include "app/wizard/BusinessRecoveryReview.h"
#include "core/common/Error.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/FieldRecordBuilder.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane::app {
namespace {

// The ids follow the same pattern as those made by holding(), so the overlap of a template and a
// PDF depends only on the index ranges. A count of 5 gives 0_f0_72_700 to 0_f4_72_700.
std::vector<PDFFormField> templateFields(int count)
{
    std::vector<PDFFormField> fields;
    for (int i = 0; i < count; ++i) {
        fields.push_back(orvane::test::fieldRecord({.id = "0_f" + std::to_string(i) + "_72_700"}));
    }
    return fields;
}

// Holds the ids from `from` up to but not including `to`, plus the extra ones. With 0, 4 and one
// extra id the PDF has five fields, four of which a template of five shares.
BusinessRecoveryReview::ScannedPDF holding(std::string name, int from, int to,
                                           std::vector<std::string> extra = {})
{
    std::set<std::string> ids(extra.begin(), extra.end());
    for (int i = from; i < to; ++i) {
        ids.insert("0_f" + std::to_string(i) + "_72_700");
    }
    return {std::move(name), std::move(ids), false};
}

TEST(BusinessRecoveryReview, TemplateCheckNeedsEightyPercentOfTheTemplatesFields)
{
    using Scanned = BusinessRecoveryReview::ScannedPDF;
    struct Case {
        std::string_view name;
        int templateCount;
        std::vector<Scanned> pdfs;
        bool matches;
        std::string message;
        std::vector<std::string> arguments;
        // Empty unless a case sets it, so only the case with PDFs that did not open has to spell
        // it out.
        std::string detail = {};
    };
    // The message is compared before its arguments are filled in, so the placeholder and the
    // doubled percent sign stay in the expected text.
    const std::string passed = "Template check passed. Minimum field overlap: %@%%.";
    const std::string mismatch = "Template mismatch below 80%% field overlap: %@. Choose PDFs "
                                 "created from this template.";
    // Overlap is the share of the template's ids found in a PDF, and the lowest share decides. A
    // field that moved has another id and counts as missing: 4 of 5 gives 80 and just passes, 3 of
    // 5 gives 60 and fails. With 8 of 8 and 7 of 8 the lowest is 87.5, reported as 88. An empty
    // set is a PDF that opened without fields, a mismatch; nullopt is one that did not open, and
    // that outweighs a full match beside it.
    const Case cases[] = {
        {"one of five moved", 5, {holding("a.pdf", 0, 4, {"0_f4_90_700"})}, true, passed, {"80"}},
        {"two of five moved", 5, {holding("a.pdf", 0, 3)}, false, mismatch, {"a.pdf"}},
        {"two mismatches in order",
         5,
         {holding("a.pdf", 0, 1), holding("ok.pdf", 0, 5), holding("b.pdf", 0, 2)},
         false,
         mismatch,
         {"a.pdf, b.pdf"}},
        {"seven of eight rounds half up",
         8,
         {holding("a.pdf", 0, 8), holding("b.pdf", 0, 7)},
         true,
         passed,
         {"88"}},
        {"extra fields do not lower it",
         2,
         {holding("a.pdf", 0, 2, {"1_x_0_0"})},
         true,
         passed,
         {"100"}},
        {"no fields at all",
         2,
         {Scanned{"empty.pdf", std::set<std::string>{}, false}},
         false,
         mismatch,
         {"empty.pdf"}},
        {"PDFs that did not open are named",
         2,
         {Scanned{"bad.pdf", std::nullopt, false}, holding("a.pdf", 0, 2),
          Scanned{"worse.pdf", std::nullopt, false}},
         false,
         "One or more selected PDFs could not be opened.",
         {},
         "(bad.pdf, worse.pdf)"},
        {"template without fields",
         0,
         {holding("a.pdf", 0, 2)},
         false,
         "Open an AcroForm PDF template before selecting completed PDFs.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = templateFields(c.templateCount);
        const auto result = BusinessRecoveryReview::compatibility(fields, c.pdfs);
        EXPECT_EQ(result.matchesTemplate, c.matches);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.arguments, c.arguments);
        EXPECT_EQ(result.detail, c.detail);
    }
}

// A completed PDF protected by a password shows no fields until unlocked: it is named among the
// PDFs that could not be opened, not as a template mismatch.
TEST(BusinessRecoveryReview, APasswordProtectedPDFIsNotOpened)
{
    const orvane::test::TempDir folder;
    orvane::test::PdfFixtureBuilder form;
    form.page();
    form.textField({.name = "note", .value = "n"});
    const auto open = form.writeTo(folder / "open.pdf");
    // The password stays with the builder for everything it makes from here on, so the open copy
    // has to be written before this line.
    form.encryptWithUserPassword("pw");
    const auto locked = form.writeTo(folder / "locked.pdf");
    // The template's fields come from open.pdf itself. That file therefore matches in full, and
    // only the locked one can make the check fail.
    const auto fields =
        PDFFormScanner::scan(PdfDocument::open(open), orvane::test::shippedCatalogue());
    const std::vector<std::filesystem::path> pdfs = {open, locked};
    const auto result = BusinessRecoveryReview::evaluateRecoveryCompatibility(fields, pdfs);
    EXPECT_FALSE(result.matchesTemplate);
    EXPECT_EQ(result.message, "One or more selected PDFs could not be opened.");
    EXPECT_EQ(result.detail, "(locked.pdf)");
    // The locked name is also kept in a list of its own, bare, apart from the bracketed detail
    // text that covers PDFs that did not open.
    EXPECT_EQ(result.lockedNames, std::vector<std::string>{"locked.pdf"});
}

// "Select Completed PDFs" on a folder and a ZIP archive that each hold a PDF protected by a
// password beside PDFs of the template: the check names them as locked, never as a template
// mismatch, and no preview is made.
TEST(BusinessRecoveryReview, ChoosingPDFsNamesThePasswordProtectedOnesAsLocked)
{
    const orvane::test::TempDir folder;
    std::filesystem::create_directories(folder / "chosen");
    std::filesystem::create_directories(folder / "tmp");
    orvane::test::PdfFixtureBuilder form;
    form.page();
    form.textField({.name = "note", .value = "n"});
    const auto open = form.writeTo(folder / "chosen" / "open.pdf");
    // These bytes are taken before the password is set, so the archive can hold an open copy too.
    // The build() call for inner-locked.pdf comes after it and gives a protected one.
    const std::string openBytes = form.build();
    form.encryptWithUserPassword("pw");
    form.writeTo(folder / "chosen" / "locked.pdf");
    const auto archive = folder.write(
        "more.zip",
        orvane::test::rawZip({{"inner-open.pdf", openBytes}, {"inner-locked.pdf", form.build()}}));
    const auto fields =
        PDFFormScanner::scan(PdfDocument::open(open), orvane::test::shippedCatalogue());

    app::test::ManualWorker worker;
    BusinessRecoveryInputsFlow flow(worker);
    // Stays empty if the signal is never emitted; the ASSERT below then stops the test before the
    // value is read.
    std::optional<BusinessRecoveryChoice> chosen;
    QObject::connect(&flow, &BusinessRecoveryInputsFlow::chosen,
                     [&](const BusinessRecoveryChoice& choice) { chosen = choice; });
    flow.choose({folder / "chosen", archive}, fields, std::nullopt, nullptr, folder / "tmp");
    worker.runAll();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_FALSE(chosen->matchesTemplate);
    EXPECT_EQ(chosen->recovery, nullptr);
    const std::string message = chosen->compatibilityMessage.toStdString();
    EXPECT_EQ(message.find("Template mismatch"), std::string::npos) << message;
    EXPECT_NE(message.find("One or more selected PDFs could not be opened."), std::string::npos)
        << message;
    // The names follow the order of the inputs: the folder's file first, then the archive's entry
    // by its own name.
    EXPECT_NE(message.find("Locked with a password: locked.pdf, inner-locked.pdf."),
              std::string::npos)
        << message;
}

TEST(BusinessRecoveryReview, ColumnSelectionAndExportNames)
{
    std::set<std::string> selected{"Name", "City"};
    BusinessRecoveryReview::setColumnSelected(selected, "City", false);
    BusinessRecoveryReview::setColumnSelected(selected, "Zip", true);
    EXPECT_EQ(selected, (std::set<std::string>{"Name", "Zip"}));
    EXPECT_TRUE(BusinessRecoveryReview::isColumnSelected(selected, "Zip"));
    EXPECT_FALSE(BusinessRecoveryReview::isColumnSelected(selected, "City"));

    struct Case {
        std::string_view name;
        std::string typed;
        std::optional<std::string> stored;
        std::string shown;
    };
    // A typed name is stored exactly as typed, outer spaces included. Text made only of white
    // space, or equal to the column's own name, takes the alias away instead.
    const Case cases[] = {
        {"new name", "Full name", "Full name", "Full name"},
        {"spaces kept as typed", "  Full name ", "  Full name ", "  Full name "},
        {"only spaces removes it", "   ", std::nullopt, "Name"},
        {"line breaks count as blank", "\n\t", std::nullopt, "Name"},
        {"the column's own name removes it", "Name", std::nullopt, "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Name starts with an alias so that both replacing and removing it can be seen, and City's
        // entry has to survive either.
        std::map<std::string, std::string> aliases{{"Name", "Old"}, {"City", "Town"}};
        BusinessRecoveryReview::setColumnAlias(aliases, "Name", c.typed);
        const auto found = aliases.find("Name");
        // Looks into the map itself, because columnAlias shows "Name" both when there is no entry
        // and when an entry holds that same text. Only a missing entry counts as removed.
        EXPECT_EQ(found == aliases.end() ? std::nullopt : std::optional(found->second), c.stored);
        EXPECT_EQ(BusinessRecoveryReview::columnAlias(aliases, "Name"), c.shown);
        EXPECT_EQ(aliases.at("City"), "Town");
    }
}

// Builds three rows, the second with an empty amount. Only Amount gets a field record, so the
// sensitive flag can reach that column and never Name.
BatchRecoveryResult recoveredAmounts(bool sensitiveAmount)
{
    BatchRecoveryResult result;
    result.columns = {"Amount", "Name"};
    const std::vector<std::pair<std::string, std::string>> values = {
        {"10.50", "Ada"}, {"", "Bo"}, {"4", "Cy"}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        BatchRecoveredRow row;
        row.rowNumber = static_cast<std::int64_t>(i) + 1;
        row.values = {{"Amount", values[i].first}, {"Name", values[i].second}};
        BatchRecoveredField amount;
        amount.columnName = "Amount";
        amount.isSensitive = sensitiveAmount;
        row.fields.push_back(amount);
        result.rows.push_back(row);
    }
    return result;
}

// Two of three amounts are filled, which is 66.67 percent; the fill rate drops the fraction and
// gives 66, unlike the template check, which rounds up from a half. The total of 10.50 and 4 is
// written as 14.5, without the trailing zero.
TEST(BusinessRecoveryReview, StatisticsOfOneColumn)
{
    const auto plain = BusinessRecoveryReview::statistics(recoveredAmounts(false), "Gone", true);
    EXPECT_EQ(plain.column, "Amount"); // an unknown choice falls back to the first column
    EXPECT_TRUE(plain.numeric);
    EXPECT_EQ(plain.summary.recordCount, 3);
    EXPECT_EQ(plain.summary.filledCount, 2);
    EXPECT_EQ(plain.fillRate, 66);
    ASSERT_TRUE(plain.summary.total);
    EXPECT_EQ(RecoveryStatistics::text(*plain.summary.total), "14.5");

    // A sensitive column gives counts only, even with "Treat as numbers" on.
    const auto hidden = BusinessRecoveryReview::statistics(recoveredAmounts(true), "Amount", true);
    EXPECT_TRUE(hidden.sensitive);
    EXPECT_FALSE(hidden.numeric);
    EXPECT_FALSE(hidden.summary.total);
    EXPECT_TRUE(hidden.summary.categories.empty());
    EXPECT_EQ(hidden.fillRate, 66);

    // Sensitivity is decided per column: Amount is marked here, yet Name still lists its values.
    // Ada, Bo and Cy each form a category.
    const auto names = BusinessRecoveryReview::statistics(recoveredAmounts(true), "Name", false);
    EXPECT_FALSE(names.sensitive);
    EXPECT_EQ(names.summary.categories.size(), 3u);
}

TEST(BusinessRecoveryReview, GatheringKeepsOrderAndCleansUpAfterAFailure)
{
    const orvane::test::TempDir home;
    const orvane::test::TempDir temporary;
    orvane::test::PdfFixtureBuilder builder;
    builder.page();
    const std::string pdf = builder.build();
    std::filesystem::create_directory(home / "folder");
    // Written as b before a, so the expected order below can't come from the order of writing.
    builder.writeTo(home / "folder" / "b.pdf");
    builder.writeTo(home / "folder" / "a.pdf");
    const auto zip = home.write("more.zip", orvane::test::rawZip({{"c.pdf", pdf}}));

    const std::vector<std::filesystem::path> good = {home / "folder", zip};
    const auto gathered = BusinessRecoveryReview::gather(good, temporary.path());
    ASSERT_EQ(gathered.pdfURLs.size(), 3u);
    EXPECT_EQ(gathered.pdfURLs[0].filename(), "a.pdf");
    EXPECT_EQ(gathered.pdfURLs[1].filename(), "b.pdf");
    EXPECT_EQ(gathered.pdfURLs[2].filename(), "c.pdf");
    // Only the archive had to be unpacked, so it alone adds a temporary root. After success the
    // unpacked PDF is still on disk, and temporaryRoots tells the caller what there is to remove.
    ASSERT_EQ(gathered.temporaryRoots.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(gathered.pdfURLs[2]));

    // A second archive that cannot be loaded leaves nothing of the first behind.
    const auto hostile = home.write("hostile.zip", orvane::test::rawZip({{"../x.pdf", pdf}}));
    const orvane::test::TempDir other;
    // The good archive stands first, so there is something to undo when the second one is refused
    // for its ".." entry name. The folder must be empty again although gather left by an exception
    // and returned no roots.
    const std::vector<std::filesystem::path> bad = {zip, hostile};
    EXPECT_THROW(BusinessRecoveryReview::gather(bad, other.path()), Error);
    EXPECT_TRUE(std::filesystem::is_empty(other.path()));
}

// One unreadable PDF fails the whole preview, even with a good one before it, and the error
// carries the file's name without its folder.
TEST(BusinessRecoveryReview, PreviewNamesTheFileItCannotRead)
{
    const orvane::test::TempDir home;
    orvane::test::PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "name", .value = "Ada"});
    const std::vector<std::filesystem::path> pdfs = {builder.writeTo(home / "good.pdf"),
                                                     home.write("broken.pdf", "not a pdf")};
    // A plain try block is used because domain, code and text are all checked. FAIL() leaves the
    // test at once if nothing is thrown.
    try {
        (void)BusinessRecoveryReview::preview(pdfs, std::nullopt, orvane::test::shippedCatalogue());
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk");
        EXPECT_EQ(error.code(), 4);
        EXPECT_STREQ(error.what(), "Could not read broken.pdf.");
    }
    // Narrows the span to good.pdf. That it now succeeds shows that the error above came from the
    // second file and not from the setup.
    const auto result = BusinessRecoveryReview::preview(std::span(pdfs).first(1), std::nullopt,
                                                        orvane::test::shippedCatalogue());
    EXPECT_EQ(result.recoveredDocuments, 1);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_FALSE(result.columns.empty());
}

} // namespace
} // namespace orvane::app
