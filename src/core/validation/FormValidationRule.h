#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

// One check of a field's value. A rule never fails, never changes a field and keeps no mutable
// state, so one rule object serves every thread at once. It may report on another field's id
// (the signature-date rule reports empty date fields). `allFields` holds the field itself and
// the read-only fields too, in form order.
class FormValidationRule {
  public:
    virtual ~FormValidationRule() = default;
    virtual std::vector<ValidationIssue>
    validate(const PDFFormField& field, std::span<const PDFFormField> allFields) const = 0;
};

using FormValidationRuleList = std::vector<std::unique_ptr<const FormValidationRule>>;

// Builds a list from rule values: `makeRuleList(RuleA{}, RuleB{"keywords", ...})`.
template <typename... Rules> FormValidationRuleList makeRuleList(Rules&&... rules)
{
    FormValidationRuleList list;
    list.reserve(sizeof...(Rules));
    (list.push_back(std::make_unique<const std::decay_t<Rules>>(std::forward<Rules>(rules))), ...);
    return list;
}

} // namespace orvane
