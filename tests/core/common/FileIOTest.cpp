/*
 * Checks file reading, writing and clean-up against real files in a temporary folder. Writes are
 * judged by three things: the content of the target, its permission bits, and whether anything
 * else is left in the folder. Failures must arrive as Error with the file's path or name in the
 * sentence. Callbacks given to writeOutput look at the partial file before it replaces the target,
 * which is how the tests see its name, its mode and its protection from clean-up.
 */
#include "core/common/FileIO.h"

#include <fstream>
#include <optional>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky. A
// failed stat is reported without ending the test.
mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sorted because a directory iterator gives no fixed order. Hidden names are included, so a
// partial file left behind shows up in the comparisons; subfolders are not entered.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the process umask for one scope.
class ScopedUmask {
  public:
    // umask sets the new mask and returns the old one in the same call, and the destructor puts
    // that back even when an assertion leaves the test early. The mask belongs to the whole
    // process, so files made by other threads meanwhile are affected too.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t m_old;
};

TEST(FileIO, WritesAtomicallyWithTheModeAskedFor)
{
    test::TempDir folder;
    struct Case {
        const char* name;
        bool targetExists;
        mode_t mode;
        mode_t umask;
    };
    // The last case has no umask to help it: the target starts at 0777 and must end at 0600, so
    // the mode has to come from the argument.
    const Case cases[] = {
        {"new private file", false, FileIO::privateFileMode, 022},
        {"replaces a target", true, FileIO::privateFileMode, 022},
        {"replacement narrows a wider mode", true, 0600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / (std::string(c.name) + ".json");
        if (c.targetExists) {
            // Longer than the new text, so an overwrite in place without truncation would leave a
            // visible tail.
            folder.write(target.filename().string(), "old content that is longer");
            fs::permissions(target, fs::perms::all);
        }
        // Set only after the old target has been prepared, and restored at the end of each round.
        const ScopedUmask mask(c.umask);
        FileIO::writeAtomically(target, "{\"new\": true}", c.mode);
        EXPECT_EQ(test::readAll(target), "{\"new\": true}");
        EXPECT_EQ(modeOf(target), c.mode);
    }
    // Nothing else was left beside the targets.
    EXPECT_EQ(entriesOf(folder.path()).size(), std::size(cases));
}

TEST(FileIO, FailedWriteLeavesNoTraceAndNamesTheFile)
{
    test::TempDir folder;
    const fs::path occupied = folder / "occupied";
    fs::create_directory(occupied);
    folder.write("occupied/keep.txt", "kept");
    struct Case {
        const char* name;
        fs::path target;
    };
    // The first case fails because the parent folder does not exist and must not be created; the
    // second because a file cannot replace a folder.
    const Case cases[] = {
        {"missing folder", folder / "missing" / "out.json"},
        {"target is a folder", occupied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FileIO::writeAtomically(c.target, "data");
            ADD_FAILURE() << "written";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.FileIO");
            EXPECT_NE(std::string(error.what()).find(c.target.string()), std::string::npos);
        }
        // The same single entry after both cases shows that no folder was made and no partial file
        // remained beside the target.
        EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"occupied"}));
        EXPECT_EQ(test::readAll(occupied / "keep.txt"), "kept");
    }
}

TEST(FileIO, ReadsWholeFilesWithinALimit)
{
    test::TempDir folder;
    const fs::path file = folder.write("ten.txt", "0123456789");
    EXPECT_EQ(FileIO::readFile(file), "0123456789");
    // The limit is inclusive: ten bytes pass with 10 and fail with 9 below, under code 2. An empty
    // file even passes a limit of 0.
    EXPECT_EQ(FileIO::readFile(file, 10), "0123456789");
    EXPECT_EQ(FileIO::readFile(folder.write("empty", ""), 0), "");
    const std::string large(300'000, 'z');
    EXPECT_EQ(FileIO::readFile(folder.write("large", large)), large);

    try {
        FileIO::readFile(file, 9);
        ADD_FAILURE() << "read";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.FileIO");
        EXPECT_EQ(error.code(), 2);
        EXPECT_NE(std::string(error.what()).find("ten.txt"), std::string::npos);
    }
}

TEST(FileIO, RefusesWhatIsNotARegularFile)
{
    test::TempDir folder;
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // guard against it would hang here instead of failing.
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {folder / "missing", folder.path(), fifo}) {
        SCOPED_TRACE(path.string());
        try {
            FileIO::readFile(path);
            ADD_FAILURE() << "read";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.FileIO");
            // Code 1 stands apart from the 2 given for a file over the limit.
            EXPECT_EQ(error.code(), 1);
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
    }
}

TEST(FileIO, EnsuresFoldersAndTheirMode)
{
    test::TempDir folder;
    const ScopedUmask mask(022);

    const fs::path nested = folder / "a" / "b" / "c";
    FileIO::ensureFolder(nested);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(folder / "a"), 0700u); // made here, so private too
    EXPECT_EQ(modeOf(folder / "a" / "b"), 0700u);

    const fs::path existing = folder / "existing";
    fs::create_directory(existing);
    fs::permissions(existing, fs::perms::all);
    // A folder that already exists is narrowed as well, here from 0777 to 0700.
    FileIO::ensureFolder(existing);
    EXPECT_EQ(modeOf(existing), 0700u);
    EXPECT_EQ(modeOf(folder.path()), 0700u); // an existing parent is left alone

    FileIO::ensureFolder(folder / "shared", 0755);
    EXPECT_EQ(modeOf(folder / "shared"), 0755u);

    const fs::path file = folder.write("file", "x");
    // The path is a file in the first round; in the second, a file stands where a parent folder is
    // needed.
    for (const fs::path& path : {file, file / "below"}) {
        SCOPED_TRACE(path.string());
        try {
            FileIO::ensureFolder(path);
            ADD_FAILURE() << "made";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.FileIO");
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
    }
}

// A folder of many files in nested folders goes whole, while what its links point to (a folder
// and a file outside it) stays as it was.
TEST(FileIO, RemovesAFolderWithoutFollowingItsLinks)
{
    const test::TempDir home;
    const fs::path outsideFolder = home / "outside";
    fs::create_directory(outsideFolder);
    const fs::path outsideFile = home.write("outside/kept.txt", "kept");
    const fs::path run = home / "run";
    // The empty name stands for the run folder itself, so three levels get 100 files each.
    for (const char* sub : {"", "forms", "forms/more"}) {
        fs::create_directories(run / sub);
        for (int i = 0; i < 100; ++i) {
            std::ofstream(run / sub / (std::to_string(i) + ".pdf")) << i;
        }
    }
    fs::create_directory_symlink(outsideFolder, run / "forms" / "to-folder");
    fs::create_symlink(outsideFile, run / "to-file");

    FileIO::removeFolderQuietly(run);
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(run)));
    EXPECT_EQ(FileIO::readFile(outsideFile), "kept");
    // Removing a folder that is already gone must stay silent.
    EXPECT_NO_THROW(FileIO::removeFolderQuietly(run));
}

// Only the prefix and the length are compared; 36 is the length of a UUID as text, 32 hex digits
// and 4 hyphens.
bool isTemporaryName(const std::string& name)
{
    return name.starts_with(FileIO::temporaryFilePrefix) &&
           name.size() == FileIO::temporaryFilePrefix.size() + 36;
}

// An output gets the user's umask (new) or keeps its mode (replaced), but the partial file that
// precedes it is private, whatever those modes are.
TEST(FileIO, OutputsArePrivateUntilTheyReplaceTheirTarget)
{
    test::TempDir folder;
    struct Case {
        const char* name;
        std::optional<mode_t> existingMode;
        mode_t umask;
        mode_t expected;
    };
    // New files start from 0666 less the umask: 022 gives 0644 and 002 gives 0664. For replaced
    // files the umask is picked to disagree: 077 would turn 0666 into 0600, and 0 would widen 0640
    // to 0666, if it were applied.
    const Case cases[] = {
        {"new file under the usual umask", std::nullopt, 022, 0644},
        {"new file under a group umask", std::nullopt, 002, 0664},
        {"replaced file keeps its wide mode", 0666, 077, 0666},
        {"replaced file keeps its narrow mode", 0640, 0, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / (std::string(c.name) + ".pdf");
        if (c.existingMode) {
            folder.write(target.filename().string(), "old");
            fs::permissions(target, static_cast<fs::perms>(*c.existingMode));
        }
        const ScopedUmask mask(c.umask);
        std::optional<mode_t> temporaryMode;
        FileIO::writeOutput(target, "%PDF SSN 123-45-6789", [&](const fs::path& temporary) {
            EXPECT_TRUE(isTemporaryName(temporary.filename().string())) << temporary;
            temporaryMode = modeOf(temporary);
        });
        // The optional is still empty if the callback was not called, so this also proves that it
        // ran.
        EXPECT_EQ(temporaryMode, FileIO::privateFileMode);
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(test::readAll(target), "%PDF SSN 123-45-6789");
    }
    EXPECT_EQ(entriesOf(folder.path()).size(), std::size(cases));
}

// A write that fails at any step (full disk, refused check) removes its partial file and keeps
// the target.
TEST(FileIO, FailedOutputRemovesItsPartialFile)
{
    test::TempDir folder;
    const fs::path target = folder.write("package.zip", "old package");
    struct Case {
        const char* name;
        std::size_t sizeLimit;
        bool isRefused;
    };
    // The 4096 bytes exceed the first limit of 1024, so writing itself fails. The second limit,
    // 1048576, lets the write through, and only the exception from the callback stops the
    // replacement.
    const Case cases[] = {
        {"disk full while writing", 1024, false},
        {"check refuses the written file", 1 << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::FileSizeLimit limit(c.sizeLimit);
        EXPECT_THROW(FileIO::writeOutput(target, std::string(4096, 'x'),
                                         [&](const fs::path&) {
                                             if (c.isRefused) {
                                                 throw Error("Test", 1, "Not readable.");
                                             }
                                         }),
                     Error);
        EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"package.zip"}));
        EXPECT_EQ(test::readAll(target), "old package");
    }
}

// Only this program's partial files that no write holds go: a write in progress, names that
// only look alike, links and folders stay.
TEST(FileIO, RemovesOnlyTemporaryFilesNoWriteHolds)
{
    test::TempDir folder;
    // The names below take the prefix plus 36 characters, so the link and the folder carry names
    // as valid as the left file's and must be spared for what they are.
    const std::string uuidPart = "0F0E0D0C-0B0A-4908-8706-050403020100";
    const std::string left = std::string(FileIO::temporaryFilePrefix) + uuidPart;
    folder.write(left, "6 MB of a package");
    folder.write(".orvane-write-notes", "not a temporary name");
    folder.write("kept.pdf", "user file");
    const fs::path linkTarget = folder.write("target.pdf", "pointed at");
    fs::create_symlink(linkTarget, folder / (std::string(FileIO::temporaryFilePrefix) +
                                             "1F0E0D0C-0B0A-4908-8706-050403020100"));
    fs::create_directory(folder / (std::string(FileIO::temporaryFilePrefix) +
                                   "2F0E0D0C-0B0A-4908-8706-050403020100"));

    // While a write is in progress, its file is held and stays.
    std::size_t removedDuringWrite = 99;
    // Clean-up runs from inside the callback, while the partial file exists under a temporary
    // name. It must count just the left file; the starting value of 99 would expose a callback
    // that did not run.
    FileIO::writeOutput(folder / "out.pdf", "new", [&](const fs::path& temporary) {
        removedDuringWrite = FileIO::removeLeftTemporaryFiles(folder.path());
        EXPECT_TRUE(fs::exists(temporary));
    });
    EXPECT_EQ(removedDuringWrite, 1u);
    EXPECT_EQ(test::readAll(folder / "out.pdf"), "new");

    EXPECT_FALSE(fs::exists(folder / left));
    EXPECT_EQ(FileIO::removeLeftTemporaryFiles(folder.path()), 0u);
    // The six are the notes, kept.pdf, target.pdf, the link, the folder and out.pdf.
    EXPECT_EQ(entriesOf(folder.path()).size(), 6u);
    EXPECT_EQ(test::readAll(linkTarget), "pointed at");
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(FileIO::removeLeftTemporaryFiles(folder / "missing"), 0u);
}

} // namespace
} // namespace orvane
