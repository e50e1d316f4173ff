/*
 * Checks the wizard's data step: reading tables, packages and archives, choosing a worksheet and
 * header row, and what the session keeps when a read succeeds, fails or is overtaken. importData
 * and preview are called directly, while the other paths go through WizardFixture, whose session
 * is changed by the frame's models. A read started through the frame sets isImporting and queues a
 * job on the fixture's worker; its table or error appears only after worker.runAll(). Tests that
 * look at mappings made by an import open a PDF template first, because columns are matched to its
 * fields.
 */
#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/common/Error.h"

#include "WizardFixture.h"
#include "support/XlsxFixtureBuilder.h"
#include "support/ZipFixtureBuilder.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

using test::WizardFixture;
using Layout = BusinessDataLayout;

// Keeps the sheets in the order given, which matters because the import's choice and list of
// worksheets are checked against it. At most two sheets can be marked hidden, by name.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& sheets,
                     std::optional<std::string> hiddenSheet = std::nullopt,
                     std::optional<std::string> otherHiddenSheet = std::nullopt)
{
    orvane::test::XlsxFixture fixture;
    for (const auto& [name, data] : sheets) {
        orvane::test::XlsxSheetFixture sheet;
        sheet.name = name;
        sheet.sheetData = data;
        // An empty optional never equals a string, so a sheet stays visible unless a caller names
        // it.
        if (hiddenSheet == name || otherHiddenSheet == name) {
            sheet.state = "hidden";
        }
        fixture.sheets.push_back(sheet);
    }
    return orvane::test::xlsxArchive(fixture);
}

// Numbers the rows upwards from `first`, so a block can be placed further down a sheet. Three
// lines with first = 3 become rows 3, 4 and 5, ready to be joined to a block that fills rows 1 and
// 2.
std::string rows(std::initializer_list<std::vector<std::string>> lines, int first = 1)
{
    std::string data;
    int number = first;
    for (const auto& line : lines) {
        data += orvane::test::inlineRow(number++, line);
    }
    return data;
}

// A package whose primary data file is `name`.
std::string packageBytes(const std::string& name, std::string_view data)
{
    BusinessPackageManifest manifest;
    manifest.templateFingerprint = "sha256:unknown";
    manifest.primaryDataFile = name;
    // Data and report name the same file, because it is the only one put into the archive.
    manifest.reportFile = name;
    BusinessColumnMappingFile mapping;
    // Manifest and mapping carry the same fingerprint, so the two parts of the package agree with
    // each other about the template.
    mapping.templateFingerprint = manifest.templateFingerprint;
    return BusinessPackageArchive::archiveData(manifest, mapping, {{name, std::string(data)}});
}

// Every kind of input the data step reads, in both layouts.
TEST(BusinessWizardDataStepModel, ImportsEveryInputKind)
{
    struct Case {
        std::string_view name;
        std::string file;
        std::string bytes;
        Layout layout;
        std::vector<std::string> headers;
        std::int64_t rowCount;
        std::string description;
        bool package = false;
    };
    // Without a byte-order mark the engine tells the byte order from the zero bytes of the
    // delimiters and line breaks.
    std::string utf16;
    // Puts a zero byte after each ASCII character, which is UTF-16 with the low byte first: "N"
    // becomes 4E 00. No byte-order mark is written.
    for (char ch : std::string("Name\nAda\n")) {
        utf16 += ch;
        utf16 += '\0';
    }
    // The layout decides what a ZIP means: with many records per file it is read as a business
    // package, with one record per file each entry gives one row. The quoted "Lin, Bo" must stay
    // one value, or its row would have three cells for two headers. In the TXT case the tab
    // separates, so the comma in "Paris, France" is plain text. The upper-case endings show that
    // the file type is found without regard to case, while the description keeps the name as
    // written.
    const std::vector<Case> cases = {
        {"UTF-16 without a byte-order mark",
         "wide.csv",
         utf16,
         Layout::multipleRecordsPerFile,
         {"Name"},
         1,
         "1 records imported from wide.csv"},
        {"CSV",
         "people.csv",
         "Name,Email\nAda,ada@example.com\n\"Lin, Bo\",bo@example.com\n",
         Layout::multipleRecordsPerFile,
         {"Name", "Email"},
         2,
         "2 records imported from people.csv"},
        {"TSV",
         "people.tsv",
         "Name\tEmail\nAda\tada@example.com\n",
         Layout::multipleRecordsPerFile,
         {"Name", "Email"},
         1,
         "1 records imported from people.tsv"},
        {"tab-delimited TXT",
         "people.txt",
         "Name\tCity\nAda\tParis, France\n",
         Layout::multipleRecordsPerFile,
         {"Name", "City"},
         1,
         "1 records imported from people.txt"},
        {"upper-case CSV",
         "PEOPLE.CSV",
         "Name\nAda\n",
         Layout::multipleRecordsPerFile,
         {"Name"},
         1,
         "1 records imported from PEOPLE.CSV"},
        {"XLSX",
         "people.xlsx",
         workbook({{"People", rows({{"Name", "Email"}, {"Ada", "ada@example.com"}})}}),
         Layout::multipleRecordsPerFile,
         {"Name", "Email"},
         1,
         "1 records imported from people.xlsx, worksheet People."},
        {"business package",
         "Recovered-Data.ZIP",
         packageBytes("data.csv", "Name\nAda\nBo\n"),
         Layout::multipleRecordsPerFile,
         {"Name"},
         2,
         "2 records imported from Recovered-Data.ZIP",
         true},
        {"ZIP of one-record files",
         "people.zip",
         orvane::test::rawZip({{.name = "b.csv", .payload = "Name,Email\nBo,bo@example.com\n"},
                               {.name = "a.csv", .payload = "Name,Email\nAda,a@example.com\n"}}),
         Layout::oneRecordPerFile,
         {"Name", "Email"},
         2,
         "2 records from 2 one-person files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        const auto path = f.folder.write(c.file, c.bytes);
        const auto outcome =
            BusinessWizardDataStepModel::importData(path, c.layout, f.folder / "tmp");
        EXPECT_EQ(outcome.table.headers, c.headers);
        EXPECT_EQ(outcome.table.rowCount(), c.rowCount);
        EXPECT_EQ(outcome.sourceDescription, c.description);
        EXPECT_EQ(outcome.packageContents.has_value(), c.package);
        // is_empty throws for a path that does not exist, so this also needs the tmp folder itself
        // to be there still, with nothing in it.
        EXPECT_TRUE(std::filesystem::is_empty(f.folder / "tmp")) << "nothing left unpacked";
    }
}

// Bad input gets its reader's sentence.
TEST(BusinessWizardDataStepModel, RefusesBadInputWithItsSentence)
{
    struct Case {
        std::string_view name;
        std::string file;
        std::string bytes;
        Layout layout;
        std::string sentence; // a part of it
    };
    // In the Latin-1 case the byte E9 would begin a three-byte sequence in UTF-8, but a line break
    // follows, so the text can't be valid. The field guide case shows that a worksheet of that
    // name does not count as data, even when it has rows and is the only one.
    const std::vector<Case> cases = {
        {"unclosed quote", "bad.csv", "Name,Email\n\"Ada,ada@example.com\n",
         Layout::multipleRecordsPerFile, "quote"},
        {"Latin-1 text", "latin.csv", "Name\ncaf\xE9\n", Layout::multipleRecordsPerFile,
         "latin.csv is not saved as UTF-8 text"},
        {"semicolons", "people.csv", "Name;Email\nAda;ada@example.com\n",
         Layout::multipleRecordsPerFile, "people.csv separates its values with semicolons (;)."},
        {"Markdown", "notes.md", "# Notes\n", Layout::multipleRecordsPerFile,
         "Import a CSV, TSV, TXT, or XLSX data table. Markdown and document files are not valid "
         "batch data."},
        {"XLSX with a DOCTYPE", "evil.xlsx",
         orvane::test::rawZip(
             {{.name = "[Content_Types].xml", .payload = "<?xml version=\"1.0\"?><Types/>"},
              {.name = "xl/workbook.xml",
               .payload = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM "
                          "\"file:///etc/passwd\">]><workbook>&e;</workbook>"}}),
         Layout::multipleRecordsPerFile, ""},
        {"workbook of only a field guide", "guide.xlsx",
         workbook({{"Field Guide", rows({{"Field Name"}, {"Name"}})}}),
         Layout::multipleRecordsPerFile,
         "This workbook has no non-empty worksheet available for import."},
        {"one-record ZIP with a '..' entry", "people.zip",
         orvane::test::rawZip({{.name = "../a.csv", .payload = "Name\nAda\n"}}),
         Layout::oneRecordPerFile, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        const auto path = f.folder.write(c.file, c.bytes);
        try {
            BusinessWizardDataStepModel::importData(path, c.layout, f.folder / "tmp");
            // Records the failure without leaving the test, so the check for escaped files and the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.sentence), std::string::npos)
                << error.what();
            EXPECT_FALSE(std::string(error.what()).empty());
        }
        // Unpacking goes to tmp inside this folder, so an entry named ../a.csv would land exactly
        // here if its path were followed.
        EXPECT_FALSE(std::filesystem::exists(f.folder / "a.csv")) << "nothing escaped";
    }
}

// Covers a workbook with a title above its real header, helper sheets and a hidden sheet, first as
// a direct import and then as reloads through the frame. Each reload is queued, so the session
// shows its result only after the worker has run.
TEST(BusinessWizardDataStepModel, WorkbookOffersSheetsAndHeaderRows)
{
    WizardFixture f;
    // The title takes row 1 and row 2 holds only an empty cell. Together with the data from row 3
    // on, this gives a sheet where row 2 can't be offered as a header.
    std::string title = rows({{"Quarterly people list"}, {""}});
    std::string data = rows({{"Name", "Email"}, {"Ada", "a@x.org"}, {"Bo", "b@x.org"}}, 3);
    // Thirty filled rows, so that the list of header rows for this sheet is ended by
    // maximumHeaderRowChoices.
    std::string wide;
    for (int r = 1; r <= 30; ++r) {
        wide += orvane::test::inlineRow(r, {"v" + std::to_string(r)});
    }
    // A hidden first sheet of lookups is offered, marked, after the visible ones, never chosen.
    const auto path = f.folder.write(
        "people.xlsx", workbook({{"Lookups", rows({{"Code", "State"}, {"CA", "California"}})},
                                 {"Field Guide", rows({{"x"}})},
                                 {"_FormsMapping", rows({{"x"}})},
                                 {"People", title + data},
                                 {"Wide", wide}},
                                "_FormsMapping", "Lookups"));
    const auto outcome = BusinessWizardDataStepModel::importData(
        path, Layout::multipleRecordsPerFile, f.folder.path());
    // Field Guide and _FormsMapping are left out whether visible or hidden. Lookups is first in
    // the workbook but comes last here, because visible sheets go before hidden ones.
    EXPECT_EQ(outcome.availableSheetNames, (std::vector<std::string>{"People", "Wide", "Lookups"}));
    EXPECT_EQ(outcome.hiddenSheetNames, std::vector<std::string>{"Lookups"});
    EXPECT_EQ(outcome.selectedSheetName, "People");
    // Row 2 is blank and skipped, and the numbers are those of the sheet, not positions in the
    // list. The first filled row is chosen by default, although it is only the title.
    EXPECT_EQ(outcome.availableHeaderRows, (std::vector<std::int64_t>{1, 3, 4, 5}));
    EXPECT_EQ(outcome.selectedHeaderRow, 1);
    EXPECT_EQ(outcome.selectedDataURL, path);

    // The user picks row 3 as header row, then another worksheet: that worksheet's own rows are
    // offered, its first one chosen.
    f.openPdf({test::textField("0_name", "name", "Name")});
    f.frame->data().applyDataImport(outcome);
    // Row 3 becomes the header, so rows 4 and 5 are the two records. The call only queues the
    // reload; the table changes when the worker runs.
    f.frame->data().selectHeaderRow(3);
    EXPECT_TRUE(f.session.isImporting);
    f.worker.runAll();
    EXPECT_FALSE(f.session.isImporting);
    ASSERT_TRUE(f.session.table);
    EXPECT_EQ(f.session.table->headers, (std::vector<std::string>{"Name", "Email"}));
    EXPECT_EQ(f.session.table->rowCount(), 2);
    // Compares the first 43 characters only, which end inside the word "worksheet"; how the
    // sentence goes on is left open.
    EXPECT_EQ(f.session.dataSourceDescription.substr(0, 43),
              "2 records imported from people.xlsx, worksh");
    // The reload also matches columns to the template's fields again: Name exists as a column only
    // since row 3 became the header.
    EXPECT_EQ(f.frame->review().mappingSelection("0_name"), "Name");

    f.frame->data().selectSheet("Wide");
    EXPECT_TRUE(f.session.availableHeaderRows.empty()) << "no row of the sheet left is offered";
    f.worker.runAll();
    EXPECT_EQ(f.session.table->headers, std::vector<std::string>{"v1"});
    ASSERT_EQ(f.session.availableHeaderRows.size(),
              BusinessWizardDataStepModel::maximumHeaderRowChoices);
    EXPECT_EQ(f.session.availableHeaderRows.front(), 1);
    EXPECT_EQ(f.session.selectedHeaderRow, 1);

    // Both reloads are queued before the worker runs. The first, for row 5 of Wide, still runs but
    // its result is dropped, so Lookups is shown. A hidden sheet can be picked by hand even though
    // it is never the default.
    f.frame->data().selectHeaderRow(5);
    f.frame->data().selectSheet("Lookups");
    f.worker.runAll();
    EXPECT_EQ(f.session.table->headers, (std::vector<std::string>{"Code", "State"}))
        << "only the newest reload is kept";
    EXPECT_EQ(f.session.availableHeaderRows, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(f.session.hiddenSheetNames, std::vector<std::string>{"Lookups"});

    // Coming back to People starts again at its first filled row; the row 3 picked earlier is not
    // remembered. The headers therefore equal those of the first import.
    f.frame->data().selectSheet("People");
    f.worker.runAll();
    EXPECT_EQ(f.session.availableHeaderRows, (std::vector<std::int64_t>{1, 3, 4, 5}));
    EXPECT_EQ(f.session.table->headers, outcome.table.headers);
}

TEST(BusinessWizardDataStepModel, AFailedReloadKeepsThePreviousTable)
{
    WizardFixture f;
    const auto path = f.folder.write(
        "people.xlsx", workbook({{"People", rows({{"Name"}, {"Ada"}})}, {"Short", rows({{"A"}})}}));
    f.frame->data().applyDataImport(BusinessWizardDataStepModel::importData(
        path, Layout::multipleRecordsPerFile, f.folder.path()));
    // Takes the second of the sheet's two rows as header, so "Ada" becomes a column name. That
    // sets this table apart from the one first imported, and the checks below can tell which of
    // them was kept.
    f.frame->data().selectHeaderRow(2);
    f.worker.runAll();
    // A header row past the sheet's end.
    f.frame->data().selectHeaderRow(9);
    f.worker.runAll();
    ASSERT_TRUE(f.view().errorMessage);
    EXPECT_FALSE(f.session.isImporting);
    EXPECT_EQ(f.session.table->headers, std::vector<std::string>{"Ada"});
    // The chosen row stays at 9 after the failure while the table is still the one read with row 2
    // as its header.
    EXPECT_EQ(f.session.selectedHeaderRow, 9);

    // The file vanished: the reader's sentence, the table stays.
    f.frame->dismissError();
    // A reload reads the workbook from disk again, so removing the file makes the next one fail.
    // The earlier error was dismissed first; otherwise its message would satisfy the check below.
    std::filesystem::remove(path);
    f.frame->data().selectSheet("Short");
    f.worker.runAll();
    EXPECT_TRUE(f.view().errorMessage);
    EXPECT_EQ(f.session.table->headers, std::vector<std::string>{"Ada"});
}

// Each case acts between queuing the read and running it. The job runs in any event, so what is
// tested is whether its result still reaches the session.
TEST(BusinessWizardDataStepModel, ImportRunsInTheBackgroundAndCanBeCancelled)
{
    struct Case {
        std::string_view name;
        // Runs while the read is pending; `applied` tells whether the table may still arrive
        // afterwards.
        std::function<void(WizardFixture&)> meanwhile;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"left alone", [](WizardFixture&) {}, true},
        {"Cancel", [](WizardFixture& f) { f.frame->data().cancelImport(); }, false},
        {"Clear Imported Data", [](WizardFixture& f) { f.frame->data().clearImportedData(); },
         false},
        {"a new workflow", [](WizardFixture& f) { f.frame->reset(BusinessWizardTask::recover); },
         false},
        {"another template",
         [](WizardFixture& f) { f.openPdf({test::textField("n", "n", "N")}, "other.pdf"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        f.openPdf({test::textField("0_name", "name", "Name")});
        f.session.draft.task = BusinessWizardTask::generate;
        // A confirmation left over from an earlier table. It must not carry over to the new one,
        // which may have a different number of records.
        f.session.largeBatchConfirmed = true;
        f.session.mappingTemplateMessage = "old";
        const auto path = f.folder.write("people.csv", "Name\nAda\n");
        f.frame->data().importChosenData(path);
        EXPECT_TRUE(f.session.isImporting);
        // One job is waiting and the call has already returned, so the reading has not been done
        // on the caller's side.
        EXPECT_EQ(f.worker.pending(), 1u);
        c.meanwhile(f);
        f.worker.runAll();
        EXPECT_FALSE(f.session.isImporting);
        // The worker has run the job in every case, yet a dropped result leaves neither a table
        // nor, as checked below, an error.
        EXPECT_EQ(f.session.table != nullptr, c.applied);
        if (c.applied) {
            EXPECT_FALSE(f.session.largeBatchConfirmed) << "confirmed for the earlier table";
        }
        EXPECT_FALSE(f.view().errorMessage);
    }
}

// What a reader left out of the table shows with the load's description: for a workbook, for
// another of its worksheets, and for a package whose data is a workbook (it has no findings of
// its own).
TEST(BusinessWizardDataStepModel, TheLoadShowsWhatTheReaderLeftOut)
{
    // Row 1 is the header, so rows 2 to 20001 hold the 20000 records allowed, and row 20002 is the
    // one record too many.
    const std::string cut =
        "1 record from row 20002 on was not imported; a worksheet holds at most 20000 records.";
    std::string many = orvane::test::inlineRow(1, {"Name"});
    // Writes rows 2 to 20002, which is 20001 records, one above the limit. A single extra row
    // shows that the cut falls exactly at the limit.
    for (int r = 2; r <= 20002; ++r) {
        many += orvane::test::inlineRow(r, {"n" + std::to_string(r)});
    }
    const std::string big = workbook({{"Big", many}, {"Small", rows({{"Name"}, {"Ada"}})}});

    WizardFixture f;
    f.openPdf({test::textField("0_name", "name", "Name")});
    f.session.draft.task = BusinessWizardTask::generate;
    EXPECT_TRUE(f.frame->data().loadWarnings().empty());
    f.frame->data().importChosenData(f.folder.write("big.xlsx", big));
    f.worker.runAll();
    ASSERT_TRUE(f.session.table);
    EXPECT_EQ(f.session.table->rowCount(), 20000);
    EXPECT_EQ(f.frame->data().loadWarnings(), std::vector<std::string>{cut});

    f.frame->data().selectSheet("Small");
    EXPECT_TRUE(f.frame->data().loadWarnings().empty()) << "nothing while it reads";
    f.worker.runAll();
    EXPECT_EQ(f.session.table->rowCount(), 1);
    EXPECT_TRUE(f.frame->data().loadWarnings().empty()) << "the sheet shown lost nothing";
    // Going back brings the warning again, once. Warnings belong to the worksheet now shown and do
    // not pile up from one load to the next.
    f.frame->data().selectSheet("Big");
    f.worker.runAll();
    EXPECT_EQ(f.frame->data().loadWarnings(), std::vector<std::string>{cut});

    // The same workbook inside a package loses the same row. The package's own diagnostics stay
    // empty, so the warning has to come from reading the workbook within it.
    f.frame->data().importChosenData(
        f.folder.write("Generated-Forms.zip", packageBytes("data.xlsx", big)));
    f.worker.runAll();
    ASSERT_TRUE(f.session.packageContents);
    EXPECT_TRUE(f.session.importDiagnostics.empty());
    EXPECT_EQ(f.frame->data().loadWarnings(), std::vector<std::string>{cut});

    f.frame->data().clearImportedData();
    EXPECT_TRUE(f.frame->data().loadWarnings().empty());
}

// A file the readers refuse shows their sentence and leaves the table there before it, with its
// mapping, in place; the way on waits while a file is read.
TEST(BusinessWizardDataStepModel, ARefusedImportKeepsTheTableThatWasThere)
{
    struct Case {
        std::string_view name;
        std::string fileName;
        std::string contents;
    };
    const std::vector<Case> cases = {
        {"an unclosed quotation mark", "bad.csv", "Name\n\"Ada\n"},
        {"a workbook that is no ZIP", "bad.xlsx", "not a workbook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        f.openPdf({test::textField("0_name", "name", "Name")});
        f.session.draft.task = BusinessWizardTask::generate;
        f.session.draft.step = BusinessWizardStep::data;
        f.frame->data().importChosenData(f.folder.write("people.csv", "Name\nAda\nBo\n"));
        f.worker.runAll();
        ASSERT_TRUE(f.session.table);
        // Copies the shared pointer, not the table. The comparisons below therefore ask for the
        // very same object; an equal table read a second time would not pass.
        const auto table = f.session.table;
        const auto mappings = f.session.mappings;
        // Without a mapping to begin with, the check that mappings are kept would pass on two
        // empty lists.
        ASSERT_FALSE(mappings.empty());

        f.frame->data().importChosenData(f.folder.write(c.fileName, c.contents));
        EXPECT_EQ(f.session.table, table) << "kept while reading";
        // Advancing is blocked by the pending read alone: the old table and its mapping are still
        // in place, and the way on opens again after the failure.
        EXPECT_FALSE(f.frame->canAdvance());
        EXPECT_EQ(f.frame->blockingReason(), (BusinessWizardText{"Importing data...", {}}));
        f.worker.runAll();
        ASSERT_TRUE(f.view().errorMessage);
        EXPECT_FALSE(f.session.isImporting);
        EXPECT_EQ(f.session.table, table);
        EXPECT_EQ(f.session.mappings, mappings);
        EXPECT_TRUE(f.frame->canAdvance());
    }
}

// Fills the session by hand, so that each value is known before clearing. Table, mappings,
// validation and description must go; the layout, the confirmation and the files picked for
// recovery must stay.
TEST(BusinessWizardDataStepModel, ClearingForgetsTheDataButKeepsTheChoices)
{
    WizardFixture f;
    f.session.draft.task = BusinessWizardTask::generate;
    f.session.draft.inputDataLayout = Layout::oneRecordPerFile;
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 3));
    f.session.mappings = {{"a", "a", "A", "Name", 1.0, {}}};
    f.session.validationRows = {BatchRowResult{}};
    f.session.isValidating = true;
    f.session.largeBatchConfirmed = true;
    f.session.dataSourceDescription = "3 records";
    f.session.recoveryURLs = {f.folder / "x.pdf"};
    const auto token = f.view().validationToken;
    // The layout can't change while a table is loaded, since that table was read under it. The
    // same call works at the end of the test, once the data is cleared.
    f.frame->data().setInputLayout(Layout::multipleRecordsPerFile);
    EXPECT_EQ(f.session.draft.inputDataLayout, Layout::oneRecordPerFile) << "locked while loaded";
    f.frame->data().clearImportedData();
    EXPECT_FALSE(f.session.table);
    EXPECT_TRUE(f.session.mappings.empty() && f.session.validationRows.empty());
    EXPECT_FALSE(f.session.isValidating);
    EXPECT_TRUE(f.session.dataSourceDescription.empty());
    // The token changes when validation is stopped, so a validation begun on the cleared table no
    // longer carries the current one.
    EXPECT_NE(f.view().validationToken, token);
    EXPECT_TRUE(f.session.largeBatchConfirmed);
    EXPECT_EQ(f.session.recoveryURLs.size(), 1u);
    EXPECT_EQ(f.session.draft.inputDataLayout, Layout::oneRecordPerFile);
    // The empty mapping is also reported outside the session; a listener would otherwise go on
    // using columns that are gone.
    EXPECT_TRUE(f.reportedMappings.back().empty());
    f.frame->data().setInputLayout(Layout::multipleRecordsPerFile);
    EXPECT_EQ(f.session.draft.inputDataLayout, Layout::multipleRecordsPerFile);
}

// Each file lists a field id and a value per line, and the whole file makes one record. b.csv has
// no line for 0_mail and still counts, so two files give two rows.
TEST(BusinessWizardDataStepModel, FieldValueFilesBecomeOneRecordEach)
{
    WizardFixture f;
    f.openPdf(
        {test::textField("0_name", "name", "Name"), test::textField("0_mail", "mail", "Email")});
    std::filesystem::create_directories(f.folder / "values");
    f.folder.write("values/a.csv", "field_id,value\n0_name,Ada\n0_mail,ada@example.com\n");
    f.folder.write("values/b.csv", "field_id,value\n0_name,Bo\n");
    f.frame->data().importFieldValueFiles(f.folder / "values");
    // Read on the worker: the window's thread only starts it.
    EXPECT_TRUE(f.session.isImporting);
    EXPECT_FALSE(f.session.table);
    EXPECT_EQ(f.worker.pending(), 1u);
    f.worker.runAll();
    EXPECT_FALSE(f.session.isImporting);
    ASSERT_TRUE(f.session.table);
    EXPECT_EQ(f.session.table->rowCount(), 2);
    EXPECT_EQ(f.session.dataSourceDescription, "Imported 2 one-person field value files.");
    EXPECT_FALSE(f.frame->review().selectedMappings().empty());

    // This import drops the old table as soon as it starts, unlike importChosenData, which keeps
    // it until the new one is read. After a failure there is therefore no table to go back to.
    f.frame->data().importFieldValueFiles(f.folder / "missing");
    EXPECT_FALSE(f.session.table) << "cleared when the import starts";
    f.worker.runAll();
    EXPECT_TRUE(f.view().errorMessage);
    EXPECT_FALSE(f.session.isImporting);
    EXPECT_FALSE(f.session.table);
}

// A folder cleared or replaced while its files are read: the late result is dropped.
TEST(BusinessWizardDataStepModel, FieldValueFilesReadLateAreDropped)
{
    WizardFixture f;
    f.openPdf({test::textField("0_name", "name", "Name")});
    std::filesystem::create_directories(f.folder / "values");
    f.folder.write("values/a.csv", "field_id,value\n0_name,Ada\n");
    f.frame->data().importFieldValueFiles(f.folder / "values");
    // Clearing does not take the job off the worker. It still reads the folder, and its result is
    // dropped on arrival.
    f.frame->data().clearImportedData();
    f.worker.runAll();
    EXPECT_FALSE(f.session.table);
    EXPECT_FALSE(f.session.isImporting);
    EXPECT_FALSE(f.view().errorMessage);

    // Two reads are queued and both run. The first fails on the missing folder, but by then the
    // second has replaced it, so only the second may touch the session.
    f.frame->data().importFieldValueFiles(f.folder / "missing");
    f.frame->data().importFieldValueFiles(f.folder / "values");
    f.worker.runAll();
    ASSERT_TRUE(f.session.table);
    EXPECT_EQ(f.session.table->rowCount(), 1);
    EXPECT_FALSE(f.view().errorMessage) << "the missing folder's error belongs to a replaced read";
}

// With 25 rows and 50 columns both limits apply: 20 rows and 40 columns are shown. The caption
// gives shown and total rows, then shown and total columns.
TEST(BusinessWizardDataStepModel, PreviewShowsTheFirstRowsAndColumns)
{
    BatchDataTable table;
    for (int c = 1; c <= 50; ++c) {
        table.headers.push_back("c" + std::to_string(c));
    }
    for (int r = 1; r <= 25; ++r) {
        // Rows hold values by column name, and only c1 is set here. The other columns have no
        // entry at all, which is how a missing value looks in a table.
        table.rows.push_back({{"c1", "r" + std::to_string(r)}});
    }
    const auto preview = BusinessWizardDataStepModel::preview(table);
    EXPECT_EQ(preview.caption.arguments, (std::vector<std::string>{"20", "25", "40", "50"}));
    ASSERT_EQ(preview.rows.size(), 20u);
    EXPECT_EQ(preview.rows[1].size(), 40u);
    // The second row is "r2" because the preview's rows hold records only; the header does not
    // take up the first place.
    EXPECT_EQ(preview.rows[1][0], "r2");
    EXPECT_EQ(preview.rows[1][1], "") << "no value: an empty cell";
}

} // namespace
} // namespace orvane::app
