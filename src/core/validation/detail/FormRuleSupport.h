#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "core/validation/FormValidationRule.h"
#include "core/validation/ValidationIssue.h"

// Pieces several per-form rule sets share: one-issue results, the signature-widget test and the
// "one box of a group" checks.
namespace orvane::validation::detail {

using FieldTest = std::function<bool(const PDFFormField&)>;

// A list holding one issue about `field`.
std::vector<ValidationIssue> issueOn(const PDFFormField& field, ValidationIssue::Severity severity,
                                     std::string_view message);

// The trimmed value (spaces and tabs) of a text field whose label holds one of `keywords`; none
// when the field is no text field or its label holds none of them.
std::optional<std::string> ownedTextValue(const PDFFormField& field,
                                          std::span<const std::string_view> keywords);

// Whether a rule about the given profile fields owns the field. A field the curated data binds
// knows which box it is: the rule owns it exactly when its binding is one of `profileFieldIDs`
// (so the employer's name, the spouse's boxes and the apartment number are not the taxpayer's
// required name, SSN or address). Any other field is owned by the rule's label test.
bool ownsField(const PDFFormField& field, std::span<const std::string_view> profileFieldIDs,
               bool ownedByLabel);

// A box the curated data does not bind whose label, or the heading of the section it sits in
// (from `contexts`), names a person other than the filer (a spouse, parent, child, preparer, …):
// a rule about the filer's own name, birth or number never asks for it.
bool namesAnotherPerson(const PDFFormField& field, const FieldContexts& contexts = {});

// ownedTextValue with the binding test of ownsField.
std::optional<std::string> ownedTextValue(const PDFFormField& field,
                                          std::span<const std::string_view> keywords,
                                          std::span<const std::string_view> profileFieldIDs);

// A signature widget never holds a value, so no rule asks one to be filled or counts it as a
// field that could be.
bool isSignatureWidget(const PDFFormField& field);

// Filing-status style groups: the group is every field of `allFields` passing `isMember`, and only
// its first member reports, so one problem gives one issue. An error with `noneMessage` when no
// member is selected, with `manyMessage` when two or more are; nothing for other fields.
std::vector<ValidationIssue> singleSelectionIssues(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldTest& isMember,
                                                   std::string_view noneMessage,
                                                   std::string_view manyMessage);

// Some check box or radio button labelled "married filing jointly" is selected.
bool isJointReturn(std::span<const PDFFormField> allFields);

// Whether an empty number box is asked for: the filer's own always; another person's (by its
// label, name, printed line or section) only the spouse's on a joint return, as a single filer has
// no spouse's number and a return without dependents none of theirs.
bool numberIsAskedFor(const PDFFormField& field, std::span<const PDFFormField> allFields,
                      const FieldContexts& contexts);

// The 1040 family's signature checks. An error when a field (not a signature widget) whose label
// holds one of `keywords` is empty.
std::vector<ValidationIssue> requiredSignatureIssues(const PDFFormField& field,
                                                     std::span<const std::string_view> keywords,
                                                     std::string_view message);
// An error when a field (not a signature widget) labelled with "spouse" and "signature" is empty
// on a joint return.
std::vector<ValidationIssue> spouseSignatureIssues(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   std::string_view message);

} // namespace orvane::validation::detail
