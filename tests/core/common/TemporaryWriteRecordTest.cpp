#include "core/common/TemporaryWriteRecord.h"

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/common/FileIO.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::size_t entryCount(const fs::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Notes the folders of every write of this process into the record, for one scope.
class NotedWrites {
  public:
    explicit NotedWrites(TemporaryWriteRecord& record)
    {
        FileIO::setTemporaryFolderNote([&record](const fs::path& folder) { record.note(folder); });
    }
    ~NotedWrites() { FileIO::setTemporaryFolderNote({}); }
    NotedWrites(const NotedWrites&) = delete;
    NotedWrites& operator=(const NotedWrites&) = delete;
};

// A process killed in the middle of writing a package leaves its partial file in the user's
// folder; the next start finds the folder in the record and removes the file.
TEST(TemporaryWriteRecord, NextStartRemovesWhatAKilledWriteLeft)
{
    test::TempDir temp;
    const fs::path recordFile = temp / "data" / "write-folders";
    const fs::path output = temp / "Documents" / "packages";
    fs::create_directories(output);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            TemporaryWriteRecord record(recordFile);
            NotedWrites noted(record);
            FileIO::writeOutput(output / "Generated-Forms.zip", "PK W-9 SSN 123-45-6789",
                                [](const fs::path&) { ::raise(SIGKILL); });
        } catch (const std::exception&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_EQ(entryCount(output), 1u);
    const fs::path left = fs::directory_iterator(output)->path();
    struct stat info {};
    ASSERT_EQ(::stat(left.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(recordFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TemporaryWriteRecord nextStart(recordFile);
    EXPECT_EQ(nextStart.folders(), (std::vector<fs::path>{output}));
    EXPECT_EQ(nextStart.removeLeftovers(), 1u);
    EXPECT_EQ(entryCount(output), 0u);
    EXPECT_EQ(nextStart.removeLeftovers(), 0u);
}

// Each folder is on file once, newest last; two processes sharing the file keep each other's
// folders; the oldest go past the limit, and folders that are gone are forgotten.
TEST(TemporaryWriteRecord, KeepsEachFolderOnceWithinItsLimit)
{
    test::TempDir temp;
    const fs::path recordFile = temp / "data" / "write-folders";
    TemporaryWriteRecord first(recordFile);
    TemporaryWriteRecord second(recordFile);
    first.note(temp / "a");
    first.note(temp / "a" / "");
    second.note(temp / "b");
    first.note(temp / "a" / "." / "");
    EXPECT_EQ(first.folders(), (std::vector<fs::path>{temp / "a", temp / "b"}));

    for (std::size_t i = 0; i < TemporaryWriteRecord::folderLimit; ++i) {
        second.note(temp / ("many-" + std::to_string(i)));
    }
    const auto folders = second.folders();
    ASSERT_EQ(folders.size(), TemporaryWriteRecord::folderLimit);
    EXPECT_EQ(folders.front(), temp / "many-0");

    fs::create_directories(temp / "many-1");
    second.removeLeftovers();
    EXPECT_EQ(second.folders(), (std::vector<fs::path>{temp / "many-1"}));
}

} // namespace
} // namespace orvane
