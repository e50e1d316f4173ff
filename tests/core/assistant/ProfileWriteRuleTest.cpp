#include "core/assistant/FormAssistantEngine.h"
#include "support/ApplicantProfile.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Confidence = FormAssistantSuggestionConfidence;

// A profile that holds every profile key, as a new user fills it in.
const FormProfileValueSet& fullProfile()
{
    static const FormProfileValueSet values = [] {
        FormProfileValueSet made = test::applicantProfile();
        for (const auto& definition : ProfileFieldSchema::defaultFields()) {
            made.values.try_emplace(definition.id, "value of " + definition.id);
        }
        return made;
    }();
    return values;
}

struct Box {
    std::string name;
    std::string tooltip;
    std::string section = {};
    std::string printed = {};
    PDFFormField::Kind kind = PDFFormField::Kind::text();
    std::string dateLayout = {};
    // What is printed on the box's row before it.
    std::string row = {};
};

// What the profile fill makes of one box alone on a form: the profile field and confidence of
// its suggestion, none without one.
std::optional<std::pair<std::string, Confidence>> suggestionFor(const Box& box,
                                                                std::optional<std::string> formID)
{
    PDFFormField field;
    field.id = box.name;
    field.fieldName = box.name;
    field.displayName = box.tooltip;
    field.kind = box.kind;
    field.dateLayout = box.dateLayout;
    std::map<std::string, PDFFieldContext> contexts;
    if (!box.section.empty() || !box.printed.empty() || !box.row.empty()) {
        contexts[box.name] = {box.name,    0,           box.section + " " + box.printed,
                              box.section, box.printed, box.row};
    }
    const std::vector<PDFFormField> fields{field};
    const auto suggestions = FormAssistantEngine::suggestProfileFills(
        fields, formID, fullProfile(), ProfileFieldSchema::defaultFields(), contexts, {});
    if (suggestions.empty()) {
        return std::nullopt;
    }
    return std::pair(suggestions.front().profileFieldID, suggestions.front().confidence);
}

struct Case {
    std::string what;
    Box box;
    std::optional<std::string> formID;
    // The profile fields the box may be offered (empty: none); never written without asking
    // unless `written`.
    std::vector<std::string> allowed;
    std::optional<std::string> written = {};
};

void check(const Case& c)
{
    SCOPED_TRACE(c.what);
    const auto got = suggestionFor(c.box, c.formID);
    if (c.written) {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->first, *c.written);
        EXPECT_EQ(got->second, Confidence::high);
        return;
    }
    if (!got) {
        return;
    }
    EXPECT_NE(got->second, Confidence::high) << got->first;
    EXPECT_TRUE(std::find(c.allowed.begin(), c.allowed.end(), got->first) != c.allowed.end())
        << "offered " << got->first;
}

// A value written without asking is one the box's own label names whole; a word somewhere in a
// long tooltip, a name part, a number or a type is no such label, and a proposal is of the kind
// the box asks for.
TEST(ProfileWriteRule, NoWrongKindOfValueAtHighConfidence)
{
    const std::vector<Case> cases{
        {"online account", {"p1.acct", "USCIS Online Account Number (if any)"}, "i140", {}},
        {"type of business", {"p2.type", "Type of Business"}, std::nullopt, {}},
        {"employees", {"p2.emp", "Current Number of Employees"}, std::nullopt, {}},
        {"gross income", {"p2.gross", "Gross Annual Income"}, std::nullopt, {}},
        {"net income", {"p2.net", "Net Annual Income"}, std::nullopt, {}},
        {"signatory family name",
         {"p8.family",
          "Part 8. Contact Information, Certification, and Signature of the Petitioner or "
          "Authorized Signatory. Enter the Authorized Signatory's Family Name (Last Name)."},
         "i140",
         {}},
        {"company filing",
         {"p1.given", "If a company or organization is filing this petition, complete Item "
                      "Number 2. Given Name (First Name)"},
         "i140",
         {"first_name"}},
        {"veteran's first name",
         {"vet.first", "Veteran's First Name (First, Middle Initial, Last)"},
         "va21526ez",
         {"first_name"},
         "first_name"},
        {"name prefix", {"Name_Prefix", "Name_Prefix"}, std::nullopt, {}},
        {"name suffix", {"Name_Suffix", "Name Suffix"}, std::nullopt, {}},
        {"middle initial", {"mi", "Middle Initial"}, std::nullopt, {}},
        {"dollar amount", {"amt", "Dollar amount of the address change fee"}, std::nullopt, {}},
        {"extension", {"ext", "Extension"}, std::nullopt, {}},
        {"agency", {"agency", "Name of Federal agency"}, std::nullopt, {}},
        // Where a value stands says nothing of its kind: the account holders' names, not the
        // account's number, and not written, as they may be more people than the person.
        {"names on the bank account",
         {"acct_name", "Name(s) as it appears on the bank account"},
         std::nullopt,
         {"full_name"}},
        {"names on the bank account, printed over a nameless box",
         {"f3_14", "", "Direct Deposit", "Name(s) as it appears on the bank account"},
         std::nullopt,
         {"full_name"}},
        {"name as shown on the card",
         {"card_name", "Name as shown on your Social Security card"},
         std::nullopt,
         {"full_name"},
         "full_name"},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A long tooltip's own item is what follows its last item number; a reference to another item,
// a continuation line and a line printed over a box without a label name no value of the
// profile's.
TEST(ProfileWriteRule, ALabelIsTheBoxsOwnItemOrLine)
{
    const std::vector<Case> cases{
        // The W-9's line 1 under the tail of another line's sentence is offered no business
        // name by it.
        {"tail of another line's sentence",
         {"f1_01[0]", "", "", "entity\u2019s name on line 2.)"},
         std::nullopt,
         {}},
        {"item after office-use text",
         {"dob", "begin office use only section. F C I. end office use only section. 4. Date of "
                 "Birth (M M/D D/ Y Y Y Y )"},
         std::nullopt,
         {},
         "date_of_birth"},
        {"lettered item after headings",
         {"Pt1Line1a_FamilyName", "Part 1. Information About the Person Filing This Petition. "
                                  "If an individual is filing, answer Item Numbers 1. A. "
                                  "through 1. C. 1. A. Enter Family Name (Last Name)."},
         std::nullopt,
         {},
         "last_name"},
        {"split number's part",
         {"ssn3", "2. Veteran's Social Security Number - Enter first three numbers."},
         std::nullopt,
         {},
         "ssn"},
        {"a reference is no item",
         {"item2", "If a company is filing, answer Item Number 2. Given Name"},
         std::nullopt,
         {"first_name"}},
        {"second line of an e-mail",
         {"mail2", "9. E-MAIL ADDRESS (If applicable). Line 2 of 2."},
         std::nullopt,
         {"email"}},
        {"a year line under a name heading",
         {"f1_01[0]", "Field 01", "Your first name and last name", "Tax year beginning"},
         std::nullopt,
         {}},
        {"an address line asking for the second line",
         {"addr2", "Address Line 2", "Applicant"},
         std::nullopt,
         {},
         "address_line_2"},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// One profile fills one party: a buyer, a seller, an emergency contact, a signatory, the job a
// petition offers and an employer's number take nothing of it.
TEST(ProfileWriteRule, AnotherPartysBoxesGetNothing)
{
    const std::vector<Case> cases{
        {"buyer", {"buyer", "Buyer's Name"}, std::nullopt, {}},
        {"seller", {"seller", "Seller's Name"}, std::nullopt, {}},
        {"seller print", {"seller_print", "Printed Name", "", "Seller"}, std::nullopt, {}},
        {"seller state", {"seller_state", "State", "Seller's information"}, std::nullopt, {}},
        {"emergency phone", {"ec_phone", "Emergency Contact Phone"}, std::nullopt, {}},
        {"emergency section", {"ec_phone2", "Phone", "Emergency contact"}, std::nullopt, {}},
        {"offered job",
         {"p6.title", "Part 6. Basic Information About the Proposed Employment. Job Title"},
         "i140",
         {}},
        {"employer's EIN",
         {"f1_13", "Employer identification number (EIN)", "Employer: Complete lines 8 and 10"},
         "w4",
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A value the box cannot hold is never written: a list without it, a stated date layout it is
// not in.
TEST(ProfileWriteRule, ValuesTheBoxCannotHoldAreNotWritten)
{
    const std::vector<Case> cases{
        {"list of states",
         {"city_list", "City", "", "", PDFFormField::Kind::choice({"IL", "CA"})},
         std::nullopt,
         {}},
        {"stated layout", {"dob", "Date of birth (YYYYMMDD)"}, std::nullopt, {"date_of_birth"}},
        {"keystroke layout",
         {"dob2", "Date of birth", "", "", PDFFormField::Kind::text(), "d.m.yyyy"},
         std::nullopt,
         {"date_of_birth"}},
        {"list holding it",
         {"state_list", "State", "", "", PDFFormField::Kind::choice({"CA", "IL"})},
         std::nullopt,
         {},
         "state"},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// The applicant's own boxes on known forms are written; a label that names a part of the
// profile gets that part, and page text never overrides a box's own label.
TEST(ProfileWriteRule, TheApplicantsOwnBoxesAreWrittenAndProposalsFitTheBox)
{
    const std::vector<Case> cases{
        {"DS-82 last name", {"LastName", "Last Name"}, "ds82", {}, "last_name"},
        {"DS-82 box named as its tooltip",
         {"Last Name", "Field Last Name"},
         "ds82",
         {},
         "last_name"},
        {"applicant's last name", {"AppLast", "Applicant's Last Name"}, "ds11", {}, "last_name"},
        {"I-90 family name", {"P1_FamilyName", "Family Name (Last Name)"}, "i90", {}, "last_name"},
        {"given name", {"P1_GivenName", "Given Name (First Name)"}, "i90", {}, "first_name"},
        {"e-mail", {"email", "E-mail"}, std::nullopt, {}, "email"},
        // An older W-4 numbers its boxes otherwise: its own label, not the newer machine name,
        // names the value, and names it whole.
        {"older W-4 box", {"f1_03[0]", "Your social security number"}, "w4", {}, "ssn"},
        {"birthday", {"Text7", "Birthday", "", "Name"}, std::nullopt, {}},
        {"dob", {"Text8", "dob", "", "Name"}, std::nullopt, {"date_of_birth"}},
        {"first name beside page text",
         {"Text9", "First Name", "", "Name"},
         std::nullopt,
         {},
         "first_name"},
        {"ZIP beside page text", {"Text10", "ZIP", "", "Address"}, std::nullopt, {}, "zip"},
        {"STATE beside page text", {"Text11", "STATE", "", "Address"}, std::nullopt, {}, "state"},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Who a box is for and which date it asks for is read from every text around it: the field
// name's words, the row before the box, the line over it. A tooltip that repeats the field name
// is a label.
TEST(ProfileWriteRule, EveryTextAroundTheBoxSaysWhoseAndWhichValue)
{
    const auto text = PDFFormField::Kind::text();
    const std::vector<Case> cases{
        {"tooltip repeating the name", {"First Name", "Field First Name"}, {}, {}, "first_name"},
        {"spouse only in the field name", {"spousesLastName", "Last name."}, {}, {}},
        {"spouse's date on the signing row",
         {"Date_2", "Date", "", "", text, "", "Spouse's signature"},
         {},
         {}},
        {"preparer's date", {"Date_3", "Date", "", "", text, "", "Preparer's signature"}, {}, {}},
        {"own signing date", {"Date", "Date", "", "", text, "", "Your signature"}, {}, {}, "date"},
        {"a column's date", {"trade1", "Date (mm/dd/yyyy)", "", "Trade Date"}, {}, {}},
        {"a date nothing ties to a signature", {"Date", "Date"}, {}, {"date"}},
        {"facility's ZIP", {"fac_zip", "ZIP", "Facility information"}, {}, {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A kind two of the person's boxes carry is a proposal on each: the form does not say which one
// is the person's.
TEST(ProfileWriteRule, AKindOnTwoBoxesIsAProposalOnEach)
{
    struct Form {
        std::string what;
        std::vector<std::pair<std::string, std::string>> boxes; // field name, tooltip
        std::map<std::string, std::string> rows;
        // Boxes written without asking, with their profile field.
        std::map<std::string, std::string> written;
    };
    const std::vector<Form> forms{
        {"two last names", {{"last1", "Last Name"}, {"last2", "Last Name"}}, {}, {}},
        {"the spouse's copy names the spouse",
         {{"last1", "Last Name"}, {"spouseLast", "Last Name"}},
         {},
         {{"last1", "last_name"}}},
        {"three dates, two of other signers",
         {{"Date", "Date"}, {"Date_2", "Date"}, {"Date_3", "Date"}},
         {{"Date", "Your signature"},
          {"Date_2", "Spouse's signature"},
          {"Date_3", "Preparer's signature"}},
         {{"Date", "date"}}},
        {"two own signing dates",
         {{"Date", "Date"}, {"Date_2", "Date"}},
         {{"Date", "Your signature"}, {"Date_2", "Signature"}},
         {}},
        // Nothing printed on the rows: the signature boxes' own labels (the row's reading).
        {"dates after the primary's and the secondary taxpayer's signature boxes",
         {{"primarydateSigned", "Date"}, {"secondaryDateSigned", "Date"}},
         {{"primarydateSigned", "Primary taxpayer printed name and signature"},
          {"secondaryDateSigned", "Secondary taxpayer printed name and signature"}},
         {{"primarydateSigned", "date"}}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        std::vector<PDFFormField> fields;
        std::map<std::string, PDFFieldContext> contexts;
        for (const auto& [name, tooltip] : form.boxes) {
            PDFFormField field;
            field.id = name;
            field.fieldName = name;
            field.displayName = tooltip;
            fields.push_back(field);
            if (const auto row = form.rows.find(name); row != form.rows.end()) {
                contexts[name] = {name, 0, row->second, {}, {}, row->second};
            }
        }
        std::map<std::string, std::string> written;
        for (const auto& suggestion : FormAssistantEngine::suggestProfileFills(
                 fields, std::nullopt, fullProfile(), ProfileFieldSchema::defaultFields(), contexts,
                 {})) {
            if (suggestion.confidence == Confidence::high) {
                written.emplace(suggestion.fieldID, suggestion.profileFieldID);
            }
        }
        EXPECT_EQ(written, form.written);
    }
}

} // namespace
} // namespace orvane
