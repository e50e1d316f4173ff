/*
 * Exercises the rules for US government forms on small sets of fields. Some tests take a list
 * straight from USGovernmentRules or build one rule, and others go through registered(), which
 * also proves that the registry ties the form id to the right rules. The helpers text() and
 * check() give each field a short id, which the expected findings refer to, and a label that the
 * rules can recognise. Values default to empty, so a field without one stands for a box left
 * blank.
 */
#include "core/validation/USGovernmentRules.h"

#include "FormRuleTestSupport.h"
#include "core/validation/FormRuleRegistry.h"
#include "core/validation/FormValidationEngine.h"

namespace orvane {
namespace {

using namespace formrules;

constexpr auto page1 = "topmostSubform[0].Page1[0].";

PDFFormField text(std::string id, std::string label, std::string value = "")
{
    // Built before `id` is moved into the call below. For "org" the result is
    // "topmostSubform[0].Page1[0].org[0]".
    const auto name = std::string(page1) + id + "[0]";
    return field(std::move(id), name, std::move(label), std::move(value));
}

PDFFormField check(std::string id, std::string label, std::string value)
{
    // Reuses text() and then replaces the kind, so a check box differs from a text field in
    // nothing else.
    return withKind(text(std::move(id), std::move(label), std::move(value)), Kind::checkbox());
}

// The rules the registry gives the engine for `formID`.
FormValidationRuleList registered(std::string_view formID)
{
    for (const auto& registration : FormRuleRegistry::registrations()) {
        if (registration.formID == formID) {
            // Takes the first registration with this id and has it make its rules.
            return registration.makeRules();
        }
    }
    // An unknown id throws instead of returning an empty list, since with no rules a case that
    // expects no findings would pass without checking anything.
    throw std::out_of_range("no rules registered for the form");
}

TEST(USGovernmentRules, RequiredTextTrimsLineBreaks)
{
    // Whitespace is trimmed before the test for emptiness, line breaks included, so " \n " is
    // reported like an empty value. The check box with the same label is left alone although it is
    // empty as well.
    const Found required{"org", Severity::error, "W-8BEN-E: Organization name is required"};
    runCases(
        USGovernmentRules::w8bene(),
        {
            {"empty", {text("org", "Name of organization")}, {required}},
            {"spaces and a line break", {text("org", "Name of organization", " \n ")}, {required}},
            {"filled", {text("org", "Name of organization", "Acme GmbH")}, {}},
            {"a check box is no text field", {check("org", "Name of organization", "")}, {}},
        });
}

TEST(USGovernmentRules, AtLeastOneFilled)
{
    // The group is satisfied by one filled field, and if none is filled, each text field of the
    // group gets the same warning.
    const std::string message = "W-8BEN-E: FTIN, GIIN, or U.S. taxpayer ID should be reviewed";
    const auto ids = [](std::string ftin, std::string giin) {
        return std::vector<PDFFormField>{text("ftin", "Foreign TIN", std::move(ftin)),
                                         text("giin", "GIIN", std::move(giin))};
    };
    auto withWidget = ids("", "");
    // The widget goes in front of the text fields, and its label contains "GIIN". A rule that took
    // it for a member of the group would add a third finding.
    withWidget.insert(withWidget.begin(),
                      withKind(text("sig", "GIIN certification signature"), Kind::signature()));
    // The text "Off" counts as empty here even in a text field. "EIN" has to stand as a word of
    // its own: "U.S. TIN (EIN)" fills the group, while "Weinstein" contains the letters but does
    // not join it.
    runCases(pick(USGovernmentRules::w8bene(), 3),
             {
                 {"both empty: both report",
                  ids("", ""),
                  {{"ftin", Severity::warning, message}, {"giin", Severity::warning, message}}},
                 {"one filled", ids("", "98Q96B.00000.LE.250"), {}},
                 {"Off is not a value",
                  ids("Off", ""),
                  {{"ftin", Severity::warning, message}, {"giin", Severity::warning, message}}},
                 {"a signature widget neither reports nor counts",
                  withWidget,
                  {{"ftin", Severity::warning, message}, {"giin", Severity::warning, message}}},
                 {"standalone EIN counts",
                  {text("tin", "U.S. TIN (EIN)", "12-3456789"), text("giin", "GIIN")},
                  {}},
                 {"Weinstein is no EIN field", {text("ref", "Weinstein reference")}, {}},
             });
}

TEST(USGovernmentRules, AGroupWithNoBoxSelectedFlagsEveryBox)
{
    const std::string message = "SS-4: Entity type should be selected";
    // The first box varies and the other two stay "Off", so one argument decides whether the group
    // has a selection.
    const auto entities = [](std::string corporation) {
        return std::vector<PDFFormField>{check("corp", "Corporation", std::move(corporation)),
                                         check("partnership", "Partnership", "Off"),
                                         check("trust", "Trust", "Off")};
    };
    // A selected box is recognised by its value: "Yes" settles the group, but "1" on the radio
    // button does not. "being" contains the letters of "ein" and must not bring in the EIN rule.
    runCases(USGovernmentRules::ss4(),
             {
                 {"none selected: every box reports",
                  entities("Off"),
                  {{"corp", Severity::warning, message},
                   {"partnership", Severity::warning, message},
                   {"trust", Severity::warning, message}}},
                 {"one selected", entities("Yes"), {}},
                 {"a radio button chosen with another value",
                  {withKind(check("corp", "Corporation", "1"), Kind::radio("Entity"))},
                  {{"corp", Severity::warning, message}}},
                 {"a text field is ignored", {text("corpName", "Corporation name", "")}, {}},
                 {"being is no EIN keyword",
                  {text("purpose", "Reason for applying (being formed)", "")},
                  {}},
             });
}

TEST(USGovernmentRules, AmountTextMustBeNumeric)
{
    const auto wages = [](std::string value) {
        return text("wages", "Total wages", std::move(value));
    };
    const Found numeric{"wages", Severity::warning, "941: Amount fields should be numeric"};
    // Dollar sign, commas and decimals are accepted, but the sign must touch the digits:
    // "$1,234.50" passes and "$ 5" does not. A lone "$" is treated like an empty box and draws no
    // warning.
    runCases(pick(USGovernmentRules::f941(), 4),
             {
                 {"dollars and commas", {wages("$1,234.50")}, {}},
                 {"line break trimmed", {wages("1234\n")}, {}},
                 {"words", {wages("12 dollars")}, {numeric}},
                 {"space after the dollar sign", {wages("$ 5")}, {numeric}},
                 {"empty", {wages("")}, {}},
                 {"only a dollar sign", {wages("$")}, {}},
             });
}

TEST(USGovernmentRules, BankAccountOfForm9465)
{
    const auto routing = [](std::string value) {
        return text("routing", "Routing number", std::move(value));
    };
    const auto account = [](std::string value) {
        return text("account", "Account number", std::move(value));
    };
    const Found routingWarning{"routing", Severity::warning,
                               "9465: Routing number must be 9 digits"};
    const Found accountWarning{"account", Severity::warning,
                               "9465: Account number should be 4-17 digits"};
    // The two numbers treat hyphens differently. "123-456-789" is reported as a routing number
    // despite its nine digits, while "12-34" passes as an account number because its four digits
    // are what counts. Three and eighteen digits lie one step outside the range of 4 to 17.
    runCases(makeRuleList(BankAccountRuleUS("9465")),
             {
                 {"eight digits", {routing("12345678")}, {routingWarning}},
                 {"nine digits", {routing("123456789")}, {}},
                 {"hyphens", {routing("123-456-789")}, {routingWarning}},
                 {"empty routing", {routing("")}, {}},
                 {"three account digits", {account("123")}, {accountWarning}},
                 {"four digits with a hyphen", {account("12-34")}, {}},
                 {"eighteen digits", {account("123456789012345678")}, {accountWarning}},
             });
    const std::vector<PDFFormField> fields = {routing("12345678")};
    // The cases above build the rule directly. This one shows that the registry's list for "9465"
    // contains it too, and that no other rule there reports on a lone routing number.
    EXPECT_EQ(runRules(registered("9465"), fields), (std::vector<Found>{routingWarning}));
}

TEST(USGovernmentRules, ListsNamedAfterTheForm)
{
    // The form name passed in becomes the prefix of the message, which lets one list serve several
    // forms.
    runCases(USGovernmentRules::passport("DS-82"),
             {
                 {"place of birth",
                  {text("birth", "Place of birth")},
                  {{"birth", Severity::warning, "DS-82: Place of birth should be reviewed"}}},
                 // The applicant's name only: a parent's or spouse's box is another person's.
                 {"a parent's last name", {text("parent", "Mother's Last Name")}, {}},
                 {"a spouse's first name", {text("spouse", "Spouse's First Name")}, {}},
             });
    // Goes through the registry because the prefix is settled there: the id "i130" has to come out
    // as "I-130", and "va1010ez" below as "VA 10-10EZ".
    runCases(registered("i130"),
             {
                 {"family name",
                  {text("family", "Family Name (Last Name)")},
                  {{"family", Severity::error, "I-130: Legal name fields are required"}}},
             });
    runCases(registered("va1010ez"),
             {
                 {"veteran name",
                  {text("name", "Veteran name")},
                  {{"name", Severity::error, "VA 10-10EZ: Name is required"}}},
             });
}

TEST(USGovernmentRules, FixedListsByFormID)
{
    // One blank field and one finding per form. The severity is part of the expectation: a missing
    // Schedule C business name is a warning, the other four are errors.
    struct Expectation {
        std::string formID;
        PDFFormField field;
        Found expected;
    };
    const std::vector<Expectation> cases = {
        {"4506t",
         text("addr", "Current address"),
         {"addr", Severity::error, "4506-T: Current address is required"}},
        {"scheduleC",
         text("biz", "Business name"),
         {"biz", Severity::warning, "Schedule C: Business name should be reviewed"}},
        {"8822",
         text("old", "Old address"),
         {"old", Severity::error, "8822: Old address is required"}},
        {"2848",
         text("rep", "Representative"),
         {"rep", Severity::error, "2848: Representative information is required"}},
        {"941", text("ein", "EIN"), {"ein", Severity::error, "941: EIN is required"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formID);
        const std::vector<PDFFormField> fields = {c.field};
        // Compares the complete result, so a second rule of the same form that reacted to the
        // field would fail the case.
        EXPECT_EQ(runRules(registered(c.formID), fields), (std::vector<Found>{c.expected}));
    }
}

} // namespace
} // namespace orvane
