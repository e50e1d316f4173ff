/*
 * Exercises a store that keeps finished export packages on disk for a day so that they can be
 * fetched again. A package is a folder named by its id in lower case, holding package.zip and
 * metadata.json; beside the packages, a folder called working holds the temporary folders of runs.
 * The tests work on real files in a temporary directory: they stage packages or plant files by
 * hand, call the store with a chosen time, and check what is listed and what is left on disk.
 * Locks, a file size limit and several threads stand in for other processes, a full disk and
 * concurrent callers.
 */
#include "core/business/WebsiteExportRecoveryStore.h"

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/common/Json.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Clock = WebsiteRecoverableExport::Clock;
using Operation = WebsiteRecoverableExport::Operation;

// The parsed time is carried over by its distance from the epoch, so both clocks must count from
// the same one. Text that does not parse makes value() throw and ends the test.
Clock::time_point at(std::string_view iso)
{
    return Clock::time_point(IsoDate::parse(iso).value().time_since_epoch());
}

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a match with 0700
// also shows that those are clear. If stat fails, the expectation is recorded and the zeroed
// struct gives 0.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Records carry their id in upper case while folders use lower case, so tests need this to find a
// folder. The cast matters because tolower is undefined for negative char values.
std::string lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Gives 0 when the action throws nothing. An exception other than Error is not caught here and
// fails the calling test.
int errorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.code();
    }
    return 0;
}

// Creation times by folder name, so the age of working folders is under the test's control.
struct FakeCreationTimes {
    std::map<std::string, std::optional<Clock::time_point>> byName;
    // The function keeps a pointer to this object, so the object must outlive the store that uses
    // it. In return, entries added after the store was built are still seen. A name without an
    // entry reads as an unreadable creation time.
    WebsiteExportRecoveryStore::CreationTime reader()
    {
        return [this](const fs::path& path) -> std::optional<Clock::time_point> {
            const auto found = byName.find(path.filename().string());
            return found == byName.end() ? std::nullopt : found->second;
        };
    }
};

TEST(WebsiteExportRecoveryStore, StagesAPrivatePackageAndReadsItBack)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "Export Jobs");
    const auto now = at("2026-03-01T09:30:00Z") + std::chrono::milliseconds(700);
    // Staged at the real time because packageData also checks the wall clock; a fixed date in the
    // past would count as expired when read below.
    const WebsiteRecoverableExport record =
        store.stage("PK\x03\x04 zip bytes", Operation::recovery, Clock::now());
    // The two letters PK, two control bytes and the ten characters of " zip bytes" make 14.
    EXPECT_EQ(record.byteCount, 14);
    EXPECT_EQ(record.expiresAt - record.createdAt, std::chrono::seconds(86'400));
    EXPECT_EQ(record.defaultFileName(), "Recovered-Data.zip");

    const fs::path folder = temp / "Export Jobs" / lower(record.id);
    EXPECT_EQ(modeOf(temp / "Export Jobs"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "package.zip"), 0600u);
    EXPECT_EQ(modeOf(folder / "metadata.json"), 0600u);
    EXPECT_EQ(test::readAll(folder / "package.zip"), "PK\x03\x04 zip bytes");

    // Compact, keys ascending, whole seconds, the id upper case.
    const std::string metadata = test::readAll(folder / "metadata.json");
    EXPECT_EQ(metadata.find_first_of(" \n"), std::string::npos) << metadata;
    EXPECT_LT(metadata.find("byteCount"), metadata.find("createdAt"));
    // The quotes make the search find the key itself and not the letters id inside another word.
    EXPECT_LT(metadata.find("expiresAt"), metadata.find("\"id\""));
    EXPECT_NE(metadata.find(record.id), std::string::npos);
    const WebsiteRecoverableExport decoded = decodeMetadata(metadata);
    EXPECT_EQ(decoded.id, record.id);
    // The returned record keeps its fraction of a second but the file does not, so the comparison
    // has to round down first.
    EXPECT_EQ(decoded.createdAt, std::chrono::floor<std::chrono::seconds>(record.createdAt));

    const auto listed = store.recoverableExports(Clock::now());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, record.id);
    EXPECT_EQ(store.packageData(record, Clock::now()), "PK\x03\x04 zip bytes");

    store.remove(record);
    EXPECT_FALSE(fs::exists(folder));
    // A removed package is reported as missing, not as expired, since its lifetime has not run
    // out.
    EXPECT_EQ(errorCode([&] { store.packageData(record, Clock::now()); }),
              static_cast<int>(WebsiteExportRecoveryStoreError::missingPackage));

    // Fractional seconds are dropped on disk only.
    const auto staged = store.stage("x", Operation::generation, now);
    EXPECT_EQ(staged.createdAt, now);
    EXPECT_EQ(IsoDate::format(std::chrono::floor<std::chrono::seconds>(staged.createdAt)),
              "2026-03-01T09:30:00Z");
}

TEST(WebsiteExportRecoveryStore, EmptyBytesFailWithoutTouchingTheDisk)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "Export Jobs");
    // Caught by hand because the message is checked as well as the code.
    try {
        store.stage("", Operation::generation, Clock::now());
        FAIL() << "empty package staged";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), static_cast<int>(WebsiteExportRecoveryStoreError::emptyPackage));
        EXPECT_STREQ(error.what(), "The completed package was empty.");
    }
    // The root itself must be absent: neither building the store nor refusing the bytes may create
    // it.
    EXPECT_FALSE(fs::exists(temp / "Export Jobs"));
}

TEST(WebsiteExportRecoveryStore, PurgesPackagesAtOrAfterTheirExpiry)
{
    struct Case {
        std::string_view name;
        std::chrono::seconds purgeAfter;
        bool kept;
    };
    // Expiry is inclusive. A package staged at 09:30:00 is kept at 09:29:59 the next day and goes
    // at 09:30:00.
    const Case cases[] = {
        {"one second before expiry", std::chrono::seconds(86'399), true},
        {"exactly at expiry", std::chrono::seconds(86'400), false},
        {"long after", std::chrono::hours(72), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir temp;
        WebsiteExportRecoveryStore store(temp / "root");
        const auto staged = at("2026-03-01T09:30:00Z");
        const auto record = store.stage("bytes", Operation::generation, staged);
        // The purge judges by the time passed in, which lets this test use a fixed date.
        store.purgeExpired(staged + c.purgeAfter);
        EXPECT_EQ(fs::exists(temp / "root" / lower(record.id)), c.kept);
    }
}

TEST(WebsiteExportRecoveryStore, ExpiredPackageIsDeletedWhenRead)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    const auto staged = at("2026-03-01T09:30:00Z");
    const auto record = store.stage("bytes", Operation::generation, staged);
    const fs::path folder = temp / "root" / lower(record.id);

    // The record passed its expiry by the wall clock long ago, though the caller's now is early.
    EXPECT_EQ(errorCode([&] { store.packageData(record, staged); }),
              static_cast<int>(WebsiteExportRecoveryStoreError::expired));
    // No purge was called, so it is the refused read that deleted the folder.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(WebsiteExportRecoveryStore, RemovesWorkingFoldersOlderThanADayOnly)
{
    test::TempDir temp;
    FakeCreationTimes times;
    WebsiteExportRecoveryStore store(temp / "root", times.reader());
    const auto now = at("2026-03-02T12:00:00Z");
    const auto cutOff = now - std::chrono::seconds(86'400);

    struct Case {
        std::string_view name;
        std::optional<Clock::time_point> created;
        bool kept;
    };
    // Unlike package expiry, this limit is exclusive: a folder aged exactly 86,400 seconds stays
    // and one aged 86,401 goes. A folder whose age cannot be read is treated as old. The store
    // that made these folders is still alive, so its ownership does not protect them from a purge
    // by age.
    const Case cases[] = {
        {"exactly at the cut-off", cutOff, true},
        {"one second older", cutOff - std::chrono::seconds(1), false},
        {"fresh", now, true},
        {"unreadable creation date", std::nullopt, false},
    };
    std::vector<fs::path> folders;
    for (const Case& c : cases) {
        folders.push_back(store.makeWorkingDirectory());
        EXPECT_EQ(modeOf(folders.back()), 0700u);
        // The store picks the folder name, so the time can only be entered once the folder exists.
        times.byName[folders.back().filename().string()] = c.created;
    }
    EXPECT_EQ(modeOf(temp / "root" / "working"), 0700u);
    store.purgeExpired(now);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(fs::exists(folders[i]), cases[i].kept);
    }
}

TEST(WebsiteExportRecoveryStore, FreshWorkingFolderSurvivesAPurgeByItsRealAge)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    const fs::path folder = store.makeWorkingDirectory();
    const auto created = WebsiteExportRecoveryStore::fileCreationTime(folder);
    ASSERT_TRUE(created.has_value());
    // A second of slack allows for small differences between file timestamps and the clock.
    EXPECT_LE(*created, Clock::now() + std::chrono::seconds(1));
    store.purgeExpired(Clock::now());
    EXPECT_TRUE(fs::exists(folder));
    // 25 hours ahead puts the folder safely past the 24-hour limit without waiting.
    store.purgeExpired(Clock::now() + std::chrono::hours(25));
    EXPECT_FALSE(fs::exists(folder));
}

TEST(WebsiteExportRecoveryStore, RemovesOnlyItsOwnWorkingFolders)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    const fs::path mine = store.makeWorkingDirectory();
    const fs::path other = temp / "elsewhere";
    fs::create_directories(other / "inner");

    // These four calls must do nothing, and do it without throwing: a path outside the root, one
    // nested in it, and then the working folder itself, which the store still needs for its other
    // runs.
    store.removeWorkingDirectory(other);
    store.removeWorkingDirectory(other / "inner");
    store.removeWorkingDirectory(temp / "root" / "working");
    // This path begins with the working folder but resolves to elsewhere, since the two parent
    // steps climb back out of root. Comparing only the beginning of the path would delete a
    // foreign folder.
    store.removeWorkingDirectory(temp / "root" / "working" / ".." / ".." / "elsewhere");
    EXPECT_TRUE(fs::exists(other / "inner"));
    EXPECT_TRUE(fs::exists(temp / "root" / "working"));
    EXPECT_TRUE(fs::exists(mine));

    store.removeWorkingDirectory(mine);
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(temp / "root" / "working"));
}

// At start, the working folders no run owns any more go whatever their age, filled forms and
// all; a folder a run of this or another store still owns stays.
TEST(WebsiteExportRecoveryStore, RemovesWorkingFoldersNoRunOwnsAnyMore)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore running(temp / "root");
    struct Case {
        std::string_view name;
        fs::path folder;
        bool kept;
    };
    std::vector<Case> cases;
    cases.push_back({"owned by a running store", running.makeWorkingDirectory(), true});
    {
        // A store that goes without removing its folder, as a killed process does.
        WebsiteExportRecoveryStore killed(temp / "root");
        // The folder outlives its store: when the block ends, ownership is given up but the files
        // stay on disk.
        cases.push_back({"left by a store that ended", killed.makeWorkingDirectory(), false});
    }
    // No store made this one, so nobody has ever owned it. The nested folder and the files written
    // below show that removal is recursive.
    cases.push_back({"made by hand", temp / "root" / "working" / "handmade", false});
    fs::create_directories(cases.back().folder / "nested");
    for (const auto& c : cases) {
        std::ofstream(c.folder / "W-9-0001.pdf") << "%PDF-1.7 SSN 123-45-6789";
    }

    WebsiteExportRecoveryStore started(temp / "root");
    // Made before the sweep, so the sweep must also spare the folders of the store that runs it.
    const fs::path ownFolder = started.makeWorkingDirectory();
    // The two are the folder of the ended store and the handmade one. The folders of running and
    // started are still owned.
    EXPECT_EQ(started.removeAbandonedWorkingDirectories(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(c.folder), c.kept);
    }
    EXPECT_TRUE(fs::exists(ownFolder));
    // A second sweep has nothing left to take, and the owned folders are not counted.
    EXPECT_EQ(started.removeAbandonedWorkingDirectories(), 0u);

    // Once its run has removed it, the folder is gone for good and no longer owned.
    running.removeWorkingDirectory(cases[0].folder);
    EXPECT_FALSE(fs::exists(cases[0].folder));
    EXPECT_EQ(started.removeAbandonedWorkingDirectories(), 0u);
}

TEST(WebsiteExportRecoveryStore, ListsOnlyReadablePackagesNewestFirst)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    const auto now = Clock::now();
    // Staged oldest first, so a listing in order of creation on disk would not pass the
    // newest-first check by design of the times: two hours ago, then one.
    const auto older = store.stage("old", Operation::generation, now - std::chrono::hours(2));
    const auto newer = store.stage("new", Operation::recovery, now - std::chrono::hours(1));

    // Damaged metadata: never listed, so the package goes with the purge.
    const fs::path damaged = temp / "root" / "0f0e0d0c-0b0a-4908-8706-050403020100";
    fs::create_directories(damaged);
    temp.write("root/0f0e0d0c-0b0a-4908-8706-050403020100/metadata.json", "{\"id\":");
    temp.write("root/0f0e0d0c-0b0a-4908-8706-050403020100/package.zip", "zip");
    // Hidden entries are neither listed nor purged, even when expired.
    const fs::path hidden = temp / "root" / ".hidden";
    fs::create_directories(hidden);
    // Created 50 hours ago and expired 26 hours ago, so the usual 24-hour lifetime holds and only
    // its place on disk can save it from the purge.
    WebsiteRecoverableExport expired{"11111111-2222-4333-8444-555555555555", Operation::generation,
                                     now - std::chrono::hours(50), now - std::chrono::hours(26), 3};
    temp.write("root/.hidden/metadata.json", encodeMetadata(expired));
    temp.write("root/.hidden/package.zip", "zip");
    // A "working" folder is never read as a package.
    fs::create_directories(temp / "root" / "working");
    temp.write("root/working/metadata.json", encodeMetadata(expired));

    const auto listed = store.recoverableExports(now);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, newer.id);
    EXPECT_EQ(listed[1].id, older.id);
    // Listing also purges: the damaged folder is gone although purgeExpired was not called.
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_TRUE(fs::exists(hidden / "package.zip"));
    EXPECT_TRUE(fs::exists(temp / "root" / "working" / "metadata.json"));
}

// A staging killed between its two writes leaves a package nobody is offered; the purge (run at
// start) removes it unless a staging still holds the folder. Folders the store never makes stay.
TEST(WebsiteExportRecoveryStore, PurgesPackagesLeftWithoutMetadata)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    const auto now = Clock::now();
    const auto kept = store.stage("kept", Operation::generation, now);
    struct Case {
        std::string_view name;
        std::string folder;
        bool isHeld;
        bool kept;
    };
    // Only folders named like a lower-case package id are candidates. Of the three here, the one
    // whose lock is held stays; notes has no metadata either, but its name keeps it out of reach.
    const Case cases[] = {
        {"package without metadata", "0f0e0d0c-0b0a-4908-8706-050403020100", false, false},
        {"staging left only its temporary file", "1f0e0d0c-0b0a-4908-8706-050403020100", false,
         false},
        {"staging in progress elsewhere", "2f0e0d0c-0b0a-4908-8706-050403020100", true, true},
        {"not a package folder name", "notes", false, true},
    };
    std::vector<int> holds;
    for (const Case& c : cases) {
        fs::create_directories(temp / "root" / c.folder);
        temp.write("root/" + c.folder + "/package.zip", "PK W-9 SSN 123-45-6789");
        if (c.isHeld) {
            // A flock lock belongs to the open file description, so this separate open conflicts
            // with the store's own attempt even inside one process. The descriptor has to stay
            // open until the purge is over, because closing it drops the lock.
            const int descriptor = ::open((temp / "root" / c.folder).c_str(), O_RDONLY);
            ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
            holds.push_back(descriptor);
        }
    }
    // Turns the second case into a staging that was stopped before package.zip got its final name.
    fs::remove(temp / "root" / cases[1].folder / "package.zip");
    temp.write("root/" + cases[1].folder + "/.orvane-write-1", "PK half");

    store.purgeExpired(now);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(temp / "root" / c.folder), c.kept);
    }
    // The complete package must come through the same purge untouched.
    EXPECT_EQ(store.packageData(kept, now), "kept");
    for (const int descriptor : holds) {
        ::close(descriptor);
    }
}

// A full disk at either write leaves no folder behind, and the error reaches the caller.
TEST(WebsiteExportRecoveryStore, AFailedStagingLeavesNothing)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    store.purgeExpired(Clock::now());
    struct Case {
        std::string_view name;
        std::string bytes;
    };
    // The metadata is about 150 bytes: the small package fits under the limit, the metadata not.
    const Case cases[] = {
        {"at the package", std::string(4096, 'P')},
        {"at the metadata", "PK small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // With 64 bytes allowed, the 4,096-byte package fails at the first write. The 8-byte
            // one fits, so staging gets as far as the metadata and must then also undo the
            // finished package. The inner block ends the limit before the folder is checked.
            const test::FileSizeLimit limit(64);
            EXPECT_THROW(store.stage(c.bytes, Operation::generation, Clock::now()), Error);
        }
        // is_empty throws on a missing path, so the root must exist and hold no package folder or
        // temporary file.
        EXPECT_TRUE(fs::is_empty(temp / "root"));
    }
}

TEST(WebsiteExportRecoveryStore, RecordsAreFoundByTheIdTheyName)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    const auto now = Clock::now();
    const auto real = store.stage("real", Operation::generation, now);

    // A copy of the metadata in a folder of another name lists the real package again...
    const fs::path copy = temp / "root" / "copy";
    fs::create_directories(copy);
    temp.write("root/copy/metadata.json", encodeMetadata(real));
    // Listed once from its own folder and once from the copy. The id in the metadata, not the
    // folder where it was read, decides which package is meant, so copy needs no package.zip.
    EXPECT_EQ(store.recoverableExports(now).size(), 2u);

    // ...but a record whose own folder has no package.zip is not listed.
    WebsiteRecoverableExport orphan = real;
    orphan.id = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
    const fs::path stray = temp / "root" / "stray";
    fs::create_directories(stray);
    temp.write("root/stray/metadata.json", encodeMetadata(orphan));
    temp.write("root/stray/package.zip", "zip");
    // Still two: the package.zip beside this metadata does not count, because the id points to a
    // folder that does not exist.
    EXPECT_EQ(store.recoverableExports(now).size(), 2u);

    // The purge removes the folder in which an expired record was found.
    orphan.expiresAt = now - std::chrono::seconds(1);
    temp.write("root/stray/metadata.json", encodeMetadata(orphan));
    store.purgeExpired(now);
    // The purge has to go by where the metadata was found; following the id would leave stray
    // behind.
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::exists(temp / "root" / lower(real.id)));
}

TEST(WebsiteExportRecoveryStore, UnusableRootListsAsEmptyAndFailsToStage)
{
    test::TempDir temp;
    temp.write("root", "a file where the folder should be");
    WebsiteExportRecoveryStore store(temp / "root");
    // Listing and purging treat an unusable root as having nothing to offer, so a start of the
    // program is not stopped by it. Staging and making a working folder must throw, as their
    // callers need the result.
    EXPECT_TRUE(store.recoverableExports(Clock::now()).empty());
    store.purgeExpired(Clock::now());
    EXPECT_THROW(store.stage("bytes", Operation::generation, Clock::now()), Error);
    EXPECT_THROW(store.makeWorkingDirectory(), Error);
    EXPECT_EQ(test::readAll(temp / "root"), "a file where the folder should be");
}

TEST(WebsiteExportRecoveryStore, MetadataIsDecodedStrictly)
{
    const std::string good =
        R"({"byteCount":3,"createdAt":"2026-03-01T09:30:00Z",)"
        R"("expiresAt":"2026-03-02T09:30:00+00:00",)"
        R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","operation":"recovery"})";
    const auto record = decodeMetadata(good);
    // Ids are accepted in either letter case and normalised to upper case, the form that staged
    // records use.
    EXPECT_EQ(record.id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(record.operation, Operation::recovery);
    EXPECT_EQ(record.expiresAt - record.createdAt, std::chrono::hours(24));

    struct Case {
        std::string_view name;
        std::string text;
    };
    // Changes the first match only. The text sought must occur in good, or replace throws for a
    // position out of range; "3," first occurs right after byteCount.
    const auto replaced = [&good](std::string_view from, std::string_view to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The id becomes part of a folder path, so anything but a plain id must be refused, or a
    // record could lead reads and removals outside the root. The truncated text stops inside the
    // creation date.
    const Case cases[] = {
        {"path in the id", replaced("e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "../../etc")},
        {"id with braces", replaced("e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
                                    "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}")},
        {"fractional seconds", replaced("09:30:00Z", "09:30:00.5Z")},
        {"unknown operation", replaced("recovery", "upload")},
        {"byte count as text", replaced("3,", "\"3\",")},
        {"byte count as float", replaced("3,", "3.5,")},
        {"missing key", replaced(R"("byteCount":3,)", "")},
        {"not an object", "[]"},
        {"truncated", good.substr(0, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeMetadata(c.text), Error);
    }
}

// Eight threads mix every operation 200 times over one store; each thread's own package must
// stay readable until that thread removes it. Run under ThreadSanitizer by `make tsan`.
TEST(WebsiteExportRecoveryStore, SerialisesConcurrentCallers)
{
    test::TempDir temp;
    WebsiteExportRecoveryStore store(temp / "root");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The store
        // and the counter are shared by reference, which is sound because the threads are joined
        // before either goes out of scope.
        threads.emplace_back([&store, &failures, t] {
            const std::string bytes = "package of thread " + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // An exception leaving a thread function would end the whole process, so it is
                // counted as a failure instead.
                try {
                    const auto now = Clock::now();
                    // 200 rounds over five branches give 40 runs of each branch per thread.
                    switch (i % 5) {
                    case 0: {
                        const auto record = store.stage(bytes, Operation::generation, now);
                        // Other threads may list or purge between the staging and this read, so it
                        // fails if they remove a fresh package.
                        if (store.packageData(record, now) != bytes) {
                            ++failures;
                        }
                        store.remove(record);
                        break;
                    }
                    case 1:
                        (void)store.recoverableExports(now);
                        break;
                    case 2:
                        // Uses the current time, so packages and working folders that other
                        // threads have just made are too young to go.
                        store.purgeExpired(now);
                        break;
                    case 3: {
                        const fs::path folder = store.makeWorkingDirectory();
                        if (!fs::is_directory(folder)) {
                            ++failures;
                        }
                        store.removeWorkingDirectory(folder);
                        break;
                    }
                    default: {
                        // Lists between staging and reading, which matters because a listing can
                        // delete folders as well.
                        const auto record = store.stage(bytes, Operation::recovery, now);
                        (void)store.recoverableExports(now);
                        if (store.packageData(record, now) != bytes) {
                            ++failures;
                        }
                        store.remove(record);
                    }
                    }
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Read after the joins, when no thread can still add to it.
    EXPECT_EQ(failures.load(), 0);
    // Whatever a thread staged it also removed, so a package left here means that a removal was
    // lost.
    EXPECT_TRUE(store.recoverableExports(Clock::now()).empty());
}

} // namespace
} // namespace orvane
