/*
 * Feeds hand-built form fields to the I-9 rules and compares the findings with an expected field
 * id, severity and message. Fields come from text() or statusBoxes(), and runCases applies the
 * full list from I9Rules::all() to tables of named cases. Because the whole list runs, an empty
 * expected list means that no rule in it objects, and a single finding means that the others stay
 * quiet. Expected ids must match the ids the helpers build.
 */
#include "core/validation/I9Rules.h"

#include "FormRuleTestSupport.h"

namespace orvane {
namespace {

using namespace formrules;

// The given name becomes the label as it stands, while the id and the field name get "[0]"
// appended: "City or Town" is reported under "City or Town[0]".
PDFFormField text(std::string name, std::string value)
{
    // The copy is taken before the call because the order in which arguments are evaluated is not
    // fixed: moving `name` itself into the label could empty it before `name + "[0]"` is read.
    auto label = name;
    return field(name + "[0]", name + "[0]", std::move(label), std::move(value));
}

TEST(I9Rules, EmptyEmployeeNameAndAddressLinesAreRequired)
{
    runCases(
        I9Rules::all(),
        {
            {"empty middle initial",
             {text("Section 1 - Middle initial", "")},
             {{"Section 1 - Middle initial[0]", Severity::error,
               "I-9 Section 1: Name is required"}}},
            // The official form's box holds one letter: no middle initial, no "N/A" either.
            {"empty middle initial the form marks (if any)",
             {text("Employee Middle Initial (if any)", "")},
             {}},
            {"empty other last names the form marks (if any)",
             {text("Employee Other Last Names Used (if any)", "")},
             {{"Employee Other Last Names Used (if any)[0]", Severity::error,
               "I-9 Section 1: Name is required"}}},
            {"filled last name", {text("Last Name (Family Name)", "Lovelace")}, {}},
            {"empty city",
             {text("City or Town", " ")},
             {{"City or Town[0]", Severity::error, "I-9 Section 1: Address field is required"}}},
            {"filled ZIP code", {text("ZIP Code", "10001")}, {}},
        });
}

// The form repeats name, address and date lines for other people and in its supplements, filled
// only when they apply; Section 1's rules leave them alone. Labels as the official form and its
// curated names give them.
TEST(I9Rules, OnlySection1sOwnLinesAreRequired)
{
    std::vector<Case> cases;
    // Each label holds words that Section 1's rules could react to, such as "address", "zip code"
    // or "last name", yet expects no finding. One has doubled spaces, so the preparer's line must
    // be recognised without exact spacing.
    for (const auto* label : {
             "Section 1 - Employee's email address",
             "Section 1., Enter Employee's E-mail Address.",
             "Supplement A - Employee last name from Section 1",
             "Supplement A - Preparer or translator 1: last name (family name)",
             "Preparer or Translator Address (Street Number and Name)",
             "Preparer  or  Translator  Zip Code.",
             "Supplement B - Reverification 1: new first name (if applicable)",
             "Reverification and Rehire. Employee Information from Section 1. Last Name",
         }) {
        cases.push_back({label, {text(label, "")}, {}});
    }
    // The employer's own lines are Section 2's, which asks for them with a warning.
    for (const std::string label :
         {"Section 2 - Employer's business or organization address, city or town, state, ZIP",
          "Employer's Business or Organization Address"}) {
        // The first label also names address, city, state and ZIP, so the Section 1 address rule
        // must not add its error to the warning.
        cases.push_back({label,
                         {text(label, "")},
                         {{label + "[0]", Severity::warning,
                           "I-9 Section 2: Employer information should be completed"}}});
    }
    const auto required = [](std::string label, std::string message) {
        return Case{label, {text(label, "")}, {{label + "[0]", Severity::error, message}}};
    };
    // Shares its closing words with the preparer's line above, so whose line it is decides, not
    // "last name (family name)" alone.
    cases.push_back(
        required("Section 1 - Last name (family name)", "I-9 Section 1: Name is required"));
    cases.push_back(required("Section 1., Enter Address (Street Number and Name).",
                             "I-9 Section 1: Address field is required"));
    cases.push_back(
        required("Section 1 - Date of birth (mm/dd/yyyy)", "I-9: Date of birth is required"));
    runCases(I9Rules::all(), cases);
}

TEST(I9Rules, DateOfBirthMustReadMonthDayYear)
{
    const auto birth = [](std::string value) { return text("Date of Birth mmddyyyy", value); };
    const std::string id = "Date of Birth mmddyyyy[0]";
    // A wrong format is a warning while an empty box is an error. The empty case expects the error
    // alone, so a blank is not also judged as a bad format.
    const Found format{id, Severity::warning, "I-9: Date of birth should be MM/DD/YYYY"};
    // Month and day are judged separately: 13 fails as a month, but 02/31 passes since the length
    // of the month is not looked up. 07/04-1990 passes because the two separators need not agree,
    // and 7/4/1990 fails for want of leading zeros.
    runCases(I9Rules::all(),
             {
                 {"slashes", {birth("07/04/1990")}, {}},
                 {"hyphens", {birth("07-04-1990")}, {}},
                 {"mixed separators", {birth("07/04-1990")}, {}},
                 {"no calendar check", {birth("02/31/1990")}, {}},
                 {"one-digit month and day", {birth("7/4/1990")}, {format}},
                 {"ISO order", {birth("1990-07-04")}, {format}},
                 {"month 13", {birth("13/01/1990")}, {format}},
                 {"year 1899", {birth("07/04/1899")}, {format}},
                 {"year 2100", {birth("07/04/2100")}, {format}},
                 {"empty", {birth("")}, {{id, Severity::error, "I-9: Date of birth is required"}}},
             });
}

TEST(I9Rules, OptionalSocialSecurityNumber)
{
    const auto ssn = [](std::string value) { return text("US Social Security Number", value); };
    const Found format{"US Social Security Number[0]", Severity::error,
                       "I-9: SSN format must be xxx-xx-xxxx"};
    // Nine digits pass either bare or grouped 3-2-4. "12-345-6789" also has nine digits and two
    // hyphens but is reported, so dropping the hyphens and counting digits would not be enough.
    runCases(I9Rules::all(), {
                                 {"empty", {ssn("")}, {}},
                                 {"nine digits", {ssn("123456789")}, {}},
                                 {"hyphens", {ssn("123-45-6789")}, {}},
                                 {"2-3-4 groups", {ssn("12-345-6789")}, {format}},
                                 {"spaces", {ssn("123 45 6789")}, {format}},
                             });
}

// `selectedBox` counts from 0 while the names count from 1: index 2 gives the value to CB_3 and
// "Off" to the rest. An index of -1 matches no box and leaves the group unselected.
std::vector<PDFFormField> statusBoxes(std::string_view selectedValue, int selectedBox)
{
    const std::vector<std::string> labels = {
        "1. A citizen of the United States", "2. A noncitizen national of the United States",
        "3. A lawful permanent resident", "4. An alien authorized to work until"};
    std::vector<PDFFormField> boxes;
    for (int index = 0; index < 4; ++index) {
        const auto name = "CB_" + std::to_string(index + 1);
        boxes.push_back(field(name, name, labels[static_cast<std::size_t>(index)],
                              index == selectedBox ? std::string(selectedValue) : "Off",
                              Kind::checkbox()));
    }
    return boxes;
}

TEST(I9Rules, StatusGroupReportsOnEveryBoxUntilOneIsSelected)
{
    const std::string message = "I-9: Citizenship/immigration status must be selected";
    const std::vector<Found> everyBox = {{"CB_1", Severity::error, message},
                                         {"CB_2", Severity::error, message},
                                         {"CB_3", Severity::error, message},
                                         {"CB_4", Severity::error, message}};
    auto radios = statusBoxes("Yes", 2);
    // The loop variable is a reference so that the kind changes in `radios` itself; with copies,
    // the last case would just repeat "the third selected" with check boxes.
    for (auto& radio : radios) {
        radio.kind = Kind::radio("Status");
    }
    runCases(I9Rules::all(),
             {
                 {"none selected", statusBoxes("Off", -1), everyBox},
                 {"the third selected", statusBoxes("Yes", 2), {}},
                 {"two selected are not reported",
                  [] {
                      // Starts with CB_1 chosen and adds CB_4: the rule asks for at least one
                      // selection, not exactly one.
                      auto boxes = statusBoxes("Yes", 0);
                      boxes[3].value = "Yes";
                      return boxes;
                  }(),
                  {}},
                 {"lower-case yes is not selected", statusBoxes("yes", 0), everyBox},
                 {"radio buttons", radios, {}},
             });
}

TEST(I9Rules, AnEmptyTypedEmployeeSignatureIsRequired)
{
    // `kind` defaults to a text field, so a case names one only where it matters: the same label
    // with the same empty value is reported as typed text but not as a signature widget.
    const auto signature = [](std::string label, std::string value, Kind kind = Kind::text()) {
        auto made = text(std::move(label), std::move(value));
        made.kind = std::move(kind);
        return made;
    };
    runCases(
        I9Rules::all(),
        {
            {"empty typed signature",
             {signature("Signature of Employee", "")},
             {{"Signature of Employee[0]", Severity::error,
               "I-9 Section 1: Employee signature is required"}}},
            {"signed", {signature("Signature of Employee", "Ada Lovelace")}, {}},
            {"signature widget", {signature("Signature of Employee", "", Kind::signature())}, {}},
            {"preparer or translator", {signature("Signature of Preparer or Translator", "")}, {}},
        });
}

TEST(I9Rules, EmployerSectionIsAWarning)
{
    // The long label contains both "Last Name" and "First Name", yet one warning is expected and
    // nothing else, so the Section 1 name error must not appear beside it.
    runCases(
        I9Rules::all(),
        {
            {"empty business name",
             {text("Employers Business or Org Name", "")},
             {{"Employers Business or Org Name[0]", Severity::warning,
               "I-9 Section 2: Employer information should be completed"}}},
            {"the representative's name is not the employee's",
             {text("Last Name First Name and Title of Employer or Authorized Representative", "")},
             {{"Last Name First Name and Title of Employer or Authorized Representative[0]",
               Severity::warning, "I-9 Section 2: Employer information should be completed"}}},
            {"filled", {text("Employers Business or Org Name", "Acme")}, {}},
        });
}

} // namespace
} // namespace orvane
