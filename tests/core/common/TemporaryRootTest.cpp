/*
 * Checks the private temporary folder of one run, from its creation to its removal. The
 * constructor makes orvane-desk/tmp under the base, clears out roots left by processes that have
 * ended, and creates a run folder carrying the process id; the destructor removes that folder.
 * Real folders, links and processes are used, since the rules concern permissions, symbolic links
 * and live pids.
 */
#include "core/common/TemporaryRoot.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "core/common/Paths.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Reads the mode with lstat, so a symbolic link reports its own mode and not that of its target.
// The mask keeps the permission bits together with setuid, setgid and sticky.
mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A pid that belonged to a process that has ended.
pid_t deadPid()
{
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers copied from the test process.
    if (child == 0) {
        ::_exit(0);
    }
    // Waiting also reaps the child. Until then its pid would still exist as a zombie and could
    // pass for a running process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(TemporaryRoot, MakesAPrivateRunFolderAndRemovesIt)
{
    test::TempDir base;
    // Declared outside the block so that it can be checked after the destructor of the root has
    // run.
    fs::path path;
    {
        const TemporaryRoot root(base.path());
        path = root.path();
        EXPECT_EQ(path.parent_path(), base / "orvane-desk" / "tmp");
        const std::string prefix = "run-" + std::to_string(::getpid()) + "-";
        EXPECT_TRUE(path.filename().string().starts_with(prefix)) << path;
        EXPECT_GT(path.filename().string().size(), prefix.size());
        EXPECT_EQ(modeOf(path), 0700u);
        EXPECT_EQ(modeOf(base / "orvane-desk"), 0700u);
        EXPECT_EQ(modeOf(base / "orvane-desk" / "tmp"), 0700u);

        const fs::path download = root.makeFolder("download-");
        const fs::path other = root.makeFolder("download-");
        EXPECT_NE(download, other);
        EXPECT_EQ(download.parent_path(), path);
        EXPECT_TRUE(download.filename().string().starts_with("download-"));
        EXPECT_EQ(modeOf(download), 0700u);
    }
    EXPECT_FALSE(fs::exists(path));
    // Only the run folder goes; the parent is shared with other runs and stays.
    EXPECT_TRUE(fs::exists(base / "orvane-desk" / "tmp"));
}

TEST(TemporaryRoot, RemovesOnlyTheRootsOfEndedRuns)
{
    test::TempDir base;
    const fs::path parent = base / "orvane-desk" / "tmp";
    fs::create_directories(parent);
    struct Case {
        std::string name;
        bool isKept;
    };
    // Only the name with the pid of an ended process is removed. The parent process and this one
    // are alive, and the last three names do not hold a pid in the expected form, so they are left
    // alone.
    const Case cases[] = {
        {"run-" + std::to_string(deadPid()) + "-abc123", false},
        {"run-" + std::to_string(::getppid()) + "-abc123", true},
        {"run-" + std::to_string(::getpid()) + "-older", true},
        {"run-abc-def", true},
        {"run-", true},
        {"notes", true},
    };
    for (const Case& c : cases) {
        // The folders are not empty, so removing one has to take its contents too.
        fs::create_directories(parent / c.name / "inner");
        base.write((parent / c.name / "inner" / "file").lexically_relative(base.path()).string(),
                   "x");
    }

    const TemporaryRoot root(base.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(parent / c.name), c.isKept);
    }
}

TEST(TemporaryRoot, RefusesAFolderPlantedInTheWay)
{
    test::TempDir base;
    test::TempDir elsewhere;
    fs::create_directories(base / "orvane-desk");
    // The link sits where the tmp folder belongs. Following it would put private files into a
    // folder of somebody else's choosing.
    fs::create_directory_symlink(elsewhere.path(), base / "orvane-desk" / "tmp");
    try {
        const TemporaryRoot root(base.path());
        ADD_FAILURE() << "made " << root.path();
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.TemporaryRoot");
    }
    // The refusal has to come before anything is created behind the link.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(TemporaryRoot, FailsWhenTheBaseCannotHoldIt)
{
    test::TempDir base;
    const fs::path file = base.write("file", "x");
    try {
        const TemporaryRoot root(file);
        ADD_FAILURE() << "made " << root.path();
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.TemporaryRoot");
    }
}

TEST(TemporaryRoot, RejectsPrefixesThatLeaveTheRoot)
{
    test::TempDir base;
    const TemporaryRoot root(base.path());
    // Joined to the root, this prefix would make the folder beside it, not inside.
    EXPECT_THROW(root.makeFolder("../escape-"), Error);
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(TemporaryRoot, DefaultBaseIsTheRuntimeFolderElseTheCache)
{
    XdgFolders folders = XdgFolders::under("/t");
    EXPECT_EQ(TemporaryRoot::defaultBase(folders), "/t/runtime");
    folders.runtimeDir.clear();
    EXPECT_EQ(TemporaryRoot::defaultBase(folders), "/t/cache");
}

} // namespace
} // namespace orvane
