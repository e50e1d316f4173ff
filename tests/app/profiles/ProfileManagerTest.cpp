/*
 * Tests the profile editor at two levels, the model alone and the sheet with its widgets, over a
 * FormProfileStore kept in a temporary directory with an in-memory store for secret values. Edits
 * stay in the model until saveProfile, which writes them to the store and loads the editor again
 * from the saved profile. The store also holds the selection, and the bridge's changed signal is
 * what makes the editor follow it. Tests that need existing profiles save them before building the
 * model or sheet, and the profile saved last is then the selected one.
 */
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/profiles/ProfileManagerModel.h"
#include "app/profiles/ProfileManagerSheet.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <gtest/gtest.h>

#include "core/profiles/FormProfileStore.h"
#include "support/FakeWindowPanels.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

// Passed as the clock to the store and the model, so that times do not depend on when the tests
// run. It yields 09:00 UTC on 17 June 2026.
std::chrono::system_clock::time_point fixedNow()
{
    using namespace std::chrono;
    return sys_days{year{2026} / 6 / 17} + hours{9};
}

PDFFormField formField(std::string id, std::string displayName, std::string value)
{
    PDFFormField field;
    // Copied here because id is needed once more: the next line moves it into fieldName.
    field.id = id;
    field.fieldName = std::move(id);
    field.displayName = std::move(displayName);
    field.value = std::move(value);
    return field;
}

// Member order matters: the store is built from dir and secrets, and the bridge from the store, so
// each must be declared after what it uses. Destruction runs the other way, which takes the bridge
// down before the store.
struct ManagerHarness {
    orvane::test::TempDir dir;
    orvane::test::InMemoryProfileValueStore secrets;
    FormProfileStore store{dir / "profiles.json", secrets, fixedNow};
    FormProfileStoreBridge bridge{store};
    orvane::test::FakeWindowPanels panels;
};

TEST(ProfileManagerModel, EmptyStoreEnablesSaveOnlyForANonBlankSchemaValue)
{
    ManagerHarness h;
    ProfileManagerModel model(h.bridge, {}, fixedNow);

    EXPECT_FALSE(model.canDelete());
    EXPECT_FALSE(model.canSave());
    EXPECT_FALSE(model.canMerge());
    EXPECT_TRUE(model.selectedProfileSummary().empty());

    model.setFieldValue("not_in_schema", QStringLiteral("x"));
    model.setFieldValue("city", QStringLiteral("   \n"));
    EXPECT_FALSE(model.canSave()) << "blank values and unknown ids are not drafts";

    // The spaces around the city are there to be trimmed: the editor shows the value without them
    // after the save, because it is loaded again from the stored profile.
    model.setFieldValue("city", QStringLiteral("  Springfield "));
    model.setFieldValue("ssn", QStringLiteral("123-45-6789"));
    model.setProfileType(FormProfileType::business);
    EXPECT_TRUE(model.canSave()) << "an empty name does not disable saving";

    model.saveProfile();

    ASSERT_EQ(h.store.profiles().size(), 1u);
    // No name was typed, so the save makes one from the type: business gives "Business Profile",
    // which then appears in the editor as well.
    EXPECT_EQ(h.store.statusMessage(), "Saved Business Profile.");
    EXPECT_EQ(model.profileName(), QStringLiteral("Business Profile"));
    EXPECT_EQ(model.fieldValue("city"), QStringLiteral("Springfield")) << "reloaded trimmed";
    EXPECT_EQ(model.fieldValue("ssn"), QStringLiteral("123-45-6789"));
    EXPECT_EQ(model.fieldValue("not_in_schema"), QString()) << "dropped by the reload";
    EXPECT_TRUE(model.canDelete());
    // The field count includes the sensitive ones: city and ssn make 2 fields, of which ssn is the
    // 1 sensitive.
    EXPECT_EQ(ProfileManagerModel::rowSubtitle(h.store.profiles()[0]),
              QStringLiteral("Business \u00b7 2 fields \u00b7 1 sensitive"));
    const auto summary = model.selectedProfileSummary();
    ASSERT_EQ(summary.size(), 2u);
    // Rows are told apart by label, so the test does not depend on their order. The SSN row must
    // carry the mask, as the summary has no reveal step of its own here.
    for (const auto& row : summary) {
        if (row.label == QStringLiteral("SSN")) {
            EXPECT_EQ(row.value, QString::fromUtf8(ProfileManagerModel::mask));
        } else {
            EXPECT_EQ(row.value, QStringLiteral("Springfield"));
        }
    }
}

TEST(ProfileManagerModel, SavingWithASelectionReplacesItInPlace)
{
    ManagerHarness h;
    ProfileManagerModel model(h.bridge, {}, fixedNow);
    model.setFieldValue("city", QStringLiteral("Springfield"));
    model.saveProfile();
    const std::string id = h.store.profiles()[0].id;

    // The first save left the new profile selected, so this second save has a profile to replace.
    // The id must survive that, while the name changes and the field count grows from 1 to 2.
    model.setFieldValue("zip", QStringLiteral("12345"));
    model.setProfileName(QStringLiteral("Home"));
    model.saveProfile();

    ASSERT_EQ(h.store.profiles().size(), 1u);
    EXPECT_EQ(h.store.profiles()[0].id, id);
    EXPECT_EQ(h.store.profiles()[0].name, "Home");
    EXPECT_EQ(h.store.profiles()[0].visibleFieldCount(), 2u);

    // With the selection cleared the editor shows the first profile, and saving adds one.
    model.selectProfile(std::nullopt);
    EXPECT_EQ(model.fieldValue("zip"), QStringLiteral("12345"));
    model.saveProfile();
    EXPECT_EQ(h.store.profiles().size(), 2u);
}

TEST(ProfileManagerModel, MergeReplacesCapturedFieldsOnlyAndSavesNothing)
{
    ManagerHarness h;
    // The ids f1 to f3 mean nothing to the schema, so a captured value finds its profile field by
    // the display name: "City" fills city and "Social security number" fills ssn. "Notes" has no
    // counterpart in the checks below.
    ProfileManagerModel model(h.bridge,
                              {formField("f1", "City", "Shelbyville"),
                               formField("f2", "Social security number", "987-65-4321"),
                               formField("f3", "Notes", "ignored")},
                              fixedNow);
    model.setProfileName(QStringLiteral("Mine"));
    model.setFieldValue("city", QStringLiteral("Springfield"));
    model.setFieldValue("zip", QStringLiteral("12345"));
    ASSERT_TRUE(model.canMerge());

    model.mergeCapturedValues();

    EXPECT_EQ(model.fieldValue("city"), QStringLiteral("Shelbyville"));
    EXPECT_EQ(model.fieldValue("ssn"), QStringLiteral("987-65-4321"));
    // The form has no zip, so the typed value stays, whereas the typed city gave way to the
    // captured one. The name is not touched by a merge either.
    EXPECT_EQ(model.fieldValue("zip"), QStringLiteral("12345"));
    EXPECT_EQ(model.profileName(), QStringLiteral("Mine"));
    // A merge changes the editor alone; nothing reaches the store until saveProfile is called.
    EXPECT_TRUE(h.store.profiles().empty());
}

// Merging the open form's values (here an SSN) into the editor and saving adds a profile of the
// current form; the profile that was selected keeps what it had.
TEST(ProfileManagerModel, SavingMergedFormValuesAddsAProfile)
{
    ManagerHarness h;
    h.store.saveProfile("Home", FormProfileType::personal,
                        {{"city", "City", "Springfield", false, fixedNow()}}, std::nullopt);
    const std::string home = h.store.profiles()[0].id;
    ProfileManagerModel model(h.bridge, {formField("f2", "Social security number", "987-65-4321")},
                              fixedNow);
    // Home has to be selected at this point, otherwise the save below would add a profile for the
    // plain reason that there is nothing to replace.
    ASSERT_EQ(h.store.selectedProfileID(), home);

    model.mergeCapturedValues();
    model.saveProfile();

    ASSERT_EQ(h.store.profiles().size(), 2u);
    EXPECT_EQ(h.store.profiles()[0].id, home);
    // Home still has its one city field and no SSN, which shows that the merged value went to the
    // added profile only.
    EXPECT_EQ(h.store.profiles()[0].visibleFieldCount(), 1u);
    EXPECT_EQ(h.store.profiles()[0].sensitiveFieldCount(), 0u);
    EXPECT_EQ(h.store.profiles()[1].sensitiveFieldCount(), 1u);
    // The selection moves to the added profile, so the hand edit that follows has that one as its
    // target and the count stays at 2.
    EXPECT_EQ(h.store.selectedProfileID(), h.store.profiles()[1].id);

    // Editing the newly selected profile by hand saves it in place again.
    model.setFieldValue("zip", QStringLiteral("12345"));
    model.saveProfile();
    EXPECT_EQ(h.store.profiles().size(), 2u);
}

TEST(ProfileManagerModel, DeletingMovesToTheNextProfileAndTheLastEmptiesTheEditor)
{
    ManagerHarness h;
    const auto now = fixedNow();
    h.store.saveProfile("First", FormProfileType::client, {{"city", "City", "A", false, now}});
    h.store.saveProfile("Second", FormProfileType::employee, {{"city", "City", "B", false, now}});
    ProfileManagerModel model(h.bridge, {}, fixedNow);
    // Second was saved last and is therefore selected, so the first deletion removes it and the
    // editor falls back to First.
    EXPECT_EQ(model.profileName(), QStringLiteral("Second"));

    model.deleteSelected();
    EXPECT_EQ(model.profileName(), QStringLiteral("First"));
    EXPECT_EQ(model.fieldValue("city"), QStringLiteral("A"));

    model.deleteSelected();
    EXPECT_EQ(model.profileName(), QString());
    // First was a client profile, so personal here is the type of an emptied editor and not
    // something left over from the deleted profile.
    EXPECT_EQ(model.profileType(), FormProfileType::personal);
    EXPECT_EQ(model.fieldValue("city"), QString());
    EXPECT_FALSE(model.canDelete());
    EXPECT_EQ(h.store.statusMessage(), "Deleted First.");
}

// The editor follows the store's selection as the profile store's bridge tells of it, never
// behind the bridge's back.
TEST(ProfileManagerModel, FollowsTheStoreThroughTheBridge)
{
    ManagerHarness h;
    const auto now = fixedNow();
    h.store.saveProfile("First", FormProfileType::client, {{"city", "City", "A", false, now}});
    h.store.saveProfile("Second", FormProfileType::employee, {{"city", "City", "B", false, now}});
    ProfileManagerModel model(h.bridge, {}, fixedNow);
    ASSERT_EQ(model.profileName(), QStringLiteral("Second"));

    {
        // Signals emitted while blocked are dropped, not queued, so the model hears nothing of
        // this change even after the scope ends. The store already points to First while the
        // editor still shows Second.
        const QSignalBlocker quiet(h.bridge);
        h.store.setSelectedProfileID(h.store.profiles()[0].id);
    }
    EXPECT_EQ(model.profileName(), QStringLiteral("Second"));

    // Sent by hand in place of the dropped signal. The blocker must be gone by now, or this
    // emission would be lost too.
    emit h.bridge.changed();
    EXPECT_EQ(model.profileName(), QStringLiteral("First"));
    EXPECT_EQ(model.fieldValue("city"), QStringLiteral("A"));
}

TEST(ProfileManagerModel, FailedSaveKeepsTheEditorAndReportsTheSentence)
{
    ManagerHarness h;
    ProfileManagerModel model(h.bridge, {}, fixedNow);
    // The -25 is the status the failing save reports, and it comes back in the error sentence
    // below. It must be set before saveProfile, and the draft includes an SSN so that the save has
    // a sensitive value to write.
    h.secrets.failingSave = {1, -25};
    model.setProfileName(QStringLiteral("Draft"));
    model.setFieldValue("ssn", QStringLiteral("123-45-6789"));

    model.saveProfile();

    ASSERT_TRUE(model.errorMessage());
    EXPECT_EQ(*model.errorMessage(), QStringLiteral("Keyring operation failed with status -25."));
    EXPECT_EQ(model.profileName(), QStringLiteral("Draft"));
    EXPECT_EQ(model.fieldValue("ssn"), QStringLiteral("123-45-6789"));
    // A secret that cannot be written stops the whole save: no profile without its SSN is left in
    // the store, and the draft stays in the editor for another try.
    EXPECT_TRUE(h.store.profiles().empty());
}

TEST(ProfileManagerSheet, SensitiveValuesStayMaskedUntilRevealed)
{
    ManagerHarness h;
    const auto now = fixedNow();
    h.store.saveProfile(
        "Jane", FormProfileType::personal,
        {{"ssn", "SSN", "123-45-6789", true, now}, {"city", "City", "X", false, now}});
    ProfileManagerSheet sheet(h.bridge, {}, h.panels);

    auto* ssn = sheet.findChild<QLineEdit*>(QStringLiteral("profileValue_ssn"));
    auto* city = sheet.findChild<QLineEdit*>(QStringLiteral("profileValue_city"));
    ASSERT_TRUE(ssn && city);
    EXPECT_EQ(ssn->text(), QStringLiteral("123-45-6789"));
    // The line edit holds the real number all along; only the echo mode hides it, so revealing
    // changes the mode and not the text.
    EXPECT_EQ(ssn->echoMode(), QLineEdit::Password);
    EXPECT_EQ(city->echoMode(), QLineEdit::Normal);

    sheet.findChild<QAbstractButton*>(QStringLiteral("reveal_ssn"))->click();
    EXPECT_EQ(ssn->echoMode(), QLineEdit::Normal);

    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("profileList"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("1 sensitive")));
    EXPECT_TRUE(sheet.findChild<QPushButton*>(QStringLiteral("deleteProfile"))->isEnabled());
    // The sheet is never shown in this test, so isVisible would be false for every child.
    // isVisibleTo asks whether the button would appear along with the sheet; with no captured form
    // fields it stays hidden.
    EXPECT_FALSE(
        sheet.findChild<QWidget*>(QStringLiteral("mergeCapturedValues"))->isVisibleTo(&sheet));
}

// With a full summary of the selected profile, the fixed-size sheet still shows the field
// editor whole above it.
TEST(ProfileManagerSheet, SelectedProfileBoxStaysBelowTheFieldEditor)
{
    ManagerHarness h;
    const auto now = fixedNow();
    std::vector<FormProfileFieldValue> fields;
    // Nine filled fields make the summary tall enough to compete with the editor for the sheet's
    // fixed height.
    for (const char* id : {"first_name", "last_name", "email", "phone", "street_address", "city",
                           "state", "postal_code", "country"}) {
        fields.push_back({id, id, "value", false, now});
    }
    h.store.saveProfile("Full", FormProfileType::personal, fields);
    ProfileManagerSheet sheet(h.bridge, {}, h.panels);
    sheet.show();
    // Lets pending layout work finish, since the geometry read below is only meaningful once the
    // widgets have their final places.
    QCoreApplication::processEvents();
    const auto* editor = sheet.findChild<QWidget*>(QStringLiteral("profileFields"));
    const auto* summary = sheet.findChild<QWidget*>(QStringLiteral("selectedProfileSummary"));
    ASSERT_TRUE(editor && summary);
    ASSERT_TRUE(summary->isVisible());
    EXPECT_GE(summary->geometry().top(), editor->geometry().bottom());
    // The summary must also end within its parent, so that it is not pushed below the editor only
    // to be cut off at the bottom.
    EXPECT_LE(summary->geometry().bottom(), summary->parentWidget()->height());
}

TEST(ProfileManagerSheet, ClickingARowLoadsThatProfileIntoTheEditor)
{
    ManagerHarness h;
    const auto now = fixedNow();
    h.store.saveProfile("First", FormProfileType::client, {{"city", "City", "A", false, now}});
    h.store.saveProfile("Second", FormProfileType::custom, {{"city", "City", "B", false, now}});
    ProfileManagerSheet sheet(h.bridge, {}, h.panels);
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("profileList"));
    auto* city = sheet.findChild<QLineEdit*>(QStringLiteral("profileValue_city"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(city->text(), QStringLiteral("B"));

    // Selecting the item emits the list's selection signal just as a click on the row does, and
    // that carries the choice to the store and on to the editor.
    list->item(0)->setSelected(true);

    EXPECT_EQ(h.store.selectedProfileID(), h.store.profiles()[0].id);
    EXPECT_EQ(city->text(), QStringLiteral("A"));
    EXPECT_EQ(sheet.findChild<QLineEdit*>(QStringLiteral("profileName"))->text(),
              QStringLiteral("First"));
    EXPECT_EQ(list->count(), 2);
}

// A profile whose SSN the keyring would not give is shown without it, and the sheet says so when
// it opens on that profile and when the user selects it.
TEST(ProfileManagerSheet, SaysWhenTheKeyringWouldNotGiveASensitiveValue)
{
    ManagerHarness h;
    const auto now = fixedNow();
    h.store.saveProfile("Locked", FormProfileType::personal,
                        {{"ssn", "SSN", "123-45-6789", true, now}});
    h.store.saveProfile("Plain", FormProfileType::personal, {{"city", "City", "B", false, now}});
    // Set only after both saves, so the SSN has been stored and it is the reading that fails. The
    // saves themselves are not affected.
    h.secrets.failingLookups = true;
    const QString sentence = QString::fromUtf8(ProfileManagerModel::unreadableSecretsMessage);

    ProfileManagerSheet sheet(h.bridge, {}, h.panels);
    // Gives anything the sheet posted while opening its turn, so that an empty list of alerts
    // means none was raised. Plain, saved last, is the profile shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.panels.alertsNamed(QStringLiteral("profile-error-alert")).empty())
        << "the profile selected on opening has no sensitive value";

    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("profileList"));
    list->item(0)->setSelected(true);
    const auto alerts = h.panels.alertsNamed(QStringLiteral("profile-error-alert"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, sentence);
    EXPECT_EQ(sheet.findChild<QLineEdit*>(QStringLiteral("profileValue_ssn"))->text(), QString());

    // The selection lives in the store, so the second sheet opens on Locked and raises its own
    // alert. Both sheets share the same panels, hence 1 + 1 = 2.
    ProfileManagerSheet reopened(h.bridge, {}, h.panels);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.panels.alertsNamed(QStringLiteral("profile-error-alert")).size(), 2u);
}

} // namespace
} // namespace orvane::app
