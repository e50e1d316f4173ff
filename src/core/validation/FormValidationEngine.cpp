/*
 * Checks form fields against two sets of rules, the generic ones and those stored under the form's
 * id, and gathers the issues they raise. The whole-form pass calls the single-field pass for each
 * field, drops repeated issues and, if nothing was found, looks for an entirely blank form. Rule
 * lists are owned by the engine and only read during validation. Each rule sees the whole field
 * list, so it can compare fields or report on another one.
 */
#include "core/validation/FormValidationEngine.h"

#include "core/documents/FieldFilling.h"
#include "core/validation/FormRuleRegistry.h"
#include "core/validation/GenericValidationRules.h"

#include <algorithm>
#include <array>
#include <set>

namespace orvane {

namespace {

FormValidationEngine::FormRuleTable standardFormRules()
{
    FormValidationEngine::FormRuleTable table;
    for (const auto& registration : FormRuleRegistry::registrations()) {
        // Runs the builder now, so validation later only looks up finished lists. The key is an
        // owned copy of the registration's view.
        table.insert_or_assign(std::string(registration.formID), registration.makeRules());
    }
    return table;
}

void appendIssues(const FormValidationRuleList& rules, const PDFFormField& field,
                  std::span<const PDFFormField> allFields, const FieldContexts& contexts,
                  std::vector<ValidationIssue>& issues)
{
    for (const auto& rule : rules) {
        auto found = rule->validateInContext(field, allFields, contexts);
        // The local result is about to be destroyed, so its issues are moved, after those already
        // gathered.
        issues.insert(issues.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    }
}

// Signatures and other kinds don't count as entries, so a signature alone does not stop a form
// from being blank.
bool isUserEntry(const PDFFormField& field)
{
    using Type = PDFFormField::Kind::Type;
    const Type type = field.kind.type;
    return !field.isReadOnly && (type == Type::text || type == Type::checkbox ||
                                 type == Type::radio || type == Type::choice);
}

// Forms whose rules are written for their current revisions: an older revision left blank may
// escape every one of them, and "No issues found" would then be false.
std::optional<std::string_view> blankCheckedFormName(const std::optional<std::string>& formID)
{
    // Ids must match exactly: "1040x" is not "1040" and gets no blank check.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> forms = {{
        {"w4", "W-4"},
        {"w9", "W-9"},
        {"1040", "1040"},
    }};
    for (const auto& [id, name] : forms) {
        if (formID && *formID == id) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

const FormValidationEngine& FormValidationEngine::shared()
{
    static const FormValidationEngine engine;
    return engine;
}

FormValidationEngine::FormValidationEngine()
    : FormValidationEngine(GenericValidationRules::all(), standardFormRules())
{
}

// Both tables are moved in because the lists hold unique_ptr rules, which cannot be copied.
FormValidationEngine::FormValidationEngine(FormValidationRuleList genericRules,
                                           FormRuleTable formRules)
    : m_genericRules(std::move(genericRules)), m_formRules(std::move(formRules))
{
}

std::vector<ValidationIssue>
FormValidationEngine::validate(std::span<const PDFFormField> fields,
                               const std::optional<std::string>& formID,
                               const FieldContexts& contexts) const
{
    std::vector<ValidationIssue> issues;
    // Several boxes may raise the same issue on one box (each filled signature of a page asks for
    // its empty date): it is listed once.
    std::set<std::string> seen;
    for (const auto& field : fields) {
        for (auto& issue : validateField(field, fields, formID, contexts)) {
            // The set copies the id before the issue is moved out, and the first occurrence keeps
            // its place.
            if (seen.insert(issue.id).second) {
                issues.push_back(std::move(issue));
            }
        }
    }
    const auto formName = blankCheckedFormName(formID);
    if (!issues.empty() || !formName) {
        return issues;
    }
    const auto first = std::find_if(fields.begin(), fields.end(), isUserEntry);
    const bool blank = std::all_of(fields.begin(), fields.end(), [](const PDFFormField& field) {
        return !isUserEntry(field) || !FieldFilling::isFilled(field);
    });
    // all_of is also true when there is no user entry at all, so the test on first both prevents a
    // false warning and guards the dereference. A "w9" with a read-only box followed by two empty
    // text boxes gets one warning, on the second box.
    if (first != fields.end() && blank) {
        issues.emplace_back(first->id, ValidationIssue::Severity::warning,
                            std::string(*formName) + std::string(blankFormMessageEnding));
    }
    return issues;
}

std::vector<ValidationIssue> FormValidationEngine::validateField(
    const PDFFormField& field, std::span<const PDFFormField> allFields,
    const std::optional<std::string>& formID, const FieldContexts& contexts) const
{
    std::vector<ValidationIssue> issues;
    // Read-only fields are never reported, but stay in allFields for the cross-field rules.
    if (field.isReadOnly) {
        return issues;
    }
    appendIssues(m_genericRules, field, allFields, contexts, issues);
    if (formID) {
        // An id without an entry is no error: the field keeps just its generic issues.
        if (const auto entry = m_formRules.find(*formID); entry != m_formRules.end()) {
            appendIssues(entry->second, field, allFields, contexts, issues);
        }
    }
    return issues;
}

void FormValidationEngine::registerFormRules(FormValidationRuleList rules, std::string formID)
{
    // Assigning over an existing entry destroys its old rule objects, so pointers taken from
    // formRules() to them must not be kept.
    m_formRules.insert_or_assign(std::move(formID), std::move(rules));
}

std::optional<ValidationIssue::Severity>
FormValidationEngine::worstSeverity(std::string_view fieldID,
                                    std::span<const ValidationIssue> issues)
{
    std::optional<ValidationIssue::Severity> worst;
    for (const auto& issue : issues) {
        // Severities compare by their enum order.
        if (issue.fieldID == fieldID && (!worst || issue.severity > *worst)) {
            worst = issue.severity;
        }
    }
    return worst;
}

} // namespace orvane
