#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/validation/FormValidationRule.h"

namespace orvane {

// The rules of Form W-9, request for taxpayer identification number. Fields are found by label
// keywords and by the leaf names of the official form ("f1_01" line 1, "c1_1[0]".."c1_1[6]" the
// tax classification boxes, "f1_11".."f1_15" the SSN and EIN segments). Group rules report once,
// on the group's first field. None keeps state.

namespace W9Rules {
// The part of the field name after its last ".", lower-cased: "...Page1[0].f1_01[0]" gives
// "f1_01[0]".
std::string w9Leaf(const PDFFormField& field);
// The leaf without a trailing "[n]" equals one of `leaves` (lower case): "F1_01[3]" is "f1_01".
bool hasW9Leaf(const PDFFormField& field, std::span<const std::string_view> leaves);
// The leaf, index included, equals one of `leaves`: "c1_1[5]" is only "c1_1[5]".
bool hasW9LeafWithIndex(const PDFFormField& field, std::span<const std::string_view> leaves);
// One of the two lines of the official form's address block.
bool isW9AddressField(const PDFFormField& field);
} // namespace W9Rules

class W9Line1NameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-9 Line 1: Name is required";
    static constexpr std::array<std::string_view, 3> keywords = {"line 1", "name as shown",
                                                                 "name (as"};
    static constexpr std::array<std::string_view, 1> leaves = {"f1_01"};
    // A line 1 field by label or leaf, of any kind.
    static bool isLine1(const PDFFormField& field);
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Line 2 is optional, but repeating the line 1 name there (ignoring case and surrounding spaces)
// is a mistake.
class W9Line2BusinessNameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-9 Line 2: Business name should differ from Line 1 name";
    static constexpr std::array<std::string_view, 3> keywords = {"line 2", "business name",
                                                                 "disregarded entity"};
    static constexpr std::array<std::string_view, 1> leaves = {"f1_02"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Exactly one federal tax classification box; the first box of the group reports.
class W9TaxClassificationRule final : public FormValidationRule {
  public:
    static constexpr std::string_view noneMessage = "W-9: Select a federal tax classification";
    static constexpr std::string_view manyMessage =
        "W-9: Only one tax classification should be selected";
    static constexpr std::array<std::string_view, 10> keywords = {
        "individual", "c corporation",     "s corporation", "partnership",        "trust/estate",
        "llc",        "limited liability", "exempt payee",  "tax classification", "federal tax"};
    static constexpr std::array<std::string_view, 7> boxes = {
        "c1_1[0]", "c1_1[1]", "c1_1[2]", "c1_1[3]", "c1_1[4]", "c1_1[5]", "c1_1[6]"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Every address-like text field is required on its own.
class W9AddressRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-9: Address field is required";
    static constexpr std::array<std::string_view, 6> keywords = {"line 5", "line 6", "address",
                                                                 "city",   "state",  "zip"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// One filled segment of the SSN or of the EIN is enough; while all are empty the first segment
// reports. Part I asks for one number: with both filled the first segment warns. The number's
// format is left to the generic rules. Signature widgets are never segments.
class W9TINRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-9: SSN or EIN must be provided";
    static constexpr std::string_view bothMessage = "W-9: Enter either an SSN or an EIN, not both";
    static constexpr std::array<std::string_view, 2> ssnKeywords = {"social security", "ssn"};
    static constexpr std::array<std::string_view, 2> einKeywords = {"employer identification",
                                                                    "ein"};
    static constexpr std::array<std::string_view, 3> ssnLeaves = {"f1_11", "f1_12", "f1_13"};
    static constexpr std::array<std::string_view, 2> einLeaves = {"f1_14", "f1_15"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The part II signature. A signature widget holds no value, so only a typed signature (a text
// field) can be asked for. No date field is read.
class W9SignatureDateRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-9 Part II: Signature is required";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The selected LLC box asks for the classification letter; the error stands on each empty letter
// field.
class W9LLCClassificationRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-9: LLC tax classification letter is required when LLC is selected";
    static constexpr std::array<std::string_view, 1> llcBox = {"c1_1[5]"};
    static constexpr std::array<std::string_view, 1> letterLeaves = {"f1_03"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace W9Rules {
// Line 1, line 2, tax classification, address, TIN, signature, LLC letter.
FormValidationRuleList all();
} // namespace W9Rules

} // namespace orvane
