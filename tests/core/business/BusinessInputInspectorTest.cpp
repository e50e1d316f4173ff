/*
 * Exercises the two inspectors that turn what a user picks, be it a folder, a ZIP or single files,
 * into input for a batch. BusinessInputInspector merges files of one record each into a single
 * table, while BusinessRecoveryInputInspector only collects the paths of PDFs, unpacking a ZIP
 * first if need be. Refusals are compared by their full sentence through sentenceOf, and
 * hasScratchFolders tells whether an unpacking folder was left behind. The expected orders and
 * limits are part of the behaviour, since row order follows file order.
 */
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ZipFixtures.h"
#include "core/business/BusinessInputInspector.h"
#include "core/business/BusinessRecoveryInputInspector.h"
#include "core/common/Error.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ZipFixtureEntry;

// Returns the message of a thrown Error, or "no error", so that success and refusal can share one
// table of cases. An exception of another type is not caught and fails the test that called this.
std::string sentenceOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// A folder that was never created counts as empty. The existence test has to come first because
// is_empty throws for a missing path.
bool hasScratchFolders(const fs::path& folder)
{
    return fs::exists(folder) && !fs::is_empty(folder);
}

// The order is by character code, not by number or by letter regardless of case: File10 precedes
// File2 because '1' is less than '2', and capitals precede small letters, so a.xlsx falls between
// File2.csv and file1.csv. The hidden file and the Markdown note are left out without an error.
TEST(BusinessInputInspector, MergesOneRecordFilesInNameOrder)
{
    const test::TempDir folder;
    folder.write("file1.csv", "Name,Email\nCy,cy@example.com\n");
    folder.write("File2.csv", "Name,Email\nBo,bo@example.com\n");
    folder.write("File10.tsv", "Name\tEmail\nAl\tal@example.com\n");
    folder.write(".hidden.csv", "Name,Email\nNo,no@example.com\n");
    folder.write("notes.md", "# Notes");
    test::XlsxSheetFixture sheet;
    sheet.sheetData =
        test::inlineRow(1, {"Name", "Email"}) + test::inlineRow(2, {"Ax", "ax@example.com"});
    test::XlsxFixture workbook;
    workbook.sheets.push_back(sheet);
    folder.write("a.xlsx", test::xlsxArchive(workbook));
    const auto result = BusinessInputInspector::loadOneRecordFiles(folder.path(), folder / "tmp");
    EXPECT_EQ(result.sourceFiles,
              (std::vector<std::string>{"File10.tsv", "File2.csv", "a.xlsx", "file1.csv"}));
    EXPECT_EQ(result.table.sourceName, folder.path().filename().string());
    EXPECT_EQ(result.table.headers, (std::vector<std::string>{"Name", "Email"}));
    ASSERT_EQ(result.table.rowCount(), 4);
    // Row order follows the file order: row 0 comes from File10.tsv and row 2 from a.xlsx, which
    // shows that a workbook merges with text files as long as the headers agree.
    EXPECT_EQ(result.table.rows[0].at("Name"), "Al");
    EXPECT_EQ(result.table.rows[2].at("Email"), "ax@example.com");
    EXPECT_EQ(result.layout, BusinessDataLayout::oneRecordPerFile);
}

TEST(BusinessInputInspector, RefusesFilesOfAnotherShape)
{
    const test::TempDir folder;
    // Passes the exact paths it has just written, so files left in the folder by earlier calls do
    // not enter the next case.
    auto run = [&](std::vector<std::pair<std::string, std::string>> files) {
        std::vector<fs::path> paths;
        for (const auto& [name, bytes] : files) {
            paths.push_back(folder.write(name, bytes));
        }
        return sentenceOf([&] { BusinessInputInspector::loadOneRecordFiles(paths, "set"); });
    };
    // Both files have the same two headers in a different order, and that already counts as
    // another shape.
    EXPECT_EQ(run({{"a.csv", "Name,Email\nA,a@x.org"}, {"b.csv", "Email,Name\nb@x.org,B"}}),
              "b.csv has different headers. Every one-person file must use the same table shape.");
    EXPECT_EQ(run({{"c.csv", "Name,Email\nA,a@x.org\nB,b@x.org"}}),
              "c.csv has 2 records. One-person files must contain exactly one data row.");
    EXPECT_EQ(run({}), "No CSV, TSV, TXT, or XLSX data files were found.");
    // The second file's loader error wins over the first file's row count.
    EXPECT_EQ(run({{"d.csv", "Name,Email\nA,a@x.org\nB,b@x.org"}, {"e.csv", "Name,\"x"}}),
              "e.csv contains an unclosed quoted value. Check quotation marks and export the "
              "file again as CSV or TSV.");
    // A single file that is not a ZIP is refused by its kind; its content plays no part in the
    // sentence.
    EXPECT_EQ(sentenceOf([&] {
                  BusinessInputInspector::loadOneRecordFiles(folder.write("x.pdf", "%PDF"),
                                                             folder / "tmp");
              }),
              "Choose a folder or ZIP containing one-row CSV, TSV, TXT, or XLSX files.");
}

TEST(BusinessInputInspector, ReadsZipsSafelyAndLeavesNothingBehind)
{
    const test::TempDir folder;
    // The scratch folder is only named here, not created, so anything found in it later was put
    // there by the inspector.
    const fs::path scratch = folder / "tmp";
    const std::string row = "Name,Email\nAda,ada@example.com\n";
    struct Case {
        std::string_view name;
        std::vector<ZipFixtureEntry> entries;
        std::string sentence;
    };
    // Only a whole ".." component is unsafe; "a..b" is an ordinary name and "~" an ordinary
    // folder. One bad entry refuses the whole ZIP even when a good one precedes it. The first case
    // expects three rows, so the dot file under __MACOSX is counted here, whereas the folder walk
    // above leaves hidden files out.
    const Case cases[] = {
        {"nested and odd names",
         {{"a..b/x.csv", row}, {"__MACOSX/.y.csv", row}, {"~/z.csv", row}, {"readme.md", "x"}},
         "no error"},
        {"parent component",
         {{"ok.csv", row}, {"../x.csv", row}},
         "The ZIP contains an unsafe path and was not opened."},
        {"absolute", {{"/x.csv", row}}, "The ZIP contains an unsafe path and was not opened."},
        {"no data files",
         {{"readme.md", "x"}, {"data/", "", ZipFixtureEntry::Kind::folder}},
         "The ZIP does not contain CSV, TSV, TXT, or XLSX data files."},
        {"link entries are skipped",
         {{"x.csv", "/etc/passwd", ZipFixtureEntry::Kind::symlink}},
         "The ZIP does not contain CSV, TSV, TXT, or XLSX data files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same input.zip, whose name is then expected as the table's
        // source name.
        const fs::path zipPath = folder.write("input.zip", test::zipFixture(c.entries));
        // The inner expectations run only when loading succeeds, which is the first case alone; in
        // the others the Error leaves the lambda before them.
        EXPECT_EQ(sentenceOf([&] {
                      const auto result =
                          BusinessInputInspector::loadOneRecordFiles(zipPath, scratch);
                      EXPECT_EQ(result.table.sourceName, "input.zip");
                      EXPECT_EQ(result.table.rowCount(), 3);
                  }),
                  c.sentence);
        // Checked after success as well as after refusal, because the merged table no longer needs
        // the unpacked files.
        EXPECT_FALSE(hasScratchFolders(scratch));
    }
}

TEST(BusinessInputInspector, CountsOnlyDataEntriesAgainstTheLimit)
{
    const test::TempDir folder;
    std::vector<ZipFixtureEntry> entries;
    // One more than ten thousand, and all of them data files by their extension. They are empty,
    // so the count has to be judged before any content is.
    for (int i = 0; i < 10'001; ++i) {
        entries.push_back({"r" + std::to_string(i) + ".csv", ""});
    }
    const fs::path zipPath = folder.write("many.zip", test::zipFixture(entries));
    EXPECT_EQ(
        sentenceOf([&] { BusinessInputInspector::loadOneRecordFiles(zipPath, folder / "tmp"); }),
        "The ZIP contains too many files and was not opened.");
    // Stricter than hasScratchFolders: even an empty scratch folder would fail here.
    EXPECT_FALSE(fs::exists(folder / "tmp"));
}

// Paths are compared as text from the top, so B.pdf precedes the folder a, and a/10.pdf precedes
// a/2.pdf. The extension matches in any case, as report.PDF shows. Hidden folders, hidden files
// and symbolic links are passed over; following the link would list B.pdf twice.
TEST(BusinessRecoveryInputInspector, WalksFoldersInPathOrder)
{
    const test::TempDir folder;
    folder.write("a/2.pdf", "%PDF");
    folder.write("a/10.pdf", "%PDF");
    folder.write("B.pdf", "%PDF");
    folder.write("c/report.PDF", "%PDF");
    folder.write(".hidden/x.pdf", "%PDF");
    folder.write("a/.y.pdf", "%PDF");
    folder.write("notes.txt", "x");
    fs::create_symlink(folder / "B.pdf", folder / "link.pdf");
    const auto result = BusinessRecoveryInputInspector::load(folder.path(), folder / "tmp");
    std::vector<std::string> relative;
    for (const auto& path : result.pdfURLs) {
        relative.push_back(fs::relative(path, folder.path()).string());
    }
    EXPECT_EQ(relative, (std::vector<std::string>{"B.pdf", "a/10.pdf", "a/2.pdf", "c/report.PDF"}));
    // Nothing was unpacked, so the caller has no folder to remove.
    EXPECT_FALSE(result.temporaryRoot);

    // A path ending in .pdf is returned as it is, even though this file does not exist. A caller
    // therefore learns of a missing file only when opening it.
    const auto single =
        BusinessRecoveryInputInspector::load(folder / "missing.pdf", folder / "tmp");
    EXPECT_EQ(single.pdfURLs, (std::vector<fs::path>{folder / "missing.pdf"}));
    EXPECT_EQ(sentenceOf([&] {
                  BusinessRecoveryInputInspector::load(folder / "data.csv", folder / "tmp");
              }),
              "Choose completed PDF files, a folder containing PDFs, or a ZIP containing PDFs.");
    const test::TempDir empty;
    EXPECT_EQ(sentenceOf([&] { BusinessRecoveryInputInspector::load(empty.path(), empty / "t"); }),
              "No completed PDF files were found.");
}

TEST(BusinessRecoveryInputInspectorDeathTest, SkipsUnreadableFoldersAndWalksOn)
{
    // Every folder holds a PDF and a folder no one may read; the walk used to end at the first
    // of those and report what it had found so far as the whole input.
    const test::TempDir folder;
    // Readable and searchable by everyone, since the child process may run as a user who does not
    // own these folders.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder.path(), open);
    std::vector<fs::path> locked;
    // Sixteen folders, d10 to d25, each with one readable record.pdf; that is the count the child
    // process checks.
    for (int i = 10; i < 26; ++i) {
        const std::string sub = "d" + std::to_string(i);
        folder.write(sub + "/record.pdf", "%PDF");
        folder.write(sub + "/locked/hidden.pdf", "%PDF");
        // The locked folder loses its permissions last, after its PDF has been written, because
        // nothing could be created in it afterwards by an ordinary user.
        fs::permissions(folder / sub, open);
        locked.push_back(folder / sub / "locked");
        fs::permissions(locked.back(), fs::perms::none);
    }
    // In this style the child starts the test binary afresh and runs this test again up to the
    // statement, so it prepares its own folders before it changes user.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Root reads every folder, so the walk runs as an ordinary user in a child process.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0) {
                // A separate code tells a failed change of user from a wrong number of PDFs, which
                // exits with 1.
                std::exit(2);
            }
            const auto result = BusinessRecoveryInputInspector::load(folder.path(), folder / "t");
            std::exit(result.pdfURLs.size() == 16 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Permissions are given back so that the temporary folder can be deleted when it goes out of
    // scope.
    for (const auto& path : locked) {
        fs::permissions(path, fs::perms::owner_all);
    }
}

TEST(BusinessRecoveryInputInspector, RefusesMoreThanTenThousandPDFs)
{
    const test::TempDir folder;
    // The files are spread over ten subfolders of about a thousand each, so only a count over the
    // whole walk can reach the limit.
    for (int i = 0; i < 10'001; ++i) {
        folder.write("sub" + std::to_string(i % 10) + "/" + std::to_string(i) + ".pdf", "");
    }
    EXPECT_EQ(
        sentenceOf([&] { BusinessRecoveryInputInspector::load(folder.path(), folder / "t"); }),
        "Too many completed PDF files were selected.");
}

TEST(BusinessRecoveryInputInspector, UnpacksZipsIntoACallerOwnedFolder)
{
    const test::TempDir folder;
    const fs::path scratch = folder / "tmp";
    const fs::path good = folder.write(
        "good.zip", test::zipFixture({{"b.pdf", "%PDF-b"}, {"a.pdf", "%PDF-a"}, {"x.txt", "x"}}));
    // The paths come back sorted although the archive holds b.pdf first, and x.txt is not among
    // them.
    const auto result = BusinessRecoveryInputInspector::load(good, scratch);
    ASSERT_TRUE(result.temporaryRoot);
    EXPECT_TRUE(result.temporaryRoot->filename().string().starts_with("OrvaneDesk-RecoveryInput-"));
    ASSERT_EQ(result.pdfURLs.size(), 2u);
    EXPECT_EQ(result.pdfURLs[0], *result.temporaryRoot / "a.pdf");
    EXPECT_EQ(test::readAll(result.pdfURLs[1]), "%PDF-b");
    // The unpacked folder belongs to the caller after a success. It must be removed here, or the
    // scratch check after the next load would find it.
    fs::remove_all(*result.temporaryRoot);

    // The unsafe entry stands last, after two good ones. It resolves to a place one level above
    // the unpacking folder, which is the scratch folder itself, so the emptiness check below would
    // notice it there too.
    const fs::path bad = folder.write(
        "bad.zip", test::zipFixture({{"a.pdf", "1"}, {"b.pdf", "2"}, {"c/../../c.pdf", "3"}}));
    EXPECT_EQ(sentenceOf([&] { BusinessRecoveryInputInspector::load(bad, scratch); }),
              "The ZIP contains an unsafe path and was not opened.");
    EXPECT_FALSE(hasScratchFolders(scratch));
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "c.pdf"));

    const fs::path none = folder.write("none.zip", test::zipFixture({{"x.txt", "x"}}));
    EXPECT_EQ(sentenceOf([&] { BusinessRecoveryInputInspector::load(none, scratch); }),
              "The ZIP does not contain any completed PDF files.");
}

} // namespace
} // namespace orvane
