/*
 * Checks filled-in form fields one at a time against keyword rules and builds the rule list for
 * each supported United States form. A rule picks its fields through matches(), which searches the
 * lower-cased display and field name, and returns either one issue for the field it was given or
 * an empty vector. The text rules decide from that field alone, or with its context, while the two
 * group rules also scan allFields to see whether another matching field already satisfies them.
 * The list functions at the end only choose keywords, messages, severities and whose box is meant.
 * Keywords therefore have to be lower case and decide on their own which boxes a message can land
 * on.
 */
#include "core/validation/USGovernmentRules.h"

#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

// Shared label test, so a group rule uses the same match for the field it reports on and for the
// fields it scans. Apart from "ein", which needs to stand free of letters, a keyword matches
// anywhere in the label: "name" also finds "trade name" and "surname".
bool matches(const PDFFormField& field, const std::vector<std::string>& keywords)
{
    return ops::containsAny(ops::combinedLabel(field), keywords);
}

// Copies both parts into a new string, so a rule's message does not depend on the storage behind
// formName. The message brings its own ": ", as in "DS-11" + ": Signature is required".
std::string prefixed(std::string_view formName, std::string_view message)
{
    return std::string(formName) + std::string(message);
}

} // namespace

// The keywords are owned strings here, so a caller may pass temporaries. An empty keyword list
// matches no field, which leaves the rule silent.
RequiredTextRuleUS::RequiredTextRuleUS(std::vector<std::string> ruleKeywords,
                                       std::string ruleMessage,
                                       ValidationIssue::Severity ruleSeverity, Person rulePerson)
    : keywords(std::move(ruleKeywords)), message(std::move(ruleMessage)), severity(ruleSeverity),
      person(rulePerson)
{
}

// Without contexts the filer test has only the field itself to go by. Callers that know the
// section headings should use validateInContext, or a filer rule can ask for a box that a heading
// assigns to someone else.
std::vector<ValidationIssue>
RequiredTextRuleUS::validate(const PDFFormField& field,
                             std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

// Each matching box is judged by itself: if "First name" and "Last name" both match and only one
// is filled, the other still gets the issue. Use AtLeastOneFilledRuleUS where one answer out of
// several is enough.
std::vector<ValidationIssue>
RequiredTextRuleUS::validateInContext(const PDFFormField& field, std::span<const PDFFormField>,
                                      const FieldContexts& contexts) const
{
    // A value of only spaces or line breaks counts as empty. The person test comes last and is
    // skipped for Person::anyone, so contexts matter only to filer rules and only for boxes that
    // are empty and match.
    if (ops::isText(field) && Text::trimmedOfWhiteSpaceAndLineBreaks(field.value).empty() &&
        matches(field, keywords) &&
        (person == Person::anyone || !validation::detail::namesAnotherPerson(field, contexts))) {
        return issueOn(field, severity, message);
    }
    return {};
}

NumericTextRuleUS::NumericTextRuleUS(std::vector<std::string> ruleKeywords, std::string ruleMessage)
    : keywords(std::move(ruleKeywords)), message(std::move(ruleMessage))
{
}

std::vector<ValidationIssue> NumericTextRuleUS::validate(const PDFFormField& field,
                                                         std::span<const PDFFormField>) const
{
    // Other kinds of field are passed over, so a checkbox whose label mentions "tax" is not asked
    // for a number.
    if (!ops::isText(field) || !matches(field, keywords)) {
        return {};
    }
    // Trimmed before the removals and not after, so "$ 5" keeps its inner space and fails.
    const auto number = Text::replaceAll(
        Text::replaceAll(Text::trimmedOfWhiteSpaceAndLineBreaks(field.value), "$", ""), ",", "");
    // An empty result is accepted, because a missing amount is not this rule's concern; a lone "$"
    // ends up here too. "$1,250.00" becomes "1250.00" and passes, while "none" does not parse and
    // gets the warning.
    if (!number.empty() && !Text::parseDouble(number)) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

AtLeastOneFilledRuleUS::AtLeastOneFilledRuleUS(std::vector<std::string> ruleKeywords,
                                               std::string ruleMessage,
                                               ValidationIssue::Severity ruleSeverity)
    : keywords(std::move(ruleKeywords)), message(std::move(ruleMessage)), severity(ruleSeverity)
{
}

// Unlike the text rules, this one does not look at the field's kind apart from signature widgets,
// so matching boxes of different kinds form one group.
std::vector<ValidationIssue>
AtLeastOneFilledRuleUS::validate(const PDFFormField& field,
                                 std::span<const PDFFormField> allFields) const
{
    // A field outside the group leaves before the scan, so the pass over allFields is made only
    // for matching fields.
    if (validation::detail::isSignatureWidget(field) || !matches(field, keywords)) {
        return {};
    }
    // The answer comes from allFields and not from field, so the list has to include the field
    // being checked. With an empty list nothing counts as filled and the issue is reported.
    const bool anyFilled =
        std::any_of(allFields.begin(), allFields.end(), [&](const PDFFormField& other) {
            // The keyword match stands last because it builds a lower-cased label for each field
            // it tests; unfilled fields never get that far.
            return !validation::detail::isSignatureWidget(other) && FieldFilling::isFilled(other) &&
                   matches(other, keywords);
        });
    if (anyFilled) {
        return {};
    }
    return issueOn(field, severity, message);
}

RequiredCheckboxGroupRuleUS::RequiredCheckboxGroupRuleUS(std::vector<std::string> ruleKeywords,
                                                         std::string ruleMessage,
                                                         ValidationIssue::Severity ruleSeverity)
    : keywords(std::move(ruleKeywords)), message(std::move(ruleMessage)), severity(ruleSeverity)
{
}

// The keywords alone define the group, not a shared field name. With "quarter" and "april" in the
// list, boxes labelled "Quarter 1" and "April, May, June" belong together, and selecting one
// clears the issue from both.
std::vector<ValidationIssue>
RequiredCheckboxGroupRuleUS::validate(const PDFFormField& field,
                                      std::span<const PDFFormField> allFields) const
{
    if (!ops::isCheckOrRadio(field) || !matches(field, keywords)) {
        return {};
    }
    const bool anySelected =
        std::any_of(allFields.begin(), allFields.end(), [&](const PDFFormField& box) {
            // The kind is tested as well as the value, so a text field in which someone typed the
            // selected value does not satisfy the group.
            return ops::isSelected(box) && ops::isCheckOrRadio(box) && matches(box, keywords);
        });
    if (anySelected) {
        return {};
    }
    return issueOn(field, severity, message);
}

// Both checks live in one rule so that their order is fixed. For a label naming both numbers,
// "12345678" has eight digits and gets only the routing message; "123456789" passes routing and
// then also the account range. The keywords are literals because the checks keep only views of
// them.
BankAccountRuleUS::BankAccountRuleUS(const std::string& prefix)
    : USNumberRule(
          {{USNumberKind::routing, {"routing"}, prefix + ": Routing number must be 9 digits"},
           {USNumberKind::account, {"account"}, prefix + ": Account number should be 4-17 digits"}},
          Severity::warning)
{
}

namespace USGovernmentRules {

// "permanent residence address" does not contain "permanent address", so both spellings are
// listed. "corporation" also occurs inside "country of incorporation", but the status rule looks
// only at checkboxes and radio buttons, so that text box stays out of its group. One filled FTIN,
// GIIN or EIN box clears the identification warning from the others.
FormValidationRuleList w8bene()
{
    return makeRuleList(
        RequiredTextRuleUS({"name of organization", "name of entity", "beneficial owner"},
                           "W-8BEN-E: Organization name is required"),
        RequiredTextRuleUS({"country of incorporation", "country of organization"},
                           "W-8BEN-E: Country of organization is required"),
        RequiredTextRuleUS({"permanent residence address", "permanent address"},
                           "W-8BEN-E: Permanent address is required"),
        AtLeastOneFilledRuleUS({"foreign tax identifying", "foreign tin", "ftin", "giin",
                                "u.s. taxpayer identifying", "ein"},
                               "W-8BEN-E: FTIN, GIIN, or U.S. taxpayer ID should be reviewed",
                               Severity::warning),
        RequiredCheckboxGroupRuleUS({"chapter 3 status", "chapter 4 status", "corporation",
                                     "partnership", "disregarded entity"},
                                    "W-8BEN-E: Entity status selection should be reviewed",
                                    Severity::warning),
        RequiredTextRuleUS({"signature", "sign here"}, "W-8BEN-E: Signature is required"));
}

// A form may carry separate boxes for the SSN and the EIN, and one of them is enough, hence the
// at-least-one rule instead of a required text. Rules without a severity argument report errors;
// only the transcript rule is lowered to a warning.
FormValidationRuleList f4506t()
{
    return makeRuleList(
        RequiredTextRuleUS({"name shown on tax return", "taxpayer name"},
                           "4506-T: Taxpayer name is required"),
        AtLeastOneFilledRuleUS(
            {"social security", "ssn", "employer identification", "ein", "taxpayer identification"},
            "4506-T: Taxpayer identification number is required"),
        RequiredTextRuleUS({"current address"}, "4506-T: Current address is required"),
        RequiredTextRuleUS({"transcript requested", "form number", "tax form number"},
                           "4506-T: Requested transcript/form number should be provided",
                           Severity::warning),
        RequiredTextRuleUS({"signature", "sign here"}, "4506-T: Signature is required"));
}

// The identification boxes are required one by one here, so each empty text box naming an SSN,
// ITIN or EIN gets its own error. "ein" matches in "SSN, ITIN, or EIN" because a space precedes it
// and no letter follows.
FormValidationRuleList ss4()
{
    return makeRuleList(
        RequiredTextRuleUS({"legal name of entity", "legal name"}, "SS-4: Legal name is required"),
        RequiredTextRuleUS({"responsible party"}, "SS-4: Responsible party is required"),
        RequiredTextRuleUS({"ssn", "itin", "ein"},
                           "SS-4: Responsible party taxpayer ID is required"),
        RequiredTextRuleUS({"mailing address", "street address"}, "SS-4: Address is required"),
        RequiredCheckboxGroupRuleUS(
            {"type of entity", "sole proprietor", "corporation", "partnership", "trust"},
            "SS-4: Entity type should be selected", Severity::warning),
        RequiredTextRuleUS({"signature", "applicant"},
                           "SS-4: Signature/applicant authorization should be reviewed",
                           Severity::warning));
}

// The name rule stays at Person::anyone, since on this return the employer is the one filing. The
// amount keywords are short on purpose of reach: "tax" also covers a label such as "Total taxes
// after adjustments". An empty amount passes, so no line is made mandatory by the numeric rule.
FormValidationRuleList f941()
{
    return makeRuleList(
        RequiredTextRuleUS({"employer identification", "ein"}, "941: EIN is required"),
        RequiredTextRuleUS({"name", "trade name"}, "941: Employer name is required"),
        RequiredTextRuleUS({"address"}, "941: Employer address is required"),
        RequiredCheckboxGroupRuleUS({"quarter", "january", "april", "july", "october"},
                                    "941: Quarter should be selected", Severity::warning),
        NumericTextRuleUS({"wages", "tips", "tax", "deposits", "balance due", "overpayment"},
                          "941: Amount fields should be numeric"),
        RequiredTextRuleUS({"signature", "sign here"}, "941: Signature is required"));
}

// Only the proprietor's name is an error; the business descriptions are warnings. An empty box
// labelled "Principal business name" would match both description rules and carry two warnings,
// because each rule reports independently.
FormValidationRuleList scheduleC()
{
    return makeRuleList(
        RequiredTextRuleUS({"name of proprietor", "proprietor"},
                           "Schedule C: Proprietor name is required"),
        RequiredTextRuleUS({"principal business", "business code"},
                           "Schedule C: Principal business or business code should be reviewed",
                           Severity::warning),
        RequiredTextRuleUS({"business name"}, "Schedule C: Business name should be reviewed",
                           Severity::warning),
        NumericTextRuleUS({"gross receipts", "returns and allowances", "expenses", "cost of goods",
                           "net profit", "loss"},
                          "Schedule C: Amount fields should be numeric"));
}

// The bare keyword "name" reaches nearly any name box, so the filer restriction is what keeps the
// error off boxes that name another person. Old and new address are separate rules so that each
// missing one gets its own message.
FormValidationRuleList f8822()
{
    return makeRuleList(
        RequiredTextRuleUS({"name", "taxpayer name"}, "8822: Taxpayer name is required",
                           Severity::error, RequiredTextRuleUS::Person::filer),
        AtLeastOneFilledRuleUS({"social security", "ssn", "employer identification", "ein"},
                               "8822: Taxpayer ID should be provided", Severity::warning),
        RequiredTextRuleUS({"old address"}, "8822: Old address is required"),
        RequiredTextRuleUS({"new address"}, "8822: New address is required"),
        RequiredTextRuleUS({"signature", "sign here"}, "8822: Signature is required"));
}

// One identification number suffices, but its absence is an error here, not a warning. "year"
// matches inside "years" as well, so a plural column heading is covered.
FormValidationRuleList f2848()
{
    return makeRuleList(
        RequiredTextRuleUS({"taxpayer name", "name and address"},
                           "2848: Taxpayer name/address is required"),
        AtLeastOneFilledRuleUS({"taxpayer identification", "ssn", "ein"},
                               "2848: Taxpayer identification number is required"),
        RequiredTextRuleUS({"representative", "name and address"},
                           "2848: Representative information is required"),
        RequiredTextRuleUS({"tax form number", "tax matter", "year"},
                           "2848: Tax matters and years should be reviewed", Severity::warning),
        RequiredTextRuleUS({"signature", "sign here"}, "2848: Signature is required"));
}

// The name keywords would also find boxes for other people, so that rule is limited to the filer.
// The birth date and address rules are not limited and therefore only warn. With formName "I-130"
// the first message reads "I-130: Legal name fields are required".
FormValidationRuleList immigration(std::string_view formName)
{
    return makeRuleList(
        RequiredTextRuleUS({"family name", "last name", "given name", "first name"},
                           prefixed(formName, ": Legal name fields are required"), Severity::error,
                           RequiredTextRuleUS::Person::filer),
        RequiredTextRuleUS({"date of birth", "birth date"},
                           prefixed(formName, ": Date of birth is required"), Severity::warning),
        RequiredTextRuleUS({"mailing address", "physical address", "address"},
                           prefixed(formName, ": Address should be reviewed"), Severity::warning),
        AtLeastOneFilledRuleUS(
            {"alien registration", "a-number", "uscis online account", "passport number",
             "travel document"},
            prefixed(formName, ": Immigration identity number should be reviewed"),
            Severity::warning),
        RequiredTextRuleUS({"signature", "sign here"},
                           prefixed(formName, ": Signature is required")));
}

// As "name" alone already matches the two longer keywords, the filer restriction does the
// narrowing. Either an SSN or a VA file number removes the identification warning from both boxes.
FormValidationRuleList va(std::string_view formName)
{
    return makeRuleList(
        RequiredTextRuleUS({"veteran name", "claimant name", "name"},
                           prefixed(formName, ": Name is required"), Severity::error,
                           RequiredTextRuleUS::Person::filer),
        AtLeastOneFilledRuleUS({"social security", "ssn", "va file number"},
                               prefixed(formName, ": SSN or VA file number should be reviewed"),
                               Severity::warning),
        RequiredTextRuleUS({"date of birth"},
                           prefixed(formName, ": Date of birth should be reviewed"),
                           Severity::warning),
        RequiredTextRuleUS({"signature", "sign here"},
                           prefixed(formName, ": Signature is required")));
}

// Name, birth date, birthplace and SSN are all limited to the filer, because the same details can
// be asked about another person, whose empty boxes must not be reported. The signature rule has no
// such limit. The SSN rule looks at each box alone, so a filled one does not excuse an empty one.
FormValidationRuleList passport(std::string_view formName)
{
    return makeRuleList(
        RequiredTextRuleUS({"surname", "last name", "given name", "first name"},
                           prefixed(formName, ": Applicant name is required"), Severity::error,
                           RequiredTextRuleUS::Person::filer),
        RequiredTextRuleUS({"date of birth"}, prefixed(formName, ": Date of birth is required"),
                           Severity::error, RequiredTextRuleUS::Person::filer),
        RequiredTextRuleUS({"place of birth"},
                           prefixed(formName, ": Place of birth should be reviewed"),
                           Severity::warning, RequiredTextRuleUS::Person::filer),
        RequiredTextRuleUS({"social security", "ssn"},
                           prefixed(formName, ": SSN should be reviewed"), Severity::warning,
                           RequiredTextRuleUS::Person::filer),
        RequiredTextRuleUS({"signature", "sign here"},
                           prefixed(formName, ": Signature is required")));
}

} // namespace USGovernmentRules

} // namespace orvane
