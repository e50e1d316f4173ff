#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchFieldMapping.h"
#include "core/business/BusinessWizardTask.h"
#include "core/common/Json.h"

namespace orvane {

// The wizard's five steps; raw values 1 to 5.
enum class BusinessWizardStep { task = 1, template_ = 2, data = 3, review = 4, run = 5 };

namespace BusinessWizardSteps {
constexpr BusinessWizardStep allCases[] = {BusinessWizardStep::task, BusinessWizardStep::template_,
                                           BusinessWizardStep::data, BusinessWizardStep::review,
                                           BusinessWizardStep::run};
std::int64_t rawValue(BusinessWizardStep step);
// None outside 1 to 5.
std::optional<BusinessWizardStep> fromRawValue(std::int64_t raw);
// "Task", "Template", "Data", "Review", "Run".
std::string_view title(BusinessWizardStep step);
} // namespace BusinessWizardSteps

void to_json(Json& json, BusinessWizardStep step);
// Throws orvane::Error (decoding) for anything but a whole number from 1 to 5.
void from_json(const Json& json, BusinessWizardStep& step);

// The choices of one wizard.
struct BusinessWizardDraft {
    std::optional<BusinessWizardTask> task;
    BusinessWizardStep step = BusinessWizardStep::task;
    BusinessDataLayout inputDataLayout = BusinessDataLayout::multipleRecordsPerFile;
    BusinessDataLayout recoveryOutputLayout = BusinessDataLayout::multipleRecordsPerFile;
    std::vector<BatchFieldMapping> mappings;
    std::set<std::string> selectedFieldIDs;
    std::set<std::string> selectedRecoveryColumns;

    bool operator==(const BusinessWizardDraft&) const = default;
};

void to_json(Json& json, const BusinessWizardDraft& draft);
// Every key but "task" is required. Throws orvane::Error (decoding).
void from_json(const Json& json, BusinessWizardDraft& draft);

namespace BusinessWizardNavigation {
// Looks only at the draft's step: a task chosen, a template loaded, at least one record, the
// review's conditions met; never from the run step.
bool canAdvance(const BusinessWizardDraft& draft, bool hasTemplate, std::int64_t recordCount,
                bool hasReviewContract);
} // namespace BusinessWizardNavigation

} // namespace orvane
