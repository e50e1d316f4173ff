#pragma once
#include "app/common/InterfaceLocalization.h"

#include <array>
#include <string_view>

namespace orvane::app {

// The two workspaces of the main window, in the order the mode bar shows them.
enum class WorkspaceMode { personal, professional };

namespace WorkspaceModes {
inline constexpr std::array allCases{WorkspaceMode::personal, WorkspaceMode::professional};

constexpr std::string_view id(WorkspaceMode mode)
{
    return mode == WorkspaceMode::personal ? "personal" : "professional";
}
constexpr std::string_view title(WorkspaceMode mode)
{
    return mode == WorkspaceMode::personal ? interfaceKey("Personal") : interfaceKey("Business");
}
constexpr std::string_view subtitle(WorkspaceMode mode)
{
    return mode == WorkspaceMode::personal ? interfaceKey("Personal form filling")
                                           : interfaceKey("Business batch workspace");
}
} // namespace WorkspaceModes

// The Business task the status bar reports.
enum class ProfessionalBatchTask { generate, recover };

constexpr std::string_view businessTitle(ProfessionalBatchTask task)
{
    return task == ProfessionalBatchTask::generate ? interfaceKey("Generate Forms")
                                                   : interfaceKey("Recover Data");
}

} // namespace orvane::app
