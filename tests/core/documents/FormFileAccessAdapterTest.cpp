/*
 * Checks the bookmark by which a form file is found again later. bookmarkData turns a path into
 * bytes, and resolvedURL reads such bytes as JSON with a path, a device and an inode, giving the
 * path back only while it still leads to that same file. The content plays no part, so an edit in
 * place keeps a bookmark good, while a move, a deletion or a replacement makes it resolve to
 * nullopt. Each test works in a temporary directory of its own, and missing files or malformed
 * bytes must give nullopt too, not an exception.
 */
#include "core/documents/FormFileAccessAdapter.h"

#include "core/common/Json.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(DefaultFormFileAccessAdapter, ResolvesItsOwnBookmarkWhileTheFileStays)
{
    test::TempDir dir;
    const DefaultFormFileAccessAdapter adapter;
    for (const char* name : {"form.pdf", "W-9 (Rev. 2024).pdf", "Crème brûlée 東京.pdf"}) {
        SCOPED_TRACE(name);
        const auto file = dir.write(name, "%PDF-1.7");
        const auto bookmark = adapter.bookmarkData(file);
        ASSERT_TRUE(bookmark.has_value());
        // Edited in place: same file, so the bookmark still holds.
        dir.write(name, "%PDF-1.7 edited");
        EXPECT_EQ(adapter.resolvedURL(*bookmark), file);
    }
}

TEST(DefaultFormFileAccessAdapter, RelativePathsAreBookmarkedAbsolute)
{
    test::TempDir dir;
    const auto file = dir.write("form.pdf", "%PDF-1.7");
    const auto previous = fs::current_path();
    fs::current_path(dir.path());
    const auto bookmark = DefaultFormFileAccessAdapter().bookmarkData("form.pdf");
    // Going back before resolving is what gives the test its force: from the previous directory a
    // bookmark that had kept the bare "form.pdf" would not lead to the file. It also comes before
    // the asserts, so a failing one cannot leave later tests in a deleted directory.
    fs::current_path(previous);
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(DefaultFormFileAccessAdapter().resolvedURL(*bookmark), file);
}

TEST(DefaultFormFileAccessAdapter, MovedOrReplacedFilesMakeTheBookmarkStale)
{
    struct Case {
        std::string_view name;
        void (*change)(const test::TempDir& dir, const fs::path& file);
    };
    const std::vector<Case> cases = {
        {"moved away",
         [](const test::TempDir& dir, const fs::path& file) { fs::rename(file, dir / "x.pdf"); }},
        {"deleted", [](const test::TempDir&, const fs::path& file) { fs::remove(file); }},
        {"replaced by another file",
         [](const test::TempDir& dir, const fs::path& file) {
             // Renaming over the old file leaves the path in place but puts the inode of other.pdf
             // behind it, so a check of the path alone would pass.
             fs::rename(dir.write("other.pdf", "%PDF-other"), file);
         }},
        {"moved away and a new file made in its place",
         [](const test::TempDir& dir, const fs::path& file) {
             // The old file is kept as x.pdf instead of being removed, so its inode stays in use
             // and the file system cannot hand the same number to the new form.pdf, which has the
             // same name and content.
             fs::rename(file, dir / "x.pdf");
             dir.write("form.pdf", "%PDF-1.7");
         }},
    };
    const DefaultFormFileAccessAdapter adapter;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        test::TempDir dir;
        const auto file = dir.write("form.pdf", "%PDF-1.7");
        const auto bookmark = adapter.bookmarkData(file);
        ASSERT_TRUE(bookmark.has_value());
        c.change(dir, file);
        EXPECT_EQ(adapter.resolvedURL(*bookmark), std::nullopt);
    }
}

TEST(DefaultFormFileAccessAdapter, MissingFilesGetNoBookmark)
{
    test::TempDir dir;
    EXPECT_EQ(DefaultFormFileAccessAdapter().bookmarkData(dir / "absent.pdf"), std::nullopt);
}

TEST(DefaultFormFileAccessAdapter, CorruptOrForgedBookmarksResolveToNothing)
{
    test::TempDir dir;
    const auto file = dir.write("form.pdf", "%PDF-1.7");
    const auto other = dir.write("other.pdf", "%PDF-1.7");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    const auto device = static_cast<std::uint64_t>(status.st_dev);
    const auto inode = static_cast<std::uint64_t>(status.st_ino);
    const auto bookmarkOf = [](const Json& json) { return json.dump(); };

    struct Case {
        std::string_view name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not JSON", "\x01\x02garbage"},
        {"truncated", bookmarkOf({{"path", file.string()}, {"device", device}}).substr(0, 10)},
        {"array", "[]"},
        {"missing inode", bookmarkOf({{"path", file.string()}, {"device", device}})},
        {"inode as text",
         bookmarkOf({{"path", file.string()}, {"device", device}, {"inode", "1"}})},
        {"negative device",
         bookmarkOf({{"path", file.string()}, {"device", -1}, {"inode", inode}})},
        {"path not a string", bookmarkOf({{"path", 7}, {"device", device}, {"inode", inode}})},
        {"relative path", bookmarkOf({{"path", "form.pdf"}, {"device", device}, {"inode", inode}})},
        {"wrong inode",
         bookmarkOf({{"path", file.string()}, {"device", device}, {"inode", inode + 1}})},
        {"other file with this inode claimed",
         bookmarkOf({{"path", other.string()}, {"device", device}, {"inode", inode}})},
    };
    const DefaultFormFileAccessAdapter adapter;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(adapter.resolvedURL(c.bytes), std::nullopt);
    }
    // The same three keys with their true values do resolve, so the forged cases above fail for
    // the one entry each gets wrong or leaves out, not because the test misnames a key.
    EXPECT_EQ(adapter.resolvedURL(
                  bookmarkOf({{"path", file.string()}, {"device", device}, {"inode", inode}})),
              file);
}

TEST(DefaultFormFileAccessAdapter, ABookmarkThroughALinkFollowsTheFileItLedTo)
{
    test::TempDir dir;
    const auto file = dir.write("form.pdf", "%PDF-1.7");
    const auto link = dir / "link.pdf";
    fs::create_symlink(file, link);
    const DefaultFormFileAccessAdapter adapter;
    const auto bookmark = adapter.bookmarkData(link);
    ASSERT_TRUE(bookmark.has_value());
    // The link's own path comes back, not the path of form.pdf behind it.
    EXPECT_EQ(adapter.resolvedURL(*bookmark), link);

    // The link is made again under the same name but now leads to other.pdf. The bookmark is tied
    // to the file at the end of the link, so it goes stale although the link path still exists.
    fs::remove(link);
    fs::create_symlink(dir.write("other.pdf", "%PDF-other"), link);
    EXPECT_EQ(adapter.resolvedURL(*bookmark), std::nullopt);
}

} // namespace
} // namespace orvane
