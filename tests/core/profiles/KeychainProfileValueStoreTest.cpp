#include "core/profiles/KeychainProfileValueStore.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
// The search by D-Bus path, which tells locked items apart.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/common/Uuid.h"
#include "core/profiles/FormProfileStore.h"
#include "support/OwnKeyring.h"
#include "support/SilentBus.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The store's own schema, repeated here to look at and plant raw items.
const SecretSchema& schema()
{
    static const SecretSchema made = [] {
        SecretSchema s{};
        s.name = "com.orvane.OrvaneAIForms.ProfileValue";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return made;
}

// Items of one service, so parallel test processes never see each other's items.
std::string uniqueService()
{
    return "com.orvane.OrvaneAIForms.tests." + Uuid::generate();
}

// Counts locked items too, and matches no schema name: a locked collection read from disk holds
// its attributes hashed, and gnome-keyring matches no name against them.
int itemCount(const std::string& service, const std::string& account)
{
    GError* error = nullptr;
    SecretService* secretService = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    GHashTable* attributes = secret_attributes_build(&schema(), "service", service.c_str(),
                                                     "account", account.c_str(), nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    if (secretService != nullptr) {
        secret_service_search_for_dbus_paths_sync(secretService, nullptr, attributes, nullptr,
                                                  &unlocked, &locked, &error);
        g_object_unref(secretService);
    }
    g_hash_table_unref(attributes);
    if (error != nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    const auto count = [](gchar** paths) {
        return paths == nullptr ? 0 : static_cast<int>(g_strv_length(paths));
    };
    const int total = count(unlocked) + count(locked);
    g_strfreev(unlocked);
    g_strfreev(locked);
    return total;
}

class KeychainProfileValueStoreTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        GError* error = nullptr;
        secret_password_clear_sync(&schema(), nullptr, &error, "service", service.c_str(), nullptr);
        if (error != nullptr) {
            g_error_free(error);
        }
    }

    std::string service = uniqueService();
    KeychainProfileValueStore store{service, 5000ms};
    std::string profileID = Uuid::generate();
};

TEST_F(KeychainProfileValueStoreTest, KeepsOneItemPerPairAndReplacesItInPlace)
{
    const std::string account = KeychainProfileValueStore::accountKey(profileID, "ssn");
    EXPECT_EQ(account, profileID + ".ssn");
    EXPECT_EQ(store.load(profileID, "ssn"), std::nullopt);

    // An item that libsecret's own store wrote is replaced in place too.
    SecretValue* raw = secret_value_new("0", 1, "text/plain");
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_binary_sync(&schema(), SECRET_COLLECTION_DEFAULT, "raw", raw,
                                                  nullptr, &error, "service", service.c_str(),
                                                  "account", account.c_str(), nullptr));
    secret_value_unref(raw);
    store.save("123-45-6789", profileID, "ssn");
    EXPECT_EQ(itemCount(service, account), 1);
    store.save("s3cr3t-\u03c0\u00df-\U0001f511", profileID, "ssn");
    EXPECT_EQ(itemCount(service, account), 1);
    EXPECT_EQ(store.load(profileID, "ssn"), "s3cr3t-\u03c0\u00df-\U0001f511");

    const std::string other = Uuid::generate();
    store.save("987654321", other, "ssn");
    EXPECT_EQ(itemCount(service, account), 1);
    EXPECT_EQ(store.load(other, "ssn"), "987654321");

    EXPECT_TRUE(store.deleteValue(profileID, "ssn"));
    EXPECT_TRUE(store.deleteValue(profileID, "ssn")); // nothing left: gone, no error
    EXPECT_EQ(itemCount(service, account), 0);
    EXPECT_EQ(store.load(profileID, "ssn"), std::nullopt);
    EXPECT_EQ(store.load(other, "ssn"), "987654321");

    // Another service never sees these items.
    const KeychainProfileValueStore elsewhere(uniqueService(), 5000ms);
    EXPECT_EQ(elsewhere.load(other, "ssn"), std::nullopt);
}

TEST_F(KeychainProfileValueStoreTest, ValuesThatAreNotUtf8NeitherStoreNorLoad)
{
    try {
        store.save("\xff\xfe", profileID, "ssn");
        FAIL() << "a value that is not UTF-8 was stored";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneAIForms.KeychainProfileValueStore");
        EXPECT_EQ(error.code(), -50);
        EXPECT_STREQ(error.what(), "Keyring operation failed with status -50.");
    }

    const std::string account = KeychainProfileValueStore::accountKey(profileID, "ein");
    SecretValue* raw = secret_value_new("\xc3\x28", 2, "application/octet-stream");
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_binary_sync(&schema(), SECRET_COLLECTION_DEFAULT, "raw", raw,
                                                  nullptr, &error, "service", service.c_str(),
                                                  "account", account.c_str(), nullptr));
    secret_value_unref(raw);
    EXPECT_EQ(store.load(profileID, "ein"), std::nullopt);
}

TEST_F(KeychainProfileValueStoreTest, ProfileStoreRoundTripsASensitiveValue)
{
    test::TempDir dir;
    const fs::path path = dir / "profiles.json";
    FormProfileStore profiles(path, store);
    const FormProfile saved = profiles.saveProfile(
        "Jo", FormProfileType::personal,
        {{"ssn", "SSN", "123-45-6789", true, {}}, {"city", "City", "Springfield", false, {}}});

    const Json file = JsonText::parse(test::readAll(path));
    for (const Json& field : file[0]["fields"]) {
        EXPECT_EQ(field.contains("value"), field["id"] != "ssn") << field.dump();
    }
    const std::string account = KeychainProfileValueStore::accountKey(saved.id, "ssn");
    EXPECT_EQ(itemCount(service, account), 1);

    FormProfileStore reloaded(path, store);
    ASSERT_EQ(reloaded.profiles().size(), 1u);
    EXPECT_EQ(reloaded.valueSet(reloaded.profiles()[0]).values.at("ssn"), "123-45-6789");

    profiles.saveProfile("Jo", FormProfileType::personal,
                         {{"city", "City", "Springfield", false, {}}}, saved.id);
    EXPECT_EQ(itemCount(service, account), 0);

    profiles.saveProfile("Jo", FormProfileType::personal, {{"ssn", "SSN", "1", true, {}}},
                         saved.id);
    EXPECT_EQ(itemCount(service, account), 1);
    profiles.deleteProfile(saved.id);
    EXPECT_EQ(itemCount(service, account), 0);
}

// Runs in a process of its own with a keyring daemon of its own (see CMakeLists.txt), whose login
// collection it locks: no other test shares that keyring.
class KeyringLocked : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!test::OwnKeyring::isOwn()) {
            GTEST_SKIP() << "runs only in its own process with a keyring of its own";
        }
    }
};

// A locked keyring answers libsecret's lookup with no value and no error; that is a failed read,
// not "no value", and the profile store keeps the value it could not read. The same holds for a
// keyring daemon started afresh, which reads the collection from disk, locked, with its item
// attributes hashed. Nothing asks the keyring to unlock.
TEST_F(KeyringLocked, ALookupOfALockedItemFailsAndNothingIsLost)
{
    const std::string service = uniqueService();
    KeychainProfileValueStore store(service, 3000ms);
    test::TempDir dir;
    const fs::path path = dir / "profiles.json";
    FormProfileStore profiles(path, store);
    const FormProfile saved = profiles.saveProfile(
        "Jo", FormProfileType::personal,
        {{"ssn", "SSN", "123-45-6789", true, {}}, {"city", "City", "Springfield", false, {}}});
    const std::string account = KeychainProfileValueStore::accountKey(saved.id, "ssn");
    ASSERT_EQ(store.lookup(saved.id, "ssn").value, "123-45-6789");
    // An item that was never saved is no failure, locked or not.
    EXPECT_FALSE(store.lookup(saved.id, "ein").failed);

    test::OwnKeyring::lockEveryCollection();
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "keyring daemon started afresh" : "keyring locked");
        if (restarted) {
            test::OwnKeyring::restartDaemon(false);
        }
        const auto started = std::chrono::steady_clock::now();
        const auto locked = store.lookup(saved.id, "ssn");
        EXPECT_TRUE(locked.failed);
        EXPECT_EQ(locked.value, std::nullopt);
        EXPECT_FALSE(store.lookup(saved.id, "ein").failed);
        // A locked collection refuses a new item at once instead of waiting on a prompt.
        try {
            store.save("12-3456789", saved.id, "ein");
            ADD_FAILURE() << "a value was stored in a locked keyring";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), static_cast<int>(KeyringStatus::interactionNotAllowed));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

        const auto read = profiles.readValues(profiles.profiles()[0]);
        EXPECT_EQ(read.unreadableFieldIDs, std::set<std::string>{"ssn"});
        profiles.saveProfile("Jo", FormProfileType::personal,
                             {{"city", "City", "Chicago", false, {}}}, saved.id);
        EXPECT_EQ(itemCount(service, account), 1);
        ASSERT_EQ(profiles.profiles()[0].fields.size(), 2u);
    }
}

// A keyring daemon killed and started again while the program runs (D-Bus starts it afresh) takes
// the process's session with it: every later call would fail with "The session wrapping the
// secret does not exist" until a restart. The store connects again instead, for every store of
// the process, and the profiles' values recover with the autosave's.
TEST_F(KeyringLocked, AfterTheDaemonRestartsTheStoreConnectsAgain)
{
    // Another test of this process may have left the keyring locked.
    test::OwnKeyring::restartDaemon(true);
    const std::string service = uniqueService();
    KeychainProfileValueStore store(service, 3000ms);
    KeychainProfileValueStore other(uniqueService(), 3000ms);
    test::TempDir dir;
    FormProfileStore profiles(dir / "profiles.json", other);
    const std::string id = Uuid::generate();
    store.save("123-45-6789", id, "ssn");
    ASSERT_EQ(store.lookup(id, "ssn").value, "123-45-6789");

    struct Case {
        const char* name;
        bool unlocked;
    };
    for (const Case& c : {Case{"restarted unlocked", true}, Case{"restarted locked", false}}) {
        SCOPED_TRACE(c.name);
        test::OwnKeyring::restartDaemon(c.unlocked, test::OwnKeyring::Connection::kept);
        if (!c.unlocked) {
            // A locked collection refuses, as it should; once unlocked, saving works again.
            EXPECT_TRUE(store.lookup(id, "ssn").failed);
            try {
                store.save("111-22-3333", id, "ssn");
                ADD_FAILURE() << "a value was stored in a locked keyring";
            } catch (const Error& error) {
                EXPECT_EQ(error.code(), static_cast<int>(KeyringStatus::interactionNotAllowed));
            }
            test::OwnKeyring::restartDaemon(true, test::OwnKeyring::Connection::kept);
        }
        const auto found = store.lookup(id, "ssn");
        EXPECT_FALSE(found.failed);
        EXPECT_EQ(found.value, "123-45-6789");
        EXPECT_NO_THROW(store.save("987-65-4321", id, "ssn"));
        EXPECT_EQ(store.load(id, "ssn"), "987-65-4321");
        EXPECT_NO_THROW(store.save("123-45-6789", id, "ssn"));

        test::OwnKeyring::restartDaemon(true, test::OwnKeyring::Connection::kept);
        const FormProfile saved = profiles.saveProfile("Jo", FormProfileType::personal,
                                                       {{"ssn", "SSN", "222-33-4444", true, {}}});
        EXPECT_EQ(profiles.valueSet(saved).values.at("ssn"), "222-33-4444");
        profiles.deleteProfile(saved.id);
    }
}

// These run in processes of their own (see CMakeLists.txt) whose session bus is unusable.
class KeyringUnavailable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (std::getenv("ORVANE_TEST_KEYRING_UNAVAILABLE") == nullptr) {
            GTEST_SKIP() << "runs only in its own process without a Secret Service";
        }
    }

    // Saving through the profile store fails with the sentence, keeps the status and writes no
    // file, so the value never lands anywhere in the clear.
    void expectSaveFailsCleanly(KeychainProfileValueStore& keyring, int status)
    {
        test::TempDir dir;
        const fs::path path = dir / "profiles.json";
        FormProfileStore profiles(path, keyring);
        const auto started = std::chrono::steady_clock::now();
        try {
            profiles.saveProfile("Jo", FormProfileType::personal,
                                 {{"ssn", "SSN", "123-45-6789", true, {}}});
            FAIL() << "the save should have failed";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneAIForms.KeychainProfileValueStore");
            EXPECT_EQ(error.code(), status);
            EXPECT_EQ(error.sentence(),
                      "Keyring operation failed with status " + std::to_string(status) + ".");
        }
        // A hang would take the D-Bus default of 25 seconds or forever.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::is_empty(dir.path()));
        EXPECT_TRUE(profiles.profiles().empty());
        EXPECT_EQ(profiles.statusMessage(), "Profiles are stored locally.");
        EXPECT_EQ(keyring.load(Uuid::generate(), "ssn"), std::nullopt);
        EXPECT_FALSE(keyring.deleteValue(Uuid::generate(), "ssn")) << "not known to be gone";
    }
};

TEST_F(KeyringUnavailable, SaveFailsCleanlyWithoutASessionBus)
{
    KeychainProfileValueStore keyring;
    expectSaveFailsCleanly(keyring, static_cast<int>(KeyringStatus::notAvailable));
}

TEST_F(KeyringUnavailable, SaveTimesOutOnABusThatNeverAnswers)
{
    const test::SilentBus bus;
    KeychainProfileValueStore keyring(std::string(KeychainProfileValueStore::defaultService),
                                      1000ms);
    expectSaveFailsCleanly(keyring, static_cast<int>(KeyringStatus::timedOut));
}

// Every call waits on the window's thread, so a service that let one call run to its deadline
// is not asked again for a quiet time, longer each time it stays silent: calls in it fail at
// once, as timed out, and the first call after it asks the service again.
TEST_F(KeyringUnavailable, AfterACallRunsToItsDeadlineTheServiceIsLeftQuietAWhile)
{
    const test::SilentBus bus;
    const auto timeout = 500ms;
    const auto quiet = 2000ms;
    KeychainProfileValueStore keyring(uniqueService(), timeout, quiet);
    KeychainProfileValueStore other(uniqueService(), timeout, quiet);
    const auto profile = Uuid::generate();
    const auto timed = [](auto&& call) {
        const auto started = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - started;
    };
    const auto saveTimesOut = [&](KeychainProfileValueStore& store) {
        try {
            store.save("123-45-6789", profile, "ssn");
            ADD_FAILURE() << "the save should have failed";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), static_cast<int>(KeyringStatus::timedOut));
        }
    };
    const auto everyCallFailsAtOnce = [&] {
        const auto spent = timed([&] {
            for (int i = 0; i < 5; ++i) {
                saveTimesOut(i % 2 == 0 ? keyring : other);
                EXPECT_TRUE(keyring.lookup(profile, "ssn").failed);
                EXPECT_EQ(other.load(profile, "ssn"), std::nullopt);
                EXPECT_FALSE(keyring.deleteValue(profile, "ein"));
            }
        });
        EXPECT_LT(spent, timeout);
    };

    EXPECT_GE(timed([&] { saveTimesOut(keyring); }), timeout);
    everyCallFailsAtOnce();
    std::this_thread::sleep_for(quiet);
    // Asked again, still silent: the quiet time doubles.
    EXPECT_GE(timed([&] { keyring.deleteValue(profile, "ssn"); }), timeout);
    std::this_thread::sleep_for(quiet + 200ms);
    everyCallFailsAtOnce();
}

} // namespace
} // namespace orvane
