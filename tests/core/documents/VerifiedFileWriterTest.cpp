/*
 * Checks a writer that passes bytes to the caller's validation and then puts them at the target
 * path, leaving the old target in place on failure. The tests work in temporary folders and
 * compare contents, folder listings and permission bits afterwards. A listing with an extra name
 * would reveal a temporary file left behind. An exception from the validation reaches the caller
 * as thrown, while a file system failure arrives as an Error with the writer's own domain.
 */
#include "core/documents/VerifiedFileWriter.h"

#include "core/common/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A validation accepts by returning and rejects by throwing, so an empty body accepts any bytes.
const VerifiedFileWriter::Validation acceptAll = [](std::string_view) {};

// Accepts only bytes that start like a PDF.
void requirePDFHeader(std::string_view bytes)
{
    // substr shortens the range when fewer than five bytes are given, so short input such as
    // "junk" is rejected by the comparison and not by an out-of-range exception.
    if (bytes.substr(0, 5) != "%PDF-") {
        throw Error("Test.Validation", 7, "The bytes are not a PDF.");
    }
}

// Lists the direct entries only. Directory iteration has no fixed order, so the names are sorted
// to make listings comparable.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VerifiedFileWriter, CreatesMissingFoldersAndReplacesExistingTargets)
{
    test::TempDir dir;
    // Neither a nor a/b exists yet, so the first write has to create both levels.
    const auto nested = dir / "a/b/out.pdf";
    VerifiedFileWriter::writeAtomically("%PDF-1.7 first", nested, requirePDFHeader);
    EXPECT_EQ(test::readAll(nested), "%PDF-1.7 first");

    VerifiedFileWriter::writeAtomically("%PDF-1.7 second", nested, requirePDFHeader);
    EXPECT_EQ(test::readAll(nested), "%PDF-1.7 second");
    EXPECT_EQ(namesIn(dir / "a/b"), std::vector<std::string>{"out.pdf"});
}

// The bytes read back equal those judged in memory, so they are judged once: a record's PDF is
// parsed once, not twice.
TEST(VerifiedFileWriter, BytesThatReadBackEqualAreJudgedOnce)
{
    test::TempDir dir;
    // Each call of the validation adds a copy of its bytes, so the size of this list is the number
    // of calls. The explicit length 12 below keeps the zero byte: 5 for "%PDF-", 1 for the zero
    // and 6 for "binary".
    std::vector<std::string> seen;
    VerifiedFileWriter::writeAtomically(
        std::string("%PDF-\0binary", 12), dir / "out.pdf",
        [&seen](std::string_view bytes) { seen.emplace_back(bytes); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].size(), 12u);
    EXPECT_EQ(test::readAll(dir / "out.pdf"), std::string("%PDF-\0binary", 12));
}

TEST(VerifiedFileWriter, KeepsThePermissionBitsOfAReplacedTarget)
{
    test::TempDir dir;
    const auto target = dir.write("out.pdf", "%PDF-old");
    // Mode 0640 differs from the 0644 or 0600 that a newly made file commonly gets, so a
    // replacement that did not carry the bits over would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    VerifiedFileWriter::writeAtomically("%PDF-new", target, acceptAll);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(VerifiedFileWriter, FailuresLeaveTheTargetAndNoTemporaryFile)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        // Rejects the nth call (1 = in memory); 0 never rejects.
        int rejectedCall;
        bool targetIsFolder;
        std::string expectedDomain;
    };
    // In the second case the validation accepts the bytes, so the failure has to come from putting
    // a file where a folder stands.
    const std::vector<Case> cases = {
        {"first validation rejects", "not a pdf", 1, false, "Test.Validation"},
        {"target is a folder that cannot be replaced", "%PDF-1.7 new", 0, true,
         "OrvaneDesk.FileIO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        test::TempDir dir;
        const auto target = dir / "out.pdf";
        if (c.targetIsFolder) {
            // The file inside makes out.pdf a folder that is not empty, which a rename cannot
            // replace.
            dir.write("out.pdf/kept.txt", "kept");
        } else {
            dir.write("out.pdf", "%PDF-1.4 old bytes");
        }
        const auto before = namesIn(dir.path());
        int calls = 0;
        try {
            VerifiedFileWriter::writeAtomically(c.bytes, target, [&](std::string_view) {
                // The count is raised before it is compared, so it starts at 1 and a rejectedCall
                // of 0 never matches.
                if (++calls == c.rejectedCall) {
                    throw Error("Test.Validation", 7, "Rejected.");
                }
            });
            // This records the failure without leaving the test, so the checks on the folder below
            // still run.
            ADD_FAILURE() << "expected a failure";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), c.expectedDomain);
        }
        EXPECT_EQ(namesIn(dir.path()), before);
        if (c.targetIsFolder) {
            EXPECT_EQ(test::readAll(dir / "out.pdf/kept.txt"), "kept");
        } else {
            EXPECT_EQ(test::readAll(target), "%PDF-1.4 old bytes");
        }
    }
}

TEST(VerifiedFileWriter, RejectedBytesCreateNoFolder)
{
    test::TempDir dir;
    EXPECT_THROW(VerifiedFileWriter::writeAtomically("junk", dir / "new/out.pdf", requirePDFHeader),
                 Error);
    // The bytes have to be judged before any folder is made, or a rejected write would leave "new"
    // behind.
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(VerifiedFileWriter, PassesTheValidationsOwnExceptionUnchanged)
{
    // The type has no base class, so it gets through only if the writer does not turn unknown
    // exceptions into its own Error.
    struct Rejection {
        int reason;
    };
    test::TempDir dir;
    try {
        VerifiedFileWriter::writeAtomically("x", dir / "out.pdf",
                                            [](std::string_view) { throw Rejection{42}; });
        ADD_FAILURE() << "expected a failure";
    } catch (const Rejection& rejection) {
        EXPECT_EQ(rejection.reason, 42);
    }
}

TEST(VerifiedFileWriter, FolderThatCannotBeMadeFailsWithAFileError)
{
    test::TempDir dir;
    // A regular file stands where the path needs a folder, so blocker/sub cannot be created.
    dir.write("blocker", "a file where a folder should be");
    try {
        VerifiedFileWriter::writeAtomically("%PDF-", dir / "blocker/sub/out.pdf", acceptAll);
        ADD_FAILURE() << "expected a failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.FileIO");
        EXPECT_NE(error.code(), 0);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"blocker"});
}

} // namespace
} // namespace orvane
