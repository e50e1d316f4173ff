#include "core/workspace/FormWorkspaceStore.h"

#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::fieldNamed;
using test::PdfFixtureBuilder;
using test::WorkspaceHarness;

// A first name, a whole SSN, the same SSN split over three boxes, and two fields the assistant
// matches with less than high confidence (town to city, tel to phone).
PdfFixtureBuilder identityForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "first_name", .rect = {72, 700, 272, 720}, .tooltip = "First name"});
    b.textField({.name = "ssn", .rect = {72, 670, 272, 690}, .tooltip = "Social security number"});
    b.textField({.name = "ssn_1", .rect = {72, 640, 112, 660}, .tooltip = "SSN first 3 digits"});
    b.textField({.name = "ssn_2", .rect = {120, 640, 150, 660}, .tooltip = "SSN middle 2 digits"});
    b.textField({.name = "ssn_3", .rect = {160, 640, 220, 660}, .tooltip = "SSN last 4 digits"});
    // Labels that name the value among other words, which a fill only proposes.
    b.textField(
        {.name = "town", .rect = {72, 520, 272, 540}, .tooltip = "Town where you live now"});
    b.textField({.name = "tel", .rect = {72, 490, 272, 510}, .tooltip = "Tel for callbacks"});
    return b;
}

TEST(FormWorkspaceProfileFill, AppliesHighConfidenceValuesAndSplitsIdentifiers)
{
    struct Case {
        std::string_view name;
        std::map<std::string, std::string> values;
        bool includeSensitive;
        std::string_view status;
        std::map<std::string, std::string> expected; // field name to value afterwards
    };
    const Case cases[] = {
        {"sensitive included",
         {{"first_name", "Ada"}, {"ssn", "123-45-6789"}, {"city", "London"}},
         true,
         "Applied 5 high-confidence profile values. 1 lower-confidence match needs review.",
         {{"first_name", "Ada"},
          {"ssn", "123-45-6789"},
          {"ssn_1", "123"},
          {"ssn_2", "45"},
          {"ssn_3", "6789"},
          {"town", ""}}},
        {"sensitive held back",
         {{"first_name", "Ada"}, {"ssn", "123-45-6789"}, {"city", "London"}, {"phone", "5550100"}},
         false,
         "Applied 1 high-confidence profile value. Sensitive fields were left unchanged. 2 "
         "lower-confidence matches need review.",
         {{"first_name", "Ada"}, {"ssn", ""}, {"ssn_1", ""}, {"tel", ""}}},
        {"only sensitive values match surely",
         {{"ssn", "123-45-6789"}, {"city", "London"}},
         false,
         "No profile values were applied. Sensitive fields were left unchanged. 1 "
         "lower-confidence match needs review.",
         {{"ssn", ""}, {"ssn_1", ""}, {"town", ""}}},
        {"eight-digit number leaves the boxes alone",
         {{"ssn", "123-45-678"}},
         true,
         "Applied 1 high-confidence profile value.",
         {{"ssn", "123-45-678"}, {"ssn_1", ""}, {"ssn_2", ""}, {"ssn_3", ""}}},
        {"blank or lower-confidence values only",
         {{"first_name", "   "}, {"city", "London"}},
         true,
         "No high-confidence profile matches were found. Review suggestions before applying "
         "lower-confidence matches.",
         {{"first_name", ""}, {"town", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceHarness workspace;
        auto store = workspace.makeStore();
        store->load(workspace.writeForm(identityForm()));
        store->applyProfile(FormProfileValueSet{c.values}, c.includeSensitive);
        EXPECT_EQ(store->statusMessage(), c.status);
        for (const auto& [name, value] : c.expected) {
            EXPECT_EQ(fieldNamed(*store, name).value, value) << name;
        }
        // The snapshot is written at the end, also when nothing was applied.
        EXPECT_GE(store->autosaveRevision(), 1);
    }
}

// Boxes told apart only by their maximum lengths, as on the W-9: each takes its part of the SSN,
// and a value longer than its one field allows is left out rather than cut.
TEST(FormWorkspaceProfileFill, SplitsAnIdentifierOverBoxesByTheirMaximumLengths)
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "f1_11",
                 .rect = {72, 640, 112, 660},
                 .tooltip = "Social security number",
                 .maxLen = 3});
    b.textField({.name = "f1_12",
                 .rect = {120, 640, 150, 660},
                 .tooltip = "Social security number",
                 .maxLen = 2});
    b.textField({.name = "f1_13",
                 .rect = {160, 640, 220, 660},
                 .tooltip = "Social security number",
                 .maxLen = 4});
    b.textField({.name = "f1_20",
                 .rect = {72, 600, 112, 620},
                 .tooltip = "Social security number",
                 .maxLen = 4});
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    // Named as the W-9, so its rules match the boxes with high confidence.
    store->load(workspace.writeForm(b, "Form W-9.pdf"));
    ASSERT_EQ(store->formID(), "w9");
    store->applyProfile(FormProfileValueSet{{{"ssn", "123-45-6789"}}}, true);
    EXPECT_EQ(fieldNamed(*store, "f1_11").value, "123");
    EXPECT_EQ(fieldNamed(*store, "f1_12").value, "45");
    EXPECT_EQ(fieldNamed(*store, "f1_13").value, "6789");
    EXPECT_EQ(fieldNamed(*store, "f1_20").value, "");
    EXPECT_EQ(store->statusMessage(),
              "Applied 3 high-confidence profile values. 1 profile value longer than its field "
              "allows was left unchanged.");
}

TEST(FormWorkspaceProfileFill, ConfirmedMatchIsRememberedWithOrWithoutAValue)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    const auto form = workspace.writeForm(identityForm());
    store->load(form);
    const auto town = fieldNamed(*store, "town").id;

    store->confirmProfileMapping(town, "city", "  ");
    EXPECT_EQ(store->statusMessage(), "Remembered this profile match for future review.");
    EXPECT_EQ(fieldNamed(*store, "town").value, "");
    EXPECT_EQ(store->autosaveRevision(), 1);

    store->confirmProfileMapping(town, "city", "London");
    EXPECT_EQ(fieldNamed(*store, "town").value, "London");
    EXPECT_EQ(store->autosaveRevision(), 2); // one write for the edit and the mapping
    store->confirmProfileMapping("no-such-field", "city", std::nullopt);
    EXPECT_EQ(store->confirmedProfileMappings().at("no-such-field"), "city");

    auto reopened = workspace.makeStore();
    reopened->load(form);
    EXPECT_EQ(reopened->confirmedProfileMappings().at(town), "city");
    EXPECT_EQ(reopened->field(town)->value, "London");
    EXPECT_EQ(reopened->field(std::nullopt), nullptr);
}

// Confirming a match remembers it, but writes only what the box can hold: one of a list's
// options in any /Opt shape, within the box's length, and no text into a check box.
TEST(FormWorkspaceProfileFill, ConfirmedMatchWritesOnlyAValueTheBoxHolds)
{
    PdfFixtureBuilder b;
    b.page();
    b.choiceField({.name = "digits", .rawOpt = "[[(1) (1)] (2) [(3) (3)]]"});
    b.choiceField({.name = "state", .rect = {72, 560, 272, 580}, .rawOpt = "[(IL) [(CA) (CA)]]"});
    b.textField({.name = "pin", .rect = {72, 520, 172, 540}, .maxLen = 5});
    b.checkBox({.name = "agree"});
    WorkspaceHarness workspace;
    auto store = workspace.makeUncuratedStore();
    store->load(workspace.writeForm(b));
    const std::string notWritten =
        "Remembered this profile match for future review. The profile value does not fit this "
        "field, so it was not written.";
    struct Case {
        std::string field;
        std::string profileFieldID;
        std::string value;
        std::string written; // the field's value after
        std::string status;
    };
    const std::vector<Case> cases{
        {"digits", "full_name", "Jordan Rivera", "", notWritten},
        {"state", "state", "IL", "IL", "Remembered this profile match for future review."},
        {"pin", "signature", "Jordan Rivera", "", notWritten},
        {"agree", "full_name", "Jordan Rivera", "Off", notWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        store->confirmProfileMapping(fieldNamed(*store, c.field).id, c.profileFieldID, c.value);
        EXPECT_EQ(store->statusMessage(), c.status);
        EXPECT_EQ(fieldNamed(*store, c.field).value, c.written);
        EXPECT_EQ(store->confirmedProfileMappings().at(fieldNamed(*store, c.field).id),
                  c.profileFieldID);
    }
}

// The profile of a new user trying the official forms.
FormProfileValueSet newUserProfile()
{
    return FormProfileValueSet{{{"first_name", "Jordan"},
                                {"last_name", "Rivera"},
                                {"full_name", "Jordan Rivera"},
                                {"ssn", "123-45-6789"},
                                {"address_line_1", "1200 Harbor Way"},
                                {"city", "Springfield"},
                                {"state", "IL"},
                                {"zip", "62704"},
                                {"phone", "217-555-0100"},
                                {"email", "jordan@example.com"}}};
}

const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

// Field name to value of every field the fill wrote.
std::map<std::string, std::string> written(const FormWorkspaceStore& store)
{
    std::map<std::string, std::string> values;
    for (const auto& field : store.fields()) {
        if (!field.value.empty() && field.value != PDFFormField::offValue) {
            values[field.fieldName] = field.value;
        }
    }
    return values;
}

// The label road alone, as on a revision the curated catalogue does not know (the store is given
// an empty catalogue): a value goes only into a box whose own label names it; a name a whole row
// of boxes shares, or a word inside another word ("estate"), gives nothing; no check box takes
// text.
TEST(FormWorkspaceProfileFill, OfficialRevisionsGetOnlyTheValuesTheirBoxesName)
{
    const std::string page1 = "topmostSubform[0].Page1[0].";
    struct Case {
        std::string file;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        // Every box of the address row shares "Address_ReadOrder"; its own labels say nothing.
        {"f1040-2024.pdf", {}},
        // The W-4's machine names of step 1, as the W-4 rules know them.
        {"fw4-2025.pdf",
         {{page1 + "Step1a[0].f1_01[0]", "Jordan"},
          {page1 + "Step1a[0].f1_02[0]", "Rivera"},
          {page1 + "Step1a[0].f1_03[0]", "1200 Harbor Way"},
          {page1 + "Step1a[0].f1_04[0]", "Springfield"},
          {page1 + "f1_05[0]", "123-45-6789"}}},
        // Line 5 names the address; the requester's name and address box, the "Trust/estate"
        // box and the city, state and ZIP line take nothing. The SSN's boxes are named by the
        // line printed over them.
        {"fw9-2026-01-draft.pdf",
         {{page1 + "Address_ReadOrder[0].f1_07[0]", "1200 Harbor Way"},
          {page1 + "f1_11[0]", "123"},
          {page1 + "f1_12[0]", "45"},
          {page1 + "f1_13[0]", "6789"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WorkspaceHarness workspace;
        auto store = std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
            .autosaveStore = workspace.autosave(),
            .visualTemplateStore = VisualFieldTemplateStore(workspace.folders, test::fixedNow),
            .now = test::fixedNow,
            .curatedCatalogue = std::make_shared<const CuratedFormSemanticsCatalog>(),
        });
        store->load(officialForms / c.file);
        store->applyProfile(newUserProfile(), true);
        EXPECT_EQ(written(*store), c.expected) << store->statusMessage();
        for (const auto& field : store->fields()) {
            if (field.kind.isButtonLike()) {
                EXPECT_TRUE(field.value.empty() || field.value == PDFFormField::offValue)
                    << field.fieldName;
            }
        }
    }
}

// The curated 1040's own SSN box takes nine characters: the saved "123-45-6789" goes in as its
// digits rather than being left out.
TEST(FormWorkspaceProfileFill, AnSSNBoxOfNineTakesTheDigits)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(officialForms / "f1040-2025.pdf");
    ASSERT_EQ(store->formID(), "1040");
    store->applyProfile(newUserProfile(), true);
    const auto values = written(*store);
    const std::string page1 = "topmostSubform[0].Page1[0].";
    EXPECT_EQ(values.at(page1 + "f1_16[0]"), "123456789") << store->statusMessage();
    EXPECT_EQ(values.at(page1 + "Address_ReadOrder[0].f1_20[0]"), "1200 Harbor Way");
    EXPECT_EQ(values.at(page1 + "Address_ReadOrder[0].f1_24[0]"), "62704");
    EXPECT_EQ(store->statusMessage().find("longer than"), std::string::npos);
}

// A box that holds a value keeps it, a read-only box is not written, and the status counts only
// the values written; a keystroke script's date layout keeps a date of another layout out.
TEST(FormWorkspaceProfileFill, WritesOnlyEmptyBoxesThatTakeTheValueAndCountsWhatItWrote)
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "first_name", .rect = {72, 700, 272, 720}, .tooltip = "First name"});
    b.textField({.name = "last_name",
                 .rect = {72, 670, 272, 690},
                 .tooltip = "Last name",
                 .value = "Keller"});
    b.textField({.name = "email",
                 .rect = {72, 640, 272, 660},
                 .tooltip = "Email",
                 .flags = PdfFixtureBuilder::readOnly});
    b.textField(
        {.name = "birth",
         .rect = {72, 610, 272, 630},
         .tooltip = "Date of birth",
         .extra = "/AA << /K << /S /JavaScript /JS (AFDate_KeystrokeEx\\(\"d.m.yyyy\"\\);) >> >>"});
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    ASSERT_EQ(fieldNamed(*store, "birth").dateLayout, "d.m.yyyy");
    store->applyProfile(FormProfileValueSet{{{"first_name", "Jordan"},
                                             {"last_name", "Rivera"},
                                             {"email", "jordan@example.com"},
                                             {"date_of_birth", "04/12/1985"}}},
                        true);
    EXPECT_EQ(fieldNamed(*store, "first_name").value, "Jordan");
    EXPECT_EQ(fieldNamed(*store, "last_name").value, "Keller");
    EXPECT_EQ(fieldNamed(*store, "email").value, "");
    EXPECT_EQ(fieldNamed(*store, "birth").value, "");
    EXPECT_EQ(store->statusMessage().rfind("Applied 1 high-confidence profile value.", 0), 0u)
        << store->statusMessage();
}

// Capturing a profile from a W-9 whose SSN and EIN are both filled keeps both numbers: the
// one-number rule belongs to the fill.
TEST(FormWorkspaceProfileFill, CapturingAW9KeepsBothTaxpayerNumbers)
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "ssn",
                 .rect = {72, 700, 272, 720},
                 .tooltip = "Social security number",
                 .value = "123-45-6789"});
    b.textField({.name = "ein",
                 .rect = {72, 640, 272, 660},
                 .tooltip = "Employer identification number",
                 .value = "12-3456789"});
    b.textField({.name = "business",
                 .rect = {72, 580, 272, 600},
                 .tooltip = "Business name",
                 .value = "Rivera Consulting LLC"});
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b, "Form W-9.pdf"));
    ASSERT_EQ(store->formID(), "w9");
    const auto bindings = store->profileBindings();
    std::set<std::string> bound;
    for (const auto& [fieldID, profileFieldID] : bindings) {
        bound.insert(profileFieldID);
    }
    EXPECT_TRUE(bound.contains("ssn"));
    EXPECT_TRUE(bound.contains("ein"));
}

} // namespace
} // namespace orvane
