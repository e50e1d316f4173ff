/*
 * Checks the format names of the output operations and the writer that puts exported bytes on
 * disk. The writer tests work on real files in a temporary folder, because what matters is the
 * state left behind: complete new content or the untouched destination, no stray files, and the
 * right permission bits.
 */
#include "core/workspace/FormOutputWriting.h"

#include "core/common/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>

namespace orvane {
namespace {

TEST(FormOutputWriting, FieldDataKindsNameTheirFormats)
{
    for (const auto operation : FormOutputOperations::allCases) {
        SCOPED_TRACE(FormOutputOperations::rawValue(operation));
        const auto identifier = FormOutputOperations::fieldDataFormatIdentifier(operation);
        switch (operation) {
        case FormOutputOperation::fdf:
            EXPECT_EQ(identifier, "fdf");
            break;
        case FormOutputOperation::xfdf:
            EXPECT_EQ(identifier, "xfdf");
            break;
        case FormOutputOperation::fieldDataCSV:
            EXPECT_EQ(identifier, "csv");
            break;
        case FormOutputOperation::fieldDataJSON:
            EXPECT_EQ(identifier, "json");
            break;
        default:
            EXPECT_FALSE(identifier.has_value());
        }
    }
    // Four operations carry field data and the other six fall to the default branch. A new
    // operation breaks this count, which forces a decision about its format name.
    EXPECT_EQ(FormOutputOperations::allCases.size(), 10U);
}

TEST(DirectFormOutputWriter, ReplacesWholeOrLeavesTheDestinationAlone)
{
    const test::TempDir dir;
    const DirectFormOutputWriter writer;
    const auto target = dir.write("out.pdf", "old content");

    // Writing no bytes must still replace the file, leaving it empty rather than with its old
    // content.
    writer.write("", target, FormOutputOperation::editablePDF);
    EXPECT_EQ(test::readAll(target), "");
    writer.write("%PDF-1.7 new", target, FormOutputOperation::cleanPDF);
    EXPECT_EQ(test::readAll(target), "%PDF-1.7 new");

    // The writer must fail here without creating the folder on the way.
    const auto missing = dir / "no-such-folder" / "out.pdf";
    EXPECT_THROW(writer.write("x", missing, FormOutputOperation::fdf), Error);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // A destination that is a folder fails and is kept.
    std::filesystem::create_directory(dir / "folder.pdf");
    EXPECT_THROW(writer.write("x", dir / "folder.pdf", FormOutputOperation::fdf), Error);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.pdf"));
    // The two entries are out.pdf and folder.pdf; a third would be a leftover of a failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // no temporary file left behind
}

// New exports follow the user's umask; a replaced export keeps the mode it had.
TEST(DirectFormOutputWriter, ExportKeepsTheFileMode)
{
    const test::TempDir dir;
    const DirectFormOutputWriter writer;
    struct Case {
        std::string_view name;
        mode_t umask;
        std::optional<mode_t> existing;
        mode_t expected;
    };
    // New files start from 0666 less the umask: 022 gives 0644 and 077 gives 0600. Replaced files
    // ignore the umask, so 0664 survives even 077.
    const Case cases[] = {
        {"new file, usual umask", 022, std::nullopt, 0644},
        {"new file, strict umask", 077, std::nullopt, 0600},
        {"replaced private file", 022, 0600, 0600},
        {"replaced shared file under a strict umask", 077, 0664, 0664},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir / (std::string(c.name) + ".pdf");
        if (c.existing) {
            dir.write(target.filename().string(), "old");
            // Set explicitly, since the mode of a freshly created file depends on the umask the
            // tests run under.
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        // The umask belongs to the whole process, so the old one is put back right after the
        // write.
        const mode_t previous = ::umask(c.umask);
        writer.write("%PDF-1.7", target, FormOutputOperation::cleanPDF);
        ::umask(previous);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
    }
}

} // namespace
} // namespace orvane
