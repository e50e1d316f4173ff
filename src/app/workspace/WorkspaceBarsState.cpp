/*
 * Works out what the workspace strips show and allow from a plain set of inputs, without touching
 * a widget. make() first applies the normal rules and builds the menus, then lets loading switch
 * everything off, and last picks the status texts for the mode. That order matters, because the
 * loading step overrides values set before it. The result keeps nothing between calls, so the same
 * inputs give the same state.
 */
#include "app/workspace/WorkspaceBarsState.h"

#include "app/common/InterfaceLocalization.h"
#include "core/common/Text.h"

namespace orvane::app {

namespace {

using Role = ToolbarMenuEntry::Role;

ToolbarMenuEntry entry(Role role, std::string title, std::string icon, bool enabled = true)
{
    ToolbarMenuEntry e;
    e.role = role;
    e.title = std::move(title);
    e.icon = std::move(icon);
    e.isEnabled = enabled;
    return e;
}

// StepToolbar::fillMenu() draws a separator for Role::divider only, so the default role of
// ToolbarMenuEntry has to be that one.
ToolbarMenuEntry divider()
{
    return {};
}

std::vector<ToolbarMenuEntry> makeFillMenu(const WorkspaceBarsInputs& in)
{
    std::vector<ToolbarMenuEntry> menu;
    const bool hasFields = in.fieldCount > 0;
    // The notice takes the place of the profile list and is disabled. It has no divider after it,
    // unlike a real list.
    if (in.profiles.empty()) {
        menu.push_back(entry(Role::noSavedProfiles, interfaceKey("No Saved Profiles"),
                             "person.crop.circle.badge.questionmark", false));
    } else {
        for (const auto& profile : in.profiles) {
            // The name goes in as the user wrote it, not as a key. Applying needs fields to fill,
            // so without them the profiles are listed but disabled.
            auto e = entry(Role::applyProfile, profile.name,
                           profile.sensitiveFieldCount >= 1 ? "lock.person" : "person.crop.circle",
                           hasFields);
            // The id tells the receiver which profile was picked, so two profiles with equal names
            // stay distinct.
            e.profileID = profile.id;
            menu.push_back(std::move(e));
        }
        menu.push_back(divider());
    }
    menu.push_back(
        entry(Role::manageProfiles, interfaceKey("Manage Profiles"), "person.text.rectangle"));
    // Saving needs at least one filled value, importing only needs fields: a form with 12 fields
    // and none filled offers both imports but not this entry.
    menu.push_back(entry(Role::saveProfile, interfaceKey("Save Profile from Form"),
                         "person.badge.plus", in.filledCount > 0));
    menu.push_back(divider());
    menu.push_back(entry(Role::importFieldData, interfaceKey("Import Field Data (CSV/JSON)…"),
                         "tablecells", hasFields));
    menu.push_back(entry(Role::importFieldExchange, interfaceKey("Import FDF/XFDF"),
                         "square.and.arrow.down.on.square", hasFields));
    return menu;
}

// Each entry has its own condition. Validate is also offered for a form that has only confirmed
// Visual Fields, which the review answers with a message about their state.
std::vector<ToolbarMenuEntry> makeReviewMenu(const WorkspaceBarsInputs& in)
{
    return {
        entry(Role::nextRequired, interfaceKey("Next Required"), "exclamationmark.circle",
              in.requiredUnfilledCount > 0),
        entry(Role::validate, interfaceKey("Validate"), "checkmark.shield",
              in.fieldCount > 0 || in.confirmedVisualFieldCount > 0),
        entry(Role::nextIssue, interfaceKey("Next Issue"), "arrowshape.right.circle",
              in.validationIssueCount > 0),
    };
}

std::vector<ToolbarMenuEntry> makeExportMenu()
{
    // All exports share one role, so exportAction is what tells them apart. They start enabled,
    // and the export button as a whole is gated by isExportEnabled.
    const auto item = [](std::string title, std::string icon, ExportAction action) {
        auto e = entry(Role::exportDocument, std::move(title), std::move(icon));
        e.exportAction = action;
        return e;
    };
    return {
        item(interfaceKey("Flattened PDF"), "doc.richtext", ExportAction::flattenedPDF),
        item(interfaceKey("Editable PDF"), "doc", ExportAction::editablePDF),
        item(interfaceKey("FDF"), "doc.badge.gearshape", ExportAction::fdf),
        item(interfaceKey("XFDF"), "chevron.left.forwardslash.chevron.right", ExportAction::xfdf),
        divider(),
        item(interfaceKey("Field Data CSV"), "tablecells", ExportAction::csv),
        item(interfaceKey("Field Data JSON"), "curlybraces", ExportAction::json),
    };
}

// A loaded document wins over the task. With a source name of "lease.pdf" the text is "Business
// template loaded: lease.pdf."; with an empty name "PDF template" stands in. The recover task has
// its own wording only while no template is open.
std::string businessStatusMessage(const WorkspaceBarsInputs& in)
{
    if (in.hasBusinessDocument) {
        return "Business template loaded: " +
               (in.businessSourceName.empty() ? std::string("PDF template")
                                              : in.businessSourceName) +
               ".";
    }
    if (in.businessTask == ProfessionalBatchTask::recover) {
        return interfaceKey("Open a Business PDF template before recovering completed forms.");
    }
    return interfaceKey("Open a Business template to start batch generation.");
}

} // namespace

WorkspaceBarsState WorkspaceBarsState::make(const WorkspaceBarsInputs& in)
{
    WorkspaceBarsState s;
    const bool personal = in.mode == WorkspaceMode::personal;
    // Only a batch run seen from Business mode locks Home and the mode switch. Opening is stricter
    // and is blocked by a run in either mode.
    const bool blocksNavigation = !personal && in.businessRunInProgress;
    s.isHomeEnabled = !blocksNavigation;
    s.isModeSwitchEnabled = !blocksNavigation;

    s.hasToolbar = personal;
    // Opening a form switches to the Personal workspace, which must not happen mid-run.
    s.isOpenEnabled = !in.businessRunInProgress;
    // An unset canUseVisualFields counts as allowed, so with a document open the step is off only
    // when the answer is a known no. The help text below follows the same rule: an unset value
    // gets the general sentence.
    s.isVisualFieldsEnabled = in.hasDocument && in.canUseVisualFields.value_or(true);
    s.visualFieldsHelp =
        in.canUseVisualFields == false
            ? interfaceKey("This PDF already contains interactive fields. Fill them directly "
                           "in the Personal workspace.")
            : interfaceKey("Detect fields in a flat or scanned PDF.");
    s.isReviewEnabled = in.hasDocument;
    s.isExportEnabled = in.hasDocument;
    s.areDocumentStepsAccented = in.hasDocument;
    s.fillMenu = makeFillMenu(in);
    s.reviewMenu = makeReviewMenu(in);
    s.exportMenu = makeExportMenu();
    // Must stay after the assignments and menus above, or they would enable things again. The
    // accent is left as it was, so the steps keep their colour once loading ends.
    if (in.loading) {
        // Nothing acts on the form that is being replaced.
        s.isHomeEnabled = false;
        s.isModeSwitchEnabled = false;
        s.isOpenEnabled = false;
        s.isDownloadEnabled = false;
        s.isFillEnabled = false;
        s.isVisualFieldsEnabled = false;
        s.isReviewEnabled = false;
        s.isExportEnabled = false;
        for (auto* menu : {&s.fillMenu, &s.reviewMenu, &s.exportMenu}) {
            for (ToolbarMenuEntry& entry : *menu) {
                entry.isEnabled = false;
            }
        }
    }

    // Runs after the loading step, so the status sentence is still updated while everything is
    // disabled. The badge and the autosave mark are set for Personal only, the task title for
    // Business only.
    if (personal) {
        s.statusMessage = in.statusMessage;
        if (in.formID) {
            s.formBadge = Text::uppercased(*in.formID);
        }
        s.showsAutosaved = in.isAutosaved;
    } else {
        s.statusMessage = businessStatusMessage(in);
        s.businessTaskTitle = std::string(businessTitle(in.businessTask));
    }
    return s;
}

} // namespace orvane::app
