/*
 * Checks how profile matches for form fields are sorted into rows, selected, confirmed and
 * written. The early tests build reports by hand and look at AssistantSummaryModel's decisions
 * alone; the later ones open a small PDF form and follow a match from the report through to the
 * store's field values. High confidence matches that are not sensitive may be applied in one go,
 * weaker ones need a confirmation each, and sensitive ones take neither path. The selection passed
 * between the calls is a set of suggestion ids, not field ids.
 */
#include "app/sidebar/AssistantSummaryModel.h"
#include "app/sidebar/FieldSidebarView.h"

#include "app/common/ApplicationEvents.h"
#include "app/sidebar/SidebarFixture.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::app {
namespace {

using Confidence = FormAssistantSuggestionConfidence;
using Reason = FormAssistantSuggestionReason;

// Labels are derived from the ids, so profile field "ssn" is labelled "ssn label", which the
// expected row texts rely on. The reason and the 0.9 score are the same for each suggestion, so
// only confidence, value and sensitivity can make a difference.
FormAssistantSuggestion suggestion(std::string field, std::string profileField,
                                   Confidence confidence, bool hasValue, bool sensitive)
{
    return FormAssistantSuggestion(field, field + " label", profileField, profileField + " label",
                                   confidence, Reason::alias, 0.9, hasValue, sensitive);
}

FormAssistantReport reportOf(std::vector<FormAssistantSuggestion> suggestions)
{
    FormAssistantReport report;
    report.suggestions = std::move(suggestions);
    return report;
}

TEST(AssistantSummaryModel, ReviewPreselectsOnlyHighConfidenceSafeSuggestions)
{
    // Only "a" meets all the conditions: "b" and "c" fall short on confidence, "d" is sensitive
    // and "e" has no value.
    const auto report = reportOf({
        suggestion("a", "first_name", Confidence::high, true, false),
        suggestion("b", "city", Confidence::medium, true, false),
        suggestion("c", "state", Confidence::low, true, false),
        suggestion("d", "ssn", Confidence::high, true, true),
        suggestion("e", "email", Confidence::high, false, false),
    });
    EXPECT_EQ(AssistantSummaryModel::prepareAssistantReview(report),
              std::set<std::string>{report.suggestions[0].id});
    // Dropping "e" leaves "a" to "d" as rows 0 to 3, which the case indices below refer to. The
    // sensitive "d" keeps its row although it can be neither toggled nor confirmed.
    const auto rows = AssistantSummaryModel::actionableSuggestions(report);
    ASSERT_EQ(rows.size(), 4u) << "a suggestion without a value is no row";

    struct Case {
        std::size_t index;
        bool toggle;
        bool confirm;
    };
    // Row 0 is high and can be toggled. Rows 1 and 2 are medium and low, so they offer a
    // confirmation instead. Row 3 is sensitive and offers neither.
    for (const auto& c : std::vector<Case>{
             {0, true, false}, {1, false, true}, {2, false, true}, {3, false, false}}) {
        SCOPED_TRACE(c.index);
        const auto row = AssistantSummaryModel::row(rows[c.index], "x", false);
        EXPECT_EQ(row.isToggleEnabled, c.toggle);
        EXPECT_EQ(row.canConfirm, c.confirm);
    }
}

TEST(AssistantSummaryModel, SensitiveValuesStayHiddenUntilRevealed)
{
    const auto ssn = suggestion("d", "ssn", Confidence::high, true, true);
    // The last argument says whether the user has revealed the value. While it is false the row
    // text must not contain the number, even though the number was passed in.
    auto row = AssistantSummaryModel::row(ssn, "123-45-6789", false);
    EXPECT_EQ(row.profileLine, "ssn label: Hidden sensitive value");
    EXPECT_TRUE(row.canReveal);
    EXPECT_FALSE(row.isToggleEnabled);
    EXPECT_EQ(row.decisionDetail, "Sensitive values are never applied by the safe-fill action.");
    EXPECT_EQ(AssistantSummaryModel::row(ssn, "123-45-6789", true).profileLine,
              "ssn label: 123-45-6789");

    // A value that is not sensitive is shown without being revealed, so there is nothing to reveal
    // and the row offers no such action.
    const auto city = suggestion("b", "city", Confidence::medium, true, false);
    EXPECT_EQ(AssistantSummaryModel::row(city, "Paris", false).profileLine, "city label: Paris");
    EXPECT_EQ(AssistantSummaryModel::row(city, std::nullopt, false).profileLine,
              "city label: No value");
    EXPECT_FALSE(AssistantSummaryModel::row(city, "Paris", false).canReveal);
    EXPECT_EQ(AssistantSummaryModel::row(city, "Paris", false).confidence,
              (SidebarText{"Medium", SidebarTint::orange}));
}

TEST(AssistantSummaryModel, ConfirmDropsTheSelectionAndRefusesSensitiveOrMissingValues)
{
    const FormProfileValueSet values{{{"city", "Paris"}, {"ssn", "123-45-6789"}}};
    std::set<std::string> selection;
    const auto city = suggestion("b", "city", Confidence::medium, true, false);
    // Put in beforehand so the test can see confirm take it out; otherwise the later apply step
    // could handle the same suggestion a second time.
    selection.insert(city.id);
    const auto confirmation = AssistantSummaryModel::confirm(city, values, selection);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(*confirmation, (ProfileSuggestionConfirmation{"b", "city", "Paris"}));
    EXPECT_TRUE(selection.empty());

    // Refused for being sensitive alone: the confidence is medium and the value set does hold an
    // ssn.
    EXPECT_FALSE(AssistantSummaryModel::confirm(
        suggestion("d", "ssn", Confidence::medium, true, true), values, selection));
    // The suggestion claims to have a value, but the value set has no "state", so the set decides.
    EXPECT_FALSE(AssistantSummaryModel::confirm(
        suggestion("c", "state", Confidence::low, true, false), values, selection));
    // The same suggestion that was confirmed above is refused when there is no value set at all.
    EXPECT_FALSE(AssistantSummaryModel::confirm(city, std::nullopt, selection));
}

// An open form with three empty text boxes. Their tooltips are the labels that matching works
// from, and the ssn box supplies the sensitive case.
struct AssistantFixture {
    test::WorkspaceHarness workspace;
    AssistantFixture()
    {
        test::PdfFixtureBuilder b;
        b.page();
        b.textField({.name = "first_name", .rect = {72, 700, 272, 720}, .tooltip = "First Name"});
        b.textField({.name = "email", .rect = {72, 670, 272, 690}, .tooltip = "Email"});
        b.textField(
            {.name = "ssn", .rect = {72, 640, 272, 660}, .tooltip = "Social security number"});
        workspace.open(b);
    }
};

TEST(AssistantSummaryModel, SummaryCountsFieldsFilledAndSuggestions)
{
    AssistantFixture fixture;
    auto& store = *fixture.workspace.store;
    // Without profile values there is nothing to review, so the button is hidden and the tiles
    // cover the form alone.
    auto report = AssistantSummaryModel::report(store, std::nullopt);
    auto summary = AssistantSummaryModel::summary(report, store);
    EXPECT_EQ(summary.title, "Assistant");
    EXPECT_FALSE(summary.showsReviewButton);
    ASSERT_EQ(summary.metrics.size(), 2u) << "only Fields and Filled without issues or values";
    EXPECT_EQ(summary.metrics[0], (AssistantMetric{"Fields", "3", SidebarTint::primary}));
    EXPECT_EQ(summary.metrics[1], (AssistantMetric{"Filled", "0", SidebarTint::primary}));

    const FormProfileValueSet values{
        {{"first_name", "Jane"}, {"email", "jane@example.com"}, {"ssn", "123-45-6789"}}};
    report = AssistantSummaryModel::report(store, values);
    summary = AssistantSummaryModel::summary(report, store);
    EXPECT_TRUE(summary.showsReviewButton);
    // Finds a tile by its label, so the checks do not depend on tile order or on which other tiles
    // are present. The result is empty when there is no such tile, hence the assertion before each
    // first use.
    const auto tile = [&](const QString& label) -> std::optional<AssistantMetric> {
        for (const auto& metric : summary.metrics) {
            if (metric.label == label) {
                return metric;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(tile("Profile"));
    // The three values split into 2 here and 1 under Sensitive; the ssn is not counted in both.
    EXPECT_EQ(tile("Profile")->value, "2");
    ASSERT_TRUE(tile("Sensitive"));
    EXPECT_EQ(tile("Sensitive")->value, "1");
    EXPECT_EQ(tile("Sensitive")->tint, SidebarTint::orange);

    // The form id is set by hand, as the fixture's form is not a known one; the title shows it in
    // capitals.
    report.formID = "w9";
    EXPECT_EQ(AssistantSummaryModel::summary(report, store).title, "Assistant: W9");
}

TEST(AssistantSummaryModel, ApplySelectedWritesOnlySafeHighConfidenceValues)
{
    AssistantFixture fixture;
    auto& store = *fixture.workspace.store;
    const FormProfileValueSet values{
        {{"first_name", "Jane"}, {"email", "jane@example.com"}, {"ssn", "123-45-6789"}}};
    const auto report = AssistantSummaryModel::report(store, values);
    std::set<std::string> selection = AssistantSummaryModel::prepareAssistantReview(report);
    // A sensitive id smuggled into the selection is still never written.
    for (const auto& s : report.suggestions) {
        // After this loop each suggestion in the report is selected, so whatever stays unwritten
        // was held back by the apply step and not by the selection.
        selection.insert(s.id);
    }
    // Runs first with the full selection: without values it writes nothing, and the same selection
    // still applies two values in the next call.
    EXPECT_EQ(
        AssistantSummaryModel::applySelectedAssistantSuggestions(store, std::nullopt, selection),
        0);
    // First name and e-mail: each box's own label names its kind, and no other box has it.
    EXPECT_EQ(AssistantSummaryModel::applySelectedAssistantSuggestions(store, values, selection),
              2);
    EXPECT_EQ(fixture.workspace.field("first_name").value, "Jane");
    for (const auto& s : report.suggestions) {
        SCOPED_TRACE(s.id);
        // Both directions at once: a field is filled exactly when its suggestion is a safe high
        // confidence one, and empty otherwise.
        EXPECT_EQ(store.field(s.fieldID)->value.empty(), !s.isHighConfidenceSafeFill());
    }
    EXPECT_EQ(fixture.workspace.field("ssn").value, "") << "sensitive, though high";
}

TEST(AssistantSummaryModel, ApplyAndRememberRecordsTheMatchInTheStore)
{
    AssistantFixture fixture;
    auto& store = *fixture.workspace.store;
    // Declared after the fixture, so it is destroyed before the store that the observer works on.
    QObject context;
    observeProfileSuggestionConfirmations(store, &context);

    const std::string fieldID = fixture.workspace.field("email").id;
    // Built by hand because the real report rates this box high, as the apply test shows, while
    // confirmation is meant for weaker matches.
    const auto medium =
        FormAssistantSuggestion(fieldID, "Email", "email", "Email", Confidence::medium,
                                Reason::pageContext, 0.6, true, false);
    const FormProfileValueSet values{{{"email", "jane@example.com"}}};
    std::set<std::string> selection;
    const auto confirmation = AssistantSummaryModel::confirm(medium, values, selection);
    ASSERT_TRUE(confirmation);
    // The checks below follow at once with no event loop in between, so the observer has to finish
    // its work before the emit returns.
    emit ApplicationEvents::shared().confirmProfileSuggestionRequested(
        QString::fromStdString(confirmation->fieldID),
        QString::fromStdString(confirmation->profileFieldID),
        QString::fromStdString(confirmation->value));

    EXPECT_EQ(store.confirmedProfileMappings().at(fieldID), "email");
    EXPECT_EQ(fixture.workspace.field("email").value, "jane@example.com");
    EXPECT_EQ(store.statusMessage(), "Remembered this profile match for future review.");
    // A report made after the confirmation must still offer the field, now with the remembered
    // profile field.
    const auto next = AssistantSummaryModel::report(store, values);
    const auto found = std::find_if(next.suggestions.begin(), next.suggestions.end(),
                                    [&](const auto& s) { return s.fieldID == fieldID; });
    ASSERT_NE(found, next.suggestions.end());
    EXPECT_EQ(found->profileFieldID, "email");
}

} // namespace
} // namespace orvane::app
