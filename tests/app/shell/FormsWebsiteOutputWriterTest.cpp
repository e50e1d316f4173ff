/*
 * Tests the forms output writer on real files in a temporary folder. The first test writes two new
 * files, compares their bytes and checks permission bits, then replaces one and checks its mode
 * and the folder's entry count. The second makes writes fail, through a missing folder and through
 * a file-size limit, and expects an Error, the old content unchanged and no extra file.
 */
#include "app/common/FormsWebsiteOutputWriter.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

TEST(FormsWebsiteOutputWriter, ReplacesTheDestinationWhole)
{
    orvane::test::TempDir temp;
    FormsWebsiteOutputWriter& writer = FormsWebsiteOutputWriter::shared();

    const fs::path editable = temp / "out.pdf";
    const fs::path flattened = temp / "clean.pdf";
    writer.write("%PDF-1.7 same bytes", editable, FormOutputOperation::editablePDF);
    writer.write("%PDF-1.7 same bytes", flattened, FormOutputOperation::cleanPDF);
    EXPECT_EQ(orvane::test::readAll(editable), orvane::test::readAll(flattened));
    // The process umask can only be read by setting one, so it is set to 0 and put back at once.
    // With a umask of 022 the expected mode is 0644.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    EXPECT_EQ(modeOf(editable), 0666u & ~umask);

    // A replaced file keeps its mode; empty bytes give an empty file.
    ASSERT_EQ(::chmod(editable.c_str(), 0600), 0);
    writer.write("", editable, FormOutputOperation::fdf);
    EXPECT_EQ(fs::file_size(editable), 0u);
    EXPECT_EQ(modeOf(editable), 0600u);
    // Nothing but the destination is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

TEST(FormsWebsiteOutputWriter, FailedWriteLeavesTheDestinationAlone)
{
    orvane::test::TempDir temp;
    FormsWebsiteOutputWriter& writer = FormsWebsiteOutputWriter::shared();

    const fs::path missingFolder = temp / "no such folder" / "out.csv";
    EXPECT_THROW(writer.write("a,b", missingFolder, FormOutputOperation::fieldDataCSV), Error);
    EXPECT_FALSE(fs::exists(temp / "no such folder"));

    // A file-size limit makes the write itself fail, whatever rights the test runs with.
    const fs::path existing = temp.write("data.json", "{\"old\":true}");
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit drops, so the process may raise it again afterwards. The 4096 bytes
    // written below exceed it.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(writer.write(std::string(4096, 'x'), existing, FormOutputOperation::fieldDataJSON),
                 Error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(orvane::test::readAll(existing), "{\"old\":true}");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace orvane::app
