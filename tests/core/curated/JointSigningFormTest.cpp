// One page that the filer, the spouse and the preparer all sign, with a trade table below: the
// profile fills only the filer's boxes, Save Profile from Form learns only from them, and
// validation asks each signer for their own date once.

#include "core/assistant/FormAssistantEngine.h"
#include "core/profiles/FormProfileBuilder.h"
#include "core/validation/GenericValidationRules.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/ApplicantProfile.h"
#include "support/FormLayoutFixtures.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Loads one generated signing form into a store without curated data and drives it three ways: a
// profile fill, the building of profile drafts from filled boxes, and validation. Every test sets
// up its own harness and loads the form before it fills or asks anything. Results are gathered by
// name and compared whole, so an unexpected box fails like a missing one. This helper serves the
// fill test: it reduces the store to the boxes that hold something, counting a checkbox's "Off"
// state as empty. If two fields share a name, emplace keeps the first.
std::map<std::string, std::string> valuesByName(const FormWorkspaceStore& store)
{
    std::map<std::string, std::string> values;
    for (const auto& field : store.fields()) {
        if (!field.value.empty() && field.value != "Off") {
            values.emplace(field.fieldName, field.value);
        }
    }
    return values;
}

TEST(JointSigningForm, OnlyTheFilersOwnBoxesAreWritten)
{
    test::WorkspaceHarness harness;
    harness.store = harness.makeUncuratedStore();
    // A reference to the harness's own pointer, not a second store, so the harness helpers and the
    // test act on the same form.
    auto& store = harness.store;
    store->load(harness.writeForm(test::jointSigningForm()));
    store->applyProfile(test::applicantProfile(), true);
    const std::map<std::string, std::string> expected{{"First Name", "Jordan"},
                                                      {"lastName", "Rivera"},
                                                      {"sig1", "Jordan Rivera"},
                                                      {"Date", "12/15/2026"}};
    // The comparison is exact: a name written into sig2 or a date into trade1 would show up as a
    // fifth entry and fail. The four entries agree with the 4 in the status message below.
    EXPECT_EQ(valuesByName(*store), expected);
    EXPECT_EQ(store->statusMessage(), "Applied 4 high-confidence profile values.");

    // Nothing of the profile is proposed for another signer's or a trade's boxes.
    const auto suggestions = FormAssistantEngine::suggestProfileFills(
        store->fields(), store->formID(), test::applicantProfile(),
        ProfileFieldSchema::defaultFields(), store->fieldContexts(),
        store->confirmedProfileMappings());
    for (const auto& suggestion : suggestions) {
        // A suggestion carries a field ID, while the list below holds field names. A failed lookup
        // ends the test through ASSERT_NE before the pointer is read.
        const auto* field = store->field(suggestion.fieldID);
        ASSERT_NE(field, nullptr);
        SCOPED_TRACE(field->fieldName + " <- " + suggestion.profileFieldID);
        for (const std::string other :
             {"spousesLastName", "sig2", "sig3", "Date_2", "Date_3", "trade1", "settle1"}) {
            EXPECT_NE(field->fieldName, other);
        }
    }
}

TEST(JointSigningForm, SaveProfileFromFormLearnsOnlyTheFilersValues)
{
    test::WorkspaceHarness harness;
    harness.store = harness.makeUncuratedStore();
    auto& store = harness.store;
    store->load(harness.writeForm(test::jointSigningForm()));
    // No two boxes hold the same value, so a wrong result tells which box it came from: a learned
    // date of 03/04/2026 could only be Date_2, and 01/07/2026 only trade1.
    const std::map<std::string, std::string> filled{
        {"First Name", "Jordan"}, {"lastName", "Rivera"},    {"spousesLastName", "Lee"},
        {"Date", "03/02/2026"},   {"Date_2", "03/04/2026"},  {"Date_3", "03/05/2026"},
        {"trade1", "01/07/2026"}, {"settle1", "01/09/2026"}, {"sig1", "Jordan Rivera"},
        {"sig2", "Sam Lee"},      {"sig3", "Pat Preparer"},
    };
    for (const auto& [name, value] : filled) {
        harness.fill(name, value);
    }
    std::map<std::string, std::string> learned;
    for (const auto& draft :
         FormProfileBuilder::drafts(store->fields(), store->profileBindings(), test::fixedNow())) {
        // A draft can come without a value. The placeholder keeps its ID in the map, and since no
        // expected entry has that text, such a draft fails the comparison instead of vanishing.
        learned.emplace(draft.id, draft.value.value_or("(sensitive)"));
    }
    const std::map<std::string, std::string> expected{{"first_name", "Jordan"},
                                                      {"last_name", "Rivera"},
                                                      {"signature", "Jordan Rivera"},
                                                      {"date", "03/02/2026"}};
    EXPECT_EQ(learned, expected);
}

TEST(JointSigningForm, EachSignerIsAskedForTheirOwnDateOnce)
{
    // Validation reports the issues of other rules too; this text is what picks out those of the
    // signature date rule.
    const std::string message(SignatureDateRule::message);
    struct Case {
        const char* what;
        std::map<std::string, std::string> values;
        // A list rather than a set: a date asked for twice would appear twice and fail. The order
        // must match that of the reported issues.
        std::vector<std::string> asked; // field names
    };
    // In the untouched form three dates are blank, yet none is asked for, because nobody has
    // signed. With sig1 filled and Date blank, the one request must be for Date, although Date_2
    // and Date_3 sit beside it filled.
    const std::vector<Case> cases{
        {"blank, the PIN box unticked", {}, {}},
        {"every signer signed and dated",
         {{"sig1", "Jordan Rivera"},
          {"Date", "03/02/2026"},
          {"sig2", "Sam Lee"},
          {"Date_2", "03/04/2026"},
          {"sig3", "Pat Preparer"},
          {"Date_3", "03/05/2026"}},
         {}},
        {"the filer signed without a date, the others dated",
         {{"sig1", "Jordan Rivera"},
          {"sig2", "Sam Lee"},
          {"Date_2", "03/04/2026"},
          {"sig3", "Pat Preparer"},
          {"Date_3", "03/05/2026"}},
         {"Date"}},
        {"the spouse's date missing",
         {{"sig1", "Jordan Rivera"},
          {"Date", "03/02/2026"},
          {"sig2", "Sam Lee"},
          {"sig3", "Pat Preparer"},
          {"Date_3", "03/05/2026"}},
         {"Date_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case keeps the signatures and dates of one case out of the next.
        test::WorkspaceHarness harness;
        harness.store = harness.makeUncuratedStore();
        harness.store->load(harness.writeForm(test::jointSigningForm()));
        for (const auto& [name, value] : c.values) {
            harness.fill(name, value);
        }
        harness.store->validateAll();
        std::vector<std::string> asked;
        for (const auto& issue : harness.store->validationIssues()) {
            if (issue.message == message) {
                asked.push_back(harness.store->field(issue.fieldID)->fieldName);
            }
        }
        EXPECT_EQ(asked, c.asked);
    }
}

} // namespace
} // namespace orvane
