/*
 * Feeds hand-built form fields to the validation rules and compares the issues that come back.
 * Most tests list rows of a name, a field and the expected issues. The row runner sends each field
 * through the shared engine in a list that holds that field alone, then compares the whole result
 * in order, so an extra issue fails a row just as a missing one does. Rules that look at
 * neighbouring fields, such as required groups and signature dates, have tests that build their
 * own lists. The signature test calls its rule directly, so no other rule's issues mix in.
 */
#include "core/validation/GenericValidationRules.h"

#include "core/validation/FormValidationEngine.h"
#include "support/FieldRecordBuilder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Severity = ValidationIssue::Severity;
using Kind = PDFFormField::Kind;

// Holds the parts of an issue that a row spells out; the field id is checked apart, in
// genericIssues. The defaulted comparison is what lets EXPECT_EQ compare whole vectors of these.
struct Expected {
    Severity severity;
    std::string message;
    bool operator==(const Expected&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Expected. Without it a failed row would print raw bytes in place of the severity number and the
// message.
std::ostream& operator<<(std::ostream& out, const Expected& expected)
{
    return out << static_cast<int>(expected.severity) << " " << expected.message;
}

// Sets no field name, so in a plain row the keyword under test comes from the display name. Rows
// about the field name, kind or limit add those through with().
PDFFormField textField(std::string displayName, std::string value)
{
    return test::fieldRecord(
        {.id = "f", .displayName = std::move(displayName), .value = std::move(value)});
}

// Takes the field by value and changes that copy, so a whole field can be built inside one table
// row and the caller's own object stays as it was.
PDFFormField with(PDFFormField field, const std::function<void(PDFFormField&)>& change)
{
    change(field);
    return field;
}

std::vector<Expected> genericIssues(const PDFFormField& field)
{
    // The field is its own only neighbour here. A rule that looks for sibling widgets or for dates
    // on the same page finds none, which keeps each row about one field.
    const std::vector<PDFFormField> all = {field};
    std::vector<Expected> result;
    for (const auto& issue :
         FormValidationEngine::shared().validateField(field, all, std::nullopt)) {
        // This check doesn't stop the test, so after a wrong id the list is still built and
        // compared, and both failures show.
        EXPECT_EQ(issue.fieldID, field.id);
        result.push_back({issue.severity, issue.message});
    }
    return result;
}

// These texts are compared character for character, so a reworded message in a rule must be
// changed here too. The group test also uses the message of this one to pick out required errors.
const Expected required{Severity::error, "This field is required"};
const Expected ssnError{Severity::error, "SSN must be 9 digits (xxx-xx-xxxx)"};
const Expected einError{Severity::error, "EIN must be 9 digits (xx-xxxxxxx)"};
const Expected dateWarning{Severity::warning, "Date should be MM/DD/YYYY"};
const Expected zipWarning{Severity::warning, "ZIP code should be 5 digits or 5+4 (xxxxx-xxxx)"};
const Expected phoneWarning{Severity::warning, "Phone number should have 7-15 digits"};
const Expected numericWarning{Severity::warning, "This field expects a numeric value"};

// The expected issues stand in the order the engine reports them, and an empty list means the
// field must raise nothing at all.
struct Case {
    std::string_view name;
    PDFFormField field;
    std::vector<Expected> expected;
};

void run(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        // Names the row in each failure message. The comparison below doesn't stop the test, so
        // the remaining rows still run after one fails.
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(genericIssues(c.field), c.expected);
    }
}

// The label "Choice" sets off no keyword rule: the filled row below, with the same label, expects
// no issue. What a row reports therefore comes from the required check alone.
PDFFormField requiredField(Kind kind, std::string value)
{
    return with(textField("Choice", std::move(value)), [&](PDFFormField& f) {
        f.kind = kind;
        f.isRequired = true;
    });
}

TEST(GenericValidationRules, RequiredFieldsNeedAValueBeyondSpaces)
{
    // A value counts as missing when nothing but white space is left, and that includes line
    // breaks and the UTF-8 no-break and ideographic spaces. For check boxes and radio buttons the
    // exact text "Off" is missing too, while "off" counts as a value. An empty signature field
    // raises nothing even when it is required.
    run({
        {"spaces only", requiredField(Kind::text(), "   "), {required}},
        {"no-break and ideographic spaces",
         requiredField(Kind::text(), "\xc2\xa0\xe3\x80\x80"),
         {required}},
        {"a line break alone is no value", requiredField(Kind::text(), "\n"), {required}},
        {"filled", requiredField(Kind::text(), "\t x "), {}},
        {"unchecked checkbox", requiredField(Kind::checkbox(), "Off"), {required}},
        {"lower-case off is a value", requiredField(Kind::checkbox(), "off"), {}},
        {"radio off", requiredField(Kind::radio("g"), "Off"), {required}},
        {"required signature never holds a value", requiredField(Kind::signature(), ""), {}},
        {"not required", textField("Choice", ""), {}},
    });
}

// A radio group or a field of several widgets is required as one field: one error on its first
// widget while no widget holds a value, none once one does.
TEST(GenericValidationRules, RequiredGroupsAreJudgedOnceAsAGroup)
{
    // Marks each widget as required, so the data never hints which one should carry the error.
    // Widgets of one field share the field name, as the two text widgets named "t" do.
    const auto widget = [](std::string id, std::string name, Kind kind, std::string value) {
        return test::fieldRecord({.id = std::move(id),
                                  .fieldName = std::move(name),
                                  .displayName = "Choice",
                                  .value = std::move(value),
                                  .kind = std::move(kind),
                                  .isRequired = true});
    };
    struct GroupCase {
        std::string_view name;
        std::vector<PDFFormField> fields;
        // Ids in the order of the fields, one for each error, so a group reported twice would show
        // as a second entry and fail.
        std::vector<std::string> flagged;
    };
    const GroupCase cases[] = {
        {"radio group with the second button chosen",
         {widget("a", "g", Kind::radio("g"), "Off"), widget("b", "g", Kind::radio("g"), "Yes"),
          widget("c", "g", Kind::radio("g"), "Off")},
         {}},
        {"radio group with nothing chosen",
         {widget("a", "g", Kind::radio("g"), "Off"), widget("b", "g", Kind::radio("g"), "Off")},
         {"a"}},
        {"check box of two widgets, one on",
         {widget("a", "c", Kind::checkbox(), "Yes"), widget("b", "c", Kind::checkbox(), "Off")},
         {}},
        {"text field shown twice, empty",
         {widget("a", "t", Kind::text(), ""), widget("b", "t", Kind::text(), "")},
         {"a"}},
        {"two groups apart",
         {widget("a", "g", Kind::radio("g"), "Yes"), widget("b", "h", Kind::radio("h"), "Off")},
         {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> flagged;
        // Asks about each widget in turn with the full list as neighbours, as a form-wide check
        // would. In the empty radio group both "a" and "b" are asked, and the expected {"a"} holds
        // only if the rule stays silent for "b".
        for (const auto& field : c.fields) {
            for (const auto& issue :
                 FormValidationEngine::shared().validateField(field, c.fields, std::nullopt)) {
                // Counts required errors only; an issue with another message on these fields
                // doesn't affect the result.
                if (issue.message == required.message) {
                    flagged.push_back(issue.fieldID);
                }
            }
        }
        EXPECT_EQ(flagged, c.flagged);
    }
}

TEST(GenericValidationRules, WarnsWhenAValueHasMoreCharactersThanTheLimit)
{
    const auto limited = [](std::optional<std::int64_t> maxLength, std::string value,
                            Kind kind = Kind::text()) {
        return with(textField("Code", std::move(value)), [&](PDFFormField& f) {
            f.maxLength = maxLength;
            f.kind = kind;
        });
    };
    // The limit itself is allowed: nine digits pass a limit of 9 and ten don't. Length is counted
    // in characters as a reader sees them, so three letters e, each with a combining accent, pass
    // a limit of 3 although they take nine bytes. That literal is split because an e straight
    // after \x81 would be read as one more hex digit. Spaces aren't trimmed first: " ab" counts as
    // three.
    run({
        {"ten digits over nine",
         limited(9, "1234567890"),
         {{Severity::warning, "Exceeds maximum length of 9 characters"}}},
        {"exactly the limit", limited(9, "123456789"), {}},
        {"zero means no limit", limited(0, "1234567890"), {}},
        {"absent limit", limited(std::nullopt, "1234567890"), {}},
        {"characters not bytes",
         limited(3, "e\xcc\x81"
                    "e\xcc\x81"
                    "e\xcc\x81"),
         {}},
        {"spaces count",
         limited(2, " ab"),
         {{Severity::warning, "Exceeds maximum length of 2 characters"}}},
        {"any kind",
         limited(2, "Yes", Kind::checkbox()),
         {{Severity::warning, "Exceeds maximum length of 2 characters"}}},
    });
}

TEST(GenericValidationRules, SocialSecurityNumbersAreNineDigitsPlainOrGrouped)
{
    // The label ends in " - 1" like one box of a split number, so the limit alone decides whether
    // the box is skipped or checked as a whole number.
    const auto segmented = [](std::int64_t maxLength, std::string value) {
        return with(textField("Social Security Number - 1", std::move(value)),
                    [&](PDFFormField& f) { f.maxLength = maxLength; });
    };
    // The value is trimmed, then must be nine digits, either plain or hyphenated as 3-2-4 or 5-4;
    // nine digits in other groups, or with spaces between them, are an error. An empty value is
    // left to the required rule. With the segmented label, "12" passes under a limit of 3 because
    // the box holds just a part, but fails under a limit of 9, which has room for the whole
    // number.
    run({
        {"nine digits", textField("SSN", "123456789"), {}},
        {"grouped 3-2-4", textField("SSN", "123-45-6789"), {}},
        {"grouped 5-4", textField("SSN", "12345-6789"), {}},
        {"surrounding spaces trimmed", textField("SSN", " 123-45-6789\t"), {}},
        {"grouped with spaces", textField("SSN", "123 45 6789"), {ssnError}},
        {"grouped 2-3-4", textField("SSN", "12-345-6789"), {ssnError}},
        {"empty", textField("SSN", ""), {}},
        {"keyword in the field name",
         with(textField("", "12"), [](PDFFormField& f) { f.fieldName = "social_security[0]"; }),
         {ssnError}},
        {"not a text field",
         with(textField("SSN", "x"), [](PDFFormField& f) { f.kind = Kind::choice({"x"}); }),
         {}},
        {"segmented box skipped", segmented(3, "12"), {}},
        {"segmented phrase needs a long limit to be checked", segmented(9, "12"), {ssnError}},
        // "Social security" names an amount or an agency unless the number follows.
        {"social security benefits", textField("6a Social security benefits", "12,400"), {}},
        {"the agency", textField("Social Security Administration office", "Chicago"), {}},
        {"the number in a machine name",
         with(textField("", "12"), [](PDFFormField& f) { f.fieldName = "oldssnXXX"; }),
         {ssnError}},
        {"EIN segment skipped by the SSN rule too",
         with(textField("Employer identification number - 2 ssn", "1"),
              [](PDFFormField& f) { f.maxLength = 2; }),
         {}},
    });
}

TEST(GenericValidationRules, EmployerIdentificationNumbersAreNineDigitsPlainOrGrouped)
{
    // Here "EIN" has to stand apart from other letters: a colon, a bracket or parentheses may
    // touch it, but "being", "Protein" and "Weinberg" don't count. The SSN rule differs, since it
    // finds its keyword inside "oldssnXXX". The value 2023 in the "being" row also reads as a
    // number, so the amount rule stays silent there.
    run({
        {"grouped 2-7", textField("EIN", "12-3456789"), {}},
        {"nine digits", textField("EIN:", "123456789"), {}},
        {"too short", textField("EIN", "1234"), {einError}},
        {"long phrase", textField("Employer identification number", "12-34"), {einError}},
        {"indexed machine name",
         with(textField("", "x"), [](PDFFormField& f) { f.fieldName = "ein[0]"; }),
         {einError}},
        {"in parentheses", textField("Number (EIN)", "x"), {einError}},
        {"employer_id keyword", textField("employer_id", "x"), {einError}},
        {"inside being: no EIN field", textField("Tax year being amended", "2023"), {}},
        {"inside protein", textField("Protein", "abc"), {}},
        {"inside Weinberg", textField("Weinberg", "abc"), {}},
    });
}

TEST(GenericValidationRules, DatesWantTwoDigitMonthAndDayAndAPlausibleYear)
{
    // The layout comes from the box's keystroke layout or from the label, and MM/DD/YYYY is the
    // fallback. A stated layout replaces the fallback: under YYYYMMDD, "20261216" passes while
    // "12/16/2026" is warned about, and the message names the layout that was asked for, in
    // capitals. Month range and year are checked but not the length of the month, so 02/31/2020
    // passes. The last row fixes the order of two rules, with the date warning ahead of the
    // numeric one.
    run({
        {"month 13", textField("Date", "13/01/2020"), {dateWarning}},
        {"year 1899", textField("Date", "01/01/1899"), {dateWarning}},
        {"mixed separators", textField("Date", "12-31/2099"), {}},
        {"calendar not checked", textField("Date", "02/31/2020"), {}},
        {"one-digit month and day", textField("Date", "2/3/2020"), {dateWarning}},
        {"the layout the label asks for", textField("Date signed (YYYYMMDD)", "20261216"), {}},
        {"the usual layout where another is asked for",
         textField("Date signed (YYYYMMDD)", "12/16/2026"),
         {{Severity::warning, "Date should be YYYYMMDD"}}},
        {"month 13 in a stated layout",
         textField("Date signed (YYYYMMDD)", "20261316"),
         {{Severity::warning, "Date should be YYYYMMDD"}}},
        {"day first with dots", textField("Date (DD.MM.YYYY)", "31.12.2020"), {}},
        {"the usual layout spelt out", textField("Date of birth (MM-DD-YYYY)", "04/09/1961"), {}},
        {"the usual layout without separators", textField("Exp. date mmddyyyy", "12/31/2027"), {}},
        {"empty", textField("Dated", " "), {}},
        // The box's own keystroke layout comes before the US default.
        {"the keystroke layout",
         with(textField("Date", "17.6.2026"), [](PDFFormField& f) { f.dateLayout = "d.m.yyyy"; }),
         {}},
        {"the usual layout in a box of another keystroke layout",
         with(textField("Date", "06/17/2026"), [](PDFFormField& f) { f.dateLayout = "d.m.yyyy"; }),
         {{Severity::warning, "Date should be D.M.YYYY"}}},
        {"two rules in engine order",
         textField("Date of payment", "soon"),
         {dateWarning, numericWarning}},
    });
}

TEST(GenericValidationRules, ZipCodesAreFiveDigitsWithAnOptionalPlusFour)
{
    // A label that asks for the ZIP code alone needs the whole value to match, while a combined
    // city line just needs a ZIP code within it. In both, "62704-12" fails although it starts with
    // five good digits, because a started plus part must have four. Labels that speak of foreign
    // codes or provinces are exempt, but "Postal" on its own is held to the US form.
    run({
        {"combined line", textField("City, state, and ZIP code", "Springfield, IL 62704"), {}},
        {"zip only needs the whole value",
         textField("ZIP code", "Springfield, IL 62704"),
         {zipWarning}},
        {"plus four", textField("ZIP code", "62704-1234"), {}},
        {"short plus part", textField("ZIP code", "62704-12"), {zipWarning}},
        {"short plus part on a combined line",
         textField("City, state, and ZIP code", "Springfield, IL 62704-12"),
         {zipWarning}},
        {"postal keyword", textField("Postal", "ABC"), {zipWarning}},
        // Boxes for addresses outside the US, by their own words.
        {"foreign postal code", textField("Foreign postal code", "SW1A 1AA"), {}},
        {"state or province",
         textField("Line 3 - City or town, state or province, with postal code", "Tokyo 100-0005"),
         {}},
        {"ZIP or foreign postal code",
         textField("Recipient's city or town, state or province, country, and ZIP or foreign "
                   "postal code",
                   "Toronto, ON M5V 2T6, Canada"),
         {}},
    });
}

TEST(GenericValidationRules, PhoneNumbersHoldSevenToFifteenDigits)
{
    // Only digits are counted and punctuation is ignored: "555-0199" has seven, the lower bound,
    // and "+1 (555) 010-9999" has eleven. Digits of other scripts count as well, so seven
    // Arabic-Indic ones pass.
    run({
        {"seven digits with a hyphen", textField("Phone", "555-0199"), {}},
        {"international", textField("Telephone", "+1 (555) 010-9999"), {}},
        {"five digits", textField("Phone", "12345"), {phoneWarning}},
        {"sixteen digits", textField("Fax", "1234567890123456"), {phoneWarning}},
        {"non-ASCII digits count", textField("Phone", "٠١٢٣٤٥٦"), {}},
        {"tel inside hotel", textField("Hotel", "Ritz"), {phoneWarning}},
    });
}

TEST(GenericValidationRules, AmountsMustReadAsFiniteNumbers)
{
    // Dollar signs and commas are dropped before the value is read, so "$1,000" reads as 1000, but
    // an inner space isn't dropped and "12 500" fails. A lone "$" leaves nothing to read and is
    // warned about, not treated as an empty field. "nan" and "inf" are refused because the number
    // must be finite. Labels asking for an identification number or a type of income are exempt,
    // while "Other income" still wants an amount.
    run({
        {"letters", textField("Total", "abc"), {numericWarning}},
        {"exponent", textField("Total", "1e3"), {}},
        {"dollars and commas", textField("Total", "$1,000"), {}},
        {"decimals", textField("Wages", "1,250.00"), {}},
        {"negative", textField("Credit", "-12.5"), {}},
        {"inner space", textField("Total", "12 500"), {numericWarning}},
        {"two points", textField("Total", "1.2.3"), {numericWarning}},
        {"not a number", textField("Total", "nan"), {numericWarning}},
        {"infinity", textField("Total", "inf"), {numericWarning}},
        {"only a dollar sign is empty", textField("Total", "$"), {numericWarning}},
        {"tax inside taxpayer", textField("Taxpayer", "Ada"), {numericWarning}},
        // Boxes among the amounts that ask for something else.
        {"a taxpayer identification number with dashes",
         textField("Line 5 - U.S. taxpayer identification number (SSN or ITIN)", "912-70-1234"),
         {}},
        {"a foreign tax identifying number with letters",
         textField("Line 6a - Foreign tax identifying number", "NUNS850101ABC"),
         {}},
        {"a type of income", textField("Line 10 - Type of income", "Royalties"), {}},
        {"an income's amount", textField("Line 7 - Other income", "Royalties"), {numericWarning}},
    });
}

TEST(GenericValidationRules, SignatureAsksForEmptyDatesOnItsPage)
{
    const auto onPage = [](std::string id, std::string label, std::string value,
                           std::int64_t page) {
        auto field = textField(std::move(label), std::move(value));
        field.id = std::move(id);
        field.pageIndex = page;
        return field;
    };
    auto signature = onPage("sig", "Signature", "Ada Lovelace", 2);
    auto readOnlyDate = onPage("date-ro", "Date", "", 2);
    // A read-only date is still expected among the results, so the rule doesn't skip dates the
    // user can't edit.
    readOnlyDate.isReadOnly = true;
    auto signatureWidget = onPage("sig-widget", "Signature and date", "", 2);
    signatureWidget.kind = Kind::signature();
    // On top of the three dates to be reported, the list holds one field for each reason to be
    // left out: "date-1" is on another page, "filled" has a value, "other" has no date in its
    // label, and "sig-widget" mentions a date but is itself a signature field.
    std::vector<PDFFormField> fields = {
        onPage("date-1", "Date", "", 1),          signature,
        onPage("date-2a", "Date", "", 2),         onPage("filled", "Date", "01/02/2024", 2),
        onPage("date-2b", "Date signed", " ", 2), readOnlyDate,
        onPage("other", "Name", "", 2),           signatureWidget,
    };

    const SignatureDateRule rule;
    const auto issues = rule.validate(signature, fields);
    std::vector<std::string> ids;
    for (const auto& issue : issues) {
        ids.push_back(issue.fieldID);
        EXPECT_EQ(issue.severity, Severity::warning);
        EXPECT_EQ(issue.message, "Date should be filled when signature is provided");
    }
    // The ids follow the order of the list. "date-2b" is among them because its single space
    // counts as empty.
    EXPECT_EQ(ids, (std::vector<std::string>{"date-2a", "date-2b", "date-ro"}));

    // The list holds a copy made earlier, which still says "Ada Lovelace". The empty result shows
    // that the rule judges the field passed to it, not its entry in the list.
    signature.value = "  ";
    EXPECT_TRUE(rule.validate(signature, fields).empty());

    // Every filled signature of the page reports the same date again, with the same id.
    auto second = onPage("sig2", "Sign here", "AL", 2);
    // This second signature isn't in the list at all; the rule needs just its page and value to
    // find the dates.
    const auto again = rule.validate(second, fields);
    ASSERT_EQ(again.size(), issues.size());
    EXPECT_EQ(again.front(), issues.front());

    // An unticked "I will enter my PIN as my signature" box signs nothing.
    auto pin = onPage("pin", "I will enter my PIN as my signature", "Off", 2);
    // The kind matters here: "Off" is ordinary text in a text field, and only in a button does it
    // mean that nothing is filled in.
    pin.kind = Kind::checkbox();
    EXPECT_TRUE(rule.validate(pin, fields).empty());
    pin.value = "Yes";
    EXPECT_FALSE(rule.validate(pin, fields).empty());
}

TEST(GenericValidationRules, SegmentedBoxesAndMessages)
{
    struct SegmentCase {
        std::string_view name;
        std::string displayName;
        std::optional<std::int64_t> maxLength;
        bool expected;
    };
    const std::vector<SegmentCase> cases = {
        {"ssn box", "Your Social Security Number - 2", 2, true},
        {"ein box without limit", "Employer Identification Number - 1", std::nullopt, true},
        {"limit of nine", "Social Security Number - 1", 9, false},
        {"no hyphen", "Social Security Number", 3, false},
        {"phrase only in the field name", "", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        auto field = textField(c.displayName, "");
        // Each row gets a field name that reads like a segmented box. The rows without a hyphen or
        // without a display name still expect false, which proves that only the display name is
        // consulted.
        field.fieldName = "social security number - 1";
        field.maxLength = c.maxLength;
        EXPECT_EQ(GenericValidationRules::isSegmentedIdentifierField(field), c.expected);
    }
    EXPECT_EQ(GenericValidationRules::maxLengthMessage(140),
              "Exceeds maximum length of 140 characters");
    // Adding or removing a rule changes this count, so the number has to be updated together with
    // the rule list.
    EXPECT_EQ(GenericValidationRules::all().size(), 9u);
}

} // namespace
} // namespace orvane
