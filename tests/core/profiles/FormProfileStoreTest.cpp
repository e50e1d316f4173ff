/*
 * Checks the store that keeps profiles in a JSON file and their sensitive values in a separate
 * secret store. Saving puts the secrets away first, then changes the list in memory, then writes
 * the file, and the failure tests pin what each stage leaves behind. The fixture shares one path,
 * one secret store and one clock among all stores it makes, so building a second store stands for
 * a restart. Status message, selection and notifications are checked along with the data, because
 * callers see them too.
 */
#include "core/profiles/FormProfileStore.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/profiles/ProfilesFile.h"
#include "support/FileSizeLimit.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

// Appears again as 20260617T093000Z in the name of a file that was kept aside.
constexpr auto start = sys_days{2026y / June / 17} + 9h + 30min;

FormProfileFieldValue draft(std::string id, std::string label, std::optional<std::string> value,
                            bool isSensitive = false)
{
    // The timestamp stays at its default.
    return {std::move(id), std::move(label), std::move(value), isSensitive, {}};
}

class FormProfileStoreTest : public ::testing::Test {
  protected:
    // Every call gives a new store over the same file and secrets; what it sees is what was really
    // persisted.
    FormProfileStore makeStore()
    {
        // Reads the member at each call, so a test can move time forward under a store that
        // already exists.
        return FormProfileStore(path, secrets, [this] { return clock; });
    }

    test::TempDir dir;
    // Built from dir, so it must be declared after it. The subfolder does not exist until
    // something creates it.
    fs::path path = dir / "Orvane AI Forms" / "profiles.json";
    test::InMemoryProfileValueStore secrets;
    system_clock::time_point clock = start;
};

mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Masks off the file type bits, leaving only the permissions.
    return info.st_mode & 0777;
}

// Follows one save through all the places it touches: the returned profile, the file, the secret
// store, the access modes and a reload.
TEST_F(FormProfileStoreTest, SensitiveValueLivesOnlyInTheSecureStore)
{
    auto store = makeStore();
    EXPECT_EQ(store.statusMessage(), "Profiles are stored locally.");
    // Constructing a store must not create the folder.
    EXPECT_FALSE(fs::exists(path.parent_path()));

    // The blank name falls back to one made from the type, and the phone draft is dropped because
    // its value is blank.
    const FormProfile saved = store.saveProfile(
        "  ", FormProfileType::business,
        {draft("zip", "Zip", " 94102 "), draft("ssn", "SSN", " 123-45-6789\n", true),
         draft("address", "address", "1 Main St"), draft("city", "City", "SF"),
         draft("phone", "Phone", "  ")});
    EXPECT_EQ(saved.name, "Business Profile");
    EXPECT_EQ(store.statusMessage(), "Saved Business Profile.");
    EXPECT_EQ(store.selectedProfileID(), saved.id);
    EXPECT_EQ(saved.createdAt, start);
    std::vector<std::string> labels;
    for (const auto& field : saved.fields) {
        labels.push_back(field.label);
    }
    // Capitals sort before small letters, so "address" comes after "Zip". The indexes below rely
    // on this order.
    EXPECT_EQ(labels, (std::vector<std::string>{"City", "SSN", "Zip", "address"}));
    // The returned profile does not carry the secret either; it has to be asked for through
    // valueSet.
    EXPECT_EQ(saved.fields[1].value, std::nullopt);
    EXPECT_EQ(saved.fields[2].value, " 94102 "); // ordinary values keep their blanks

    const std::string file = test::readAll(path);
    EXPECT_EQ(file.find("123-45-6789"), std::string::npos);
    const Json json = JsonText::parse(file);
    // The key itself is missing, not merely null.
    EXPECT_FALSE(json[0]["fields"][1].contains("value"));
    EXPECT_EQ(secrets.items.size(), 1u);
    // Sensitive values are trimmed, unlike the zip above, and filed under profile id and field id.
    EXPECT_EQ(secrets.items.at({saved.id, "ssn"}), "123-45-6789");
    // Only the owner may read or write the file, or enter its folder.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);

    auto reloaded = makeStore();
    ASSERT_EQ(reloaded.profiles().size(), 1u);
    EXPECT_EQ(reloaded.profiles()[0], saved);
    // Joins both sources again: three values from the file, the SSN from the secret store.
    EXPECT_EQ(
        reloaded.valueSet(reloaded.profiles()[0]).values,
        (std::map<std::string, std::string>{
            {"address", "1 Main St"}, {"city", "SF"}, {"ssn", "123-45-6789"}, {"zip", " 94102 "}}));
}

// The second save drops "sin", makes "ein" ordinary and changes "ssn"; only the last may remain in
// the secret store.
TEST_F(FormProfileStoreTest, ResavingDeletesItemsThatAreGoneOrNoLongerSensitive)
{
    auto store = makeStore();
    const FormProfile first = store.saveProfile("Jo", FormProfileType::personal,
                                                {draft("ssn", "SSN", "123456789", true),
                                                 draft("ein", "EIN", "123456789", true),
                                                 draft("sin", "SIN", "046454286", true)});
    // Stands behind the first profile, so a replacement that was appended would show up as a
    // changed order.
    store.saveProfile("Other", FormProfileType::client, {});
    ASSERT_EQ(secrets.items.size(), 3u);

    clock = start + 1h;
    // The id is passed in lower case: it must still find the profile, and the original spelling is
    // kept.
    const FormProfile again = store.saveProfile(
        "Jo", FormProfileType::personal,
        {draft("ssn", "SSN", "987654321", true), draft("ein", "EIN", "12-3456789", false)},
        Text::lowercased(first.id));
    EXPECT_EQ(again.id, first.id);
    // Replacing keeps the creation time; only the update time follows the clock.
    EXPECT_EQ(again.createdAt, start);
    EXPECT_EQ(again.updatedAt, start + 1h);
    EXPECT_EQ(store.profiles()[0].id, first.id); // kept its place
    EXPECT_EQ(store.profiles().size(), 2u);
    // "ein" is now stored in the file, so a copy left here would be an orphan.
    EXPECT_EQ(secrets.items, (std::map<test::InMemoryProfileValueStore::Key, std::string>{
                                 {{first.id, "ssn"}, "987654321"}}));

    // Deleting a profile takes its secrets along, and the fresh store below shows that the file
    // was rewritten too.
    store.deleteProfile(first.id);
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(store.profiles().size(), 1u);
    EXPECT_EQ(store.statusMessage(), "Deleted Jo.");
    EXPECT_EQ(makeStore().profiles().size(), 1u);
}

// A value the keyring would not give (locked, refused, no answer) is not known to be empty: saving
// the profile again without it keeps the saved value and its field, until a read succeeds.
TEST_F(FormProfileStoreTest, ResavingKeepsSensitiveValuesThatCouldNotBeRead)
{
    auto store = makeStore();
    const FormProfile saved = store.saveProfile(
        "Jo", FormProfileType::personal,
        {draft("ssn", "SSN", "123456789", true), draft("city", "City", "Springfield", false)});

    secrets.failingLookups = true;
    // A failed lookup is reported by field id, apart from the values, so a caller can tell
    // "unknown" from "empty".
    const auto read = store.readValues(store.profiles()[0]);
    EXPECT_EQ(read.unreadableFieldIDs, std::set<std::string>{"ssn"});
    EXPECT_EQ(read.values.values, (std::map<std::string, std::string>{{"city", "Springfield"}}));

    // The editor shows the SSN empty and saves what it shows.
    store.saveProfile("Jo", FormProfileType::personal, {draft("city", "City", "Chicago", false)},
                      saved.id);
    // Lookups were still failing during that save, so the missing SSN must not be taken for a
    // deletion.
    EXPECT_EQ(secrets.items, (std::map<test::InMemoryProfileValueStore::Key, std::string>{
                                 {{saved.id, "ssn"}, "123456789"}}));
    secrets.failingLookups = false;
    const auto reread = makeStore();
    ASSERT_EQ(reread.profiles().size(), 1u);
    // The city was replaced while the SSN field came back into the profile, although the save did
    // not name it.
    EXPECT_EQ(reread.valueSet(reread.profiles()[0]).values,
              (std::map<std::string, std::string>{{"city", "Chicago"}, {"ssn", "123456789"}}));

    // Once read, a save without the value clears it as before.
    EXPECT_TRUE(store.readValues(store.profiles()[0]).unreadableFieldIDs.empty());
    store.saveProfile("Jo", FormProfileType::personal, {draft("city", "City", "Chicago", false)},
                      saved.id);
    // This time the value was known and left out on purpose, so its item is deleted.
    EXPECT_TRUE(secrets.items.empty());
}

// An id that no profile has is not an error: the profile is added at the end under that very id.
TEST_F(FormProfileStoreTest, ReplacingAnUnknownIdAppendsWithThatId)
{
    auto store = makeStore();
    store.saveProfile("A", FormProfileType::personal, {});
    const std::string id = Uuid::generate();
    const auto saved = store.saveProfile("B", FormProfileType::custom, {}, id);
    EXPECT_EQ(saved.id, id);
    EXPECT_EQ(store.profiles().back().id, id);
    // There was nothing to replace, hence no older creation time to keep.
    EXPECT_EQ(saved.createdAt, saved.updatedAt);
    // An id that is not a UUID is refused before the list changes.
    EXPECT_THROW(store.saveProfile("C", FormProfileType::custom, {}, "../escape"), Error);
    EXPECT_EQ(store.profiles().size(), 2u);
}

// Secrets are stored before anything visible changes, so a failure there must leave list,
// selection, status and file as they were.
TEST_F(FormProfileStoreTest, FailingSecondSensitiveValueChangesNothingVisible)
{
    auto store = makeStore();
    store.saveProfile("Kept", FormProfileType::personal, {draft("city", "City", "SF")});
    const std::string fileBefore = test::readAll(path);
    const auto profilesBefore = store.profiles();
    const auto selectionBefore = store.selectedProfileID();
    int notifications = 0;
    // Has to be held: the callback lasts only as long as the subscription.
    const Subscription subscription = store.subscribe([&] { ++notifications; });

    // The first secret goes through and the second fails with this status, which must reach the
    // caller unchanged.
    secrets.failSaveNumber(2, -25291);
    try {
        store.saveProfile("New", FormProfileType::personal,
                          {draft("ssn", "SSN", "123456789", true),
                           draft("ein", "EIN", "123456789", true), draft("city", "City", "LA")});
        // Ends the test at once, since the checks below make sense only after a failed save.
        FAIL() << "the save should have failed";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneAIForms.KeychainProfileValueStore");
        EXPECT_EQ(error.code(), -25291);
        EXPECT_STREQ(error.what(), "Keyring operation failed with status -25291.");
    }
    EXPECT_EQ(store.profiles(), profilesBefore);
    EXPECT_EQ(store.selectedProfileID(), selectionBefore);
    EXPECT_EQ(store.statusMessage(), "Saved Kept.");
    EXPECT_EQ(test::readAll(path), fileBefore);
    EXPECT_EQ(notifications, 0);
    // Nothing is rolled back; the secret already stored is left where it is.
    EXPECT_EQ(secrets.deleteCalls, 0);
    // The first value stays under an id that no profile has.
    ASSERT_EQ(secrets.items.size(), 1u);
    // Secrets are stored in the order given: sorted by label, "EIN" would have come first and been
    // the one left.
    EXPECT_EQ(secrets.items.begin()->first.second, "ssn");
    EXPECT_NE(secrets.items.begin()->first.first, store.profiles()[0].id);
}

// A failure at the file stage comes later than one at the secrets: memory already holds the new
// profile, but disk and status do not.
TEST_F(FormProfileStoreTest, FailedWriteKeepsTheNewListAndTheOldFileAndStatus)
{
    auto store = makeStore();
    store.saveProfile("Kept", FormProfileType::personal, {});
    const std::string fileBefore = test::readAll(path);
    {
        // Any file larger than the old one now fails to write, for root too.
        const test::FileSizeLimit limit(fileBefore.size());
        // The 4096-character value alone outgrows the limit. The limit ends with this block,
        // before the file is read again.
        EXPECT_THROW(store.saveProfile("New", FormProfileType::personal,
                                       {draft("city", "City", std::string(4096, 'x'))}),
                     Error);
    }
    // The new profile stays in the list and is selected, so the user's entry is not lost with the
    // failed write.
    EXPECT_EQ(store.profiles().size(), 2u);
    EXPECT_EQ(store.selectedProfileID(), store.profiles()[1].id);
    // Still the message of the last save that reached the disk.
    EXPECT_EQ(store.statusMessage(), "Saved Kept.");
    EXPECT_EQ(test::readAll(path), fileBefore);
}

TEST_F(FormProfileStoreTest, RefusesToSaveAFileTooLargeToReadAgain)
{
    auto store = makeStore();
    store.saveProfile("Kept", FormProfileType::personal, {});
    const std::string fileBefore = test::readAll(path);
    try {
        // The value alone fills the maximum, so the JSON around it pushes the file over.
        store.saveProfile("Huge", FormProfileType::personal,
                          {draft("notes", "Notes", std::string(ProfilesFile::maximumBytes, 'x'))});
        ADD_FAILURE() << "saved";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The profiles were not saved: the profiles file would be larger "
                                   "than 32 MB, which could not be read again.");
    }
    EXPECT_EQ(test::readAll(path), fileBefore);
    // The old file must still load, which is the point of refusing the larger one.
    EXPECT_EQ(makeStore().profiles().size(), 1u);
}

// A file that cannot be read may still hold data worth rescuing, so it is renamed at the first
// save and not overwritten.
TEST_F(FormProfileStoreTest, UnreadableFileIsKeptAsideBeforeTheFirstWrite)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The oversized text is a valid empty array padded with blanks, so size alone condemns it;
    // 1e400 is valid JSON but exceeds the largest double, about 1.8e308.
    const Case cases[] = {
        {"truncated", R"([{"id": "E621E1F8-C36C-495A-93FC-0C)"},
        {"wrong type", R"({"profiles": []})"},
        {"unknown kind",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A","type":"family",)"
         R"("fields":[],"createdAt":"2026-06-17T09:30:00Z","updatedAt":"2026-06-17T09:30:00Z"}])"},
        {"oversized", "[" + std::string(ProfilesFile::maximumBytes + 1, ' ') + "]"},
        {"number beyond the double range", "[1e400]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock does not move, so every case uses the same name for the kept file; leftovers
        // of one case must not reach the next.
        fs::remove_all(path.parent_path());
        fs::create_directories(path.parent_path());
        dir.write("Orvane AI Forms/profiles.json", c.bytes);

        auto store = makeStore();
        EXPECT_TRUE(store.profiles().empty());
        EXPECT_EQ(store.selectedProfile(), nullptr);
        EXPECT_EQ(store.statusMessage(), "Profiles could not be loaded.");
        // Loading alone leaves the file untouched.
        EXPECT_EQ(test::readAll(path), c.bytes);

        store.saveProfile("Fresh", FormProfileType::personal, {});
        const fs::path aside = path.parent_path() / "profiles.json.unreadable-20260617T093000Z";
        // The kept copy holds the very bytes that could not be read.
        EXPECT_EQ(test::readAll(aside), c.bytes);
        EXPECT_EQ(store.statusMessage(),
                  "Saved Fresh. The profiles file that could not be read was kept as "
                  "\"profiles.json.unreadable-20260617T093000Z\".");
        EXPECT_EQ(makeStore().profiles().size(), 1u);
        // The file is readable by now, so nothing is set aside and the plain message returns.
        store.saveProfile("Again", FormProfileType::personal, {});
        EXPECT_EQ(store.statusMessage(), "Saved Again.");
    }
}

TEST_F(FormProfileStoreTest, SelectionFallsBackToTheFirstProfile)
{
    auto store = makeStore();
    const auto a = store.saveProfile("A", FormProfileType::personal, {});
    const auto b = store.saveProfile("B", FormProfileType::personal, {});
    const auto c = store.saveProfile("C", FormProfileType::personal, {});
    EXPECT_EQ(store.selectedProfile()->id, c.id);
    // The selection is not kept in the file: a new store starts with the first profile.
    EXPECT_EQ(makeStore().selectedProfileID(), a.id);

    // No profile has this id, so the lookup falls back to the first one.
    store.setSelectedProfileID(Uuid::generate());
    EXPECT_EQ(store.selectedProfile()->id, a.id);
    store.setSelectedProfileID(c.id);
    // Deleting an unselected profile also moves the selection from "C" to the first one.
    store.deleteProfile(b.id);
    EXPECT_EQ(store.selectedProfileID(), a.id);

    const std::string fileBefore = test::readAll(path);
    int notifications = 0;
    const Subscription subscription = store.subscribe([&] { ++notifications; });
    // Neither an unknown id nor a malformed one may notify, rewrite the file or change the
    // message.
    store.deleteProfile(Uuid::generate());
    store.deleteProfile("not an id");
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(test::readAll(path), fileBefore);
    EXPECT_EQ(store.statusMessage(), "Deleted B.");
}

TEST_F(FormProfileStoreTest, ValueSetSkipsMissingSecretsAndKeepsEmptyValues)
{
    auto store = makeStore();
    FormProfile profile;
    // The sensitive field carries a value of its own, but only the secret store counts, and that
    // has none. Of the two city entries the later one wins.
    profile.id = Uuid::generate();
    profile.fields = {draft("ssn", "SSN", "in the file", true), draft("city", "City", ""),
                      draft("zip", "Zip", std::nullopt), draft("city", "City", "later")};
    EXPECT_EQ(store.valueSet(profile).values,
              (std::map<std::string, std::string>{{"city", "later"}}));
    // With the later city gone, the earlier empty string shows through: empty is a value, nullopt
    // is not.
    profile.fields.pop_back();
    EXPECT_EQ(store.valueSet(profile).values, (std::map<std::string, std::string>{{"city", ""}}));
}

TEST_F(FormProfileStoreTest, SubscribersHearOfEveryChange)
{
    auto store = makeStore();
    std::vector<std::string> seen;
    // Reads the message inside the callback, so the status must be set before subscribers are
    // told.
    Subscription subscription = store.subscribe([&] { seen.push_back(store.statusMessage()); });
    const auto saved = store.saveProfile("A", FormProfileType::personal, {});
    store.setSelectedProfileID(saved.id); // unchanged: no notification
    // Clearing the selection notifies but sets no message, hence the second "Saved A.".
    store.setSelectedProfileID(std::nullopt);
    store.deleteProfile(saved.id);
    EXPECT_EQ(seen, (std::vector<std::string>{"Saved A.", "Saved A.", "Deleted A."}));
    // Ends the subscription, so loading afterwards adds no fourth entry.
    subscription.reset();
    store.load();
    EXPECT_EQ(seen.size(), 3u);
}

} // namespace
} // namespace orvane
