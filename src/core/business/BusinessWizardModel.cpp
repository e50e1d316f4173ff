/*
 * Holds the logic of the wizard's steps: their numbers and titles, the JSON form of a draft, and
 * the test for moving on. A step is stored as its number, and the draft's reader relies on the
 * step's own reader to refuse numbers that name no step. Nothing here keeps state; canAdvance
 * works from the draft and the facts passed in.
 */
#include "core/business/BusinessWizardModel.h"

#include "core/common/Decoding.h"

namespace orvane {

std::int64_t BusinessWizardSteps::rawValue(BusinessWizardStep step)
{
    return static_cast<std::int64_t>(step);
}

std::optional<BusinessWizardStep> BusinessWizardSteps::fromRawValue(std::int64_t raw)
{
    // Guards the cast below, which would turn 0 or 6 into a step with no name. The bounds are
    // literals and must move when a step is added.
    if (raw < 1 || raw > 5) {
        return std::nullopt;
    }
    return static_cast<BusinessWizardStep>(raw);
}

std::string_view BusinessWizardSteps::title(BusinessWizardStep step)
{
    switch (step) {
    case BusinessWizardStep::task:
        return "Task";
    case BusinessWizardStep::template_:
        return "Template";
    case BusinessWizardStep::data:
        return "Data";
    case BusinessWizardStep::review:
        return "Review";
    case BusinessWizardStep::run:
        return "Run";
    }
    // Reached only by a value that matches no enumerator.
    return "";
}

void to_json(Json& json, BusinessWizardStep step)
{
    json = BusinessWizardSteps::rawValue(step);
}

void from_json(const Json& json, BusinessWizardStep& step)
{
    // Checked before get, because a plain numeric conversion would cut 2.7 down to 2.
    if (!Decoding::hasStrictType<std::int64_t>(json)) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "Expected to decode Int but found another value instead.");
    }
    const auto raw = json.get<std::int64_t>();
    // A number that names no step, such as 9, fails as corrupt data, while text fails above as a
    // type mismatch.
    const auto found = BusinessWizardSteps::fromRawValue(raw);
    if (!found) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Cannot initialize BusinessWizardStep from invalid Int value " +
                           std::to_string(raw) + ".");
    }
    step = *found;
}

void to_json(Json& json, const BusinessWizardDraft& draft)
{
    json = Json{
        {"step", draft.step},
        {"inputDataLayout", draft.inputDataLayout},
        {"recoveryOutputLayout", draft.recoveryOutputLayout},
        {"mappings", draft.mappings},
        {"selectedFieldIDs", draft.selectedFieldIDs},
        {"selectedRecoveryColumns", draft.selectedRecoveryColumns},
    };
    // Left out until a task is chosen, which the reader accepts as an empty task.
    if (draft.task) {
        json["task"] = *draft.task;
    }
}

void from_json(const Json& json, BusinessWizardDraft& draft)
{
    const Json& object = Decoding::object(json, "BusinessWizardDraft");
    // A local draft keeps the caller's unchanged if a later key fails.
    BusinessWizardDraft decoded;
    decoded.task = Decoding::optional<BusinessWizardTask>(object, "task");
    decoded.step = Decoding::required<BusinessWizardStep>(object, "step");
    decoded.inputDataLayout = Decoding::required<BusinessDataLayout>(object, "inputDataLayout");
    decoded.recoveryOutputLayout =
        Decoding::required<BusinessDataLayout>(object, "recoveryOutputLayout");
    decoded.mappings = Decoding::required<std::vector<BatchFieldMapping>>(object, "mappings");
    for (const auto& key : {"selectedFieldIDs", "selectedRecoveryColumns"}) {
        // Compared as string_view because key is a plain char pointer and == would compare
        // addresses.
        auto& target = std::string_view(key) == "selectedFieldIDs"
                           ? decoded.selectedFieldIDs
                           : decoded.selectedRecoveryColumns;
        for (const std::string& id : Decoding::required<std::vector<std::string>>(object, key)) {
            // The sets drop duplicates and sort: ["b", "a", "b"] is kept as a and b, and is
            // written back in that order.
            target.insert(id);
        }
    }
    draft = std::move(decoded);
}

bool BusinessWizardNavigation::canAdvance(const BusinessWizardDraft& draft, bool hasTemplate,
                                          std::int64_t recordCount, bool hasReviewContract)
{
    // Earlier steps are not checked again: at the data step with three records the answer is true
    // even if hasTemplate is false.
    switch (draft.step) {
    case BusinessWizardStep::task:
        return draft.task.has_value();
    case BusinessWizardStep::template_:
        return hasTemplate;
    case BusinessWizardStep::data:
        return recordCount > 0;
    case BusinessWizardStep::review:
        return hasReviewContract;
    case BusinessWizardStep::run:
        return false;
    }
    return false;
}

} // namespace orvane
