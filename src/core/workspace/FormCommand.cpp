#include "core/workspace/FormCommand.h"

#include "core/common/Decoding.h"

#include <string>

namespace orvane {

namespace {

struct CommandInfo {
    std::string_view rawValue;
    std::string_view title;
    bool isPrimary;
};

constexpr std::array<CommandInfo, 15> infos = {{
    {"openForm", "Open Form", true},
    {"openDocxForm", "Open DOCX Form", false},
    {"applyBestProfile", "Apply Profile", true},
    {"quickFill", "Quick Fill", false},
    {"nextRequired", "Next Required", true},
    {"nextIssue", "Next Issue", true},
    {"validate", "Validate", true},
    {"batchGenerate", "Batch Generate", false},
    {"visualFields", "Visual Fields", true},
    {"exportFlattenedPDF", "Export Flattened PDF", true},
    {"exportEditablePDF", "Export Editable PDF", false},
    {"exportFDF", "Export FDF", false},
    {"exportFieldDataCSV", "Export Field Data CSV", false},
    {"exportFieldDataJSON", "Export Field Data JSON", false},
    {"clearAllFields", "Clear All Fields", false},
}};

const CommandInfo& info(FormCommand command)
{
    return infos.at(static_cast<std::size_t>(command));
}

} // namespace

namespace FormCommands {

std::string_view rawValue(FormCommand command)
{
    return info(command).rawValue;
}

std::string_view id(FormCommand command)
{
    return info(command).rawValue;
}

std::string_view title(FormCommand command)
{
    return info(command).title;
}

bool isPrimaryWorkflowCommand(FormCommand command)
{
    return info(command).isPrimary;
}

std::optional<FormCommand> fromRawValue(std::string_view raw)
{
    for (FormCommand command : allCases) {
        if (rawValue(command) == raw) {
            return command;
        }
    }
    return std::nullopt;
}

} // namespace FormCommands

void to_json(Json& json, FormCommand command)
{
    json = std::string(FormCommands::rawValue(command));
}

void from_json(const Json& json, FormCommand& command)
{
    if (!json.is_string()) {
        Decoding::fail(Decoding::Failure::typeMismatch, "Expected a form command as a string.");
    }
    const auto raw = json.get<std::string>();
    const auto parsed = FormCommands::fromRawValue(raw);
    if (!parsed) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Cannot initialize FormCommand from invalid String value " + raw + ".");
    }
    command = *parsed;
}

} // namespace orvane
