/*
 * Checks the decisions behind the field sidebar without showing any widget: which fields are
 * listed, which page is due, what the footer says and when the input hint appears. The list tests
 * pass plain fields and issues to a static function, while the state and footer tests drive a real
 * workspace store and read the model after each change. Steps within a test build on each other,
 * because the store and the model keep what earlier steps did. The scope, the search text, the
 * hint and the last seen review number live in the model; the fields and their issues live in the
 * store.
 */
#include "app/sidebar/FieldSidebarModel.h"

#include "app/sidebar/SidebarFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::app {
namespace {

using test::WorkspaceHarness;

// The kind is left at its default, since search, scope and selection are tested on the texts and
// ids alone.
PDFFormField textField(std::string id, std::string displayName, std::string fieldName,
                       std::string value = {})
{
    PDFFormField field;
    field.id = std::move(id);
    field.displayName = std::move(displayName);
    field.fieldName = std::move(fieldName);
    field.value = std::move(value);
    return field;
}

// Turns indices back into ids so that a failure prints readable names. Order and repeats are kept,
// which lets the cases check both. The indices must come from the same fields, as they are used
// without a range check.
std::vector<std::string> ids(std::span<const PDFFormField> fields,
                             const std::vector<std::size_t>& indices)
{
    std::vector<std::string> result;
    for (const auto index : indices) {
        result.push_back(fields[index].id);
    }
    return result;
}

// The search narrows the fields first, then the scope picks from what is left, and the result
// keeps store order. With the search "zzz" even the selected field "b" is gone, although the
// attention scope would otherwise keep it.
TEST(FieldSidebarModel, VisibleFieldsFollowSearchScopeAndSelection)
{
    // The double blank in "Last  Name" is deliberate: it is the only text that a search for two
    // blanks can find. "town" occurs only in a field name and "jan" only in a value, so each
    // search case proves one source.
    const std::vector<PDFFormField> fields{
        textField("a", "First Name", "f1", "Jane"),
        textField("b", "Last  Name", "f2"),
        textField("c", "City", "town_field", "Paris"),
        textField("d", "Email", "f4"),
        // A repeated id: both widgets of the selected field are listed.
        textField("a", "First Name copy", "f5"),
    };
    // Info is the mildest severity used in these tests, and it is enough to put "d" on the
    // attention list.
    const std::vector<ValidationIssue> issues{
        ValidationIssue("d", ValidationIssue::Severity::info, "Check the address."),
    };
    // Empty braces in the selected column mean no selection, which differs from "x", an id that no
    // field has. Both give an empty list in the current-field scope.
    struct Case {
        std::string_view name;
        std::string search;
        FieldListScope scope;
        std::optional<std::string> selected;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"current field shows the selected one", "", FieldListScope::currentField, "c", {"c"}},
        {"current field with no selection is empty", "", FieldListScope::currentField, {}, {}},
        {"repeated ids are all kept", "", FieldListScope::currentField, "a", {"a", "a"}},
        {"all fields keep store order",
         "",
         FieldListScope::allFields,
         {},
         {"a", "b", "c", "d", "a"}},
        {"capitals find display names", "CITY", FieldListScope::allFields, {}, {"c"}},
        {"field names are searched", "town", FieldListScope::allFields, {}, {"c"}},
        {"values are searched", "jan", FieldListScope::allFields, {}, {"a"}},
        {"two blanks are not trimmed", "  ", FieldListScope::allFields, {}, {"b"}},
        {"attention keeps info issues", "", FieldListScope::needsAttention, {}, {"d"}},
        {"attention keeps the selected field", "", FieldListScope::needsAttention, "b", {"b", "d"}},
        {"search applies before the scope", "zzz", FieldListScope::needsAttention, "b", {}},
        {"an unknown selection selects nothing", "", FieldListScope::currentField, "x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(fields, FieldSidebarModel::visibleFieldIndices(fields, issues, c.search,
                                                                     c.scope, c.selected)),
                  c.expected);
    }
}

// Three things must hold together: the attention scope, no search text and an empty list. Each
// step changes one of them, so an empty search result is not mistaken for a form that is ready.
TEST(FieldSidebarModel, ReadyStateBelongsToAnEmptyAttentionListWithoutSearch)
{
    FieldSidebarModel model;
    const std::vector<std::size_t> none;
    EXPECT_FALSE(model.showsReadyState(none)) << "the default scope never shows it";
    model.setScope(FieldListScope::needsAttention);
    EXPECT_TRUE(model.showsReadyState(none));
    model.setSearchText("zzz");
    EXPECT_FALSE(model.showsReadyState(none));
    model.setSearchText("");
    const std::vector<std::size_t> one{0};
    EXPECT_FALSE(model.showsReadyState(one));
}

// One workspace goes through all four states in turn. The order matters, as the overlay fields are
// added to the flat PDF opened before them.
TEST(FieldSidebarModel, ChoosesOneOfFourStates)
{
    WorkspaceHarness workspace;
    EXPECT_EQ(FieldSidebarModel::state(*workspace.store), FieldSidebarState::noFormOpen);

    // A page with printed text but no form fields, so the store has a document open and nothing to
    // list.
    test::PdfFixtureBuilder flat;
    flat.page().text(72, 700, "Name:");
    workspace.open(flat, "flat.pdf");
    EXPECT_EQ(FieldSidebarModel::state(*workspace.store), FieldSidebarState::noInteractiveFields);
    EXPECT_TRUE(FieldSidebarModel::suggestedAction(*workspace.store).has_value());

    // Unconfirmed overlay fields do not count.
    VisualFormField overlay;
    overlay.id = "v1";
    overlay.label = "Name";
    workspace.store->replaceVisualFields({overlay}, std::nullopt, false);
    EXPECT_EQ(FieldSidebarModel::state(*workspace.store), FieldSidebarState::noInteractiveFields);

    // Three copies with ids "v0", "v1" and "v2", so that they differ and the confirmed line can
    // count 3.
    std::vector<VisualFormField> confirmed(3, overlay);
    for (std::size_t index = 0; index < confirmed.size(); ++index) {
        confirmed[index].id = "v" + std::to_string(index);
        confirmed[index].isConfirmed = true;
    }
    workspace.store->replaceVisualFields(confirmed, std::nullopt, false);
    EXPECT_EQ(FieldSidebarModel::state(*workspace.store), FieldSidebarState::visualFieldsReady);
    auto ready = FieldSidebarModel::visualFieldsReady(*workspace.store);
    EXPECT_EQ(ready.confirmedLine, "Confirmed overlay fields saved for this PDF: 3.");
    EXPECT_EQ(ready.detailLine, "Open Visual Fields to enter values, then review and export.");
    // Confirmed fields alone are not enough for an export: as long as none has a value, the detail
    // line asks for values instead.
    EXPECT_FALSE(ready.canExport);

    // Two of the three get a value. The detail line then counts 2, the filled ones, not the 3
    // confirmed ones, and export becomes possible.
    confirmed[0].value = "Jane";
    confirmed[1].value = "Doe";
    workspace.store->replaceVisualFields(confirmed, std::nullopt, false);
    ready = FieldSidebarModel::visualFieldsReady(*workspace.store);
    EXPECT_EQ(ready.detailLine, "Visual field values included in the flattened export: 2.");
    EXPECT_TRUE(ready.canExport);

    // A PDF with interactive fields of its own goes straight to the working column.
    workspace.open(test::sidebarForm());
    EXPECT_EQ(FieldSidebarModel::state(*workspace.store), FieldSidebarState::workingColumn);
}

// The store is changed between the checks and the footer asked for again, because a footer is a
// snapshot and does not follow the store.
TEST(FieldSidebarModel, FooterSaysWhereTheFieldIsAndWhatRemains)
{
    WorkspaceHarness workspace;
    auto& store = *workspace.store;
    FieldSidebarModel model;
    auto footer = model.footer(store);
    EXPECT_FALSE(footer.canClearAll);
    EXPECT_FALSE(footer.status) << "nothing is selected";

    workspace.open(test::sidebarForm());
    footer = model.footer(store);
    EXPECT_TRUE(footer.canClearAll);
    EXPECT_FALSE(footer.canSelectPrevious) << "the first field is selected on opening";
    EXPECT_TRUE(footer.canSelectNext);

    store.selectField(workspace.field("ssn").id);
    footer = model.footer(store);
    ASSERT_TRUE(footer.status);
    // The position counts from one over all fields in store order, the read-only one included: ssn
    // comes second of six.
    EXPECT_EQ(footer.status->position, "PDF field 2 of 6");
    EXPECT_EQ(footer.status->requirement, (SidebarText{"Optional", SidebarTint::secondary}));
    // Only the name field is required and it is still empty, which gives 1.
    EXPECT_EQ(footer.status->formState,
              (SidebarText{"1 required remaining", SidebarTint::secondary}));

    // Nothing required is left now, but no validation has run, so the footer asks for a review
    // rather than calling the form complete.
    store.updateField(workspace.field("name").id, "Jane");
    EXPECT_EQ(model.footer(store).status->formState.text, "Fill fields, then review");

    // Prepares two different failures, an SSN that is too short and an empty required name. The
    // issues come from validateAll, and the footer adds them up to 2.
    store.updateField(workspace.field("ssn").id, "12");
    store.updateField(workspace.field("name").id, "");
    store.validateAll();
    footer = model.footer(store);
    EXPECT_EQ(footer.status->formState,
              (SidebarText{"Form checks needing attention: 2", SidebarTint::red}))
        << "errors win over required fields left empty";

    // Correcting the values is enough to clear the errors; validateAll is not called again. The
    // green text appears only now, after the form has been validated once.
    store.updateField(workspace.field("ssn").id, "123-45-6789");
    store.updateField(workspace.field("name").id, "Jane");
    EXPECT_EQ(model.footer(store).status->formState,
              (SidebarText{"Required fields complete", SidebarTint::green}));

    store.selectField(workspace.field("name").id);
    EXPECT_EQ(model.footer(store).status->requirement, (SidebarText{"Required", SidebarTint::red}));
}

// The hint remembers the first field selected and goes away when a different one follows. A change
// of the source path starts this over, and hiding is otherwise final for the form.
TEST(FieldSidebarModel, InputHintShowsUntilASecondFieldAndReturnsWithANewForm)
{
    FieldSidebarModel model;
    EXPECT_TRUE(model.showsInputHint());
    // Sets the path that later calls are compared with.
    model.observeSourcePath(std::filesystem::path("/forms/a.pdf"));

    model.selectionChanged(std::nullopt);
    EXPECT_FALSE(model.initialInputHintFieldID()) << "no selection changes nothing";
    model.selectionChanged("first");
    EXPECT_TRUE(model.showsInputHint());
    EXPECT_EQ(model.initialInputHintFieldID(), "first");
    // The same id reported twice does not count as moving on.
    model.selectionChanged("first");
    EXPECT_TRUE(model.showsInputHint());
    model.selectionChanged("second");
    EXPECT_FALSE(model.showsInputHint());
    model.selectionChanged("first");
    EXPECT_FALSE(model.showsInputHint()) << "coming back does not bring it back";

    // The result says whether the path changed. An unchanged path must not bring the hint back, or
    // it would return while the same form is still being filled in.
    EXPECT_FALSE(model.observeSourcePath(std::filesystem::path("/forms/a.pdf")));
    EXPECT_FALSE(model.showsInputHint());
    EXPECT_TRUE(model.observeSourcePath(std::filesystem::path("/forms/b.pdf")));
    EXPECT_TRUE(model.showsInputHint());
    // The remembered field is cleared too. Otherwise the first selection in the new form would be
    // taken for a second field and hide the hint at once.
    EXPECT_FALSE(model.initialInputHintFieldID());
    // Hides the hint without any selection, so that the next step has something to bring back.
    model.hideInputHint();
    EXPECT_TRUE(model.observeSourcePath(std::nullopt)) << "closing the form re-arms it too";
    EXPECT_TRUE(model.showsInputHint());
}

// The number works as a counter: a value that differs from the last one seen means a new review.
// Zero is the starting value and so changes nothing, while 1 and then 2 each set the attention
// scope again, even after another scope was chosen in between.
TEST(FieldSidebarModel, EveryReviewNarrowsTheListKeepingTheSearch)
{
    FieldSidebarModel model;
    model.setSearchText("name");
    EXPECT_FALSE(model.observeReviewNavigationID(0));
    EXPECT_EQ(model.scope(), FieldListScope::currentField);
    EXPECT_TRUE(model.observeReviewNavigationID(1));
    EXPECT_EQ(model.scope(), FieldListScope::needsAttention);
    model.setScope(FieldListScope::allFields);
    EXPECT_TRUE(model.observeReviewNavigationID(2));
    EXPECT_EQ(model.scope(), FieldListScope::needsAttention);
    EXPECT_EQ(model.searchText(), "name");
}

} // namespace
} // namespace orvane::app
