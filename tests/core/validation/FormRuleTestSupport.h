#pragma once

#include "core/documents/PDFFormField.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/FormValidationRule.h"
#include "core/validation/ValidationIssue.h"
#include "support/FieldRecordBuilder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

// Fixtures shared by the per-form rule tests: fields with the official forms' machine names, and
// a runner that applies one rule list to every editable field the way the engine does.
namespace orvane::formrules {

using Severity = ValidationIssue::Severity;
using Kind = PDFFormField::Kind;

struct Found {
    std::string fieldID;
    Severity severity = Severity::info;
    std::string message;
    bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Found& found)
{
    return out << "{" << found.fieldID << ", " << static_cast<int>(found.severity) << ", \""
               << found.message << "\"}";
}

// The official forms' fields are named positionally: id, machine name, label, then value.
inline PDFFormField field(std::string id, std::string fieldName, std::string displayName,
                          std::string value = "", Kind kind = Kind::text(),
                          std::int64_t pageIndex = 0)
{
    return test::fieldRecord({.id = std::move(id),
                              .fieldName = std::move(fieldName),
                              .displayName = std::move(displayName),
                              .value = std::move(value),
                              .kind = std::move(kind),
                              .pageIndex = pageIndex});
}

inline PDFFormField box(std::string id, std::string fieldName, std::string displayName,
                        bool selected, std::int64_t pageIndex = 0)
{
    return field(std::move(id), std::move(fieldName), std::move(displayName),
                 selected ? "Yes" : "Off", Kind::checkbox(), pageIndex);
}

inline PDFFormField withValue(PDFFormField changed, std::string value)
{
    changed.value = std::move(value);
    return changed;
}

inline PDFFormField withPage(PDFFormField changed, std::int64_t pageIndex)
{
    changed.pageIndex = pageIndex;
    return changed;
}

inline PDFFormField withKind(PDFFormField changed, Kind kind)
{
    changed.kind = std::move(kind);
    return changed;
}

inline std::vector<Found> found(const std::vector<ValidationIssue>& issues)
{
    std::vector<Found> result;
    for (const auto& issue : issues) {
        result.push_back({issue.fieldID, issue.severity, issue.message});
    }
    return result;
}

// The engine the application uses, with no generic rules and `rules` registered for one form.
inline FormValidationEngine engineWith(FormValidationRuleList rules)
{
    FormValidationEngine::FormRuleTable table;
    table.emplace("form", std::move(rules));
    return FormValidationEngine({}, std::move(table));
}

// The rule list on every editable field, as the engine runs it: field order, then rule order.
inline std::vector<Found> runRules(FormValidationRuleList rules,
                                   std::span<const PDFFormField> fields)
{
    return found(engineWith(std::move(rules)).validate(fields, std::string("form")));
}

// The one rule at `index` of a list, as a list of its own.
inline FormValidationRuleList pick(FormValidationRuleList list, std::size_t index)
{
    FormValidationRuleList picked;
    picked.push_back(std::move(list.at(index)));
    return picked;
}

struct Case {
    std::string name;
    std::vector<PDFFormField> fields;
    std::vector<Found> expected;
};

inline void runCases(FormValidationRuleList rules, const std::vector<Case>& cases)
{
    const FormValidationEngine engine = engineWith(std::move(rules));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(engine.validate(c.fields, std::string("form"))), c.expected);
    }
}

} // namespace orvane::formrules
