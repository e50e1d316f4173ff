/*
 * Ties the task and layout enums to their JSON text through the rawValues tables in the header.
 * Reading and writing share a table, so a new enumerator needs its row there.
 */
#include "core/business/BusinessWizardTask.h"

namespace orvane {

namespace {
constexpr std::string_view notAString =
    "Expected to decode String but found another value instead.";
}

std::optional<BusinessWizardTask> BusinessWizardTasks::fromRawValue(std::string_view raw)
{
    // rawValues is looked up in the namespace of the function being defined, so this is the task
    // table and the one below the layout table.
    return EnumCoding::fromRawValue(rawValues, raw);
}

std::optional<BusinessDataLayout> BusinessDataLayouts::fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

void to_json(Json& json, BusinessWizardTask task)
{
    EnumCoding::toJson(json, BusinessWizardTasks::rawValues, task);
}

void from_json(const Json& json, BusinessWizardTask& task)
{
    task = EnumCoding::fromJson(json, BusinessWizardTasks::rawValues, "BusinessWizardTask",
                                notAString);
}

void to_json(Json& json, BusinessDataLayout layout)
{
    EnumCoding::toJson(json, BusinessDataLayouts::rawValues, layout);
}

void from_json(const Json& json, BusinessDataLayout& layout)
{
    layout = EnumCoding::fromJson(json, BusinessDataLayouts::rawValues, "BusinessDataLayout",
                                  notAString);
}

} // namespace orvane
