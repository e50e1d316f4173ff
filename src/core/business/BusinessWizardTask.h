#pragma once

#include <optional>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

// What a business run does: fill one form per record, or read values back out of completed forms.
enum class BusinessWizardTask { generate, recover };

// How records are laid out in files.
enum class BusinessDataLayout { oneRecordPerFile, multipleRecordsPerFile };

namespace BusinessWizardTasks {
constexpr auto rawValues = EnumCoding::table<BusinessWizardTask>({
    {BusinessWizardTask::generate, "generate"},
    {BusinessWizardTask::recover, "recover"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::optional<BusinessWizardTask> fromRawValue(std::string_view raw);
} // namespace BusinessWizardTasks

namespace BusinessDataLayouts {
constexpr auto rawValues = EnumCoding::table<BusinessDataLayout>({
    {BusinessDataLayout::oneRecordPerFile, "oneRecordPerFile"},
    {BusinessDataLayout::multipleRecordsPerFile, "multipleRecordsPerFile"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::optional<BusinessDataLayout> fromRawValue(std::string_view raw);
} // namespace BusinessDataLayouts

void to_json(Json& json, BusinessWizardTask task);
// Throws orvane::Error (decoding) for any other text, other letter case included.
void from_json(const Json& json, BusinessWizardTask& task);
void to_json(Json& json, BusinessDataLayout layout);
void from_json(const Json& json, BusinessDataLayout& layout);

} // namespace orvane
