// The form rules on correctly filled official forms of each curated kind: no error, while an
// empty required box still fails.

#include "core/workspace/FormWorkspaceStore.h"

#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::WorkspaceHarness;

// The data folder is fixed when the tests are built, so they don't depend on the directory they
// are run from.
const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

// One form with a valid set of answers and one box to empty afterwards. That box must be among the
// filled values, or emptying it would change nothing.
struct FilledForm {
    std::string file;
    std::string formID;
    std::map<std::string, std::string> values; // field name to value
    std::string requiredBox;                   // emptied: its rule must report an error
    std::string requiredMessage;
};

// Turns the store's error issues into "field name: message" strings and leaves out milder ones.
// The order of the issues is kept, and the tests compare whole lists, so an extra error or a
// changed order fails them.
std::vector<std::string> errors(const FormWorkspaceStore& store)
{
    std::vector<std::string> found;
    for (const auto& issue : store.validationIssues()) {
        if (issue.severity == ValidationIssue::Severity::error) {
            // An issue may name a field the store can't find; its id then stands in for the name.
            const auto* field = store.field(issue.fieldID);
            found.push_back((field ? field->fieldName : issue.fieldID) + ": " + issue.message);
        }
    }
    return found;
}

TEST(OfficialFormRules, ACorrectlyFilledFormOfEachKindHasNoError)
{
    // Prefixes for full field names: page1 + "f1_14[0]" becomes
    // "topmostSubform[0].Page1[0].f1_14[0]".
    const std::string page1 = "topmostSubform[0].Page1[0].";
    const std::string row = page1 + "Address_ReadOrder[0].";
    const std::vector<FilledForm> forms = {
        // An individual single filer.
        {"f1040-2025.pdf",
         "1040",
         {{page1 + "f1_14[0]", "Jordan"},
          {page1 + "f1_15[0]", "Rivera"},
          {page1 + "f1_16[0]", "123456789"},
          {row + "f1_20[0]", "1200 Harbor Way"},
          {row + "f1_22[0]", "Springfield"},
          {row + "f1_23[0]", "IL"},
          {row + "f1_24[0]", "62704"},
          {page1 + "Checkbox_ReadOrder[0].c1_8[0]", "Yes"}},
         row + "f1_22[0]",
         "1040: Address field is required"},
        // An employee.
        {"fw4-2026.pdf",
         "w4",
         {{page1 + "Step1a[0].f1_01[0]", "Jordan"},
          {page1 + "Step1a[0].f1_02[0]", "Rivera"},
          {page1 + "Step1a[0].f1_03[0]", "1200 Harbor Way"},
          {page1 + "Step1a[0].f1_04[0]", "Springfield, IL 62704"},
          {page1 + "f1_05[0]", "123-45-6789"},
          {page1 + "c1_1[0]", "Yes"}},
         page1 + "Step1a[0].f1_02[0]",
         "W-4 Step 1(a): Name is required"},
    };
    for (const FilledForm& form : forms) {
        SCOPED_TRACE(form.file);
        WorkspaceHarness workspace;
        auto& store = *workspace.store;
        store.load(officialForms / form.file);
        // Stops the test if the form isn't recognised, because a form without its rules could pass
        // the no-error check for the wrong reason.
        ASSERT_EQ(store.formID(), form.formID);
        for (const auto& [name, value] : form.values) {
            store.updateField(workspace.field(name).id, value);
        }
        // Validation runs after all values are in, so a half-filled form isn't judged.
        store.validateAll();
        EXPECT_EQ(errors(store), std::vector<std::string>{});

        store.updateField(workspace.field(form.requiredBox).id, "");
        store.validateAll();
        // Compares with a list of exactly one entry: emptying the box must raise its own error and
        // no other.
        EXPECT_EQ(errors(store),
                  std::vector<std::string>{form.requiredBox + ": " + form.requiredMessage});
    }
}

// An older 1040 filled as a single filer, with the curated data and without it: the
// married-filing-separately spouse's name box belongs to a spouse and asks for nothing here.
TEST(OfficialFormRules, AnOlder1040SingleFilerNeedsNoSpouseName)
{
    const std::string page1 = "topmostSubform[0].Page1[0].";
    const std::string row = page1 + "Address_ReadOrder[0].";
    const std::map<std::string, std::string> values = {
        {page1 + "f1_04[0]", "Jordan"},    {page1 + "f1_05[0]", "Rivera"},
        {page1 + "f1_06[0]", "123456789"}, {row + "f1_10[0]", "1200 Harbor Way"},
        {row + "f1_12[0]", "Springfield"}, {row + "f1_13[0]", "IL"},
        {row + "f1_14[0]", "62704"}};
    // The checkbox is kept out of the map of text values and ticked last.
    const std::string single = page1 + "FilingStatus_ReadOrder[0].c1_3[0]";
    for (const bool curated : {true, false}) {
        SCOPED_TRACE(curated ? "curated" : "without curated data");
        WorkspaceHarness workspace;
        if (!curated) {
            // Replaces the harness's store before the reference below is taken, so that the
            // reference and the harness's field lookup both use the new one.
            workspace.store = workspace.makeUncuratedStore();
        }
        auto& store = *workspace.store;
        store.load(officialForms / "f1040-2024.pdf");
        // The form has to be recognised in both runs, with and without the curated data.
        ASSERT_EQ(store.formID(), "1040");
        for (const auto& [name, value] : values) {
            store.updateField(workspace.field(name).id, value);
        }
        const auto& box = workspace.field(single);
        store.updateField(box.id, "Yes");
        store.validateAll();
        EXPECT_EQ(errors(store), std::vector<std::string>{});
    }
}

// A filer abroad leaves the state and ZIP code empty and fills the foreign address boxes instead,
// as the form says; every other address line stays required.
TEST(OfficialFormRules, A1040AddressAbroadNeedsNoStateOrZIPCode)
{
    const std::string row = "topmostSubform[0].Page1[0].Address_ReadOrder[0].";
    const std::string required = "1040: Address field is required";
    // The file and the number of its street box; the other address boxes follow it.
    for (const auto& [file, first] :
         std::vector<std::pair<std::string, int>>{{"f1040-2025.pdf", 20}, {"f1040-2024.pdf", 10}}) {
        SCOPED_TRACE(file);
        // Gives the full name of an address box by its distance from the street box. With 20 as
        // the first number, box(2) is "f1_22[0]", the city; with 10 it is "f1_12[0]".
        const auto box = [&](int offset) {
            return row + "f1_" + std::to_string(first + offset) + "[0]";
        };
        const std::string street = box(0), city = box(2), state = box(3), zip = box(4),
                          country = box(5);
        const std::map<std::string, std::string> home = {
            {street, "1200 Harbor Way"}, {city, "Springfield"}, {state, "IL"}, {zip, "62704"}};
        // Has no state or ZIP code. The country, with the two boxes after it, takes their place.
        const std::map<std::string, std::string> abroad = {{street, "77 Rue Lafayette"},
                                                           {city, "Paris"},
                                                           {country, "France"},
                                                           {box(6), "Ile-de-France"},
                                                           {box(7), "75009"}};
        // The emptied box is never filled in, rather than filled and then cleared; an empty name
        // leaves nothing out.
        struct Case {
            const char* name;
            std::map<std::string, std::string> values;
            std::string emptied;
            std::vector<std::string> expected;
        };
        // Without the country the address counts as a home address again, so the state and ZIP
        // code are both missed, in that order. Without the city only the city is missed, because
        // the country still excuses the other two.
        const std::vector<Case> cases = {
            {"a home address", home, "", {}},
            {"an address abroad", abroad, "", {}},
            {"an address abroad without its city", abroad, city, {city + ": " + required}},
            {"an address abroad without its country",
             abroad,
             country,
             {state + ": " + required, zip + ": " + required}},
            {"a home address without its ZIP code", home, zip, {zip + ": " + required}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new workspace for each case, so no value from the case before can satisfy a rule.
            WorkspaceHarness workspace;
            auto& store = *workspace.store;
            store.load(officialForms / file);
            for (const auto& [name, value] : c.values) {
                if (name != c.emptied) {
                    store.updateField(workspace.field(name).id, value);
                }
            }
            store.validateAll();
            // Only address boxes are filled here, so errors about other parts of the form may
            // appear. Keeping just those that end in the address message limits the comparison to
            // the rule under test.
            std::vector<std::string> found;
            for (const std::string& error : errors(store)) {
                if (error.ends_with(required)) {
                    found.push_back(error);
                }
            }
            EXPECT_EQ(found, c.expected);
        }
    }
}

} // namespace
} // namespace orvane
