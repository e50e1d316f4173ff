/*
 * Answers what a command is called and whether it is primary from two tables. Raw names and JSON
 * go through the header's rawValues, while title and primary flag come from a local table indexed
 * by the enumerator's number.
 */
#include "core/workspace/FormCommand.h"

namespace orvane {

namespace {

struct CommandInfo {
    std::string_view title;
    bool isPrimary;
};

constexpr std::array<CommandInfo, 15> infos = {{
    {"Open Form", true},
    {"Open DOCX Form", false},
    {"Apply Profile", true},
    {"Quick Fill", false},
    {"Next Required", true},
    {"Next Issue", true},
    {"Validate", true},
    {"Batch Generate", false},
    {"Visual Fields", true},
    {"Export Flattened PDF", true},
    {"Export Editable PDF", false},
    {"Export FDF", false},
    {"Export Field Data CSV", false},
    {"Export Field Data JSON", false},
    {"Clear All Fields", false},
}};

// Compares only the counts: a row missing from one table stops the build, but two swapped rows
// still compile and give each command the other's title.
static_assert(infos.size() == FormCommands::allCases.size());

// Rows follow the enumeration's order.
const CommandInfo& info(FormCommand command)
{
    // For example, quickFill is the fourth enumerator, value 3, and gets "Quick Fill", false. A
    // value outside the table makes at() throw std::out_of_range.
    return infos.at(static_cast<std::size_t>(command));
}

} // namespace

namespace FormCommands {

std::string_view rawValue(FormCommand command)
{
    return EnumCoding::rawValue(rawValues, command);
}

std::string_view id(FormCommand command)
{
    return rawValue(command);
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
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace FormCommands

void to_json(Json& json, FormCommand command)
{
    EnumCoding::toJson(json, FormCommands::rawValues, command);
}

void from_json(const Json& json, FormCommand& command)
{
    // If decoding throws, the assignment never happens and command keeps its earlier value.
    command = EnumCoding::fromJson(json, FormCommands::rawValues, "FormCommand",
                                   "Expected a form command as a string.");
}

} // namespace orvane
