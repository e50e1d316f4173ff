/*
 * Checks how a free path is picked in an output folder when the wanted name may already be taken.
 * One test runs a table of folder contents against expected names, the other covers a symbolic
 * link that points nowhere. Both build real folders on disk, since the answer depends on what
 * stands there at the moment of the call.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/wizard/BusinessWizardOutputFile.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

TEST(BusinessWizardOutputFile, TakenNamesAreNumbered)
{
    struct Case {
        std::string_view name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string preferred;
        std::string expected;
    };
    // Numbering starts at 2 and takes the lowest free number: beside "Recovered-Data.zip" and
    // "Recovered-Data (3).zip" the answer is (2), not (4).
    const Case cases[] = {
        {"free name", {}, {}, "Generated-Forms.zip", "Generated-Forms.zip"},
        {"taken once",
         {"Generated-Forms.zip"},
         {},
         "Generated-Forms.zip",
         "Generated-Forms (2).zip"},
        {"taken twice",
         {"Generated-Forms.zip", "Generated-Forms (2).zip"},
         {},
         "Generated-Forms.zip",
         "Generated-Forms (3).zip"},
        {"a folder counts as taken",
         {},
         {"Recovered-Data.zip"},
         "Recovered-Data.zip",
         "Recovered-Data (2).zip"},
        {"gap is reused",
         {"Recovered-Data.zip", "Recovered-Data (3).zip"},
         {},
         "Recovered-Data.zip",
         "Recovered-Data (2).zip"},
        {"no extension keeps the full stop", {"Report"}, {}, "Report", "Report (2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so names taken in one case are free again in the next.
        const test::TempDir folder;
        for (const std::string& file : c.files) {
            folder.write(file, "x");
        }
        for (const std::string& sub : c.folders) {
            std::filesystem::create_directory(folder / sub);
        }
        EXPECT_EQ(BusinessWizardOutputFile::availableOutputURL(folder.path(), c.preferred),
                  folder / c.expected);
    }
}

TEST(BusinessWizardOutputFile, DanglingLinkCountsAsTaken)
{
    const test::TempDir folder;
    // The target is never created, so a check that follows links, as std::filesystem::exists does,
    // would take this name for free.
    std::filesystem::create_symlink(folder / "elsewhere.zip", folder / "Generated-Forms.zip");
    EXPECT_EQ(BusinessWizardOutputFile::availableOutputURL(folder.path(), "Generated-Forms.zip"),
              folder / "Generated-Forms (2).zip");
}

} // namespace
} // namespace orvane::app
