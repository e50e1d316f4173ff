#pragma once

#include "app/workspace/ExportAction.h"
#include "app/workspace/WorkspaceMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::app {

// What the mode bar, the step toolbar and the status bar are computed from: the window's state
// and the stores' published values, copied out so the rules are testable without them.
struct WorkspaceBarsInputs {
    struct Profile {
        std::string id;
        std::string name;
        std::int64_t sensitiveFieldCount = 0;
    };

    WorkspaceMode mode = WorkspaceMode::personal;
    ProfessionalBatchTask businessTask = ProfessionalBatchTask::generate;
    bool businessRunInProgress = false;
    // A form is being opened: every entry and menu waits for it.
    bool loading = false;
    // Personal store.
    bool hasDocument = false;
    std::int64_t fieldCount = 0;
    std::int64_t filledCount = 0;
    std::int64_t requiredUnfilledCount = 0;
    std::int64_t confirmedVisualFieldCount = 0;
    std::int64_t validationIssueCount = 0;
    // None when the open document has no diagnostic report.
    std::optional<bool> canUseVisualFields;
    std::optional<std::string> formID;
    bool isAutosaved = false;
    std::string statusMessage;
    std::vector<Profile> profiles;
    // Business store.
    bool hasBusinessDocument = false;
    // The Business template's file name; empty when it has no file.
    std::string businessSourceName;
};

// One entry of a toolbar menu. Titles and icons are English keys and symbol names.
struct ToolbarMenuEntry {
    enum class Role {
        applyProfile,
        noSavedProfiles,
        manageProfiles,
        saveProfile,
        importFieldData,
        importFieldExchange,
        nextRequired,
        validate,
        nextIssue,
        exportDocument,
        divider,
    };

    Role role = Role::divider;
    std::string title;
    std::string icon;
    bool isEnabled = true;
    // applyProfile: the profile's id (its name is the title, shown as it stands).
    std::string profileID;
    // exportDocument: the export asked for.
    ExportAction exportAction = ExportAction::flattenedPDF;

    bool operator==(const ToolbarMenuEntry&) const = default;
};

// Enabling, texts and entries of the three strips, recomputed on every change.
struct WorkspaceBarsState {
    // Mode bar.
    bool isHomeEnabled = true;
    bool isModeSwitchEnabled = true;
    // Step toolbar: empty in Business mode.
    bool hasToolbar = true;
    bool isOpenEnabled = true;
    bool isDownloadEnabled = true;
    bool isFillEnabled = true;
    bool isVisualFieldsEnabled = false;
    std::string visualFieldsHelp;
    bool isReviewEnabled = false;
    bool isExportEnabled = false;
    // "2 Fill", "Visual Fields" and "3 Review" use the accent colour once a document is open.
    bool areDocumentStepsAccented = false;
    std::vector<ToolbarMenuEntry> fillMenu;
    std::vector<ToolbarMenuEntry> reviewMenu;
    std::vector<ToolbarMenuEntry> exportMenu;
    // Status bar.
    std::string statusMessage;
    // Business mode: the task's title; Personal mode: empty.
    std::string businessTaskTitle;
    // Personal mode: the form id in upper case, when there is one.
    std::optional<std::string> formBadge;
    bool showsAutosaved = false;

    static WorkspaceBarsState make(const WorkspaceBarsInputs& inputs);
};

} // namespace orvane::app
