// Every road that asks whether a value is filled gives the same answer: the counters, the jump to
// the next required field, the required rule, the blank-form check; and the bank-number rule reads
// a routing box alike in every list that carries it.

#include "core/common/FilledValue.h"
#include "core/validation/F1040Rules.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/USGovernmentRules.h"
#include "core/workspace/FormWorkspaceStore.h"

#include "support/FilledValueCases.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::filledValueCases;
using test::PdfFixtureBuilder;
using test::WorkspaceHarness;

// Looks for an issue with both this field and this exact message. It reads what the last
// validation left in the store, so validateAll has to run after a value changes and before this is
// called.
bool hasIssue(const FormWorkspaceStore& store, const std::string& fieldID, std::string_view message)
{
    const auto& issues = store.validationIssues();
    return std::any_of(issues.begin(), issues.end(), [&](const ValidationIssue& issue) {
        return issue.fieldID == fieldID && issue.message == message;
    });
}

TEST(FilledValueRoads, CounterJumpAndRequiredRuleAgree)
{
    WorkspaceHarness workspace;
    PdfFixtureBuilder b;
    b.page();
    // One required field that starts empty and one optional field that is already filled. The
    // counts can then tell the field under test apart from the rest of the form.
    b.textField(
        {.name = "name", .rect = {72, 700, 272, 720}, .flags = PdfFixtureBuilder::required});
    b.textField({.name = "note", .rect = {72, 670, 272, 690}, .value = "kept"});
    auto& store = *workspace.store;
    store.load(workspace.writeForm(b));
    const std::string name = workspace.field("name").id;

    for (const auto& [value, filled] : filledValueCases) {
        SCOPED_TRACE(testing::Message() << "value \"" << value << "\"");
        EXPECT_EQ(FilledValue::isFilled(value), filled);
        // The same store takes each value in turn, so every road must also follow a change and not
        // just the first state.
        store.updateField(name, std::string(value));

        // The note always counts as one, so the total is 2 when the name is filled and 1 when it
        // is not.
        EXPECT_EQ(store.filledCount(), filled ? 2 : 1);
        EXPECT_EQ(store.requiredUnfilledCount(), filled ? 0 : 1);

        // Puts the selection back on the optional field, so every jump starts from the same place
        // and not from the field it is meant to find.
        store.selectField(workspace.field("note").id);
        store.selectNextRequired();
        EXPECT_EQ(store.statusMessage(),
                  filled ? "All required fields are filled." : "Jumped to next required field.");

        store.validateAll();
        // The issue must be there exactly when the value counts as unfilled, so both a missed and
        // a needless complaint fail.
        EXPECT_EQ(hasIssue(store, name, RequiredFieldRule::message), !filled);
    }
}

TEST(FilledValueRoads, AnUntickedRequiredBoxIsUnfilledEverywhere)
{
    WorkspaceHarness workspace;
    PdfFixtureBuilder b;
    b.page();
    b.checkBox({.name = "agree", .rect = {72, 640, 86, 654}, .flags = PdfFixtureBuilder::required});
    auto& store = *workspace.store;
    store.load(workspace.writeForm(b));
    const std::string agree = workspace.field("agree").id;

    // Goes through the two states twice, so the box is also ticked again after having been
    // unticked and nothing may linger from the earlier state.
    for (const bool ticked : {true, false, true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        // Off is PDF's name for the unticked state. It is not an empty text, so a rule that looked
        // only for emptiness would count the box as filled.
        store.updateField(agree, ticked ? "Yes" : "Off");
        EXPECT_EQ(store.filledCount(), ticked ? 1 : 0);
        EXPECT_EQ(store.requiredUnfilledCount(), ticked ? 0 : 1);
        store.selectNextRequired();
        EXPECT_EQ(store.statusMessage(),
                  ticked ? "All required fields are filled." : "Jumped to next required field.");
        store.validateAll();
        EXPECT_EQ(hasIssue(store, agree, RequiredFieldRule::message), !ticked);
    }
}

TEST(FilledValueRoads, TheBlankFormCheckUsesTheSameRule)
{
    // The engine gets empty arguments and the form has a single field, so the result turns on that
    // field's value alone.
    const FormValidationEngine engine({}, {});
    for (const auto& [value, filled] : filledValueCases) {
        SCOPED_TRACE(testing::Message() << "value \"" << value << "\"");
        PDFFormField field;
        field.id = "name";
        field.fieldName = "name";
        field.kind = PDFFormField::Kind::text();
        field.value = std::string(value);
        const std::vector<PDFFormField> fields{field};
        const auto issues = engine.validate(fields, std::string("w9"));
        // A filled value must bring no issue at all, and an unfilled one at least one.
        EXPECT_EQ(issues.empty(), filled);
    }
}

// The 1040's refund numbers and the 9465's bank numbers are one rule: the same value in the same
// box gets the same issue from both lists, only the form's name in front differs.
TEST(FilledValueRoads, BankNumbersReadAlikeInEveryList)
{
    WorkspaceHarness workspace;
    auto& store = *workspace.store;
    store.load(std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official/f1040-2025.pdf");
    // The store must have recognised the form before its fields mean anything to the 1040 rules.
    ASSERT_EQ(store.formID(), "1040");
    const auto& fields = store.fields();
    // Searches by part of the name, then pins the full name below. The test therefore runs on the
    // box as the real form yields it, not on one made up here.
    const auto routing = std::find_if(fields.begin(), fields.end(), [](const PDFFormField& f) {
        return f.displayName.find("Routing number") != std::string::npos;
    });
    ASSERT_NE(routing, fields.end());
    EXPECT_EQ(routing->displayName, "Line 35b - Routing number");

    const auto f1040 = F1040Rules::all();
    // The 9465 side holds the bank account rule alone, while the 1040 side is that form's full
    // list.
    const auto f9465 = makeRuleList(BankAccountRuleUS("9465"));
    // Runs every rule on this one field, passed both as the field and as the whole form. It keeps
    // the messages that start with the form's name and cuts that name off: "1040: Routing number
    // must be 9 digits" becomes ": Routing number must be 9 digits", which can be compared across
    // forms.
    const auto messages = [](const FormValidationRuleList& rules, const PDFFormField& field,
                             std::string_view prefix) {
        std::vector<std::string> found;
        for (const auto& rule : rules) {
            for (const auto& issue : rule->validate(field, {&field, 1})) {
                if (issue.message.starts_with(prefix)) {
                    found.push_back(issue.message.substr(prefix.size()));
                }
            }
        }
        return found;
    };
    const std::vector<std::string> warning{": Routing number must be 9 digits"};
    // Blank values bring no warning, since an empty box is not a wrong number. White space around
    // the nine digits is ignored, but anything between them counts: "1234 56789" and "123-456-789"
    // both hold nine digits and are still refused.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"\n", {}},
        {" \r\n ", {}},
        {"  ", {}},
        {"123456789", {}},
        {"123456789\n", {}},
        {"\t123456789 ", {}},
        {"12345678", warning},
        {"123-456-789", warning},
        {"1234 56789", warning},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "value \"" << value << "\"");
        // Works on a copy, so the box keeps its real name and kind, only the value changes, and
        // the store is left as loaded.
        PDFFormField field = *routing;
        field.value = value;
        EXPECT_EQ(messages(f1040, field, "1040"), expected);
        EXPECT_EQ(messages(f9465, field, "9465"), expected);
    }
}

} // namespace
} // namespace orvane
