/*
 * Appends job records to a JSON history file in a temporary folder, reads them back through the
 * store and compares ids, whole records or the file's raw text. The tests cover ordering and
 * trimming, content that cannot be decoded, and the rerun snapshot stored inside a record. Small
 * helpers build records that differ in id and time alone, and a fake file adapter makes bookmarks
 * whose content is predictable.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchJobHistoryStore.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// Nine o'clock UTC, since sys_days counts days in UTC. The moved file's suffix 20260617T090000Z
// below is this very time, so the two must change together.
const Time base = std::chrono::sys_days{std::chrono::year{2026} / 6 / 17} + 9h;

BatchJobHistoryRecord record(std::string id, Time createdAt)
{
    return {std::move(id), BatchJobKind::generate, "Run", createdAt,
            std::nullopt,  std::nullopt,           3,     "3 forms",
            std::nullopt};
}

std::vector<std::string> ids(const std::vector<BatchJobHistoryRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records) {
        out.push_back(r.id);
    }
    return out;
}

// Bookmarks that name their path, so tests can see which paths were asked for.
class NamingAdapter final : public FormFileAccessAdapting {
  public:
    std::optional<std::string> bookmarkData(const std::filesystem::path& file) const override
    {
        if (file.string().find("gone") != std::string::npos) {
            return std::nullopt;
        }
        // The explicit length 2 keeps the zero byte, at which a plain C string would end. The byte
        // 0xff is not valid UTF-8, so the round trip also shows that arbitrary bookmark bytes
        // survive a text format.
        return "mark:" + file.string() + std::string("\0\xff", 2);
    }
    std::optional<std::filesystem::path> resolvedURL(std::string_view) const override
    {
        return std::nullopt;
    }
};

TEST(BatchJobHistoryStore, KeepsTheNewestRecordsWithinTheLimit)
{
    const test::TempDir folder;
    // The test does not create the folder "h", so the first append has to.
    const auto path = folder / "h" / "history.json";
    const BatchJobHistoryStore three(path, 3);
    three.append(record("a", base + 1h));
    three.append(record("b", base + 2h));
    three.append(record("c", base + 3h));
    // This arrives last but is the oldest, so it is the one dropped: trimming goes by createdAt,
    // not by order of arrival.
    three.append(record("old", base));
    EXPECT_EQ(ids(three.loadRecords()), (std::vector<std::string>{"c", "b", "a"}));
    // On equal times the record appended later comes first. It pushes out "a", the oldest of the
    // three.
    three.append(record("same", base + 3h));
    EXPECT_EQ(ids(three.loadRecords()), (std::vector<std::string>{"same", "c", "b"}));

    // A limit of zero on the same file clears the three earlier records too and leaves an empty
    // array, not an empty file.
    const BatchJobHistoryStore none(path, 0);
    none.append(record("x", base));
    EXPECT_EQ(test::readAll(path), "[]");
}

TEST(BatchJobHistoryStore, UnreadableHistoryIsKeptAndStartedAgain)
{
    const test::TempDir folder;
    const auto path = folder.write("history.json", R"({"not": "an array"})");
    // The injected clock fixes the time used in the moved file's name.
    const BatchJobHistoryStore store(path, 5, [] { return base; });
    EXPECT_TRUE(store.loadRecords().empty());
    const auto moved = store.append(record("new", base));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->filename(), "history.json.unreadable-20260617T090000Z");
    EXPECT_EQ(test::readAll(*moved), R"({"not": "an array"})");
    EXPECT_EQ(ids(store.loadRecords()), (std::vector<std::string>{"new"}));

    struct Case {
        std::string_view name;
        std::string json;
    };
    // Both texts are valid JSON arrays, but their one record cannot be decoded, so loading gives
    // an empty list instead of throwing.
    const Case broken[] = {
        {"record without itemCount",
         R"([{"id":"a","kind":"generate","title":"t","createdAt":"2026-01-01T00:00:00Z","detail":""}])"},
        {"unknown data source mode",
         R"([{"id":"a","kind":"generate","title":"t","createdAt":"2026-01-01T00:00:00Z",
              "itemCount":1,"detail":"","rerunSnapshot":{"templateKind":"pdf","task":"generate",
              "dataSourceMode":"folder"}}])"},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        const BatchJobHistoryStore other(folder.write("other.json", c.json), 5);
        EXPECT_TRUE(other.loadRecords().empty());
    }
}

TEST(BatchJobHistoryStore, SnapshotsRoundTripWithBookmarksAndDefaults)
{
    BatchJobRerunSnapshot snapshot;
    snapshot.templateKind = BatchTemplateKind::docx;
    snapshot.task = BatchJobKind::recover;
    snapshot.templatePath = "/forms/w9.pdf";
    snapshot.dataPath = "/forms/w9.pdf";
    snapshot.outputPath = "/out/run/Generated-Forms.zip";
    snapshot.recoveryInputPaths = {"/in/a.pdf", "/in/gone.pdf"};
    snapshot.mappings = {{"f1", "name", "Name", "Full Name", 0.9, std::nullopt}};
    snapshot.recoveryColumnAliases = {{"Name", "Full name"}};
    const BatchJobRerunSnapshot marked = snapshot.withBookmarks(NamingAdapter());
    std::vector<std::string> keys;
    for (const auto& [path, bytes] : marked.fileBookmarks) {
        keys.push_back(path);
    }
    // Five paths give three keys: template and data share one path, the "gone" file has no
    // bookmark, and the output is bookmarked by its folder instead of the zip itself.
    EXPECT_EQ(keys, (std::vector<std::string>{"/forms/w9.pdf", "/in/a.pdf", "/out/run"}));

    const test::TempDir folder;
    const BatchJobHistoryStore store(folder / "history.json", 5);
    BatchJobHistoryRecord withSnapshot = record("r", base);
    withSnapshot.sourceName = "clients.csv";
    withSnapshot.rerunSnapshot = marked;
    store.append(withSnapshot);
    EXPECT_EQ(store.loadRecords(), std::vector<BatchJobHistoryRecord>{withSnapshot});

    // With just the two keys given here, the remaining members must fall back to their defaults.
    const auto minimal =
        Json::parse(R"({"templateKind":"pdf","task":"generate"})").get<BatchJobRerunSnapshot>();
    EXPECT_EQ(minimal.dataSourceMode, BatchDataSourceMode::table);
    EXPECT_EQ(minimal.outputSettings, (BatchOutputSettings{true, true, true, true, true}));
    EXPECT_TRUE(minimal.fileBookmarks.empty());
    EXPECT_FALSE(minimal.templatePath);
    // No bookmarks are written as an empty object; at() would throw if the key were left out.
    EXPECT_EQ(Json(BatchJobRerunSnapshot{}).at("fileBookmarks"), Json::object());
}

} // namespace
} // namespace orvane
