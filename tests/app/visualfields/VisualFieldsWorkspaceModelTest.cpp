/*
 * Tests the editing side of the visual fields model: geometry, dragging, undo and redo, typing,
 * confirmation, manual fields, calibration, template saving and export. Each test builds an
 * editor, calls the model as the interface would, then checks the field list, the selection, the
 * status line and the reports sent to the caller. Ordinary reports carry the confirmed fields, so
 * confirming decides what the caller receives. Detection and template checks pause in the fake
 * runner until the test finishes them.
 */
#include "app/visualfields/VisualFieldsWorkspaceModel.h"

#include "app/visualfields/VisualFieldsWorkspaceFixture.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/PdfFixtureBuilder.h"
#include "support/RecordingWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {
namespace {

using Model = VisualFieldsWorkspaceModel;
using test::PdfFixtureBuilder;

TEST(VisualFieldsWorkspaceModel, StartsFromTheCallersFields)
{
    struct Case {
        std::string_view name;
        std::size_t count;
        std::string status;
    };
    // The status has its own singular wording: one field gives "1 visual field", three give "3
    // visual fields".
    const Case cases[] = {
        {"none", 0, "Detect fields or add a manual field."},
        {"one", 1, "Restored 1 visual field. Review positions before confirming."},
        {"three", 3, "Restored 3 visual fields. Review positions before confirming."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VisualFormField> initial;
        for (std::size_t i = 0; i < c.count; ++i) {
            initial.push_back(
                field("f" + std::to_string(i), {72, 600 - 40.0 * double(i), 200, 20}));
        }
        Editor e(initial);
        EXPECT_EQ(e.model.statusMessage(), (VisualFieldsText{c.status, {}, false}));
        // The first field starts out selected, which lets other tests edit it without calling
        // `select`.
        EXPECT_EQ(e.model.selectedFieldID(),
                  c.count ? std::optional<std::string>("f0") : std::nullopt);
        EXPECT_FALSE(e.model.canCalibrate()) << "no observations before a detection";
        // These fields are unconfirmed and have no value, so they can be confirmed but give
        // nothing to export.
        EXPECT_EQ(e.model.canConfirmAll(), c.count > 0);
        EXPECT_FALSE(e.model.canExport());
        EXPECT_TRUE(e.model.canDetect());
        // Taking over the caller's own fields is not an edit, so nothing is sent back.
        EXPECT_TRUE(e.reports.empty());
    }
}

TEST(VisualFieldsWorkspaceModel, GeometryEditsAreClampedToTheFieldsPage)
{
    using C = Model::GeometryComponent;
    // `edit` is the single call under test, `expected` the bounds after clamping and rounding.
    struct Case {
        std::string_view name;
        VisualFormField start;
        std::function<void(Model&)> edit;
        Rect expected;
        std::string status;
    };
    // Size is limited first, then the origin is moved until the field fits. On page 0, 612 points
    // wide, a width of 800 becomes 612, which forces x from 72 to 0. Moving x 600 right by 2 gives
    // 602, but a width of 100 allows at most 612 - 100 = 512. Narrowing 30 by 12 gives 18, raised
    // to the minimum of 24. On the page 20 points wide the page wins over that minimum, so the
    // width is 20.
    const std::vector<Case> cases = {
        {"typed width 5 becomes 24",
         field("a", {72, 500, 180, 22}),
         [](Model& m) { m.setGeometry(C::width, 5); },
         {72, 500, 24, 22},
         "Updated visual field geometry."},
        {"typed height 3 becomes 12",
         field("a", {72, 500, 180, 22}),
         [](Model& m) { m.setGeometry(C::height, 3); },
         {72, 500, 180, 12},
         "Updated visual field geometry."},
        {"typed width 800 fills the page from its left edge",
         field("a", {72, 500, 180, 22}),
         [](Model& m) { m.setGeometry(C::width, 800); },
         {0, 500, 612, 22},
         "Updated visual field geometry."},
        {"moved right at the right edge is pulled back",
         field("a", {600, 100, 100, 20}),
         [](Model& m) { m.moveSelectedField(2, 0); },
         {512, 100, 100, 20},
         "Moved visual field."},
        {"moved left past the left edge stops at 0",
         field("a", {-10, 100, 100, 20}),
         [](Model& m) { m.moveSelectedField(-2, 0); },
         {0, 100, 100, 20},
         "Moved visual field."},
        {"move up adds to y",
         field("a", {72, 500, 100, 20}),
         [](Model& m) { m.moveSelectedField(0, 2); },
         {72, 502, 100, 20},
         "Moved visual field."},
        {"move up at the top edge stays",
         field("a", {72, 772, 100, 20}),
         [](Model& m) { m.moveSelectedField(0, 2); },
         {72, 772, 100, 20},
         "Moved visual field."},
        {"narrow stops at 24",
         field("a", {72, 500, 30, 20}),
         [](Model& m) { m.resizeSelectedField(-12, 0); },
         {72, 500, 24, 20},
         "Resized visual field."},
        {"widen at the right edge grows to the left",
         field("a", {512, 500, 100, 20}),
         [](Model& m) { m.resizeSelectedField(12, 0); },
         {500, 500, 112, 20},
         "Resized visual field."},
        {"page 20 points wide",
         field("a", {5, 500, 100, 20}, false, 1),
         [](Model& m) { m.moveSelectedField(2, 0); },
         {0, 500, 20, 20},
         "Moved visual field."},
        {"page whose box starts at 100",
         field("a", {0, 0, 100, 20}, false, 2),
         [](Model& m) { m.moveSelectedField(0, 0); },
         {100, 100, 100, 20},
         "Moved visual field."},
        {"page the document lacks is US Letter",
         field("a", {700, 100, 100, 20}, false, 9),
         [](Model& m) { m.moveSelectedField(0, 0); },
         {512, 100, 100, 20},
         "Moved visual field."},
        {"typed numbers are rounded, halves away from zero",
         field("a", {72, 500, 100, 20}),
         [](Model& m) { m.setGeometry(C::x, 100.5); },
         {101, 500, 100, 20},
         "Updated visual field geometry."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e({c.start});
        c.edit(e.model);
        ASSERT_EQ(e.model.fields().size(), 1u);
        EXPECT_EQ(e.model.fields()[0].bounds, c.expected);
        // Every geometry edit confirms the field and reports it.
        EXPECT_TRUE(e.model.fields()[0].isConfirmed);
        EXPECT_EQ(e.model.statusMessage(), (VisualFieldsText{c.status, {}, true}));
        // One edit gives exactly one report, and it does not ask the caller to keep a template.
        ASSERT_EQ(e.reports.size(), 1u);
        EXPECT_EQ(ids(e.reports[0].fields), std::vector<std::string>{"a"});
        EXPECT_EQ(e.reports[0].status, c.status);
        EXPECT_FALSE(e.reports[0].persistTemplate);
    }
}

TEST(VisualFieldsWorkspaceModel, DragStepsConfirmAndSelectButReportOnlyAtTheEnd)
{
    Editor e({field("a", {72, 500, 100, 20}), field("b", {72, 400, 100, 20})});
    // The last argument tells whether the drag has ended. Bounds are rounded at each step: 100.5
    // becomes 101, 200.4 becomes 200, 150.5 becomes 151 and 20.49 becomes 20. The call names its
    // field, so "b" is changed and selected although "a" was selected before.
    e.model.updateFieldBounds("b", {100.5, 200.4, 150.5, 20.49}, false);
    EXPECT_EQ(e.model.fields()[1].bounds, (Rect{101, 200, 151, 20}));
    EXPECT_TRUE(e.model.fields()[1].isConfirmed);
    EXPECT_EQ(e.model.selectedFieldID(), "b");
    EXPECT_EQ(e.model.statusMessage(), (VisualFieldsText{"Adjusting visual field...", {}, false}));
    EXPECT_TRUE(e.reports.empty());

    e.model.updateFieldBounds("b", {120, 210, 150, 20}, false);
    e.model.updateFieldBounds("b", {130, 220, 150, 20}, true);
    EXPECT_EQ(e.model.statusMessage(),
              (VisualFieldsText{"Adjusted visual field on the page.", {}, false}));
    ASSERT_EQ(e.reports.size(), 1u);
    // "a" was never confirmed, so the report leaves it out.
    EXPECT_EQ(ids(e.reports[0].fields), std::vector<std::string>{"b"});

    // The whole drag is one step back.
    e.model.undo();
    // The step back restores the confirmation and the selection along with the bounds, all as they
    // were before the first drag step.
    EXPECT_EQ(e.model.fields()[1].bounds, (Rect{72, 400, 100, 20}));
    EXPECT_FALSE(e.model.fields()[1].isConfirmed);
    EXPECT_EQ(e.model.selectedFieldID(), "a");
    ASSERT_EQ(e.reports.size(), 2u);
    // Undo reports as well. The list is empty because "b" is unconfirmed again, and the caller has
    // to hear that it is gone.
    EXPECT_TRUE(e.reports[1].fields.empty());
    EXPECT_FALSE(e.model.canUndo());

    // Redo goes straight to the end of the drag at (130, 220), not to one of the positions on the
    // way.
    e.model.redo();
    EXPECT_EQ(e.model.fields()[1].bounds, (Rect{130, 220, 150, 20}));
    EXPECT_EQ(ids(e.reports.back().fields), std::vector<std::string>{"b"});

    // An id that is not in the list is ignored. The three reports are from the end of the drag,
    // the undo and the redo.
    e.model.updateFieldBounds("missing", {1, 2, 3, 4}, true);
    EXPECT_EQ(e.reports.size(), 3u);
}

TEST(VisualFieldsWorkspaceModel, UndoStepsBackThroughEditsAndANewEditDropsRedo)
{
    Editor e({field("a", {72, 500, 100, 20})});
    // Three separate steps: x goes from 72 to 74, the width from 100 to 112, then the field is
    // deleted.
    e.model.moveSelectedField(2, 0);
    e.model.resizeSelectedField(12, 0);
    e.model.deleteSelected();
    EXPECT_TRUE(e.model.fields().empty());

    e.model.undo();
    // Undoing the delete brings the field back with both earlier edits in place, and selected
    // again.
    EXPECT_EQ(e.model.fields()[0].bounds, (Rect{74, 500, 112, 20}));
    EXPECT_EQ(e.model.selectedFieldID(), "a");
    e.model.undo();
    EXPECT_EQ(e.model.fields()[0].bounds, (Rect{74, 500, 100, 20}));
    EXPECT_TRUE(e.model.canRedo());
    EXPECT_EQ(e.reports.back().status, "Undid the last visual field change.");

    // The resize and the delete could still be redone here. A new edit starts another course from
    // this point, so they are dropped.
    e.model.moveSelectedField(0, -2);
    EXPECT_FALSE(e.model.canRedo());
    // Two steps are left to undo, the downward move and the first move to the right. After both
    // the field is also unconfirmed again, as it began.
    e.model.undo();
    e.model.undo();
    EXPECT_EQ(e.model.fields()[0].bounds, (Rect{72, 500, 100, 20}));
    EXPECT_FALSE(e.model.fields()[0].isConfirmed);
    EXPECT_FALSE(e.model.canUndo());
}

TEST(VisualFieldsWorkspaceModel, TypingIsOneStepBackOfItsOwnInTheOrderOfTheEdits)
{
    Editor e({field("a", {72, 500, 100, 20}), field("b", {72, 400, 100, 20})});
    e.model.moveSelectedField(2, 0);
    // Keystrokes, as the entry hands them over.
    for (const char* text : {"A", "AC", "ACC", "ACCT"}) {
        // Each call passes the whole text so far, not the added letter. The run of calls on one
        // field must still count as one step.
        e.model.setValue(text);
    }
    // Label and value are separate steps even on the same field, so this ends the run of value
    // typing.
    e.model.setLabel("Account");
    // Selecting is no step of its own: four undos below take back the "x", the label, the value
    // and the move, and then nothing is left.
    e.model.select("b");
    e.model.setValue("x");

    // Each undo takes back one action, the newest first; the move stays until its own turn.
    e.model.undo();
    EXPECT_EQ(e.model.fields()[1].value, "");
    EXPECT_EQ(e.model.fields()[0].value, "ACCT");
    e.model.undo();
    EXPECT_EQ(e.model.fields()[0].label, "Label a");
    EXPECT_EQ(e.model.fields()[0].value, "ACCT");
    e.model.undo();
    EXPECT_EQ(e.model.fields()[0].value, "");
    EXPECT_EQ(e.model.fields()[0].bounds, (Rect{74, 500, 100, 20}));
    // What the caller hears keeps the move: the confirmed field is not emptied of its place.
    ASSERT_FALSE(e.reports.empty());
    ASSERT_EQ(ids(e.reports.back().fields), std::vector<std::string>{"a"});
    EXPECT_EQ(e.reports.back().fields[0].bounds, (Rect{74, 500, 100, 20}));
    e.model.undo();
    EXPECT_EQ(e.model.fields()[0].bounds, (Rect{72, 500, 100, 20}));
    EXPECT_FALSE(e.model.canUndo());

    // The first redo brings back the move, the second the whole of "ACCT" at once.
    e.model.redo();
    e.model.redo();
    EXPECT_EQ(e.model.fields()[0].value, "ACCT");
    EXPECT_EQ(ids(e.reports.back().fields), std::vector<std::string>{"a"});
    EXPECT_EQ(e.reports.back().fields[0].value, "ACCT");

    // Typing after an undo is a new edit: it drops what could be redone.
    e.model.setValue("ACCT 2");
    EXPECT_FALSE(e.model.canRedo());
    // The new typing did not join the "ACCT" run from before, so one undo returns to "ACCT" and
    // not to an empty value.
    e.model.undo();
    EXPECT_EQ(e.model.fields()[0].value, "ACCT");
}

TEST(VisualFieldsWorkspaceModel, ConfirmationLabelAndValue)
{
    Editor e({field("a", {72, 500, 100, 20}, true), field("b", {72, 400, 100, 20})});
    e.model.select("b");
    // Blank text is stored as typed, without trimming. It just does not count as a reason to
    // confirm the field.
    e.model.setLabel("  ");
    e.model.setValue("  ");
    EXPECT_EQ(e.model.fields()[1].label, "  ");
    EXPECT_FALSE(e.model.fields()[1].isConfirmed) << "a blank label or value does not confirm";
    EXPECT_TRUE(e.reports.empty());
    EXPECT_FALSE(e.model.canExport()) << "a value of spaces is blank";

    const auto statusBefore = e.model.statusMessage();
    e.model.setConfirmed(true);
    ASSERT_EQ(e.reports.size(), 1u);
    // A report holds the full list of confirmed fields, not just the one that changed, so "a" is
    // in it too.
    EXPECT_EQ(ids(e.reports[0].fields), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.reports[0].fields[1].label, "  ");
    EXPECT_EQ(e.reports[0].status, "Confirmed visual field.");

    e.model.select("a");
    e.model.setConfirmed(false);
    // Unconfirming takes the field out of the report but not out of the editor, where `confirmAll`
    // finds it again below.
    EXPECT_EQ(ids(e.reports.back().fields), std::vector<std::string>{"b"});
    EXPECT_EQ(e.reports.back().status, "Unconfirmed visual field.");
    EXPECT_EQ(e.model.statusMessage(), statusBefore) << "the toggle leaves the status line";

    // `done` sends the confirmed list once more even though nothing has changed since the last
    // report.
    e.model.done();
    EXPECT_EQ(ids(e.reports.back().fields), std::vector<std::string>{"b"});
    EXPECT_EQ(e.reports.back().status, "Saved confirmed visual fields.");

    e.model.confirmAll();
    EXPECT_EQ(ids(e.reports.back().fields), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.reports.back().status, "Confirmed all visual fields.");
}

TEST(VisualFieldsWorkspaceModel, AValueTypedIntoACandidateConfirmsItAndOutlivesClosing)
{
    // What happens after typing into candidate "a" beside the untouched candidate "b".
    struct Case {
        // `after` runs between the typing and the closing. `reportedOnDone` lists the ids the
        // caller must receive on closing, and is empty where "a" has to stay a candidate.
        std::string_view name;
        std::string typed;
        std::function<void(Editor&)> after;
        std::vector<std::string> reportedOnDone;
        std::string valueOfA;
    };
    // The same builder serves the starting list and the second detection, so the new candidates
    // lie exactly on the old ones.
    const auto candidates = [] {
        return std::vector<VisualFormField>{field("a", {120, 700, 200, 14}),
                                            field("b", {120, 600, 200, 14})};
    };
    const Case cases[] = {
        {"closed at once", "Jane", [](Editor&) {}, {"a"}, "Jane"},
        {"spaces only", "   ", [](Editor&) {}, {}, "   "},
        {"the typing undone", "Jane", [](Editor& e) { e.model.undo(); }, {}, ""},
        {"undone and redone",
         "Jane",
         [](Editor& e) {
             e.model.undo();
             e.model.redo();
         },
         {"a"},
         "Jane"},
        {"a new detection over it",
         "Jane",
         [&candidates](Editor& e) {
             e.model.detectFields();
             VisualFieldsDetectionOutcome again;
             again.result.fields = candidates();
             // The repeat gets another id so that the two can be told apart. If it replaced the
             // typed field, the search for "a" below would fail.
             again.result.fields[0].id = "a2";
             e.runner.finish(again);
         },
         {"a"},
         "Jane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(candidates());
        e.model.select("a");
        // Types one letter at a time: "J", "Ja", "Jan", "Jane". The first letter already confirms
        // the field, so the undo case has to take back the confirmation with the whole word.
        for (std::size_t n = 1; n <= c.typed.size(); ++n) {
            e.model.setValue(c.typed.substr(0, n));
        }
        c.after(e);
        // Export is offered exactly when "a" ended up confirmed with a value, since "b" never has
        // one.
        EXPECT_EQ(e.model.canExport(), !c.reportedOnDone.empty());
        e.model.done();
        ASSERT_FALSE(e.reports.empty());
        const auto& onDone = e.reports.back();
        EXPECT_EQ(onDone.status, "Saved confirmed visual fields.");
        EXPECT_EQ(ids(onDone.fields), c.reportedOnDone);
        // Looks the field up by id because a detection may rebuild the list in another order.
        const auto a = std::find_if(e.model.fields().begin(), e.model.fields().end(),
                                    [](const VisualFormField& f) { return f.id == "a"; });
        ASSERT_NE(a, e.model.fields().end());
        EXPECT_EQ(a->value, c.valueOfA);
        if (!onDone.fields.empty()) {
            EXPECT_EQ(onDone.fields[0].value, "Jane");
        }
    }
}

TEST(VisualFieldsWorkspaceModel, ALabelTypedIntoACandidateConfirmsItAndOutlivesClosing)
{
    // A detected candidate renamed in the inspector, then the editor closed as Escape closes it.
    struct Case {
        std::string_view name;
        std::string typed;
        std::function<void(Editor&)> after;
        std::vector<std::string> reportedOnDone;
        // The label expected in the editor at the end, which is also the one the report must carry
        // if "a" is reported.
        std::string labelOfA;
    };
    const std::string detected = "Exemption from Foreign Account Tax";
    const auto candidates = [&detected] {
        // "a" starts with the detected text as its label, so undoing the rename must bring that
        // text back and not leave the label empty.
        auto a = field("a", {400, 560, 150, 14});
        a.label = detected;
        return std::vector<VisualFormField>{a, field("b", {120, 600, 200, 14})};
    };
    const Case cases[] = {
        {"closed at once", "FATCA exemption code", [](Editor&) {}, {"a"}, "FATCA exemption code"},
        {"spaces only", "   ", [](Editor&) {}, {}, "   "},
        {"the renaming undone", "FATCA", [](Editor& e) { e.model.undo(); }, {}, detected},
        {"a new detection over it",
         "FATCA",
         [&candidates](Editor& e) {
             e.model.detectFields();
             VisualFieldsDetectionOutcome again;
             again.result.fields = candidates();
             // With the new id, a surviving "a" proves that the renamed field was kept and its
             // repeat dropped.
             again.result.fields[0].id = "a2";
             e.runner.finish(again);
         },
         {"a"},
         "FATCA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(candidates());
        e.model.select("a");
        // Each prefix is handed over as if typed. One undo must take back "FATCA" completely, not
        // just its last letter.
        for (std::size_t n = 1; n <= c.typed.size(); ++n) {
            e.model.setLabel(c.typed.substr(0, n));
        }
        c.after(e);
        e.model.done();
        ASSERT_FALSE(e.reports.empty());
        const auto& onDone = e.reports.back();
        EXPECT_EQ(onDone.status, "Saved confirmed visual fields.");
        EXPECT_EQ(ids(onDone.fields), c.reportedOnDone);
        const auto a = std::find_if(e.model.fields().begin(), e.model.fields().end(),
                                    [](const VisualFormField& f) { return f.id == "a"; });
        ASSERT_NE(a, e.model.fields().end());
        EXPECT_EQ(a->label, c.labelOfA);
        if (!onDone.fields.empty()) {
            EXPECT_EQ(onDone.fields[0].label, c.labelOfA);
        }
    }
}

TEST(VisualFieldsWorkspaceModel, DeletingSelectsTheFirstRemainingField)
{
    std::vector<VisualFormField> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(field("f" + std::to_string(i), {72, 600 - 40.0 * i, 100, 20}, true));
    }
    Editor e(five);
    // Deletes from the middle to show that the selection goes to the top of the list, "f0", and
    // not to the neighbour "f3".
    e.model.select("f2");
    e.model.deleteSelected();
    EXPECT_EQ(ids(e.model.fields()), (std::vector<std::string>{"f0", "f1", "f3", "f4"}));
    EXPECT_EQ(e.model.selectedFieldID(), "f0");
    EXPECT_EQ(e.reports.back().status, "Deleted visual field.");

    Editor single({field("only", {72, 500, 100, 20})});
    single.model.deleteSelected();
    EXPECT_TRUE(single.model.fields().empty());
    EXPECT_FALSE(single.model.selectedFieldID());
    // Nothing selected: nothing to delete, move or resize.
    single.model.deleteSelected();
    single.model.moveSelectedField(2, 0);
    // The one report comes from the delete that worked. The calls made with nothing selected add
    // none.
    EXPECT_EQ(single.reports.size(), 1u);
}

TEST(VisualFieldsWorkspaceModel, ManualFieldsStepDownThePageOfTheSelection)
{
    Editor e;
    e.model.addManualField();
    e.model.addManualField();
    ASSERT_EQ(e.model.fields().size(), 2u);
    // The second field sits 32 points lower, 620 - 32 = 588. At 22 points high it ends at 610,
    // which leaves a gap of 10 below the first.
    EXPECT_EQ(e.model.fields()[0].bounds, (Rect{120, 620, 220, 22}));
    EXPECT_EQ(e.model.fields()[1].bounds, (Rect{120, 588, 220, 22}));
    EXPECT_EQ(e.model.fields()[1].label, "Visual Field 2");
    EXPECT_EQ(e.model.fields()[1].source, VisualFormFieldSource::manual);
    EXPECT_TRUE(e.model.fields()[1].isConfirmed);
    // A new manual field becomes the selection, so the next edit applies to it.
    EXPECT_EQ(e.model.selectedFieldID(), e.model.fields()[1].id);
    EXPECT_EQ(e.reports.back().status, "Added a manual visual field.");
    EXPECT_EQ(e.reports.back().fields.size(), 2u);

    std::vector<VisualFormField> eight;
    for (int i = 0; i < 8; ++i) {
        // All eight lie on page 2 and the first is selected, so the manual field must go to page 2
        // as well. They do not push it down: eight steps of 32 would have put it at y 364. Its
        // label still counts the whole list, giving 9.
        eight.push_back(field("f" + std::to_string(i), {72, 700 - 40.0 * i, 100, 20}, false, 2));
    }
    Editor onPage2(eight);
    onPage2.model.addManualField();
    EXPECT_EQ(onPage2.model.fields().back().pageIndex, 2);
    // Clamped into page 2, whose box starts at (100, 100): y 620 is inside it.
    EXPECT_EQ(onPage2.model.fields().back().bounds, (Rect{120, 620, 220, 22}));
    EXPECT_EQ(onPage2.model.fields().back().label, "Visual Field 9");
}

TEST(VisualFieldsWorkspaceModel, CalibrationMovesFieldsBesideTheirLabels)
{
    Editor e({field("a", {300, 300, 200, 20})});
    e.model.detectFields();
    VisualFieldsDetectionOutcome outcome;
    // The candidate starts far from the label it belongs to: the field is at (300, 300), the text
    // "Name:" at (72, 700).
    auto name = field("name", {300, 300, 200, 20});
    name.label = "Name";
    outcome.result.fields = {name, field("other", {72, 100, 100, 20})};
    // Calibration works from the text lines of the last detection, so this line gives it the place
    // to move to.
    outcome.result.observations.push_back({"o1", "Name:", 0, {72, 700, 38, 12}, 0.9});
    e.runner.finish(outcome);
    // Selects the other field first, so that the selection moving to "name" can be seen.
    e.model.select("other");
    e.model.calibratePositions();
    // The count takes in both fields, although "other" has no matching label and keeps its bounds.
    EXPECT_EQ(e.model.statusMessage(),
              (VisualFieldsText{"Calibrated %@ visual field positions.", {2}}));
    EXPECT_EQ(e.model.selectedFieldID(), "name");
    // Checks for a clear move upward instead of an exact place, so small changes in the spacing do
    // not break the test.
    EXPECT_GT(e.model.fields()[0].bounds.y, 650) << "moved up beside its label";
    EXPECT_EQ(e.model.fields()[1].bounds, (Rect{72, 100, 100, 20}));
}

TEST(VisualFieldsWorkspaceModel, TemplateSaveIsGatedByQuality)
{
    // Over the label "Name:" the field is mostly text; beside it the field is blank.
    const auto onLabel = field("onLabel", {72, 700, 60, 14}, true);
    const auto blank = field("blank", {120, 700, 280, 14}, true);
    const auto unconfirmed = field("later", {120, 500, 280, 14});

    // With nothing confirmed the save stops before the pages are read.
    Editor none({unconfirmed});
    none.model.saveTemplate();
    EXPECT_EQ(none.model.statusMessage().english,
              "Confirm field positions before saving a reusable template.");
    EXPECT_TRUE(none.runner.bytes.empty());

    // Without observations the check reads the pages first, each time.
    Editor e({onLabel, blank, unconfirmed});
    e.model.saveTemplate();
    // The check reads the pages through the same runner as a detection, so the test ends it with
    // `finish` too.
    ASSERT_EQ(e.runner.bytes.size(), 1u);
    EXPECT_FALSE(e.model.canSaveTemplate()) << "one check at a time";
    VisualFieldsDetectionOutcome read;
    // The outcome carries text and no fields, because the check needs to know only what is printed
    // under the confirmed ones.
    read.result.observations.push_back({"o1", "Name:", 0, {72, 700, 38, 12}, 0.9});
    e.runner.finish(read);
    EXPECT_EQ(e.model.statusMessage(),
              (VisualFieldsText{"Confirmed fields failing position checks: %@. Calibrate or move "
                                "them before saving.",
                                {1}}));
    // A single failing field, "onLabel", blocks the whole save, and the caller hears nothing.
    EXPECT_TRUE(e.reports.empty());
    EXPECT_TRUE(e.model.observations().empty()) << "the check keeps no observations";

    e.model.select("onLabel");
    e.model.deleteSelected();
    e.model.saveTemplate();
    // The first check kept no text, so a second run is needed even though the document is the
    // same.
    ASSERT_EQ(e.runner.bytes.size(), 2u);
    e.runner.finish(read);
    ASSERT_FALSE(e.reports.empty());
    EXPECT_TRUE(e.reports.back().persistTemplate);
    // Unlike the ordinary reports, a template report also includes the unconfirmed field "later".
    EXPECT_EQ(ids(e.reports.back().fields), (std::vector<std::string>{"blank", "later"}));
    EXPECT_EQ(e.model.statusMessage().english, "Saved visual field template.");
    // The caller scores the layout against the text just read instead of reading it again.
    EXPECT_EQ(e.reports.back().pageText, read.result.observations);

    // After a detection the session's text lines serve the check: nothing is read again.
    Editor detected({blank});
    detected.model.detectFields();
    detected.runner.finish(read);
    detected.model.saveTemplate();
    // The one run is the detection itself.
    EXPECT_EQ(detected.runner.bytes.size(), 1u);
    ASSERT_FALSE(detected.reports.empty());
    EXPECT_TRUE(detected.reports.back().persistTemplate);
    EXPECT_EQ(detected.reports.back().pageText, read.result.observations);

    // A layout the caller could not keep is never reported as saved.
    e.refusal = "Visual field template could not be saved.";
    // The editor's callback returns `refusal` when asked to persist. The report is therefore still
    // sent, but the status shows the caller's sentence in place of the success text.
    e.model.saveTemplate();
    e.runner.finish(read);
    EXPECT_TRUE(e.reports.back().persistTemplate);
    EXPECT_EQ(e.model.statusMessage().english, "Visual field template could not be saved.");

    // A photo's caller keeps no layouts: the save says so and reports nothing.
    Editor photo({blank}, false, "form.jpg", true);
    // The field is confirmed and clear of the label, so the photo flag alone is what stops the
    // save.
    EXPECT_FALSE(photo.model.canSaveTemplate());
    photo.model.saveTemplate();
    EXPECT_TRUE(photo.reports.empty());
    EXPECT_TRUE(photo.runner.bytes.empty());
    EXPECT_EQ(photo.model.statusMessage().english,
              "Photo layouts are not saved as templates. The fields stay with the open photo.");

    Editor failing({blank});
    failing.model.saveTemplate();
    // The runner's sentence becomes the error message, while the status line gets a general text
    // of its own.
    failing.runner.finish({VisualFieldsDetectionOutcome::Kind::failed, {}, "Broken."});
    EXPECT_EQ(failing.model.errorMessage(), "Broken.");
    EXPECT_EQ(failing.model.statusMessage().english, "Template quality check failed.");
}

TEST(VisualFieldsWorkspaceModel, ExportDrawsConfirmedValuesAndNamesTheFileAfterTheSource)
{
    struct NameCase {
        std::string source;
        std::string expected;
    };
    // Only the last extension is cut off, so "report.final.pdf" keeps "report.final". A name
    // without one is used whole, and an empty name leaves just the suffix.
    for (const auto& c :
         std::vector<NameCase>{{"report.final.pdf", "report.final-visual-filled.pdf"},
                               {"scan", "scan-visual-filled.pdf"},
                               {"", "-visual-filled.pdf"}}) {
        SCOPED_TRACE(c.source);
        Editor e({}, false, c.source);
        EXPECT_EQ(e.model.suggestedExportFileName(), c.expected);
    }

    auto confirmed = field("a", {120, 700, 200, 14}, true);
    confirmed.value = "Jane Doe";
    auto unconfirmed = field("b", {120, 600, 200, 14});
    unconfirmed.value = "Hidden Value";
    // The page the value belongs on is missing, so nothing of it can be drawn.
    auto offThePages = field("c", {120, 500, 200, 14}, true, 7);
    offThePages.value = "Lost Value";

    // An unconfirmed value is never drawn, so it alone does not offer the export.
    EXPECT_FALSE(Editor({unconfirmed}).model.canExport());

    Editor e({confirmed, unconfirmed, offThePages});
    // One confirmed value is enough to offer the export, whatever state the other fields are in.
    EXPECT_TRUE(e.model.canExport());
    orvane::test::RecordingWriter writer;
    e.model.exportOverlayPDF("/tmp/out.pdf", writer);
    ASSERT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(writer.writes[0].operation, FormOutputOperation::visualPDF);
    EXPECT_EQ(writer.writes[0].destination, "/tmp/out.pdf");
    // Three fields hold values but one is drawn: "b" is unconfirmed and "c" has no page.
    EXPECT_EQ(e.model.statusMessage(),
              (VisualFieldsText{"Exported visual-field overlay PDF. Fields drawn: %@.", {1}}))
        << "the sentence counts what was drawn";
    // Reopens the written bytes and reads the text of page 0, so the check covers the finished PDF
    // and not just the model's count.
    const auto lines = PdfTextExtractor(PdfDocument::fromBytes(writer.writes[0].bytes)).lines(0);
    std::string text;
    for (const auto& line : lines) {
        text += line.text + "\n";
    }
    EXPECT_NE(text.find("Jane Doe"), std::string::npos);
    EXPECT_EQ(text.find("Hidden Value"), std::string::npos);

    // From here the writer fails, and its message must reach the user unchanged as the model's
    // error.
    writer.failure = Error("OrvaneDesk.FileIO", 3, "The file could not be written.");
    e.model.exportOverlayPDF("/tmp/out.pdf", writer);
    EXPECT_EQ(e.model.errorMessage(), "The file could not be written.");
}

TEST(VisualFieldsWorkspaceModel, BoundsTextAndComponents)
{
    const Rect r{72.4, 500.6, 180, 22};
    // The text shows whole points: 72.4 becomes 72 and 500.6 becomes 501.
    EXPECT_EQ(Model::boundsText(r), "72, 501, 180 x 22");
    EXPECT_EQ(Model::boundsText({0.5, 1.5, 2.5, 3.5}), "0, 2, 2 x 4") << "halves to even";
    // A negative width runs to the left of x, so the left edge is 10 - 5 = 5.
    EXPECT_DOUBLE_EQ(Model::component({10, 20, -5, 8}, Model::GeometryComponent::x), 5);
    // Stored bounds round halves away from zero, so 10.5 gives 11 and -0.5 gives -1. The text
    // above rounds halves to even, where 0.5 gives 0 and 2.5 gives 2, so the two roundings are not
    // interchangeable.
    EXPECT_EQ(Model::roundedToWholePoints({10.5, -0.5, 2.49, 3}), (Rect{11, -1, 2, 3}));
}

} // namespace
} // namespace orvane::app
