/*
 * Checks both directions between profiles and forms: filling a form from a saved profile after a
 * question, and saving the current form as a new profile. For a fill, a test opens a form, saves a
 * profile and calls requestApplyProfile, which leaves a pending profile and a question; choose()
 * then answers it. Results are read from the store's fields, the selected profile and the spied
 * error signal. Sensitive values depend on a fake keyring that tests can empty or make fail.
 */
#include "app/workspace/ProfileApplyFlow.h"

#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "support/FormLayoutFixtures.h"

namespace orvane::app {
namespace {

using orvane::test::PdfFixtureBuilder;
using test::WorkspaceHarness;
using Choice = ProfileApplyFlow::Choice;

// The fixed time keeps the saved values the same from run to run.
FormProfileFieldValue draft(std::string id, std::string label, std::string value,
                            bool sensitive = false)
{
    return {std::move(id), std::move(label), std::move(value), sensitive, test::fixedNow()};
}

// Keeps the order of the buttons, so a comparison fails on a swapped button as well as on a
// missing one.
std::vector<Choice> choices(const ProfileApplyFlow& flow)
{
    std::vector<Choice> result;
    for (const auto& button : flow.confirmationButtons()) {
        result.push_back(button.choice);
    }
    return result;
}

// Has no box for a bank account, so a profile's sensitive value finds nothing to match here.
PdfFixtureBuilder formWithoutSensitiveFields()
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "name", .rect = {72, 700, 300, 720}, .tooltip = "Name"});
    b.textField({.name = "city", .rect = {72, 670, 300, 690}, .tooltip = "City"});
    return b;
}

// The flow is bound to the store that exists at this point, and the spy to the flow, so both must
// be declared after the workspace. A second store made later is not the one this flow fills.
struct ProfileHarness {
    WorkspaceHarness workspace;
    ProfileApplyFlow flow{*workspace.store, workspace.profiles, test::fixedNow};
    QSignalSpy errors{&flow, &ProfileApplyFlow::errorRaised};

    // Two plain values and one sensitive one, which is enough to tell a safe fill from a full one.
    FormProfile saveBanker()
    {
        return workspace.profiles.saveProfile(
            "Jane Banker", FormProfileType::personal,
            {draft("full_name", "Full Name", "Jane Banker"), draft("city", "City", "Springfield"),
             draft("bank_account", "Bank Account Number", "000123456", true)});
    }
};

TEST(ProfileApplyFlow, SensitiveMatchOffersSafeAndSensitiveFill)
{
    ProfileHarness h;
    h.workspace.open(test::taxLikeForm());
    const FormProfile banker = h.saveBanker();
    // Clears the selection so that the later check proves that choosing, not saving, selected the
    // profile.
    h.workspace.profiles.setSelectedProfileID(std::nullopt);

    h.flow.requestApplyProfile(banker);

    EXPECT_TRUE(h.flow.isShowingConfirmation());
    EXPECT_EQ(choices(h.flow), (std::vector<Choice>{Choice::cancel, Choice::applySafeFields,
                                                    Choice::includeSensitiveFields}));
    EXPECT_EQ(h.flow.confirmationMessage(),
              QStringLiteral("Jane Banker includes sensitive matches such as tax, bank, or "
                             "identity fields. Confirm before filling this form."));

    h.flow.choose(Choice::applySafeFields);
    EXPECT_EQ(h.workspace.profiles.selectedProfileID(), banker.id);
    // Answering the question ends it, which is why the second fill below needs a new request.
    EXPECT_FALSE(h.flow.pendingProfileID());
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "Springfield");
    // The safe fill leaves the sensitive match empty, and the second round with sensitive fields
    // included fills it.
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("account"))->value, "");

    h.flow.requestApplyProfile(banker);
    h.flow.choose(Choice::includeSensitiveFields);
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("account"))->value, "000123456");
}

TEST(ProfileApplyFlow, WithoutSensitiveMatchesOffersLoadProfile)
{
    ProfileHarness h;
    h.workspace.open(formWithoutSensitiveFields());
    const FormProfile banker = h.saveBanker();

    h.flow.requestApplyProfile(banker);

    // The same profile still holds a bank account number. What decides the buttons is whether a
    // sensitive value matches a box on this form, not whether the profile has one.
    EXPECT_EQ(choices(h.flow), (std::vector<Choice>{Choice::cancel, Choice::loadProfile}));
    EXPECT_EQ(h.flow.confirmationMessage(),
              QStringLiteral("Load matching values from Jane Banker into the current form?"));
}

// Boxes named only by the lines printed over them ("Social security number" over three boxes
// called t1, t5, t3): the question offers the sensitive fill the profile fill would make.
TEST(ProfileApplyFlow, SensitiveMatchNamedByThePageIsOffered)
{
    ProfileHarness h;
    h.workspace.open(orvane::test::olderW9StyleForm(false));
    const FormProfile person =
        h.workspace.profiles.saveProfile("Jordan Rivera", FormProfileType::personal,
                                         {draft("full_name", "Full Name", "Jordan Rivera"),
                                          draft("ssn", "SSN", "123-45-6789", true)});

    h.flow.requestApplyProfile(person);
    EXPECT_EQ(choices(h.flow), (std::vector<Choice>{Choice::cancel, Choice::applySafeFields,
                                                    Choice::includeSensitiveFields}));
    h.flow.choose(Choice::includeSensitiveFields);
    // The number is spread over the three boxes by their lengths without its dashes: 123-45-6789
    // becomes 123, 45 and 6789, in the order t1, t5, t3.
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("t1"))->value, "123");
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("t5"))->value, "45");
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("t3"))->value, "6789");
}

TEST(ProfileApplyFlow, SensitiveValueTheKeyringLacksDoesNotCount)
{
    ProfileHarness h;
    h.workspace.open(test::taxLikeForm());
    const FormProfile banker = h.saveBanker();
    // Removes the secret after the profile was saved, so the profile still lists a sensitive value
    // with nothing behind it. This is a missing entry, unlike the failing lookups in later tests.
    h.workspace.secrets->items.clear();

    h.flow.requestApplyProfile(banker);

    EXPECT_FALSE(h.flow.pendingProfileHasSensitiveMatches());
}

TEST(ProfileApplyFlow, CancelAndVanishedProfileChangeNothing)
{
    ProfileHarness h;
    h.workspace.open(test::taxLikeForm());
    const FormProfile banker = h.saveBanker();
    h.workspace.profiles.setSelectedProfileID(std::nullopt);
    // Taken before the request, so the comparison shows that a cancelled question leaves no
    // message behind.
    const std::string status = h.workspace.store->statusMessage();

    h.flow.requestApplyProfile(banker);
    h.flow.choose(Choice::cancel);
    EXPECT_FALSE(h.flow.pendingProfileID());
    EXPECT_FALSE(h.workspace.profiles.selectedProfileID());
    EXPECT_EQ(h.workspace.store->statusMessage(), status);
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "");

    h.flow.requestApplyProfile(banker);
    // The profile disappears between the question and the answer. The question then falls back to
    // its general text, as there is no name left to show.
    h.workspace.profiles.deleteProfile(banker.id);
    EXPECT_EQ(
        h.flow.confirmationMessage(),
        QStringLiteral("Choose a saved profile to fill matching fields in the current form."));
    // Calls the fill directly, as no button is chosen here. It has to stop without touching the
    // fields.
    h.flow.applyPendingProfile(false);
    EXPECT_EQ(h.flow.pendingProfileID(), banker.id) << "kept when the profile is gone";
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "");
}

TEST(ProfileApplyFlow, SaveCurrentFormNamesTheProfileAfterTheFormAndAlwaysAddsOne)
{
    ProfileHarness h;
    auto form = test::taxLikeForm();
    form.text(72, 750, "Form 1040-X Amended U.S. Individual Income Tax Return");
    h.workspace.open(form, "Form 1040-X.pdf");
    // The profile's name is built from this id, 1040x becoming 1040X Profile, so the test stops
    // here if the form was not recognised.
    ASSERT_EQ(h.workspace.store->formID(), std::optional<std::string>("1040x"));
    h.workspace.fill("name", "Jane Doe");
    h.workspace.fill("address", "1 Main St");

    h.flow.saveCurrentFormAsProfile();
    // Saving again must add a second profile with the same name, not update the first; the ids
    // tell them apart.
    h.flow.saveCurrentFormAsProfile();

    ASSERT_EQ(h.workspace.profiles.profiles().size(), 2u);
    for (const auto& profile : h.workspace.profiles.profiles()) {
        EXPECT_EQ(profile.name, "1040X Profile");
        EXPECT_EQ(profile.type, FormProfileType::personal);
    }
    EXPECT_NE(h.workspace.profiles.profiles()[0].id, h.workspace.profiles.profiles()[1].id);
    EXPECT_EQ(h.errors.count(), 0);
}

// Form to profile to the same form gives back the same values: the capture binds each box as the
// fill does (the curated data of the 1040), so the ZIP code never becomes the address.
TEST(ProfileApplyFlow, SavedFromAFormTheProfileFillsTheSameFormWithTheSameValues)
{
    const std::string row = "topmostSubform[0].Page1[0].Address_ReadOrder[0].";
    // Maps each field's full name to the text typed into it. The same table serves twice: as input
    // for the first form and as the expected result on the second.
    const std::map<std::string, std::string> typed = {
        {"topmostSubform[0].Page1[0].f1_14[0]", "Jordan"},
        {"topmostSubform[0].Page1[0].f1_15[0]", "Rivera"},
        {row + "f1_20[0]", "1200 Harbor Way"},
        {row + "f1_21[0]", "4B"},
        {row + "f1_22[0]", "Springfield"},
        {row + "f1_23[0]", "IL"},
        {row + "f1_24[0]", "62704"},
    };
    const auto official = std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official/f1040-2025.pdf";
    ProfileHarness h;
    h.workspace.store->load(official);
    for (const auto& [name, value] : typed) {
        h.workspace.store->updateField(h.workspace.field(name).id, value);
    }
    h.flow.saveCurrentFormAsProfile();
    ASSERT_EQ(h.workspace.profiles.profiles().size(), 1u);
    const auto saved = h.workspace.profiles.valueSet(h.workspace.profiles.profiles()[0]).values;
    // Compares the whole map, so an extra captured value fails the test just as a missing or
    // misplaced one does.
    EXPECT_EQ(saved, (std::map<std::string, std::string>{{"first_name", "Jordan"},
                                                         {"last_name", "Rivera"},
                                                         {"address_line_1", "1200 Harbor Way"},
                                                         {"address_line_2", "4B"},
                                                         {"city", "Springfield"},
                                                         {"state", "IL"},
                                                         {"zip", "62704"}}));

    // A new store with an untouched copy of the form, so the values found below can only have come
    // from the profile.
    auto fresh = h.workspace.makeStore();
    fresh->load(official);
    fresh->applyProfile(FormProfileValueSet{saved}, true);
    for (const auto& [name, value] : typed) {
        // Searches by field name, since the table is keyed by names and the workspace's own lookup
        // serves the first store.
        const auto found =
            std::find_if(fresh->fields().begin(), fresh->fields().end(),
                         [&](const PDFFormField& field) { return field.fieldName == name; });
        // Stops before the iterator is dereferenced if the field is not there.
        ASSERT_NE(found, fresh->fields().end());
        EXPECT_EQ(found->value, value) << name;
    }
}

// A locked keyring hides the profile's sensitive matches; the question and the result say why,
// whichever way the profile is applied.
TEST(ProfileApplyFlow, UnreadableSecretsAreNamedBeforeAndAfterApplying)
{
    const QString unreadable =
        QStringLiteral("Sensitive values could not be read from the keyring. They are left "
                       "empty here and stay saved as they were.");
    // One way of answering the question, with the keyring either failing or readable.
    struct Case {
        const char* name;
        bool locked;
        Choice choice;
    };
    // The locked rows use Load Profile instead of Apply Safe Fields, because with the sensitive
    // matches hidden the plain question is asked.
    const Case cases[] = {
        {"keyring locked, Load Profile", true, Choice::loadProfile},
        {"keyring locked, Cancel", true, Choice::cancel},
        {"keyring open, Apply Safe Fields", false, Choice::applySafeFields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so filled fields and counted errors do not carry over.
        ProfileHarness h;
        h.workspace.open(test::taxLikeForm());
        const FormProfile banker = h.saveBanker();
        // Set after the profile is saved, so only reading the secret fails, not storing it.
        h.workspace.secrets->failingLookups = c.locked;
        h.flow.requestApplyProfile(banker);
        // Looks for the sentence within the message, which also carries the question itself.
        EXPECT_EQ(h.flow.confirmationMessage().contains(unreadable), c.locked)
            << h.flow.confirmationMessage().toStdString();
        h.flow.choose(c.choice);
        const bool applied = c.choice != Choice::cancel;
        EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value,
                  applied ? "Springfield" : "");
        // The warning is raised only when values were really applied with a locked keyring, so the
        // three cases expect 1, 0 and 0 errors.
        ASSERT_EQ(h.errors.count(), c.locked && applied ? 1 : 0);
        if (h.errors.count() == 1) {
            EXPECT_EQ(h.errors.at(0).at(0).toString(), unreadable);
        }
    }
}

// A keyring that cannot be read is said so, and applying with sensitive values leaves them out.
TEST(ProfileApplyFlow, ApplyingWithUnreadableSecretsSaysSo)
{
    ProfileHarness h;
    h.workspace.open(test::taxLikeForm());
    const FormProfile banker = h.saveBanker();
    h.workspace.secrets->failingLookups = true;
    h.flow.requestApplyProfile(banker);
    // Asks for the sensitive values outright. The plain city is still filled, the account stays
    // empty, and one error explains why.
    h.flow.choose(Choice::includeSensitiveFields);
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "Springfield");
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("account"))->value, "");
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("Sensitive values could not be read from the keyring. They are left "
                             "empty here and stay saved as they were."));
}

TEST(ProfileApplyFlow, SaveWithoutReusableValuesSaysWhyAndAddsNothing)
{
    ProfileHarness h;
    h.workspace.open(test::taxLikeForm());
    // The form is not empty, but a note is no value a profile would keep, so there is nothing to
    // save.
    h.workspace.fill("notes", "Only a note");

    h.flow.saveCurrentFormAsProfile();

    // The failure is reported through the error signal, and no empty profile is left behind.
    EXPECT_TRUE(h.workspace.profiles.profiles().empty());
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("No reusable profile values were found. Profiles only save "
                             "recognized personal or business values such as name, address, "
                             "phone, email, tax ID, or dates."));
}

TEST(ProfileApplyFlow, WithoutFormIDTheProfileIsFormProfile)
{
    ProfileHarness h;
    h.workspace.open(test::taxLikeForm());
    h.workspace.fill("city", "Springfield");
    h.flow.saveCurrentFormAsProfile();
    ASSERT_EQ(h.workspace.profiles.profiles().size(), 1u);
    // This form yields no form id to build a name from, so the general name is used where the
    // 1040-X form gave 1040X Profile.
    EXPECT_EQ(h.workspace.profiles.profiles()[0].name, "Form Profile");
}

} // namespace
} // namespace orvane::app
