#include "core/workspace/FormWorkspaceStore.h"

#include "WorkspaceFixture.h"
#include "core/common/Uuid.h"
#include "core/profiles/KeychainProfileValueStore.h"
#include "core/profiles/KeyringUnlockWatcher.h"
#include "core/workspace/detail/CachedSecretValues.h"
#include "support/OwnKeyring.h"
#include "support/SilentBus.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::fieldNamed;
using test::PdfFixtureBuilder;
using test::WorkspaceHarness;
TEST(FormWorkspaceStore, SensitiveValuesStayOutOfEveryFileAndReturnAfterRestart)
{
    WorkspaceHarness workspace;
    const auto form = workspace.writeForm(test::sevenFieldForm());
    {
        auto store = workspace.makeStore();
        store->load(form);
        store->updateField(fieldNamed(*store, "ssn").id, "123-45-6789");
        EXPECT_EQ(store->autosaveRevision(), 1);
    }
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(workspace.folders.dataHome)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const auto text = test::readAll(entry.path());
        EXPECT_EQ(text.find("6789"), std::string::npos);
        EXPECT_EQ(text.find("123-45"), std::string::npos);
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(workspace.secrets->items.size(), 1U);

    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "123-45-6789");
}

// Against the session's Secret Service (the test runner starts a throwaway keyring).
TEST(FormWorkspaceStore, SensitiveValueComesBackFromTheDesktopKeyring)
{
    WorkspaceHarness workspace;
    workspace.secretStore = std::make_shared<KeychainProfileValueStore>(
        "com.orvane.OrvaneAIForms.tests." + Uuid::generate(), std::chrono::seconds(5));
    const auto form = workspace.writeForm(test::sevenFieldForm());
    {
        auto store = workspace.makeStore();
        store->load(form);
        store->updateField(fieldNamed(*store, "ssn").id, "987-65-4321");
        ASSERT_EQ(store->autosaveRevision(), 1) << store->statusMessage();
    }
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(workspace.folders.dataHome)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(test::readAll(entry.path()).find("4321"), std::string::npos) << entry.path();
        }
    }
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "987-65-4321");
    // Deleting the snapshot takes its keyring item along.
    const auto snapshotID = workspace.autosave().loadSnapshot(form)->id;
    workspace.autosave().deleteSnapshot(form);
    EXPECT_FALSE(workspace.secretStore->load(snapshotID, fieldNamed(*store, "ssn").id));
}

TEST(FormWorkspaceStore, DocumentThatForbidsFillingKeepsValuesOutOfThePdf)
{
    WorkspaceHarness workspace;
    PdfFixtureBuilder b;
    b.page().textField({.name = "name"});
    b.encryptOwnerOnly("owner", false);
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    EXPECT_EQ(store->statusMessage(),
              "Loaded 1 fields. This PDF does not allow form filling: values are kept in "
              "autosave but not written into the PDF.");
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
    EXPECT_EQ(store->autosaveRevision(), 1);
    EXPECT_EQ(store->statusMessage(), "Updated " + fieldNamed(*store, "name").displayName +
                                          ". This PDF does not allow form filling, so the value "
                                          "was not written into it.");
    for (const auto& widget : PdfWidget::readAll(*store->document())) {
        EXPECT_NE(widget.stringValue, "Jane");
    }
}

TEST(FormWorkspaceStore, KeyringRefusalStillSavesTheRestAndSaysSo)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    const auto form = workspace.writeForm(test::sevenFieldForm());
    store->load(form);
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    workspace.secrets->failSaveNumber(workspace.secrets->saveCalls + 1, -25291);
    store->updateField(fieldNamed(*store, "ssn").id, "123456789");
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "123456789");
    EXPECT_EQ(store->autosaveRevision(), 2);
    EXPECT_NE(store->statusMessage().find("Sensitive values were not autosaved because the "
                                          "keyring is not available."),
              std::string::npos);
    const auto snapshot = test::readAll(workspace.autosave().snapshotURL(form));
    EXPECT_EQ(snapshot.find("123456789"), std::string::npos);

    store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
    EXPECT_EQ(store->autosaveRevision(), 3);
    EXPECT_EQ(store->statusMessage().find("keyring"), std::string::npos);
}

// Typing an autosave could not write (a full disk: the autosave folder cannot take the file) and
// a sensitive change the keyring refused are both only in memory: the store says which, keeps
// the marks of the last snapshot written, and a later try that succeeds saves everything.
TEST(FormWorkspaceStore, WhatAutosaveCouldNotWriteStaysUnsavedUntilAWriteSucceeds)
{
    struct Case {
        const char* name;
        bool diskFull;
        bool keyringLocked;
    };
    const Case cases[] = {
        {"disk full", true, false},
        {"keyring locked", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceHarness workspace;
        const auto form = workspace.writeForm(test::sevenFieldForm());
        auto store = workspace.makeStore();
        store->load(form);
        store->updateField(fieldNamed(*store, "name").id, "Jane");
        ASSERT_TRUE(store->unsavedChanges().isEmpty());
        const auto updatedAt = store->autosaveUpdatedAt();

        const auto folder = FormAutosaveStore::defaultStorageDirectory(workspace.folders);
        const auto aside = workspace.dir / "autosave-aside";
        if (c.diskFull) {
            std::filesystem::rename(folder, aside);
            std::ofstream(folder) << "not a folder";
        }
        workspace.secrets->refusingSaves = c.keyringLocked;
        store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
        store->updateField(fieldNamed(*store, "ssn").id, "123-45-6789");
        // A snapshot that could not be written never reached the keyring's verdict: the failed
        // write is what the store knows of.
        const FormUnsavedChanges unsaved{c.diskFull, c.keyringLocked && !c.diskFull};
        EXPECT_EQ(store->unsavedChanges(), unsaved);
        if (c.diskFull) {
            EXPECT_NE(store->statusMessage().find("Autosave could not be written."),
                      std::string::npos)
                << store->statusMessage();
            EXPECT_EQ(store->autosaveUpdatedAt(), updatedAt);
            EXPECT_EQ(store->autosaveRevision(), 1);
        }
        // Nothing changed: the last try fails the same way.
        EXPECT_EQ(store->saveUnsavedChanges(), unsaved);

        if (c.diskFull) {
            std::filesystem::remove(folder);
            std::filesystem::rename(aside, folder);
            EXPECT_EQ(store->saveUnsavedChanges(), (FormUnsavedChanges{false, c.keyringLocked}));
        }
        workspace.secrets->refusingSaves = false;
        EXPECT_TRUE(store->saveUnsavedChanges().isEmpty());
        EXPECT_NE(store->statusMessage().find("saved"), std::string::npos)
            << store->statusMessage();
        store.reset();
        auto reopened = workspace.makeStore();
        reopened->load(form);
        EXPECT_EQ(fieldNamed(*reopened, "name").value, "Jane Doe");
        EXPECT_EQ(fieldNamed(*reopened, "ssn").value, "123-45-6789");
    }
}

// A keyring that refuses every write from some point of the session on never costs a saved
// sensitive entry: the snapshot keeps naming the item, which keeps the value saved before, and a
// changed value is stored by the first save after the keyring takes writes again.
TEST(FormWorkspaceStore, KeyringLockedBetweenTwoSavesKeepsTheSavedSensitiveValue)
{
    struct Case {
        std::string_view name;
        std::string_view typedWhileLocked; // empty: only another box is edited
        bool unlockedAndEditedAgain = false;
        std::string_view afterRestart;
    };
    const Case cases[] = {
        {"another box edited", "", false, "123-45-6789"},
        {"the value changed", "987-65-4321", false, "123-45-6789"},
        {"the value changed, then the keyring unlocked", "987-65-4321", true, "987-65-4321"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceHarness workspace;
        const auto form = workspace.writeForm(test::sevenFieldForm());
        {
            auto store = workspace.makeStore();
            store->load(form);
            store->updateField(fieldNamed(*store, "ssn").id, "123-45-6789");
            workspace.secrets->refusingSaves = true;
            if (!c.typedWhileLocked.empty()) {
                store->updateField(fieldNamed(*store, "ssn").id, std::string(c.typedWhileLocked));
            }
            store->updateField(fieldNamed(*store, "name").id, "Jane");
            EXPECT_EQ(store->autosaveRevision(), c.typedWhileLocked.empty() ? 2 : 3);
            EXPECT_NE(store->statusMessage().find("stay in the keyring, and changes to them will "
                                                  "be saved when it is unlocked."),
                      std::string::npos)
                << store->statusMessage();
            EXPECT_EQ(store->statusMessage().find("not autosaved"), std::string::npos);
            if (c.unlockedAndEditedAgain) {
                workspace.secrets->refusingSaves = false;
                store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
                EXPECT_EQ(store->statusMessage().find("keyring"), std::string::npos);
            }
        }
        const auto snapshot = test::readAll(workspace.autosave().snapshotURL(form));
        EXPECT_EQ(snapshot.find("6789"), std::string::npos);
        EXPECT_EQ(snapshot.find("4321"), std::string::npos);
        auto store = workspace.makeStore();
        store->load(form);
        EXPECT_EQ(fieldNamed(*store, "ssn").value, c.afterRestart);
    }
}

// A sensitive value cleared while the keyring does not answer leaves its item there; the next
// save after the keyring answers again removes it, rather than taking the failed removal as done.
// Through the autosave's cache of keyring items, as the program composes it.
TEST(FormWorkspaceStore, ASensitiveValueClearedWhileTheKeyringFailsGoesOnceItAnswers)
{
    WorkspaceHarness workspace;
    workspace.secretStore =
        std::make_shared<workspace::detail::CachedSecretValues>(workspace.secrets);
    const auto form = workspace.writeForm(test::sevenFieldForm());
    auto store = workspace.makeStore();
    store->load(form);
    store->updateField(fieldNamed(*store, "ssn").id, "123-45-6789");
    ASSERT_EQ(workspace.secrets->items.size(), 1U);
    workspace.secrets->refusingDeletes = true;
    store->updateField(fieldNamed(*store, "ssn").id, "");
    EXPECT_EQ(workspace.secrets->items.size(), 1U);
    workspace.secrets->refusingDeletes = false;
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    EXPECT_TRUE(workspace.secrets->items.empty());
    const int calls = workspace.secrets->deleteCalls;
    store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
    EXPECT_EQ(workspace.secrets->deleteCalls, calls) << "a removal made is not asked for again";
}

TEST(FormWorkspaceStore, UnreadableKeyringLeavesTheSavedSensitiveValueAlone)
{
    WorkspaceHarness workspace;
    const auto form = workspace.writeForm(test::sevenFieldForm());
    {
        auto store = workspace.makeStore();
        store->load(form);
        store->updateField(fieldNamed(*store, "ssn").id, "123456789");
    }
    workspace.secrets->failingLookups = true;
    {
        auto store = workspace.makeStore();
        store->load(form);
        EXPECT_EQ(fieldNamed(*store, "ssn").value, "");
        EXPECT_NE(store->statusMessage().find("The keyring could not be read"), std::string::npos);
        store->updateField(fieldNamed(*store, "name").id, "Jane");
    }
    workspace.secrets->failingLookups = false;
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "123456789");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
}

// Runs with a keyring daemon of its own (see CMakeLists.txt): the seven-field form with its SSN
// saved in that keyring, the store left open for the test.
class FormWorkspaceStoreKeyringLocked : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!test::OwnKeyring::isOwn()) {
            GTEST_SKIP() << "runs only in its own process with a keyring of its own";
        }
        workspace.secretStore = std::make_shared<KeychainProfileValueStore>(
            "com.orvane.OrvaneAIForms.tests." + Uuid::generate(), std::chrono::seconds(5));
        form = workspace.writeForm(test::sevenFieldForm());
        opened = workspace.makeStore();
        opened->load(form);
        opened->updateField(fieldNamed(*opened, "ssn").id, "987-65-4321");
    }

    WorkspaceHarness workspace;
    std::filesystem::path form;
    std::unique_ptr<FormWorkspaceStore> opened;
};

// Opened while the keyring is locked (a daemon started without unlocking it), the form says the
// keyring could not be read, an edit's autosave keeps the saved SSN, and the SSN comes back once
// the keyring is unlocked.
TEST_F(FormWorkspaceStoreKeyringLocked, AnEditKeepsTheSensitiveValueTheKeyringHolds)
{
    opened.reset();
    test::OwnKeyring::restartDaemon(false);
    {
        auto store = workspace.makeStore();
        store->load(form);
        EXPECT_EQ(fieldNamed(*store, "ssn").value, "");
        EXPECT_NE(store->statusMessage().find("The keyring could not be read"), std::string::npos)
            << store->statusMessage();
        store->updateField(fieldNamed(*store, "name").id, "Jane");
        EXPECT_EQ(store->autosaveRevision(), 2);
    }
    test::OwnKeyring::restartDaemon(true);
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "987-65-4321");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
}

// Runs with a keyring daemon of its own. The keyring is locked over D-Bus between two saves of an
// open form: the saved SSN stays named by the snapshot, a new SSN typed meanwhile waits, and once
// the keyring is unlocked again the next save stores it; nothing is typed twice.
TEST_F(FormWorkspaceStoreKeyringLocked,
       LockedBetweenTwoSavesNothingIsLostAndUnlockingSavesTheChange)
{
    test::OwnKeyring::lockEveryCollection();
    opened->updateField(fieldNamed(*opened, "name").id, "Jane");
    opened.reset();
    {
        // A restart while the keyring is still locked reads nothing, and drops nothing either.
        auto store = workspace.makeStore();
        store->load(form);
        EXPECT_EQ(fieldNamed(*store, "ssn").value, "");
        EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
    }
    test::OwnKeyring::restartDaemon(true);
    {
        auto store = workspace.makeStore();
        store->load(form);
        EXPECT_EQ(fieldNamed(*store, "ssn").value, "987-65-4321");
        test::OwnKeyring::lockEveryCollection();
        store->updateField(fieldNamed(*store, "ssn").id, "111-22-3333");
        EXPECT_NE(store->statusMessage().find("will be saved when it is unlocked"),
                  std::string::npos)
            << store->statusMessage();
        test::OwnKeyring::restartDaemon(true);
        store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
        EXPECT_EQ(store->statusMessage().find("keyring"), std::string::npos)
            << store->statusMessage();
    }
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "111-22-3333");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane Doe");
}

// The keyring daemon killed and started again by D-Bus while the form is open: the process's
// connection died with it, and every later save would fail until the program restarted.
TEST_F(FormWorkspaceStoreKeyringLocked, AfterTheDaemonRestartsTheNextSaveStoresTheChange)
{
    test::OwnKeyring::restartDaemon(true, test::OwnKeyring::Connection::kept);
    opened->updateField(fieldNamed(*opened, "ssn").id, "111-22-3333");
    EXPECT_EQ(opened->statusMessage().find("keyring"), std::string::npos)
        << opened->statusMessage();
    EXPECT_FALSE(opened->hasWaitingSensitiveChanges());
    opened.reset();
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "ssn").value, "111-22-3333");
}

// Runs the GLib main context of this thread, as the window's event loop does, until `done`.
template <typename Done> bool spinUntil(Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A change typed while the keyring is locked waits; once the keyring can take it again it is
// stored without another edit: when the watcher tells of the unlock (a daemon started again
// unlocked, or a daemon started locked and unlocked afterwards, which says so with ItemChanged
// and CollectionChanged only), and at quit.
TEST_F(FormWorkspaceStoreKeyringLocked, AWaitingChangeIsSavedWhenTheKeyringUnlocksOrAtQuit)
{
    enum class Unlock { restartedUnlocked, unlockedAfterALockedRestart, atQuit };
    struct Case {
        const char* name;
        Unlock unlock;
        const char* ssn;
    };
    const Case cases[] = {
        {"restarted unlocked, no further edit", Unlock::restartedUnlocked, "111-22-3333"},
        {"restarted locked, then unlocked", Unlock::unlockedAfterALockedRestart, "222-33-4444"},
        {"quit", Unlock::atQuit, "444-55-6666"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!opened) {
            opened = workspace.makeStore();
            opened->load(form);
        }
        int unlocks = 0;
        KeyringUnlockWatcher watcher([&] {
            ++unlocks;
            opened->saveWaitingSensitiveChanges();
        });
        ASSERT_TRUE(spinUntil([&] { return watcher.isListening(); }));
        if (c.unlock == Unlock::unlockedAfterALockedRestart) {
            test::OwnKeyring::restartDaemon(false, test::OwnKeyring::Connection::kept);
            // The new daemon's taking of the name is told, and tried again a moment later, before
            // anything waits: only the unlock itself may save the change below.
            const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            spinUntil([&] { return std::chrono::steady_clock::now() > settled; });
        } else {
            test::OwnKeyring::lockEveryCollection();
        }
        opened->updateField(fieldNamed(*opened, "ssn").id, c.ssn);
        EXPECT_TRUE(opened->hasWaitingSensitiveChanges());
        // Still locked: nothing is stored, and the change keeps waiting.
        EXPECT_FALSE(opened->saveWaitingSensitiveChanges());
        switch (c.unlock) {
        case Unlock::restartedUnlocked:
        case Unlock::atQuit:
            test::OwnKeyring::restartDaemon(true, test::OwnKeyring::Connection::kept);
            break;
        case Unlock::unlockedAfterALockedRestart:
            test::OwnKeyring::unlockLogin();
            break;
        }
        if (c.unlock == Unlock::atQuit) {
            EXPECT_TRUE(opened->saveWaitingSensitiveChanges());
        } else {
            EXPECT_TRUE(spinUntil([&] { return !opened->hasWaitingSensitiveChanges(); }));
            EXPECT_GE(unlocks, 1);
            EXPECT_NE(opened->statusMessage().find("saved"), std::string::npos)
                << opened->statusMessage();
        }
        EXPECT_FALSE(opened->hasWaitingSensitiveChanges());
        opened.reset();
        auto store = workspace.makeStore();
        store->load(form);
        EXPECT_EQ(fieldNamed(*store, "ssn").value, c.ssn);
    }
}

// Runs in a process of its own whose session bus never answers (see CMakeLists.txt). An edit's
// autosave on a form of many empty sensitive fields waits for one keyring deadline at most, not
// one per field (the window froze for a minute on the I-9), and a typed SSN is left out of the
// file at once, saying so.
TEST(FormWorkspaceStoreKeyringSilent, AnAutosaveWaitsForOneKeyringDeadlineAtMost)
{
    using namespace std::chrono_literals;
    if (std::getenv("ORVANE_TEST_KEYRING_UNAVAILABLE") == nullptr) {
        GTEST_SKIP() << "runs only in its own process without a Secret Service";
    }
    const test::SilentBus bus;
    // One deadline against two: the rest of an autosave must stay well inside one deadline, which
    // a sanitized build on a loaded machine took past half a second.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const auto timeout = 2000ms;
#else
    const auto timeout = 500ms;
#endif
    WorkspaceHarness workspace;
    workspace.secretStore = std::make_shared<KeychainProfileValueStore>(
        "com.orvane.OrvaneAIForms.tests." + Uuid::generate(), timeout);
    PdfFixtureBuilder form;
    form.page();
    form.textField({.name = "name", .rect = {72, 700, 272, 720}, .tooltip = "Full name"});
    for (int i = 0; i < 8; ++i) {
        const double bottom = 660 - 30 * i;
        form.textField({.name = "ssn" + std::to_string(i),
                        .rect = {72, bottom, 272, bottom + 20},
                        .tooltip = "Social security number"});
    }
    const auto path = workspace.writeForm(form);
    auto store = workspace.makeStore();
    store->load(path);
    const auto timed = [](auto&& call) {
        const auto started = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - started;
    };

    EXPECT_LT(timed([&] { store->updateField(fieldNamed(*store, "name").id, "Jane"); }),
              2 * timeout);
    EXPECT_EQ(store->autosaveRevision(), 1);
    EXPECT_LT(timed([&] { store->updateField(fieldNamed(*store, "ssn3").id, "123-45-6789"); }),
              timeout);
    EXPECT_EQ(store->autosaveRevision(), 2);
    EXPECT_NE(store->statusMessage().find("Sensitive values were not autosaved because the "
                                          "keyring is not available."),
              std::string::npos)
        << store->statusMessage();
    const auto snapshot = test::readAll(workspace.autosave().snapshotURL(path));
    EXPECT_NE(snapshot.find("Jane"), std::string::npos);
    EXPECT_EQ(snapshot.find("6789"), std::string::npos);
    EXPECT_EQ(fieldNamed(*store, "ssn3").value, "123-45-6789");
}

} // namespace
} // namespace orvane
