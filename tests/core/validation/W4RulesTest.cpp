/*
 * Checks the W-4 rules against small hand-built forms. Most tests put one rule in a list and run
 * it over named cases, each pairing a set of fields with the exact findings expected: field id,
 * severity and message. The rules recognise boxes by label, field name and page, and several of
 * them weigh one box against others on the same form, such as a signature against its date. The
 * last test runs the whole list together to show that the rules do not add findings to one
 * another.
 */
#include "core/validation/W4Rules.h"

#include "FormRuleTestSupport.h"

namespace orvane {
namespace {

using namespace formrules;

constexpr auto page1 = "topmostSubform[0].Page1[0].";

// The page index counts from zero and is independent of the name prefix, which says Page1 whatever
// index is passed. A case that moves a box to another page thus changes the index alone.
PDFFormField onPage1(std::string id, std::string leaf, std::string label, std::string value,
                     Kind kind = Kind::text(), std::int64_t page = 0)
{
    return field(std::move(id), std::string(page1) + leaf, std::move(label), std::move(value),
                 std::move(kind), page);
}

// The word "name" in a label is enough on the first page, as "Other name used" shows, but the
// employer's name is excluded. "Line A" holds no such word and is found by its leaf f1_1[0]. That
// leaf has to match as a whole: f1_10[0] and f1_14[0] begin with the same characters, and a prefix
// match would demand a name in the deductions and EIN boxes.
TEST(W4Rules, Step1aNameOnTheFirstPage)
{
    const auto first = [](std::int64_t page) {
        return onPage1("first", "Step1a[0].f1_01[0]", "Step 1(a) First name and middle initial", "",
                       Kind::text(), page);
    };
    runCases(makeRuleList(W4Step1aNameRule{}),
             {
                 {"empty on page 1",
                  {first(0)},
                  {{"first", Severity::error, "W-4 Step 1(a): Name is required"}}},
                 {"empty on page 2", {first(1)}, {}},
                 {"filled", {withValue(first(0), "Ada")}, {}},
                 {"any name on page 1",
                  {onPage1("other", "f1_30[0]", "Other name used", "")},
                  {{"other", Severity::error, "W-4 Step 1(a): Name is required"}}},
                 {"the employer's name is not the employee's",
                  {onPage1("employer", "f1_12[0]", "Employer's name and address", "")},
                  {}},
                 {"the old form's name field by its leaf",
                  {onPage1("leaf", "f1_1[0]", "Line A", "")},
                  {{"leaf", Severity::error, "W-4 Step 1(a): Name is required"}}},
                 {"a longer leaf is another field",
                  {onPage1("deductions", "f1_10[0]", "Step 4(b) Deductions", ""),
                   onPage1("ein", "f1_14[0]", "Employer identification number (EIN)", ""),
                   onPage1("line", "f1_21[0]", "Line B", "")},
                  {}},
             });
}

// Both hyphens are optional, separately, but they must stand after the third and fifth digits:
// "12-345-6789" has nine digits and still fails. An empty box gets the required message, not the
// format one, so the filer sees one error for it.
TEST(W4Rules, Step1bSocialSecurityNumber)
{
    const auto ssn = [](std::string value) {
        return onPage1("ssn", "Step1a[0].f1_05[0]", "Step 1(b) Social security number",
                       std::move(value));
    };
    const Found format{"ssn", Severity::error, "W-4: SSN format must be xxx-xx-xxxx"};
    runCases(makeRuleList(W4Step1bSSNRule{}),
             {
                 {"both hyphens", {ssn("123-45-6789")}, {}},
                 {"first hyphen only", {ssn("123-456789")}, {}},
                 {"second hyphen only", {ssn("12345-6789")}, {}},
                 {"no hyphens", {ssn("123456789")}, {}},
                 {"2-3-4 groups", {ssn("12-345-6789")}, {format}},
                 {"eight digits", {ssn("12345678")}, {format}},
                 {"trailing letter", {ssn("123-45-6789X")}, {format}},
                 {"spaces", {ssn("123 45 6789")}, {format}},
                 {"empty", {ssn("")}, {{"ssn", Severity::error, "W-4 Step 1(b): SSN is required"}}},
             });
}

// The three boxes share the stem c1_1 and differ by index, as one group. Their order matters to
// the callers: "single" comes first and is the box expected to carry a finding about the whole
// group.
std::vector<PDFFormField> filingStatus(std::string single, std::string joint, std::string head)
{
    return {
        onPage1("single", "c1_1[0]", "Single or Married filing separately", std::move(single),
                Kind::checkbox()),
        onPage1("joint", "c1_1[1]", "Married filing jointly or Qualifying surviving spouse",
                std::move(joint), Kind::checkbox()),
        onPage1("head", "c1_1[2]", "Head of household", std::move(head), Kind::checkbox()),
    };
}

// The rule counts the boxes whose value is exactly "Yes": none and more than one are errors with
// different messages, and one is correct. Although the finding concerns three boxes, it must
// appear once, so the expected lists hold a single entry.
TEST(W4Rules, Step1cFilingStatusReportsOnceOnTheFirstBox)
{
    auto captionFirst = filingStatus("Off", "Off", "Off");
    // The caption box goes in front of the group on purpose. If it were counted as a member, it
    // would be the first box and would carry the finding in place of "single".
    captionFirst.insert(
        captionFirst.begin(),
        onPage1("caption", "c1_9[0]", "Step 1(c) Filing status", "Off", Kind::checkbox()));
    runCases(makeRuleList(W4Step1cFilingStatusRule{}),
             {
                 {"none selected",
                  filingStatus("Off", "Off", "Off"),
                  {{"single", Severity::error, "W-4 Step 1(c): Select a filing status"}}},
                 {"one selected", filingStatus("Off", "Yes", "Off"), {}},
                 {"two selected",
                  filingStatus("Yes", "Off", "Yes"),
                  {{"single", Severity::error,
                    "W-4 Step 1(c): Only one filing status should be selected"}}},
                 {"lower-case yes is not selected",
                  filingStatus("Off", "yes", "Off"),
                  {{"single", Severity::error, "W-4 Step 1(c): Select a filing status"}}},
                 {"a caption box is not a group member",
                  captionFirst,
                  {{"single", Severity::error, "W-4 Step 1(c): Select a filing status"}}},
             });
}

// An older revision prints each status after its box, with no tooltips: the word before a box is
// the caption of the box before it. Which box is which is not known, so nothing is reported,
// least of all "Select a filing status" with Single ticked.
TEST(W4Rules, Step1cStatusBoxesKnownOnlyByTheWordBeforeThemAreNotJudged)
{
    // The boxes lie on one row, left to right at x 100, 160 and 230, with empty display names.
    // That leaves the printed words as the only clue to their meaning.
    const auto statusBox = [](std::string id, double x, std::string value) {
        auto box = onPage1(id, "c1_01[" + id + "]", "", std::move(value), Kind::checkbox());
        box.bounds = Rect{x, 500, 10, 10};
        return box;
    };
    FieldContexts contexts;
    // "Single" is recorded for box b because it is printed before b, though it belongs to box a.
    // With a ticked and b off, taking the words at face value would find Single and Married both
    // unticked and report a missing status.
    contexts["b"].printedLabel = "Single";
    contexts["c"].printedLabel = "Married";
    const FormValidationRuleList rules = makeRuleList(W4Step1cFilingStatusRule{});
    for (const auto& [single, married] :
         std::vector<std::pair<std::string, std::string>>{{"Yes", "Off"}, {"Yes", "Yes"}}) {
        const std::vector<PDFFormField> fields{
            statusBox("a", 100, single), statusBox("b", 160, married), statusBox("c", 230, "Off")};
        for (const auto& box : fields) {
            // The rule is called directly because this case depends on the contexts passed as the
            // third argument. The list was made from one rule, so front() is that rule.
            EXPECT_TRUE(rules.front()->validateInContext(box, fields, contexts).empty());
        }
    }
}

// A value is first read as an amount and then checked for its sign, so "-100" is called negative
// and not non-numeric. Blank text is skipped, since these amounts are optional. The worksheet row
// has no label at all, so its field name has to be enough.
TEST(W4Rules, StepAmountsMustBeNumericAndNotNegative)
{
    const auto deductions = [](std::string value) {
        return onPage1("deductions", "f1_10[0]", "Step 4(b) Deductions", std::move(value),
                       Kind::text(), 0);
    };
    runCases(makeRuleList(W4NumericStepsRule{}),
             {
                 {"dollar sign and thousands comma", {deductions("$1,250.00")}, {}},
                 {"negative",
                  {deductions("-100")},
                  {{"deductions", Severity::warning, "W-4: Amount should not be negative"}}},
                 {"letters",
                  {deductions("some")},
                  {{"deductions", Severity::warning, "W-4: Amount fields must be numeric"}}},
                 {"empty", {deductions("  ")}, {}},
                 {"worksheet field by machine name",
                  {field("ws", "topmostSubform[0].Page3[0].f3_1[0]", "", "x", Kind::text(), 2)},
                  {{"ws", Severity::warning, "W-4: Amount fields must be numeric"}}},
             });
}

// The finding lands on the signature, not on the empty date. A date counts as belonging to the
// signature if its page is the same or one away in either direction: pages 0 and 1 pair up, pages
// 0 and 2 do not. Without a signature, or without a date field to fill, there is nothing to
// report.
TEST(W4Rules, Step5DateBesideTheSignature)
{
    const auto signature = [](std::string value, std::int64_t page = 0) {
        return onPage1("sig", "f1_12[0]", "Step 5 Employee's signature", std::move(value),
                       Kind::text(), page);
    };
    const auto date = [](std::string value, std::int64_t page = 0) {
        return onPage1("date", "f1_13[0]", "Date", std::move(value), Kind::text(), page);
    };
    const Found missingDate{"sig", Severity::warning,
                            "W-4 Step 5: Date must be filled with signature"};
    runCases(
        makeRuleList(W4Step5SignatureDateRule{}),
        {
            {"signed, date empty on the same page", {signature("Ada"), date("")}, {missingDate}},
            {"signed, date empty on the next page", {signature("Ada"), date("", 1)}, {missingDate}},
            {"signed, date empty on the previous page",
             {signature("Ada", 1), date("", 0)},
             {missingDate}},
            {"signed, date empty two pages away", {signature("Ada"), date("", 2)}, {}},
            {"signed and dated", {signature("Ada"), date("01/15/2025")}, {}},
            {"not signed, date empty", {signature(""), date("")}, {}},
            {"signed, no date field", {signature("Ada")}, {}},
            {"a signature widget labelled with the date is no date to fill",
             {signature("Ada"),
              onPage1("widget", "Sig[0]", "Employee's signature and date", "", Kind::signature())},
             {}},
        });
}

// The threshold is exclusive: 10,000 passes and 10,000.01 draws the hint. It is informational and
// sits on the amount field, not on the checkbox that triggers it. Amounts are tried in order until
// one exceeds the threshold, so 20000 followed by 30000 gives one hint, while "lots" is passed
// over and 12000 after it is still found.
TEST(W4Rules, Step3ThresholdWithMultipleJobs)
{
    const auto multipleJobs = [](bool selected) {
        return onPage1("jobs", "c1_2[0]", "Step 2(c) Multiple jobs or spouse works",
                       selected ? "Yes" : "Off", Kind::checkbox());
    };
    const auto children = [](std::string value) {
        return onPage1("children", "Step3_ReadOrder[0].f1_06[0]",
                       "Step 3 Qualifying children under age 17", std::move(value));
    };
    const auto others = [](std::string value) {
        return onPage1("others", "Step3_ReadOrder[0].f1_07[0]", "Other dependents",
                       std::move(value));
    };
    const Found hint{"children", Severity::info,
                     "W-4: With multiple jobs checked, verify Step 3 credit amount is reasonable"};
    runCases(makeRuleList(W4Step2MultipleJobsLogicRule{}),
             {
                 {"exactly 10000", {multipleJobs(true), children("10,000")}, {}},
                 {"above 10000", {multipleJobs(true), children("$10,000.01")}, {hint}},
                 {"box not selected", {multipleJobs(false), children("50000")}, {}},
                 {"empty and unreadable amounts are skipped",
                  {multipleJobs(true), children("lots"), others("12000")},
                  {{"others", Severity::info,
                    "W-4: With multiple jobs checked, verify Step 3 credit amount is "
                    "reasonable"}}},
                 {"only the first amount above the threshold",
                  {multipleJobs(true), children("20000"), others("30000")},
                  {hint}},
             });
}

TEST(W4Rules, WholeListOnOneForm)
{
    // Step 3 of a form with the multiple-jobs box selected: the amount passes the numeric check
    // and draws the hint, reported while the box is validated.
    const std::vector<PDFFormField> fields = {
        onPage1("jobs", "c1_2[0]", "Step 2(c) Multiple jobs", "Yes", Kind::checkbox()),
        onPage1("children", "Step3_ReadOrder[0].f1_06[0]", "Step 3 dependents", "12000"),
    };
    // The form has no name, SSN or filing status boxes, and nothing is reported for them: those
    // rules speak about boxes that are present. The hint is also expected once, although the list
    // runs over two fields.
    EXPECT_EQ(runRules(W4Rules::all(), fields),
              (std::vector<Found>{
                  {"children", Severity::info,
                   "W-4: With multiple jobs checked, verify Step 3 credit amount is reasonable"}}));
}

} // namespace
} // namespace orvane
