#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormField.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

// What the page prints about each box (the heading of its section, the line labelling it), keyed
// by field id, as read with the page text when the form is opened; empty where no page text was
// read.
using FieldContexts = std::map<std::string, PDFFieldContext>;

// One check of a field's value. A rule never fails, never changes a field and keeps no mutable
// state, so one rule object serves every thread at once. It may report on another field's id
// (the signature-date rule reports empty date fields). `allFields` holds the field itself and
// the read-only fields too, in form order.
class FormValidationRule {
  public:
    virtual ~FormValidationRule() = default;
    virtual std::vector<ValidationIssue>
    validate(const PDFFormField& field, std::span<const PDFFormField> allFields) const = 0;
    // The same check knowing what the page prints about the boxes, which the engine calls; a rule
    // that reads it (whose box a section is for, what a row of boxes is labelled) overrides this.
    virtual std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                           std::span<const PDFFormField> allFields,
                                                           const FieldContexts& /*contexts*/) const
    {
        return validate(field, allFields);
    }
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
