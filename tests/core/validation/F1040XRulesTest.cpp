/*
 * Runs 1040-X rules on small field lists and compares the reported field id, severity and message
 * text exactly. Builders give each field a machine name and a label, and runCases or runRules puts
 * a rule list into an engine of its own with no generic rules, so nothing else adds issues. One
 * test uses the shared engine instead, and one calls the column rule's static parsing functions
 * directly. The current year comes from an injected clock, so the range cases don't depend on the
 * day they run.
 */
#include "core/validation/F1040XRules.h"

#include "FormRuleTestSupport.h"
#include "core/validation/FormValidationEngine.h"

#include <chrono>
#include <map>

namespace orvane {
namespace {

using namespace formrules;
using namespace std::chrono;

// A plain character pointer, so it has to be wrapped in std::string before a leaf name can be
// appended with +.
constexpr auto page1 = "topmostSubform[0].Page1[0].";

// Noon UTC on 1 June of the given year (tests run with TZ=UTC).
Clock fixedClock(int year)
{
    // The year is captured by value because the returned clock outlives this call. The parameter
    // hides std::chrono::year, hence the qualified name.
    return [year] { return sys_days(std::chrono::year(year) / June / 1) + hours(12); };
}

PDFFormField taxYear(std::string value)
{
    return field("year", std::string(page1) + "f1_01[0]", "Tax year being amended",
                 std::move(value));
}

TEST(F1040XRules, TaxYearAgainstTheCurrentYear)
{
    const Found required{"year", Severity::error, "1040-X: Tax year is required"};
    // The upper bound in the text is the clock's year, not a constant.
    const Found range2024{"year", Severity::warning,
                          "1040-X: Tax year should be between 2000 and 2024"};
    // Both ends of the range are inside it: 2000 and 2024 report nothing. Spaces around the value
    // and a plus sign are accepted, and -2020 is out of range. Text that is not one whole 64-bit
    // number, such as 2023-2024 or FY23, gives no issue, while a lone space counts as empty and
    // gives the error.
    runCases(makeRuleList(F1040XTaxYearRule{fixedClock(2024)}),
             {
                 {"past year", {taxYear("2023")}, {}},
                 {"current year", {taxYear("2024")}, {}},
                 {"first year of the range", {taxYear(" 2000 ")}, {}},
                 {"plus sign", {taxYear("+2020")}, {}},
                 {"before 2000", {taxYear("1999")}, {range2024}},
                 {"next year", {taxYear("2025")}, {range2024}},
                 {"negative", {taxYear("-2020")}, {range2024}},
                 {"fiscal period", {taxYear("2023-2024")}, {}},
                 {"letters", {taxYear("FY23")}, {}},
                 {"beyond 64 bits", {taxYear("99999999999999999999")}, {}},
                 {"empty", {taxYear(" ")}, {required}},
                 {"calendar year label",
                  {field("cal", std::string(page1) + "f1_02[0]", "Calendar year", "1990")},
                  {{"cal", Severity::warning, "1040-X: Tax year should be between 2000 and 2024"}}},
             });
    // 2024 passed under the clock above and is reported here, so the bound moves with the injected
    // year.
    runCases(
        makeRuleList(F1040XTaxYearRule{fixedClock(2023)}),
        {
            {"a year after the injected one",
             {taxYear("2024")},
             {{"year", Severity::warning, "1040-X: Tax year should be between 2000 and 2023"}}},
        });
}

TEST(F1040XRules, TaxYearBeingAmendedIsNoEINField)
{
    // "being" holds "ein", but only a standalone "ein" names an EIN field.
    const std::vector<PDFFormField> fields = {taxYear("2023")};
    // The shared engine brings in the generic rules as well. Four digits are too few for an EIN,
    // so a field mistaken for one would show up as an issue.
    EXPECT_TRUE(FormValidationEngine::shared().validate(fields, "1040x").empty());
}

TEST(F1040XRules, NameStripsLineBreaks)
{
    // Page indexes start at zero, so 1 puts the field on page 2, where an empty name is still
    // reported.
    const auto name = [](std::string value, std::int64_t page = 0) {
        return field("name", std::string(page1) + "f1_03[0]", "Your first name and middle initial",
                     std::move(value), Kind::text(), page);
    };
    const Found required{"name", Severity::error, "1040-X: Name is required"};
    runCases(makeRuleList(F1040XNameRule{}), {
                                                 {"empty on page 2", {name("", 1)}, {required}},
                                                 {"line breaks only", {name("\n\r\n")}, {required}},
                                                 {"filled", {name("Ada")}, {}},
                                             });
}

TEST(F1040XRules, FilingStatusReportsOnceOnTheFirstBox)
{
    // The boxes share a name stem and differ in index and label. Index 2 is left out, so the group
    // need not be numbered without gaps.
    const auto group = [](bool single, bool joint, bool head) {
        const std::string base = std::string(page1) + "FilingStatus[0].c1_1[";
        return std::vector<PDFFormField>{
            box("single", base + "0]", "Single", single),
            box("joint", base + "1]", "Married filing jointly", joint),
            box("head", base + "3]", "Head of household (HOH)", head),
        };
    };
    // The engine runs the rule on all three boxes, so a rule that did not hold back would report
    // the same problem three times. The issue goes to the first box in the list, even when another
    // box is selected too.
    runCases(
        makeRuleList(F1040XFilingStatusRule{}),
        {
            {"none selected",
             group(false, false, false),
             {{"single", Severity::error, "1040-X: Filing status must be selected"}}},
            {"one selected", group(false, false, true), {}},
            {"two selected",
             group(true, false, true),
             {{"single", Severity::error, "1040-X: Only one filing status should be selected"}}},
        });
}

PDFFormField column(std::string id, int line, std::string lineSuffix, char column,
                    std::string value)
{
    // Built once and shared by later calls. The lookup with at() throws for a letter other than A,
    // B or C.
    static const std::map<char, std::string> words = {{'A', "Column A, original amount"},
                                                      {'B', "Column B, net change"},
                                                      {'C', "Column C, correct amount"}};
    const auto number = std::to_string(line) + lineSuffix;
    return field(std::move(id),
                 std::string(page1) + "Table_Lines1-6[0].Line" + number + "[0].f1_" +
                     std::to_string(20 + line) + "[0]",
                 "Line " + number + " " + words.at(column), std::move(value));
}

// The order A, B, C matters: tests replace single columns by index.
std::vector<PDFFormField> line1(std::string a, std::string b, std::string c)
{
    return {column("a", 1, "", 'A', std::move(a)), column("b", 1, "", 'B', std::move(b)),
            column("c", 1, "", 'C', std::move(c))};
}

TEST(F1040XRules, ColumnCMustEqualASumOrDifferenceOfAAndB)
{
    const Found mismatch{"c", Severity::warning,
                         "1040-X: Column C should equal A + B (52500.00) or A - B (47500.00)"};
    auto noLineA = line1("50,000", "2,500", "60,000");
    noLineA[0] = column("a", 2, "", 'A', "50,000");
    // The replacement has no line number in its name or its label, so it cannot be matched with
    // columns A and B.
    auto unnumbered = line1("50,000", "2,500", "60,000");
    unnumbered[2] =
        field("c", std::string(page1) + "f1_99[0]", "Column C, correct amount", "60,000");
    // Either result is accepted. With B as (2,500) the amount is -2500, so 47,500 is now A + B.
    // Half a cent off passes and two cents off is reported, which puts the tolerance between them.
    // A blank column, even one holding a space, ends the check instead of counting as zero.
    runCases(makeRuleList(F1040XColumnLogicRule{}),
             {
                 {"A + B", line1("50,000", "2,500", "52,500"), {}},
                 {"A - B", line1("50,000", "2,500", "47,500"), {}},
                 {"within a cent's rounding", line1("50,000", "2,500", "52,500.005"), {}},
                 {"two cents off", line1("50,000", "2,500", "52,500.02"), {mismatch}},
                 {"a hundred off", line1("$50,000", "$2,500", "$52,600"), {mismatch}},
                 {"parenthesised negative B", line1("50,000", "(2,500)", "47,500"), {}},
                 {"parenthesised negative with a dollar sign",
                  line1("50,000", "$(2,500.00)", "47,500"),
                  {}},
                 {"negative difference in the message",
                  line1("100", "300", "50"),
                  {{"c", Severity::warning,
                    "1040-X: Column C should equal A + B (400.00) or A - B (-200.00)"}}},
                 {"empty C", line1("50,000", "2,500", ""), {}},
                 {"empty A", line1("", "2,500", "60,000"), {}},
                 {"empty B", line1("50,000", " ", "60,000"), {}},
                 {"no column A on the line", noLineA, {}},
                 {"column C without a line number", unnumbered, {}},
             });
}

TEST(F1040XRules, ColumnAUsesTheFirstFieldOfTheLine)
{
    const std::vector<PDFFormField> fields = {
        column("a6a", 6, "a", 'A', "100"),
        column("a6b", 6, "b", 'A', "900"),
        column("b6", 6, "", 'B', "0"),
        column("c6", 6, "", 'C', "900"),
    };
    EXPECT_EQ(
        runRules(makeRuleList(F1040XColumnLogicRule{}), fields),
        (std::vector<Found>{{"c6", Severity::warning,
                             "1040-X: Column C should equal A + B (100.00) or A - B (100.00)"}}));
}

TEST(F1040XRules, ReadsColumnAmountsAndLineNumbersFromText)
{
    using Rule = F1040XColumnLogicRule;
    // Parentheses make the amount negative; dollar signs, commas and outer spaces are dropped.
    // Text without digits gives nullopt and not zero, which keeps a blank column distinct from a
    // zero amount.
    EXPECT_EQ(Rule::numericValue("(1,200.50)"), -1200.5);
    EXPECT_EQ(Rule::numericValue(" $1,000 "), 1000.0);
    EXPECT_EQ(Rule::numericValue(""), std::nullopt);
    EXPECT_EQ(Rule::numericValue("()"), std::nullopt);
    EXPECT_EQ(Rule::numericValue("n/a"), std::nullopt);

    // The word "line" may sit inside a longer word or touch the digits. Reading stops at the first
    // non-digit, so 6a gives 6, and the first number found wins. A number too large to hold gives
    // nullopt.
    EXPECT_EQ(Rule::extractLineNumber("line 6a column a"), 6);
    EXPECT_EQ(Rule::extractLineNumber("deadline 3"), 3);
    EXPECT_EQ(Rule::extractLineNumber("LINE12 total"), 12);
    EXPECT_EQ(Rule::extractLineNumber("line 2 and line 3"), 2);
    EXPECT_EQ(Rule::extractLineNumber("column c"), std::nullopt);
    EXPECT_EQ(Rule::extractLineNumber("line 99999999999999999999"), std::nullopt);
    EXPECT_EQ(Rule::extractLineNumber("line \xd9\xa3"), std::nullopt); // Arabic-Indic three

    EXPECT_EQ(Rule::formatNum(52500), "52500.00");
    // -0.125 is exact in binary and so a true tie, which goes to the even digit: -0.12, not -0.13.
    EXPECT_EQ(Rule::formatNum(-0.125), "-0.12");
    EXPECT_EQ(Rule::formatNum(1234567.891), "1234567.89");
}

TEST(F1040XRules, TypedSignaturesAreRequiredTheSpouseOnlyOnAJointReturn)
{
    const auto yours = [](std::string value, Kind kind = Kind::text()) {
        return field("sig", "topmostSubform[0].Page2[0].f2_20[0]", "Sign here: Your signature",
                     std::move(value), std::move(kind), 1);
    };
    const auto spouse = [](std::string value, Kind kind = Kind::text()) {
        return field("spouseSig", "topmostSubform[0].Page2[0].f2_22[0]", "Spouse's signature",
                     std::move(value), std::move(kind), 1);
    };
    const auto joint = [](bool selected) {
        return box("joint", std::string(page1) + "FilingStatus[0].c1_1[1]",
                   "Married filing jointly", selected);
    };
    // Both rules run on each field, so the single expected issue also shows that the general
    // signature rule leaves the spouse's field alone. A signature widget is not reported for an
    // empty value; only typed text fields are.
    runCases(makeRuleList(F1040XSignatureRule{}, F1040XSpouseSignatureRule{}),
             {
                 {"empty typed signature",
                  {yours("")},
                  {{"sig", Severity::error, "1040-X: Signature is required"}}},
                 {"signature widget", {yours("", Kind::signature())}, {}},
                 {"joint return, spouse has not signed",
                  {joint(true), spouse("")},
                  {{"spouseSig", Severity::error,
                    "1040-X: Spouse signature required for joint filing"}}},
                 {"not a joint return", {joint(false), spouse("")}, {}},
                 {"spouse's signature widget", {joint(true), spouse("", Kind::signature())}, {}},
             });
}

TEST(F1040XRules, TheTaxYearRuleComesFirstAndFollowsTheClock)
{
    const auto rules = F1040XRules::all(fixedClock(2024));
    // An assertion that stops the test, since front() below needs a list that is not empty.
    ASSERT_EQ(rules.size(), 6u);
    // The clock reaches the tax year rule, which comes first.
    const std::vector<PDFFormField> fields = {taxYear("2024")};
    EXPECT_TRUE(rules.front()->validate(fields[0], fields).empty());
    // The same field under an earlier clock gives exactly one issue, so the other five rules stay
    // silent about it.
    EXPECT_EQ(runRules(F1040XRules::all(fixedClock(2023)), fields),
              (std::vector<Found>{{"year", Severity::warning,
                                   "1040-X: Tax year should be between 2000 and 2023"}}));
}

} // namespace
} // namespace orvane
