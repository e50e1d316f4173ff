#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

// Vocabulary of the workspace's commands; nothing dispatches on it.
enum class FormCommand {
    openForm,
    openDocxForm,
    applyBestProfile,
    quickFill,
    nextRequired,
    nextIssue,
    validate,
    batchGenerate,
    visualFields,
    exportFlattenedPDF,
    exportEditablePDF,
    exportFDF,
    exportFieldDataCSV,
    exportFieldDataJSON,
    clearAllFields,
};

namespace FormCommands {
constexpr auto rawValues = EnumCoding::table<FormCommand>({
    {FormCommand::openForm, "openForm"},
    {FormCommand::openDocxForm, "openDocxForm"},
    {FormCommand::applyBestProfile, "applyBestProfile"},
    {FormCommand::quickFill, "quickFill"},
    {FormCommand::nextRequired, "nextRequired"},
    {FormCommand::nextIssue, "nextIssue"},
    {FormCommand::validate, "validate"},
    {FormCommand::batchGenerate, "batchGenerate"},
    {FormCommand::visualFields, "visualFields"},
    {FormCommand::exportFlattenedPDF, "exportFlattenedPDF"},
    {FormCommand::exportEditablePDF, "exportEditablePDF"},
    {FormCommand::exportFDF, "exportFDF"},
    {FormCommand::exportFieldDataCSV, "exportFieldDataCSV"},
    {FormCommand::exportFieldDataJSON, "exportFieldDataJSON"},
    {FormCommand::clearAllFields, "clearAllFields"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
// The case name; also the command's id.
std::string_view rawValue(FormCommand command);
std::string_view id(FormCommand command);
// English title, not localised.
std::string_view title(FormCommand command);
bool isPrimaryWorkflowCommand(FormCommand command);
// Exact, case-sensitive; none for any other text.
std::optional<FormCommand> fromRawValue(std::string_view raw);
} // namespace FormCommands

void to_json(Json& json, FormCommand command);
// Throws orvane::Error (decoding, data corrupted) for a text that names no command.
void from_json(const Json& json, FormCommand& command);

} // namespace orvane
