#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "core/validation/FormValidationRule.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

// Runs the generic rules on every editable field, then the rules registered for the form id.
//
// `shared()` is the one engine the application uses. Its tables are built once (thread-safe) from
// `GenericValidationRules::all()` and the per-form table of FormRuleRegistry.h, and never change
// afterwards; validating only reads them, so the workspace and batch runs may validate on several
// threads at once without a lock. Per-form rules plug in through that registry table, not here.
class FormValidationEngine {
  public:
    using FormRuleTable = std::map<std::string, FormValidationRuleList, std::less<>>;

    static const FormValidationEngine& shared();

    // An engine with the standard tables, apart from `shared()` (tests register fakes on it).
    FormValidationEngine();
    FormValidationEngine(FormValidationRuleList genericRules, FormRuleTable formRules);
    FormValidationEngine(FormValidationEngine&&) noexcept = default;
    FormValidationEngine& operator=(FormValidationEngine&&) noexcept = default;

    // ": Nothing is filled in", after the form's name ("W-4", "W-9", "1040"): the one issue of a
    // W-4, W-9 or 1040 whose every field the user may edit is empty or off and that no rule
    // reports otherwise, on its first such field, as a warning.
    static constexpr std::string_view blankFormMessageEnding = ": Nothing is filled in";

    // Each field's issues in field order, `allFields` being the whole list (then the blank-form
    // warning above), the rules reading `contexts` where they need the page's words. Never fails.
    std::vector<ValidationIssue> validate(std::span<const PDFFormField> fields,
                                          const std::optional<std::string>& formID,
                                          const FieldContexts& contexts = {}) const;
    // Nothing for a read-only field; else the generic rules' issues, then those of the rules
    // registered under exactly `formID` (no case folding, no trimming). Not sorted, not
    // de-duplicated.
    std::vector<ValidationIssue> validateField(const PDFFormField& field,
                                               std::span<const PDFFormField> allFields,
                                               const std::optional<std::string>& formID,
                                               const FieldContexts& contexts = {}) const;

    // Replaces the rule list of one form id. Not safe while validations run on this engine.
    void registerFormRules(FormValidationRuleList rules, std::string formID);

    // The greatest severity among the issues of `fieldID`, or none.
    static std::optional<ValidationIssue::Severity>
    worstSeverity(std::string_view fieldID, std::span<const ValidationIssue> issues);

    const FormValidationRuleList& genericRules() const { return m_genericRules; }
    const FormRuleTable& formRules() const { return m_formRules; }

  private:
    FormValidationRuleList m_genericRules;
    FormRuleTable m_formRules;
};

} // namespace orvane
