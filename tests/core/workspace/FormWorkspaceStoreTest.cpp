/*
 * Drives a form workspace store through PDF files written into a harness workspace, and checks the
 * exact status text, selection and revision numbers that result. Each test builds its own harness,
 * so no snapshot from one test is meant to reach another. The usual path is to write a form, load
 * it, look up a field's id by name, edit by that id and then compare up to three places: the
 * store's own lists, the snapshot on disk read through a separate autosave object, and the widgets
 * of the reopened document. A load has to come before the id lookups, since the ids are taken from
 * the loaded fields.
 */
#include "core/workspace/FormWorkspaceStore.h"

#include "WorkspaceFixture.h"
#include "core/common/FileIO.h"
#include "core/common/Uuid.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/HostileTextPages.h"
#include "support/ShippedCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

using test::fieldNamed;
using test::PdfFixtureBuilder;
using test::WorkspaceHarness;

// With no fields the total is 0, and progress must still compare equal to 0. A plain
// floating-point 0/0 would give NaN, which fails this check, so the empty store needs its own
// answer.
TEST(FormWorkspaceStore, FreshStoreIsEmpty)
{
    WorkspaceHarness workspace;
    const auto store = workspace.makeStore();
    EXPECT_EQ(store->totalCount(), 0);
    EXPECT_EQ(store->progress(), 0);
    EXPECT_FALSE(store->canSelectPreviousField());
    EXPECT_FALSE(store->canSelectNextField());
    EXPECT_EQ(store->statusMessage(), "Open a fillable PDF form to begin.");
    EXPECT_EQ(store->visualFieldsDebugSummary(), "none");
}

// Three loads run on one store, so the later two also show that a new form replaces the fields,
// status and selection of the one before.
TEST(FormWorkspaceStore, LoadReportsFieldsAndSelectsTheFirst)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    EXPECT_EQ(store->statusMessage(), "Loaded 7 fields.");
    ASSERT_EQ(store->fields().size(), 7U);
    EXPECT_EQ(store->selectedFieldID(), store->fields().front().id);
    // Revision 0 together with an absent update time means that nothing has been saved for this
    // form; the first edit makes it 1.
    EXPECT_EQ(store->autosaveRevision(), 0);
    EXPECT_FALSE(store->autosaveUpdatedAt().has_value());
    EXPECT_TRUE(store->pdfDiagnostic().has_value());
    // Loading writes no snapshot.
    EXPECT_FALSE(
        std::filesystem::exists(FormAutosaveStore::defaultStorageDirectory(workspace.folders)));

    PdfFixtureBuilder one;
    one.page().textField({.name = "only"});
    store->load(workspace.writeForm(one, "one.pdf"));
    // The count is put into a fixed wording, so a single field still reads "1 fields". The text is
    // compared exactly, so changing the plural means changing this test and the others that expect
    // it.
    EXPECT_EQ(store->statusMessage(), "Loaded 1 fields.");

    // The page has drawn text but no form field. Loading it succeeds without an exception,
    // replaces the status, and clears the selection instead of leaving the id from one.pdf behind.
    PdfFixtureBuilder flat;
    flat.page().text(72, 700, "Name:");
    store->load(workspace.writeForm(flat, "flat.pdf"));
    EXPECT_EQ(store->statusMessage(), "No interactive AcroForm fields were found.");
    EXPECT_FALSE(store->selectedFieldID().has_value());
}

TEST(FormWorkspaceStore, LoadSaysWhenPageTextPassedTheReadersLimits)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    // One row per page size: the size in MiB after inflation, and whether the status has to admit
    // that text was left out.
    struct Case {
        std::string_view name;
        std::size_t inflatedMebibytes;
        bool isLeftOut;
    };
    // The second row is 4096 MiB, which is 4 GiB once inflated. It must come back as a normal load
    // with a notice, not as a failure.
    const std::vector<Case> cases = {{"small page", 1, false}, {"4 GiB of content", 4096, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->load(workspace.writeFile("inflating.pdf",
                                        test::formWithInflatingContent(c.inflatedMebibytes)));
        const std::string status = store->statusMessage();
        // Only the start is compared, because the notice about unread text is added after the
        // usual sentence in the second case.
        EXPECT_EQ(status.starts_with("Loaded 1 fields."), true) << status;
        // Comparing against isLeftOut tests both directions: the notice must appear for the large
        // page and must be absent for the small one.
        EXPECT_EQ(status.find("Part of the page text was not read") != std::string::npos,
                  c.isLeftOut)
            << status;
        ASSERT_EQ(store->fieldContexts().size(), 1U);
        // The field's context holds "Visible" in both cases, so passing the limit does not throw
        // away the nearby text that was read.
        EXPECT_NE(store->fieldContexts().begin()->second.text.find("Visible"), std::string::npos);
    }
}

TEST(FormWorkspaceStore, FileThatIsNotAPdfLeavesTheOpenFormAsItWas)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    const auto form = workspace.writeForm(test::sevenFieldForm());
    store->load(form);
    int notifications = 0;
    // Subscribing after the good load keeps that load's own notification out of the count, so the
    // final 0 speaks only for the failed one.
    const auto subscription = store->subscribe([&](FormWorkspaceChanges) { ++notifications; });
    const auto text = workspace.dir.write("notes.pdf", "just some text");
    // FAIL() covers the case where load returns normally; without it, a load that accepted the
    // text file would skip the checks in the handler unnoticed.
    try {
        store->load(text);
        FAIL() << "a text file opened as a PDF";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneAIForms.FormWorkspaceStore");
        EXPECT_EQ(error.code(), 1);
        EXPECT_STREQ(error.what(), "The selected file could not be opened as a PDF.");
    }
    // A failed load must not be half applied: the source path, the fields and even the old status
    // stay, and observers are not told of anything.
    EXPECT_EQ(store->sourceURL(), form);
    EXPECT_EQ(store->fields().size(), 7U);
    EXPECT_EQ(store->statusMessage(), "Loaded 7 fields.");
    EXPECT_EQ(notifications, 0);
}

TEST(FormWorkspaceStore, FirstEditStartsASnapshotSeriesThatLaterEditsContinue)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    const auto form = workspace.writeForm(test::sevenFieldForm());
    store->load(form);
    const auto nameID = fieldNamed(*store, "name").id;

    store->updateField(nameID, "Jane Doe");
    EXPECT_EQ(store->statusMessage(), "Updated " + fieldNamed(*store, "name").displayName + ".");
    EXPECT_EQ(store->autosaveRevision(), 1);
    // Read back through the harness's autosave object and not from the store, so this checks what
    // reached the disk.
    const auto first = workspace.autosave().loadSnapshot(form);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->revision, 1);
    EXPECT_EQ(Uuid::parse(first->id), first->id); // upper-case canonical UUID
    EXPECT_EQ(first->createdAt, first->updatedAt);
    EXPECT_EQ(first->sourceFileName, "form.pdf");

    store->updateField(nameID, "Jane Q. Doe");
    const auto second = workspace.autosave().loadSnapshot(form);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->revision, 2);
    // The id names the series and the revision counts writes within it: the second edit keeps the
    // id and moves the revision from 1 to 2.
    EXPECT_EQ(second->id, first->id);
    EXPECT_EQ(store->autosaveRevision(), 2);

    // The value reached the widget with an appearance another reader shows.
    const auto widgets = test::reopenedWidgets(*store);
    const auto widget = std::find_if(widgets.begin(), widgets.end(),
                                     [](const PdfWidget& w) { return w.fieldName == "name"; });
    ASSERT_NE(widget, widgets.end());
    EXPECT_EQ(widget->stringValue, "Jane Q. Doe");
    EXPECT_EQ(widget->annotation.hasAppearanceStream, true);
}

// The window can only warn about characters the PDF leaves blank if the status says so.
TEST(FormWorkspaceStore, AnEditNamesTheCharactersNoFontCanDraw)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    const auto name = fieldNamed(*store, "name");

    // U+F0000 occurs once and U+E000 twice. The expected status lists each code point once, in
    // order of first appearance, and the accented letter is not listed because it can be drawn.
    store->updateField(name.id, "Ana \U000F0000 L\u00f3pez \uE000\uE000");
    EXPECT_EQ(store->statusMessage(), "Updated " + name.displayName +
                                          ". No installed font can draw these characters of " +
                                          name.displayName +
                                          ", which are left as blank gaps in the PDF: U+F0000, "
                                          "U+E000.");
    // The warning belongs to the latest edit only: a value that can be drawn brings back the plain
    // sentence.
    store->updateField(name.id, "Ana L\u00f3pez");
    EXPECT_EQ(store->statusMessage(), "Updated " + name.displayName + ".");
}

// A value cut off at the field's edge, or filled in by a profile among others, is named too:
// the operation's own sentence never stands alone for a value the PDF does not show whole.
TEST(FormWorkspaceStore, ValuesThePdfCutsOffAreNamedInTheStatus)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    const auto name = fieldNamed(*store, "name");

    std::string address;
    // The piece is 42 characters long. Seven copies give 294, still under 317, so an eighth is
    // added and the address ends at 336 characters.
    while (address.size() < 317) {
        address += "1234 Long Meadow Boulevard, Apartment 56, ";
    }
    store->updateField(name.id, address);
    // Only this part is searched for, since the overflow sentence follows the operation's own. On
    // failure the whole status is printed.
    EXPECT_NE(store->statusMessage().find("The value of " + name.displayName +
                                          " does not fit its box even at the smallest text size"),
              std::string::npos)
        << store->statusMessage();
    store->updateField(name.id, "Ana");
    EXPECT_EQ(store->statusMessage(), "Updated " + name.displayName + ".");
}

// Restoring is tested twice, first by unloading and loading again in one store, then with a new
// store that shares only the files on disk.
TEST(FormWorkspaceStore, ReopeningRestoresValuesSelectionAndMappings)
{
    WorkspaceHarness workspace;
    const auto form = workspace.writeForm(test::sevenFieldForm());
    std::string colorID;
    {
        auto store = workspace.makeStore();
        store->load(form);
        store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
        colorID = fieldNamed(*store, "color").id;
        store->updateField(colorID, "Green");
        // Confirming a profile mapping and replacing the batch mappings each write a snapshot too.
        // With the two edits before them, the series stands at revision 4.
        store->confirmProfileMapping(fieldNamed(*store, "name").id, "fullName", std::nullopt);
        store->replaceBatchMappings(
            {{fieldNamed(*store, "name").id, "name", "Name", "Full Name", 0.97, std::nullopt}},
            std::nullopt);
        EXPECT_EQ(store->statusMessage(), "Saved 1 batch mapping.");
        // Unloading empties the store and resets its revision to 0 but leaves the snapshot on
        // disk, which is why the next load can restore from it.
        store->unload("Closed.");
        EXPECT_EQ(store->statusMessage(), "Closed.");
        EXPECT_TRUE(store->fields().empty());
        EXPECT_EQ(store->autosaveRevision(), 0);

        store->load(form);
        EXPECT_EQ(store->statusMessage(), "Restored 7 fields from autosave.");
    }
    auto store = workspace.makeStore(); // a restart
    store->load(form);
    EXPECT_EQ(store->statusMessage(), "Restored 7 fields from autosave.");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane Doe");
    EXPECT_EQ(fieldNamed(*store, "color").value, "Green");
    // The color field was the last one edited, and an edit selects its field. The mapping calls
    // that followed named the name field but did not move the selection.
    EXPECT_EQ(store->selectedFieldID(), colorID);
    EXPECT_EQ(store->confirmedProfileMappings().at(fieldNamed(*store, "name").id), "fullName");
    ASSERT_EQ(store->batchMappings().size(), 1U);
    // Still 4: neither the unload nor the two loads wrote a snapshot.
    EXPECT_EQ(store->autosaveRevision(), 4);
    // The restored time carries whole seconds only, so the harness time is rounded down before
    // comparing.
    EXPECT_EQ(store->autosaveUpdatedAt(),
              std::chrono::floor<std::chrono::seconds>(test::fixedNow()));
    // The restored value is in the document, not only in the list.
    const auto widgets = test::reopenedWidgets(*store);
    EXPECT_TRUE(std::any_of(widgets.begin(), widgets.end(), [](const PdfWidget& w) {
        return w.fieldName == "name" && w.stringValue == "Jane Doe";
    }));
    // The next write continues the restored series.
    store->updateField(fieldNamed(*store, "name").id, "J. Doe");
    EXPECT_EQ(store->autosaveRevision(), 5);
}

// One file open as the Personal form and as the Business template: neither store restores or
// overwrites what the other saved, and the Personal snapshots stay where they always were.
TEST(FormWorkspaceStore, TheBusinessTemplateKeepsItsSnapshotsApartFromThePersonalForm)
{
    WorkspaceHarness workspace;
    PdfFixtureBuilder builder;
    builder.page().textField({.name = "city"});
    const auto form = workspace.writeForm(builder, "fw9.pdf");
    auto personal = FormWorkspaceStore::standard(workspace.folders, test::sharedShippedCatalogue());
    auto business =
        FormWorkspaceStore::standardForBusiness(workspace.folders, test::sharedShippedCatalogue());
    personal->load(form);
    // The id found through the Personal store is used on the Business store below, which works
    // because the same file gives the field the same id in both.
    const std::string city = fieldNamed(*personal, "city").id;
    personal->updateField(city, "Paris");
    ASSERT_EQ(personal->autosaveRevision(), 1) << personal->statusMessage();
    business->load(form);
    EXPECT_EQ(fieldNamed(*business, "city").value, "") << "the template takes no Personal value";
    business->replaceBatchMappings({{city, "city", "City", "City", 1.0, std::nullopt}},
                                   std::nullopt);
    // This edit comes after the Business mapping was saved. If both stores wrote to one snapshot,
    // it would overwrite the mapping and the last load below would find none.
    personal->updateField(city, "Lyon");

    auto personalAgain =
        FormWorkspaceStore::standard(workspace.folders, test::sharedShippedCatalogue());
    personalAgain->load(form);
    EXPECT_EQ(fieldNamed(*personalAgain, "city").value, "Lyon");
    EXPECT_TRUE(personalAgain->batchMappings().empty());
    auto businessAgain =
        FormWorkspaceStore::standardForBusiness(workspace.folders, test::sharedShippedCatalogue());
    businessAgain->load(form);
    EXPECT_EQ(fieldNamed(*businessAgain, "city").value, "");
    EXPECT_EQ(businessAgain->batchMappings().size(), 1U)
        << "the mapping outlived the Personal edit";
    EXPECT_TRUE(std::filesystem::exists(workspace.folders.formsDataFolder() / "Autosave" /
                                        FormAutosaveStore::snapshotFileName(form)));
}

// The two "choice" buttons share a field name, so the third argument of fieldNamed picks between
// them, counting from 0.
TEST(FormWorkspaceStore, RadioSetToYesTurnsItsSiblingsOffInListAndDocument)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    const auto first = fieldNamed(*store, "choice", 0).id;
    const auto second = fieldNamed(*store, "choice", 1).id;

    // The first button is turned on beforehand so that there is something to turn off; otherwise
    // its "Off" could simply be its starting value.
    store->updateField(first, "Yes");
    store->updateField(second, "Yes");
    EXPECT_EQ(fieldNamed(*store, "choice", 0).value, "Off");
    EXPECT_EQ(fieldNamed(*store, "choice", 1).value, "Yes");
    std::vector<bool> on;
    for (const auto& widget : test::reopenedWidgets(*store)) {
        if (widget.fieldName == "choice") {
            on.push_back(widget.isButtonOn);
        }
    }
    // The list and the reopened document must agree, with the first button off and the second on.
    EXPECT_EQ(on, (std::vector<bool>{false, true}));

    // Off leaves the other button alone.
    store->updateField(second, "Off");
    EXPECT_EQ(fieldNamed(*store, "choice", 0).value, "Off");

    // A check box is on only for exactly "Yes".
    const auto agree = fieldNamed(*store, "agree").id;
    store->updateField(agree, "On");
    // Starts as true so that the test fails if no "agree" widget is found in the reopened
    // document.
    bool agreeOn = true;
    for (const auto& widget : test::reopenedWidgets(*store)) {
        if (widget.fieldName == "agree") {
            agreeOn = widget.isButtonOn;
        }
    }
    EXPECT_FALSE(agreeOn);
}

// One real edit first brings the revision to 1 and sets a known status and selection; the three
// calls in the table must then leave these as they are.
TEST(FormWorkspaceStore, EditsThatChangeNothingLeaveNoTrace)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    const auto status = store->statusMessage();
    const auto selected = store->selectedFieldID();
    int notifications = 0;
    // Registered after the real edit, so the expected count of 0 covers just the calls that change
    // nothing.
    const auto subscription = store->subscribe([&](FormWorkspaceChanges) { ++notifications; });

    struct Case {
        std::string_view name;
        std::string id;
        std::string value;
    };
    const Case cases[] = {
        {"read-only field", fieldNamed(*store, "office").id, "Branch"},
        {"unchanged value", fieldNamed(*store, "name").id, "Jane"},
        {"unknown id", "no-such-field", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->updateField(c.id, c.value);
        EXPECT_EQ(store->autosaveRevision(), 1);
        EXPECT_EQ(store->statusMessage(), status);
        EXPECT_EQ(store->selectedFieldID(), selected);
    }
    EXPECT_EQ(fieldNamed(*store, "office").value, "HQ");
    EXPECT_EQ(notifications, 0);
}

// One operation gives one notification carrying a set of changes, however many parts of the state
// it touched.
TEST(FormWorkspaceStore, ObserversHearOncePerOperationWithWhatChanged)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    std::vector<FormWorkspaceChanges> heard;
    const auto subscription =
        store->subscribe([&](FormWorkspaceChanges changes) { heard.push_back(changes); });
    store->load(workspace.writeForm(test::sevenFieldForm()));
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_TRUE(heard[0].contains(FormWorkspaceChange::document));
    EXPECT_TRUE(heard[0].contains(FormWorkspaceChange::fields));

    heard.clear();
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    ASSERT_EQ(heard.size(), 1U);
    // An edit touches the field list, the PDF content, the selection, the status and the autosave,
    // and reports them together in a single call.
    for (const auto change : {FormWorkspaceChange::fields, FormWorkspaceChange::documentContent,
                              FormWorkspaceChange::selection, FormWorkspaceChange::status,
                              FormWorkspaceChange::autosave}) {
        EXPECT_TRUE(heard[0].contains(change));
    }
    // The document flag came with the load. An edit changes the content of the same document, so
    // it reports documentContent instead, and observers can tell the two apart.
    EXPECT_FALSE(heard[0].contains(FormWorkspaceChange::document));

    heard.clear();
    store->selectNextRequired();
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_FALSE(heard[0].contains(FormWorkspaceChange::fields));
}

// Follows the three stages of validation: none while typing into an unchecked field, one field at
// a time after focus leaves it, and the whole form once a full validation has run.
TEST(FormWorkspaceStore, EditsRevalidateAsTheValidationRegimeSays)
{
    WorkspaceHarness workspace;
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "date", .rect = {72, 700, 272, 720}, .tooltip = "Date"});
    b.textField({.name = "phone", .rect = {72, 670, 272, 690}, .tooltip = "Phone number"});
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    const auto date = fieldNamed(*store, "date").id;
    const auto phone = fieldNamed(*store, "phone").id;

    store->updateField(date, "tomorrow");
    store->updateField(phone, "12");
    EXPECT_TRUE(store->validationIssues().empty()); // nothing validated yet
    // Phone is validated before date on purpose, so that date's issue is expected at the end of
    // the list.
    store->validateFieldAfterFocusExit(phone);
    store->validateFieldAfterFocusExit(date);
    ASSERT_FALSE(store->issues(date).empty());
    ASSERT_FALSE(store->issues(phone).empty());
    EXPECT_EQ(store->validationIssues().back().fieldID, date); // appended after the others

    // Date already had an issue, so the edit updates it at once, without waiting for focus to
    // leave. The issue for phone stays, as only the edited field is affected.
    store->updateField(date, "01/02/2026");
    EXPECT_TRUE(store->issues(date).empty());
    EXPECT_FALSE(store->issues(phone).empty());
    store->validateFieldAfterFocusExit(date);
    EXPECT_TRUE(store->issues(date).empty());

    store->validateAll();
    EXPECT_TRUE(store->hasRunFullValidation());
    // The expected text is built from the store's own counts, which tests the wording and the
    // singular for exactly 1, not how many issues this form has.
    EXPECT_EQ(store->statusMessage(),
              "Validation complete: " + std::to_string(store->errorCount()) + " error" +
                  (store->errorCount() == 1 ? "" : "s") + ", " +
                  std::to_string(store->warningCount()) + " warning" +
                  (store->warningCount() == 1 ? "" : "s") + ".");
    // After a full validation every edit revalidates the whole form.
    store->updateField(date, "broken");
    EXPECT_FALSE(store->issues(date).empty());

    // Clearing also ends the full-validation stage. Were it still in force, the cleared form would
    // be expected to be revalidated instead of left without issues.
    store->clearAllFields();
    EXPECT_FALSE(store->hasRunFullValidation());
    EXPECT_TRUE(store->validationIssues().empty());
    EXPECT_EQ(store->statusMessage(), "Cleared all field values in the working copy.");
}

TEST(FormWorkspaceStore, NavigationStopsAtTheEndsAndJumpsWrapAround)
{
    WorkspaceHarness workspace;
    PdfFixtureBuilder b;
    b.page();
    // The form order is reset, a, locked, b. Stepping passes over the push button and the
    // read-only field, which leaves a and b as its only stops.
    b.pushButton({.name = "reset"});
    b.textField({.name = "a", .rect = {72, 700, 272, 720}, .flags = PdfFixtureBuilder::required});
    b.textField({.name = "locked",
                 .rect = {72, 670, 272, 690},
                 .flags = PdfFixtureBuilder::readOnly | PdfFixtureBuilder::required});
    b.checkBox({.name = "b", .rect = {72, 640, 86, 654}, .flags = PdfFixtureBuilder::required});
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(b));
    const auto reset = fieldNamed(*store, "reset").id;
    const auto a = fieldNamed(*store, "a").id;
    const auto locked = fieldNamed(*store, "locked").id;
    const auto checkbox = fieldNamed(*store, "b").id;

    // The push button is selected first but is not navigable.
    EXPECT_EQ(store->selectedFieldID(), reset);
    EXPECT_FALSE(store->canSelectPreviousField());
    EXPECT_TRUE(store->canSelectNextField());
    store->selectNextField();
    EXPECT_EQ(store->selectedFieldID(), a);
    store->selectNextField();
    EXPECT_EQ(store->selectedFieldID(), checkbox);
    EXPECT_FALSE(store->canSelectNextField());
    store->selectNextField();
    EXPECT_EQ(store->selectedFieldID(), checkbox); // no wrap-around
    store->selectPreviousField();
    EXPECT_EQ(store->selectedFieldID(), a);
    // The only field before a is the push button, so there is nowhere to go and the selection
    // stays.
    store->selectPreviousField();
    EXPECT_EQ(store->selectedFieldID(), a);

    // Required and empty: the read-only one counts too; the search wraps past the end.
    store->selectField(checkbox);
    // The search starts after the current field. From b it passes the end, skips reset, which is
    // not required, and stops at a.
    store->selectNextRequired();
    EXPECT_EQ(store->selectedFieldID(), a);
    EXPECT_EQ(store->statusMessage(), "Jumped to next required field.");
    store->selectNextRequired();
    EXPECT_EQ(store->selectedFieldID(), locked);
    // Filling a and b leaves locked as the only required field without a value. Edits move the
    // selection, so locked has to be selected again before the search.
    store->updateField(a, "Ada");
    store->updateField(checkbox, "Yes");
    store->selectField(locked);
    store->selectNextRequired();
    EXPECT_EQ(store->selectedFieldID(), locked); // itself, looked at last

    // No validation has run in this test, so there is no issue to jump to and only the status
    // answers.
    store->selectNextIssue();
    EXPECT_EQ(store->statusMessage(), "No validation issues.");
}

TEST(FormWorkspaceStore, CountersFollowValues)
{
    WorkspaceHarness workspace;
    auto store = workspace.makeStore();
    store->load(workspace.writeForm(test::sevenFieldForm()));
    const auto filledBefore = store->filledCount(); // office holds "HQ"
    // A value made only of spaces and line breaks does not count as filled, although the edit
    // itself is accepted.
    store->updateField(fieldNamed(*store, "name").id, " \n ");
    EXPECT_EQ(store->filledCount(), filledBefore);
    // With its leading space, " Off" counts as an entered value.
    store->updateField(fieldNamed(*store, "name").id, " Off");
    EXPECT_EQ(store->filledCount(), filledBefore + 1);
    // Progress is the filled share of all seven fields: if one was filled at the start, it is now
    // 2/7.
    EXPECT_DOUBLE_EQ(store->progress(), static_cast<double>(filledBefore + 1) / 7.0);
}

TEST(FormWorkspaceStore, SnapshotIsAppliedWhenTheFileChangedOrLostFields)
{
    WorkspaceHarness workspace;
    const auto form = workspace.writeForm(test::sevenFieldForm());
    {
        auto store = workspace.makeStore();
        store->load(form);
        store->updateField(fieldNamed(*store, "name").id, "Jane");
    }
    // Same path, fewer fields: the rest is restored and the skipped values are counted.
    PdfFixtureBuilder smaller;
    // Of the seven saved values only the one for name still finds its field, which gives the 1
    // restored and 6 skipped in the status below.
    smaller.page().textField({.name = "name", .rect = {72, 700, 272, 720}});
    auto snapshot = *workspace.autosave().loadSnapshot(form);
    smaller.writeTo(form);
    snapshot.sourceFingerprint.reset(); // as written before fingerprints were kept
    workspace.autosave().save(snapshot, form, {});
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
    EXPECT_EQ(store->statusMessage(), "Restored 1 fields from autosave. 6 saved values were "
                                      "skipped because the form no longer has their fields.");

    // Recorded for other bytes at this path (an export over its own source): applied all the
    // same, and the series goes on rather than being replaced.
    snapshot.sourceFingerprint = "sha256:0000";
    workspace.autosave().save(snapshot, form, {});
    store->load(form);
    EXPECT_EQ(store->statusMessage(), "Restored 1 fields from autosave. 6 saved values were "
                                      "skipped because the form no longer has their fields.");
    EXPECT_EQ(fieldNamed(*store, "name").value, "Jane");
    store->updateField(fieldNamed(*store, "name").id, "Jane Doe");
    const auto continued = workspace.autosave().loadSnapshot(form);
    ASSERT_TRUE(continued);
    EXPECT_EQ(continued->id, snapshot.id);
    // The single edit at the top left the saved copy at revision 1 and loading does not raise it,
    // so the edit just made writes revision 2 under the same id.
    EXPECT_EQ(continued->revision, snapshot.revision + 1);
}

TEST(FormWorkspaceStore, UnreadableSnapshotIsKeptAsideAtTheFirstWrite)
{
    WorkspaceHarness workspace;
    const auto form = workspace.writeForm(test::sevenFieldForm());
    const auto file = workspace.autosave().snapshotURL(form);
    // Nothing has been saved for this form yet, so the folder has to be created before the broken
    // file can be placed in it.
    FileIO::ensureFolder(file.parent_path());
    // The JSON lacks its closing brace, so it cannot be parsed.
    FileIO::writeAtomically(file, R"({"id": "broken")");
    auto store = workspace.makeStore();
    store->load(form);
    EXPECT_EQ(store->statusMessage(), "Loaded 7 fields. The autosave file could not be read; it "
                                      "will be kept beside the new one.");
    // The load only reports the problem. This first write sets the broken file aside and starts a
    // new series at revision 1.
    store->updateField(fieldNamed(*store, "name").id, "Jane");
    EXPECT_EQ(store->autosaveRevision(), 1);
    // The suffix is a compact UTC time to the second, so the expected name depends on the harness
    // running with a fixed clock.
    const auto kept =
        file.parent_path() / (file.filename().string() + ".unreadable-20260617T093000Z");
    // The broken file is renamed or copied with its bytes unchanged, while the usual path now
    // holds a readable snapshot.
    EXPECT_EQ(test::readAll(kept), R"({"id": "broken")");
    EXPECT_TRUE(workspace.autosave().loadSnapshot(form).has_value());
}

} // namespace
} // namespace orvane
