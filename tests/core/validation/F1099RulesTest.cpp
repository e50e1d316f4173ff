/*
 * Runs the whole 1099 rule list on small sets of fields and compares the exact issues. Since no
 * rule is picked out, each expected list also shows that the remaining rules have nothing to say
 * about those fields. The cases go through runCases, which builds an engine without generic rules;
 * the last test uses the shared engine to compare the form ids that have the same rules.
 */
#include "core/validation/F1099Rules.h"

#include "FormRuleTestSupport.h"
#include "core/validation/FormValidationEngine.h"

namespace orvane {
namespace {

using namespace formrules;

constexpr auto leftColumn = "topmostSubform[0].CopyA[0].LeftCol[0].";
constexpr auto rightColumn = "topmostSubform[0].CopyA[0].RightCol[0].";

// Names, taxpayer numbers and account numbers are built here; amount boxes use the right column
// path instead.
PDFFormField left(std::string id, std::string leaf, std::string label, std::string value)
{
    return field(std::move(id), std::string(leftColumn) + leaf, std::move(label), std::move(value));
}

TEST(F1099Rules, EmptyPayerAndRecipientNamesAreRequired)
{
    // Payer and filer labels lead to the same message, and letter case in the label does not
    // matter. Spaces alone count as empty. The choice list is empty too but gives no issue, so the
    // name check depends on the kind of field.
    runCases(F1099Rules::all(),
             {
                 {"empty payer's name",
                  {left("payer", "f1_2[0]", "PAYER'S name, street address, city", "")},
                  {{"payer", Severity::error, "1099: Payer name is required"}}},
                 {"empty filer's name",
                  {left("filer", "f1_2[0]", "FILER'S name", "  ")},
                  {{"filer", Severity::error, "1099: Payer name is required"}}},
                 {"empty recipient's name",
                  {left("recipient", "f1_5[0]", "RECIPIENT'S name", "")},
                  {{"recipient", Severity::error, "1099: Recipient name is required"}}},
                 {"filled names",
                  {left("payer", "f1_2[0]", "Payer's name", "Acme"),
                   left("recipient", "f1_5[0]", "Recipient's name", "Ada")},
                  {}},
                 {"a payer name choice list is not validated",
                  {withKind(left("payer", "f1_2[0]", "Payer's name", ""), Kind::choice({"Acme"}))},
                  {}},
             });
}

TEST(F1099Rules, TaxpayerNumberIsRequiredAsAnSsnOrAnEin)
{
    const auto tin = [](std::string value) {
        return left("tin", "f1_3[0]", "PAYER'S TIN", std::move(value));
    };
    const Found required{"tin", Severity::error, "1099: TIN is required"};
    const Found format{"tin", Severity::error,
                       "1099: TIN must be SSN (xxx-xx-xxxx) or EIN (xx-xxxxxxx)"};
    // Nine digits alone are not enough once hyphens appear: 1234-56789 fits neither 3-2-4 nor 2-7.
    // A missing second hyphen is tolerated, as in 123-456789, and so are outer spaces. An empty
    // value gets only the required message, not the format one as well.
    runCases(F1099Rules::all(),
             {
                 {"empty", {tin("")}, {required}},
                 {"EIN with hyphen", {tin("12-3456789")}, {}},
                 {"SSN with hyphens", {tin("123-45-6789")}, {}},
                 {"SSN with one hyphen", {tin("123-456789")}, {}},
                 {"nine digits", {tin(" 123456789 ")}, {}},
                 {"groups of neither pattern", {tin("1234-56789")}, {format}},
                 {"eight digits", {tin("12345678")}, {format}},
                 {"ten digits", {tin("1234567890")}, {format}},
                 {"recipient's identification number",
                  {left("rtin", "f1_4[0]", "RECIPIENT'S identification number", "x")},
                  {{"rtin", Severity::error,
                    "1099: TIN must be SSN (xxx-xx-xxxx) or EIN (xx-xxxxxxx)"}}},
             });
}

TEST(F1099Rules, AmountBoxesMustBeNumeric)
{
    // The label varies because it decides whether a field is treated as an amount.
    const auto amount = [](std::string label, std::string value) {
        return field("amount", std::string(rightColumn) + "f1_9[0]", std::move(label),
                     std::move(value));
    };
    const Found numeric{"amount", Severity::warning, "1099: Amount field must be numeric"};
    // An empty amount is fine, but a lone dollar sign is reported because it leaves no number.
    // "Box 14" is checked because its text begins with "Box 1".
    runCases(F1099Rules::all(),
             {
                 {"dollars with commas", {amount("1 Nonemployee compensation", "$12,500.00")}, {}},
                 {"negative", {amount("Rents", "-300")}, {}},
                 {"letters", {amount("Royalties", "twelve")}, {numeric}},
                 {"a lone dollar sign", {amount("Other income", "$")}, {numeric}},
                 {"empty", {amount("Medical and health care payments", "")}, {}},
                 {"box 1 also names box 14", {amount("Box 14 State income", "n/a")}, {numeric}},
             });
}

TEST(F1099Rules, WarnsOnAccountNumbersOverTwentyCharacters)
{
    const auto account = [](std::string value) {
        return left("acct", "f1_8[0]", "Account number (see instructions)", std::move(value));
    };
    // The limit is inclusive: "ACCT-" plus 15 digits makes 20 characters and passes, one digit
    // more is reported. The padded value is 23 characters long but is trimmed before counting.
    runCases(
        F1099Rules::all(),
        {
            {"21 characters",
             {account("ACCT-0000000000000021")},
             {{"acct", Severity::warning, "1099: Account number seems too long"}}},
            {"20 characters", {account("ACCT-000000000000020")}, {}},
            {"20 characters with surrounding spaces", {account("  ACCT-000000000000020 ")}, {}},
            {"empty", {account("")}, {}},
        });
}

TEST(F1099Rules, FourFormIdsShareTheRules)
{
    // Each field breaks a different rule, so a form id lacking one of these rules would give a
    // shorter list.
    const std::vector<PDFFormField> fields = {
        left("payer", "f1_2[0]", "Payer's name", ""),
        left("tin", "f1_3[0]", "Payer's TIN", "12-34"),
        field("box1", std::string(rightColumn) + "f1_9[0]", "Box 1", "abc"),
    };
    const auto& engine = FormValidationEngine::shared();
    const auto reference = engine.validate(fields, "1099");
    // The content is pinned first; otherwise the comparisons below would also hold if all the
    // lists were empty. The shared engine's generic rules add nothing for these fields.
    EXPECT_EQ(
        found(reference),
        (std::vector<Found>{
            {"payer", Severity::error, "1099: Payer name is required"},
            {"tin", Severity::error, "1099: TIN must be SSN (xxx-xx-xxxx) or EIN (xx-xxxxxxx)"},
            {"box1", Severity::warning, "1099: Amount field must be numeric"},
        }));
    for (const auto* id : {"1099nec", "1099misc", "1099int"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(engine.validate(fields, std::string(id)), reference);
    }
}

} // namespace
} // namespace orvane
