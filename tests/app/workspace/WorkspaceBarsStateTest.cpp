/*
 * Feeds plain input values to WorkspaceBarsState::make and checks the toolbar, menus and status
 * bar it derives from them. There is no window and no stored state: a test changes an input
 * struct, calls make again and reads the new result. Menu entries are looked up by role where
 * position does not matter and by index where order is the point.
 */
#include "app/workspace/WorkspaceBarsState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::app {
namespace {

using Role = ToolbarMenuEntry::Role;

// The result refers into the menu passed in, so a menu from a temporary state may be used only
// within the same expression.
const ToolbarMenuEntry& entryOf(const std::vector<ToolbarMenuEntry>& menu, Role role)
{
    const auto it =
        std::find_if(menu.begin(), menu.end(), [&](const auto& e) { return e.role == role; });
    EXPECT_NE(it, menu.end());
    return *it;
}

TEST(WorkspaceBarsState, ToolbarEnablingFollowsTheOpenFormAndBusinessRuns)
{
    struct Expect {
        // The order here is the order of the values in the table; home also stands for the mode
        // switch.
        bool open, visualFields, review, exportMenu, accented, home;
    };
    struct Case {
        std::string_view name;
        WorkspaceBarsInputs inputs;
        Expect expect;
    };
    WorkspaceBarsInputs noPdf;
    WorkspaceBarsInputs interactive;
    interactive.hasDocument = true;
    interactive.fieldCount = 5;
    interactive.canUseVisualFields = false;
    // The inputs are built by copying, so each copy differs from its source in just the values set
    // after it.
    WorkspaceBarsInputs flat = interactive;
    flat.fieldCount = 0;
    flat.canUseVisualFields = true;
    WorkspaceBarsInputs undiagnosed = interactive;
    // An absent answer, unlike false, leaves Visual Fields enabled: without a report nothing says
    // that the PDF rules them out.
    undiagnosed.canUseVisualFields.reset();
    WorkspaceBarsInputs running = interactive;
    running.mode = WorkspaceMode::professional;
    running.businessRunInProgress = true;
    WorkspaceBarsInputs runningButPersonal = running;
    // The run still blocks Open in Personal mode, but Home and the mode switch are blocked in the
    // business mode alone.
    runningButPersonal.mode = WorkspaceMode::personal;

    const Case cases[] = {
        {"no PDF open", noPdf, {true, false, false, false, false, true}},
        {"interactive form", interactive, {true, false, true, true, true, true}},
        {"flat PDF", flat, {true, true, true, true, true, true}},
        {"no diagnostic report", undiagnosed, {true, true, true, true, true, true}},
        {"business run", running, {false, false, true, true, true, false}},
        {"run seen from Personal", runningButPersonal, {false, false, true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = WorkspaceBarsState::make(c.inputs);
        EXPECT_EQ(s.isOpenEnabled, c.expect.open);
        // Download and Fill stay enabled in all six cases, even with no PDF open or a run in
        // progress.
        EXPECT_TRUE(s.isDownloadEnabled);
        EXPECT_TRUE(s.isFillEnabled);
        EXPECT_EQ(s.isVisualFieldsEnabled, c.expect.visualFields);
        EXPECT_EQ(s.isReviewEnabled, c.expect.review);
        EXPECT_EQ(s.isExportEnabled, c.expect.exportMenu);
        EXPECT_EQ(s.areDocumentStepsAccented, c.expect.accented);
        EXPECT_EQ(s.isHomeEnabled, c.expect.home);
        EXPECT_EQ(s.isModeSwitchEnabled, c.expect.home);
    }
    EXPECT_EQ(WorkspaceBarsState::make(interactive).visualFieldsHelp,
              "This PDF already contains interactive fields. Fill them directly in the Personal "
              "workspace.");
    EXPECT_EQ(WorkspaceBarsState::make(flat).visualFieldsHelp,
              "Detect fields in a flat or scanned PDF.");
    EXPECT_FALSE(WorkspaceBarsState::make(running).hasToolbar);
}

TEST(WorkspaceBarsState, FillMenuListsProfilesOrSaysThereAreNone)
{
    WorkspaceBarsInputs in;
    auto menu = WorkspaceBarsState::make(in).fillMenu;
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[0].role, Role::noSavedProfiles);
    EXPECT_FALSE(menu[0].isEnabled);
    EXPECT_EQ(menu[1].role, Role::manageProfiles) << "no divider after the inert entry";
    EXPECT_TRUE(menu[1].isEnabled);
    // Managing profiles works without a document; these three entries do not.
    EXPECT_FALSE(entryOf(menu, Role::saveProfile).isEnabled);
    EXPECT_FALSE(entryOf(menu, Role::importFieldData).isEnabled);
    EXPECT_FALSE(entryOf(menu, Role::importFieldExchange).isEnabled);

    in.hasDocument = true;
    in.fieldCount = 3;
    // The third value picks the icon: 1 gives lock.person, 0 gives person.crop.circle. Two
    // profiles take places 0 and 1, so the divider lands at 2.
    in.profiles = {{"p1", "Home", 1}, {"p2", "Work", 0}};
    menu = WorkspaceBarsState::make(in).fillMenu;
    EXPECT_EQ(menu[0].title, "Home");
    EXPECT_EQ(menu[0].icon, "lock.person");
    EXPECT_EQ(menu[0].profileID, "p1");
    EXPECT_TRUE(menu[0].isEnabled);
    EXPECT_EQ(menu[1].icon, "person.crop.circle");
    EXPECT_EQ(menu[2].role, Role::divider);
    EXPECT_TRUE(entryOf(menu, Role::importFieldData).isEnabled);
    // Only "Off" check boxes: nothing to save as a profile.
    EXPECT_FALSE(entryOf(menu, Role::saveProfile).isEnabled);
}

TEST(WorkspaceBarsState, ReviewMenuFollowsTheCounters)
{
    WorkspaceBarsInputs in;
    in.hasDocument = true;
    // Unfilled required fields enable nextRequired, while nextIssue has a counter of its own and
    // stays off until there are validation issues.
    in.requiredUnfilledCount = 2;
    in.fieldCount = 4;
    auto menu = WorkspaceBarsState::make(in).reviewMenu;
    EXPECT_TRUE(entryOf(menu, Role::nextRequired).isEnabled);
    EXPECT_TRUE(entryOf(menu, Role::validate).isEnabled);
    EXPECT_FALSE(entryOf(menu, Role::nextIssue).isEnabled);

    // Confirmed Visual Fields but no AcroForm fields.
    WorkspaceBarsInputs visual;
    visual.hasDocument = true;
    // Validation accepts confirmed visual fields in place of form fields, but field data import
    // does not, as there are no form fields to take the data.
    visual.confirmedVisualFieldCount = 3;
    visual.validationIssueCount = 1;
    menu = WorkspaceBarsState::make(visual).reviewMenu;
    EXPECT_FALSE(entryOf(menu, Role::nextRequired).isEnabled);
    EXPECT_TRUE(entryOf(menu, Role::validate).isEnabled);
    EXPECT_TRUE(entryOf(menu, Role::nextIssue).isEnabled);
    EXPECT_FALSE(
        entryOf(WorkspaceBarsState::make(visual).fillMenu, Role::importFieldData).isEnabled);

    const auto exports = WorkspaceBarsState::make(in).exportMenu;
    // Checked before indexing. Four entries come before the divider at index 4 and two after it.
    ASSERT_EQ(exports.size(), 7u);
    EXPECT_EQ(exports[0].exportAction, ExportAction::flattenedPDF);
    EXPECT_EQ(exports[4].role, Role::divider);
    EXPECT_EQ(exports[6].exportAction, ExportAction::json);
}

TEST(WorkspaceBarsState, StatusBarTellsTheModesApart)
{
    WorkspaceBarsInputs in;
    in.statusMessage = "Loaded 7 fields.";
    in.formID = "w9";
    in.isAutosaved = true;
    auto s = WorkspaceBarsState::make(in);
    EXPECT_EQ(s.statusMessage, "Loaded 7 fields.");
    // The badge is the form ID in capitals.
    EXPECT_EQ(s.formBadge, "W9");
    EXPECT_TRUE(s.showsAutosaved);
    EXPECT_TRUE(s.businessTaskTitle.empty());

    in.formID.reset();
    in.isAutosaved = false;
    s = WorkspaceBarsState::make(in);
    EXPECT_FALSE(s.formBadge);
    EXPECT_FALSE(s.showsAutosaved);

    // The input still carries "Loaded 7 fields.", but in this mode the message comes from the task
    // and the business document instead.
    in.mode = WorkspaceMode::professional;
    in.businessTask = ProfessionalBatchTask::recover;
    s = WorkspaceBarsState::make(in);
    EXPECT_EQ(s.statusMessage, "Open a Business PDF template before recovering completed forms.");
    EXPECT_EQ(s.businessTaskTitle, "Recover Data");
    EXPECT_FALSE(s.formBadge);
    in.businessTask = ProfessionalBatchTask::generate;
    EXPECT_EQ(WorkspaceBarsState::make(in).statusMessage,
              "Open a Business template to start batch generation.");
    in.hasBusinessDocument = true;
    in.businessSourceName = "fw9.pdf";
    EXPECT_EQ(WorkspaceBarsState::make(in).statusMessage, "Business template loaded: fw9.pdf.");
    // A loaded template without a name falls back to "PDF template" in the same sentence.
    in.businessSourceName.clear();
    EXPECT_EQ(WorkspaceBarsState::make(in).statusMessage,
              "Business template loaded: PDF template.");
}

} // namespace
} // namespace orvane::app
