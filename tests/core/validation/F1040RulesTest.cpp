/*
 * Checks the rules for Form 1040 by running them over small hand-made lists of PDF fields and
 * comparing the findings, each made of a field id, a severity and a message. The table tests pass
 * one rule, or two related ones, to runCases, where each row gives a title, the fields and the
 * findings expected. Two tests go through the shared FormValidationEngine instead, to show how the
 * form's rules combine with the generic ones. Rules recognise fields by label, machine name, kind
 * and page, so the fixtures copy the naming pattern of the form and vary one trait at a time.
 */
#include "core/validation/F1040Rules.h"

#include "FormRuleTestSupport.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/USGovernmentRules.h"

namespace orvane {
namespace {

using namespace formrules;

// Machine names are built as one of these prefixes plus a leaf. The prefix is only text: the page
// a field lies on is passed separately, as a zero-based index.
constexpr auto page1 = "topmostSubform[0].Page1[0].";
constexpr auto page2 = "topmostSubform[0].Page2[0].";

Found nameRequired(const std::string& id)
{
    return {id, Severity::error, "1040: Name is required"};
}

// The page argument changes only the page index, while the name keeps its Page1 prefix. This lets
// a case move the field to the second page without changing anything else about it.
PDFFormField firstName(std::string value, std::int64_t page = 0)
{
    return field("first", std::string(page1) + "f1_04[0]", "Your first name and middle initial",
                 std::move(value), Kind::text(), page);
}

// The status appears in the label after "Filing Status - ", and the leaf tells apart the boxes of
// one group, such as c1_3[0] and c1_3[1].
PDFFormField filingStatus(std::string id, std::string leaf, std::string status, bool selected)
{
    return box(std::move(id), std::string(page1) + "FilingStatus_ReadOrder[0]." + leaf,
               "Filing Status - " + status, selected);
}

TEST(F1040Rules, NameOnTheFirstPage)
{
    const auto spouseLast =
        field("spouseLast", std::string(page1) + "f1_08[0]", "Spouse's last name");
    // An empty value and one of only spaces or tabs are both reported. The two f1_01[0] cases
    // differ in their label: when it asks for the spouse's name the field is left alone, and when
    // it is empty the machine name is enough to make the field required. The page index decides
    // too, since the same field with index 1 gives no finding although its name still says Page1.
    runCases(
        makeRuleList(F1040NameRule{}),
        {
            {"empty first name on page 1", {firstName("")}, {nameRequired("first")}},
            {"spaces only", {firstName(" \t ")}, {nameRequired("first")}},
            {"the same field on page 2", {firstName("", 1)}, {}},
            {"filled", {firstName("Ada M")}, {}},
            // Another person's name is not the filer's required name.
            {"spouse's last name", {spouseLast}, {}},
            {"the spouse's name box of a separate return",
             {field("mfs", std::string(page1) + "f1_01[0]",
                    "If you checked the MFS box, enter the name of your spouse.")},
             {}},
            {"machine name f1_01 alone",
             {field("n", std::string(page1) + "f1_01[0]", "")},
             {nameRequired("n")}},
            {"a choice list is no text field", {withKind(firstName(""), Kind::choice({"A"}))}, {}},
        });
}

TEST(F1040Rules, SocialSecurityNumbersAreRequiredAsNineDigits)
{
    // Own, spouse and dependent numbers all get the id ssn, so the two expected findings below
    // serve every case. Only label, name and value vary.
    const auto ssn = [](std::string value, std::string label = "Your social security number",
                        std::string name = "f1_09[0]") {
        return field("ssn", std::string(page1) + name, std::move(label), std::move(value));
    };
    const auto spouse = [&](std::string value) {
        return ssn(std::move(value), "Spouse's social security number");
    };
    // This box comes after the spouse's number in the field lists, so the rule has to look through
    // the whole list before it can tell whether the return is joint.
    const auto joint = filingStatus("mfj", "c1_1[1]", "Married filing jointly", true);
    const Found required{"ssn", Severity::error, "1040: SSN is required"};
    const Found format{"ssn", Severity::error, "1040: SSN format must be xxx-xx-xxxx"};
    // Spaces around the number are ignored, but inside it only hyphens are accepted: "123 45 6789"
    // has nine digits and still fails. Whether a number may be empty depends on whose it is, while
    // a wrong format is reported for the filer, the spouse and a dependent alike. In the case
    // named by its field, only the machine name says Dependent, and that is enough to keep the row
    // optional even on a joint return.
    runCases(makeRuleList(F1040SSNRule{}),
             {
                 {"empty own SSN", {ssn("")}, {required}},
                 {"nine digits", {ssn("123456789")}, {}},
                 {"both hyphens", {ssn(" 123-45-6789 ")}, {}},
                 {"spaces between groups", {ssn("123 45 6789")}, {format}},
                 {"eight digits", {ssn("12345678")}, {format}},
                 {"three digits in one box of a split number",
                  {withValue(field("ssn", std::string(page1) + "SSN_ReadOrder[0].f1_06[0]",
                                   "Social Security Number - 1"),
                             "123")},
                  {format}},
                 // A single filer has no spouse's number; a joint return needs it.
                 {"empty spouse SSN on a single return", {spouse("")}, {}},
                 {"empty spouse SSN on a joint return", {spouse(""), joint}, {required}},
                 {"a spouse SSN of eight digits", {spouse("12345678")}, {format}},
                 // A return without dependents leaves their rows empty; the rewritten 1040 names
                 // one row only by its machine name.
                 {"empty dependent SSN", {ssn("", "Dependent SSN or ATIN")}, {}},
                 {"empty dependent SSN named by its field",
                  {ssn("", "(2) Social security number_here", "DependentSSN[3]"), joint},
                  {}},
                 {"a dependent SSN of eight digits",
                  {ssn("12345678", "Dependent SSN or ATIN")},
                  {format}},
             });
}

TEST(F1040Rules, SplitSSNBoxIsLeftToTheFormRule)
{
    auto segment = field("seg", std::string(page1) + "SSN_ReadOrder[0].f1_06[0]",
                         "Social Security Number - 1", "123");
    // The box takes three characters, so it can hold the first group of a number but never all
    // nine digits.
    segment.maxLength = 3;
    const std::vector<PDFFormField> fields = {segment};
    // The full engine runs here, yet the form's own message is the only one expected: the generic
    // SSN rule has to stay silent on a box that holds part of a number.
    EXPECT_EQ(
        found(FormValidationEngine::shared().validate(fields, "1040")),
        (std::vector<Found>{{"seg", Severity::error, "1040: SSN format must be xxx-xx-xxxx"}}));
}

TEST(F1040Rules, FilingStatusReportsOnceOnTheFirstBox)
{
    // The three flags follow the order of the boxes, so the box with the id single is always the
    // first of the group. Findings for the whole group are expected there.
    const auto group = [](bool single, bool joint, bool separate) {
        return std::vector<PDFFormField>{
            filingStatus("single", "c1_3[0]", "Single", single),
            filingStatus("joint", "c1_3[1]", "Married filing jointly", joint),
            filingStatus("separate", "c1_3[2]", "Married filing separately (MFS)", separate),
        };
    };
    // The value is set directly because the selected flag cannot express this spelling. A
    // lower-case yes does not count as a selection, so the group is treated as having none.
    auto lowerYes = group(false, false, false);
    lowerYes[1].value = "yes";
    // Changing only the kind shows that radio buttons are grouped and counted in the same way as
    // check boxes.
    auto radios = group(false, false, false);
    for (auto& member : radios) {
        member.kind = Kind::radio("FilingStatus");
    }
    auto withLooseBox = group(false, true, false);
    withLooseBox.insert(withLooseBox.begin(), box("loose", std::string(page1) + "c1_9[0]",
                                                  "Check if your filing status", false));
    // The group must have exactly one selected box. Zero and two selections give different
    // messages but land on the same box: with joint and separate both selected, the finding still
    // names single, which is not selected itself. One finding stands for the group, not one for
    // each box.
    runCases(makeRuleList(F1040FilingStatusRule{}),
             {
                 {"none selected",
                  group(false, false, false),
                  {{"single", Severity::error, "1040: Filing status must be selected"}}},
                 {"one selected", group(false, true, false), {}},
                 {"two selected",
                  group(false, true, true),
                  {{"single", Severity::error, "1040: Only one filing status should be selected"}}},
                 {"lower-case yes is not selected",
                  lowerYes,
                  {{"single", Severity::error, "1040: Filing status must be selected"}}},
                 {"radio buttons count as boxes",
                  radios,
                  {{"single", Severity::error, "1040: Filing status must be selected"}}},
                 {"a box merely mentioning filing status is ignored", withLooseBox, {}},
             });
}

TEST(F1040Rules, EmptyAddressLinesAreRequired)
{
    // The lines share the Address_ReadOrder part of the machine name, so the cases differ only in
    // leaf, label and value.
    const auto line = [](std::string id, std::string leaf, std::string label, std::string value) {
        return field(std::move(id), std::string(page1) + "Address_ReadOrder[0]." + leaf,
                     std::move(label), std::move(value));
    };
    // An empty apartment number is reported as an error just like any other address line, so the
    // rule has no notion of an optional line.
    runCases(
        makeRuleList(F1040AddressRule{}),
        {
            {"empty apartment number",
             {line("apt", "f1_11[0]", "Apt. no.", "")},
             {{"apt", Severity::error, "1040: Address field is required"}}},
            {"filled home address", {line("home", "f1_10[0]", "Home address", "1 Main St")}, {}},
            {"state also matches estate",
             {line("estate", "f1_99[0]", "Estate name", "")},
             {{"estate", Severity::error, "1040: Address field is required"}}},
        });
}

TEST(F1040Rules, IncomeLinesMustBeNumeric)
{
    const auto wages = [](std::string value) {
        return field("wages", std::string(page1) + "f1_28[0]", "1a Wages, salaries, tips",
                     std::move(value));
    };
    const Found numeric{"wages", Severity::warning, "1040: This field expects a numeric value"};
    // A dollar sign, thousands commas, decimals and a leading minus are all accepted as numeric.
    // An empty line gives no finding, as this rule checks the form of an amount and not its
    // presence, and text such as N/A gives a warning rather than an error.
    runCases(makeRuleList(F1040IncomeLineRule{}),
             {
                 {"dollars with commas", {wages("$52,000.00")}, {}},
                 {"negative amount", {wages("-150")}, {}},
                 {"not a number", {wages("N/A")}, {numeric}},
                 {"empty", {wages("")}, {}},
             });
}

TEST(F1040Rules, TypedSignaturesAreRequiredTheSpouseOnlyOnAJointReturn)
{
    // The kind is a parameter so that the same field can be tried both as typed text and as a
    // signature widget. The last argument, 1, places it on the second page.
    const auto yours = [](std::string value, Kind kind = Kind::text()) {
        return field("sig", std::string(page2) + "f2_33[0]", "Your signature", std::move(value),
                     std::move(kind), 1);
    };
    const auto spouse = [](std::string value, Kind kind = Kind::text()) {
        return field("spouseSig", std::string(page2) + "f2_35[0]",
                     "Spouse's signature. If a joint return, both must sign.", std::move(value),
                     std::move(kind), 1);
    };
    // It takes the raw value instead of a flag, so that cases can try Yes, Off and yes on an
    // otherwise identical box.
    const auto joint = [](std::string value) {
        return withValue(filingStatus("joint", "c1_3[1]", "Married filing jointly", false),
                         std::move(value));
    };
    const Found yoursRequired{"sig", Severity::error, "1040: Signature is required"};
    const Found spouseRequired{"spouseSig", Severity::error,
                               "1040: Spouse signature required for joint filing"};
    // Both rules run on every case, so each expected list also shows that the other rule stays
    // silent. With Yes selected and the spouse's line empty, only the spouse's finding appears,
    // which means that the filer's rule does not take "Spouse's signature" for its own field. A
    // signature widget is skipped by both rules even when its value is empty. The spouse's line is
    // required only when the joint box holds exactly Yes.
    runCases(
        makeRuleList(F1040SignatureRule{}, F1040SpouseSignatureRule{}),
        {
            {"empty typed signature", {yours("")}, {yoursRequired}},
            {"signed", {yours("Ada Lovelace")}, {}},
            {"a signature widget is never asked for a value", {yours("", Kind::signature())}, {}},
            {"joint return, spouse has not signed", {joint("Yes"), spouse("")}, {spouseRequired}},
            {"joint return, spouse signed", {joint("Yes"), spouse("Bo Lovelace")}, {}},
            {"not a joint return", {joint("Off"), spouse("")}, {}},
            {"lower-case yes is not selected", {joint("yes"), spouse("")}, {}},
            {"spouse's signature widget on a joint return",
             {joint("Yes"), spouse("", Kind::signature())},
             {}},
        });
}

TEST(F1040Rules, RefundRoutingAndAccount)
{
    const auto routing = [](std::string value) {
        return field("routing", std::string(page2) + "RoutingNo[0].f2_29[0]", "Routing number",
                     std::move(value), Kind::text(), 1);
    };
    const auto account = [](std::string value) {
        return field("account", std::string(page2) + "AccountNo[0].f2_31[0]", "Account number",
                     std::move(value), Kind::text(), 1);
    };
    // The label names both numbers, so one value can be a fitting account number and still fail as
    // a routing number.
    const auto both = [](std::string value) {
        return field("both", std::string(page2) + "f2_30[0]", "Routing and account number",
                     std::move(value), Kind::text(), 1);
    };
    const std::string routingMessage = "1040: Routing number must be 9 digits";
    const std::string accountMessage = "1040: Account number should be 4-17 digits";
    // A routing number must be nine digits with nothing between them, so 123-456-789 is reported.
    // For an account only the digits count: AC-12345 67890-123456 is 21 characters long but has 5
    // + 5 + 6 digits, which lies within 4 to 17. Ten digits in the combined field fit an account
    // but not a routing number, which leaves one warning. Empty fields pass, as refund details are
    // not required here.
    runCases(makeRuleList(BankAccountRuleUS("1040")),
             {
                 {"eight routing digits",
                  {routing("12345678")},
                  {{"routing", Severity::warning, routingMessage}}},
                 {"nine routing digits", {routing("123456789")}, {}},
                 {"hyphenated routing number",
                  {routing("123-456-789")},
                  {{"routing", Severity::warning, routingMessage}}},
                 {"empty routing number", {routing("")}, {}},
                 {"three account digits",
                  {account("123")},
                  {{"account", Severity::warning, accountMessage}}},
                 {"eighteen account digits",
                  {account("123456789012345678")},
                  {{"account", Severity::warning, accountMessage}}},
                 {"letters and separators around seventeen digits",
                  {account("AC-12345 67890-123456")},
                  {}},
                 {"empty account number", {account("")}, {}},
                 {"routing and account, nine digits", {both("123456789")}, {}},
                 {"routing and account, ten digits: only the routing warning",
                  {both("1234567890")},
                  {{"both", Severity::warning, routingMessage}}},
             });
}

TEST(F1040Rules, GenericIssuesComeFirstInTheEngine)
{
    // One field hit by the generic SSN rule and then the form's own: generic issues come first.
    const std::vector<PDFFormField> fields = {
        field("ssn", std::string(page1) + "f1_06[0]", "Your social security number", "12-34"),
        firstName(""),
    };
    // The value 12-34 has four digits, so the generic rule and the form's rule both report it, and
    // neither suppresses the other. The lists are compared in order, so a change in the sequence
    // of rules fails this test even when the same issues are found.
    EXPECT_EQ(found(FormValidationEngine::shared().validate(fields, "1040")),
              (std::vector<Found>{
                  {"ssn", Severity::error, "SSN must be 9 digits (xxx-xx-xxxx)"},
                  {"ssn", Severity::error, "1040: SSN format must be xxx-xx-xxxx"},
                  {"first", Severity::error, "1040: Name is required"},
              }));
}

} // namespace
} // namespace orvane
