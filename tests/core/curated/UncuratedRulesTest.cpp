// The generic and per-form rules on forms with no curated data (official forms with it switched
// off, generated ones): a date, phone or ZIP code split over boxes side by side is one value, a
// date box keeps the layout its label asks for, a recognised form left blank is not reported clean,
// and the applicant's rules leave other people's boxes alone.

#include "core/documents/PDFFormField.h"
#include "core/validation/F1099Rules.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/W4Rules.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/FormLayoutFixtures.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

// Field name and message of every issue whose message is one of `messages`.
std::vector<std::pair<std::string, std::string>> issuesOf(const FormWorkspaceStore& store,
                                                          const std::vector<std::string>& messages)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& issue : store.validationIssues()) {
        if (std::find(messages.begin(), messages.end(), issue.message) == messages.end()) {
            continue;
        }
        const auto* field = store.field(issue.fieldID);
        found.emplace_back(field ? field->fieldName : issue.fieldID, issue.message);
    }
    return found;
}

using Issues = std::vector<std::pair<std::string, std::string>>;

// One official form with `values` filled in, validated with the curated data on or off.
struct FilledForm {
    const char* name;
    std::string file;
    std::map<std::string, std::string> values;
    Issues expected;
};

void expectIssues(const std::vector<FilledForm>& cases, const std::vector<std::string>& messages,
                  bool curated)
{
    for (const FilledForm& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (curated ? ", curated" : ", uncurated"));
        test::WorkspaceHarness harness;
        const auto store = curated ? harness.makeStore() : harness.makeUncuratedStore();
        store->load(officialForms / c.file);
        for (const auto& [name, value] : c.values) {
            store->updateField(test::WorkspaceHarness::idIn(*store, name), value);
        }
        store->validateAll();
        EXPECT_EQ(issuesOf(*store, messages), c.expected);
    }
}

TEST(UncuratedRules, ADateSplitOverBoxesIsOneDate)
{
    const std::string w9 = "fw9-2026-01-draft.pdf";
    const std::string month = "topmostSubform[0].Page1[0].f1_16[0]";
    const std::string day = "topmostSubform[0].Page1[0].f1_17[0]";
    const std::string year = "topmostSubform[0].Page1[0].f1_18[0]";
    const std::string va = "va21-0966-2023-02.pdf";
    const std::string vaMonth = "F[0].#subform[1].Date_Signed_Month[0]";
    const std::string vaDay = "F[0].#subform[1].Date_Signed_Day[0]";
    const std::string vaYear = "F[0].#subform[1].Date_Signed_Year[0]";
    const std::string message(DateFormatRule::message);
    expectIssues(
        {
            {"W-9 draft, a real date", w9, {{month, "06"}, {day, "17"}, {year, "2026"}}, {}},
            {"W-9 draft, month 13",
             w9,
             {{month, "13"}, {day, "17"}, {year, "2026"}},
             {{month, message}}},
            {"W-9 draft, the year missing", w9, {{month, "06"}, {day, "17"}}, {{month, message}}},
            {"VA 21-0966, a real date", va, {{vaMonth, "06"}, {vaDay, "17"}, {vaYear, "2026"}}, {}},
            {"VA 21-0966, day 32",
             va,
             {{vaMonth, "06"}, {vaDay, "32"}, {vaYear, "2026"}},
             {{vaMonth, message}}},
        },
        {message}, false);
}

// The boxes are known by their layout, not their names: the same with the curated data on and off.
TEST(UncuratedRules, APhoneOrZIPCodeSplitOverBoxesIsOneValue)
{
    const std::string ss5 = "ss-5-2011-08.pdf";
    const std::string areaCode = "topmostSubform[0].Page5[0].areacode[0]";
    const std::string number = "topmostSubform[0].Page5[0].phonenumber[0]";
    const std::string ss5Zip = "topmostSubform[0].Page5[0].zipcode[0]";
    const std::string va = "va21-0966-2023-02.pdf";
    const std::string vaArea = "F[0].Page_1[0].Telephone_Number_FirstThreeNumbers[0]";
    const std::string vaMiddle = "F[0].Page_1[0].Telephone_Number_SecondThreeNumbers[0]";
    const std::string vaLast = "F[0].Page_1[0].Telephone_Number_LastFourNumbers[0]";
    const std::string five = "F[0].Page_1[0].MailingAddress_ZIPOrPostalCode_FirstFiveNumbers[0]";
    const std::string four = "F[0].Page_1[0].MailingAddress_ZIPOrPostalCode_LastFourNumbers[0]";
    const std::string phone(PhoneFormatRule::message);
    const std::string zip(ZipCodeFormatRule::message);
    const std::vector<FilledForm> cases = {
        {"SS-5, area code and number", ss5, {{areaCode, "312"}, {number, "555-0142"}}, {}},
        {"SS-5, the number alone", ss5, {{number, "555-0142"}}, {}},
        {"SS-5, the area code alone", ss5, {{areaCode, "312"}}, {{areaCode, phone}}},
        {"VA 21-0966, three phone parts",
         va,
         {{vaArea, "202"}, {vaMiddle, "555"}, {vaLast, "0143"}},
         {}},
        {"VA 21-0966, the last phone part missing",
         va,
         {{vaArea, "202"}, {vaMiddle, "555"}},
         {{vaArea, phone}}},
        {"VA 21-0966, five and four digits", va, {{five, "45402"}, {four, "1234"}}, {}},
        {"VA 21-0966, five digits alone", va, {{five, "45402"}}, {}},
        {"VA 21-0966, four digits alone", va, {{four, "1234"}}, {{five, zip}}},
        {"VA 21-0966, two of the four", va, {{five, "45402"}, {four, "12"}}, {{five, zip}}},
        {"SS-5, one box with ZIP+4", ss5, {{ss5Zip, "02108-1234"}}, {}},
        {"SS-5, one box with four digits", ss5, {{ss5Zip, "0210"}}, {{ss5Zip, zip}}},
    };
    for (const bool curated : {true, false}) {
        expectIssues(cases, {phone, zip}, curated);
    }
    // The 1040's boxes have a phone label only in the curated data.
    const std::string phone1040 = "topmostSubform[0].Page2[0].f2_44[0]";
    expectIssues({{"1040, a phone box beside other boxes",
                   "f1040-2025.pdf",
                   {{phone1040, "12345"}},
                   {{phone1040, phone}}}},
                 {phone}, true);
}

TEST(UncuratedRules, ADateBoxIsHeldToTheLayoutItsLabelAsksFor)
{
    const std::string dd293 = "dd0293-2025-02.pdf";
    const std::string signedDate = "form1[0].page2[0].signedDate[0]";
    const std::string i9 = "i-9-2023-08.pdf";
    const std::string i9Expiry = "Exp Date mmddyyyy";
    const std::string asked = "Date should be YYYYMMDD";
    const std::string usual(DateFormatRule::message);
    const std::vector<FilledForm> cases = {
        {"DD-293, the layout asked for", dd293, {{signedDate, "20261216"}}, {}},
        {"DD-293, the usual layout", dd293, {{signedDate, "12/16/2026"}}, {{signedDate, asked}}},
        // "mmddyyyy" without separators is the usual layout.
        {"I-9, the usual layout", i9, {{i9Expiry, "12/31/2027"}}, {}},
        {"I-9, year first", i9, {{i9Expiry, "2027-12-31"}}, {{i9Expiry, usual}}},
    };
    for (const bool curated : {true, false}) {
        expectIssues(cases, {asked, usual}, curated);
    }
}

TEST(UncuratedRules, ARecognisedFormLeftBlankIsNotReportedClean)
{
    struct Case {
        std::string file;
        // The blank-form warning, where no rule reports the blank form otherwise; empty where
        // the form's own rules already do.
        std::string message;
    };
    const Case cases[] = {
        // The status boxes are known by their captions: no status selected is reported.
        {"fw4-2025.pdf", ""},   {"fw4-2026.pdf", ""},    {"f1040-2024.pdf", ""},
        {"f1040-2025.pdf", ""}, {"fw9-2024-03.pdf", ""}, {"fw9-2026-01-draft.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::WorkspaceHarness harness;
        const auto store = harness.makeUncuratedStore();
        store->load(officialForms / c.file);
        store->validateAll();
        EXPECT_FALSE(store->validationIssues().empty());
        if (c.message.empty()) {
            continue;
        }
        EXPECT_EQ(issuesOf(*store, {c.message}).size(), 1u);

        // One entry anywhere and the form is no longer blank.
        const auto last = std::find_if(
            store->fields().rbegin(), store->fields().rend(), [](const PDFFormField& field) {
                return field.kind.type == PDFFormField::Kind::Type::text && !field.isReadOnly;
            });
        ASSERT_NE(last, store->fields().rend());
        store->updateField(last->id, "1");
        store->validateAll();
        EXPECT_EQ(issuesOf(*store, {c.message}).size(), 0u);
    }
}

// The generated passport application (applicant, both parents, spouse, emergency contact): the
// applicant's required name, birth date, place of birth and SSN are asked for on the applicant's
// boxes only, never on a box whose section heading names another person.
TEST(UncuratedRules, ThePassportRulesAskOnlyForTheApplicantsBoxes)
{
    const std::string name = "DS-11: Applicant name is required";
    const std::string birth = "DS-11: Date of birth is required";
    const std::string place = "DS-11: Place of birth should be reviewed";
    const std::string ssn = "DS-11: SSN should be reviewed";
    struct Case {
        const char* name;
        std::map<std::string, std::string> values; // field name to value
        Issues expected;
    };
    const Case cases[] = {
        // p01-p06 are the applicant's; p16-p18 Mother/Parent 1's last and first name and birth
        // date, p21 Parent 2's place of birth, p23 and p26 the spouse's birth date and place.
        {"blank", {}, {{"p01", name}, {"p02", name}, {"p04", birth}, {"p05", place}, {"p06", ssn}}},
        {"the applicant's boxes filled",
         {{"p01", "Rivera"},
          {"p02", "Jordan"},
          {"p04", "01/02/1990"},
          {"p05", "Springfield, Illinois"},
          {"p06", "123-45-6789"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WorkspaceHarness harness;
        const auto store = harness.makeUncuratedStore();
        store->load(harness.writeForm(test::passportStyleForm()));
        ASSERT_EQ(store->formID(), std::optional<std::string>("ds11"));
        for (const auto& [field, value] : c.values) {
            store->updateField(test::WorkspaceHarness::idIn(*store, field), value);
        }
        store->validateAll();
        EXPECT_EQ(issuesOf(*store, {name, birth, place, ssn}), c.expected);
    }
}

// Older revisions the rules were not written for, generated: a 2009 W-4 and a 1040 whose SSN boxes
// are named only by the lines printed over them. Letters in an SSN fail, two filing statuses are
// reported, and a recognised form left blank is not clean.
TEST(UncuratedRules, OlderRevisionsAreNotReportedClean)
{
    const std::string ssn(SSNFormatRule::message);
    const std::string w4SSN(W4Step1bSSNRule::formatMessage);
    const std::string statuses(W4Step1cFilingStatusRule::manyMessage);
    const std::string noStatus(W4Step1cFilingStatusRule::noneMessage);
    struct Case {
        const char* name;
        bool w4; // else the 1040
        std::map<std::string, std::string> values;
        Issues expected;
        // The W-4's status boxes have no tooltips: the caption after each names it.
        bool captionsOnly = false;
    };
    const Case cases[] = {
        // Blank: some issue, whichever.
        {"W-4, blank", true, {}, {}},
        {"W-4, letters as SSN, Single and Married",
         true,
         {{"ssn", "SOC/SE/NUMB"}, {"w1", "Yes"}, {"w2", "Yes"}},
         {{"ssn", ssn}, {"ssn", w4SSN}, {"w1", statuses}}},
        {"W-4, a real SSN, Married", true, {{"ssn", "123-45-6789"}, {"w2", "Yes"}}, {}},
        {"W-4 with captions only, Single", true, {{"w1", "Yes"}}, {}, true},
        {"W-4 with captions only, Single and Married",
         true,
         {{"w1", "Yes"}, {"w2", "Yes"}},
         {{"w1", statuses}},
         true},
        {"1040, blank", false, {}, {}},
        {"1040, letters in the filer's and the spouse's SSN",
         false,
         {{"you1", "SOC"}, {"you2", "SE"}, {"you3", "NUMB"}, {"spouse1", "123"}, {"spouse2", "4S"}},
         {{"you1", ssn}, {"spouse1", ssn}}},
        {"1040, real SSNs",
         false,
         {{"you1", "123"},
          {"you2", "45"},
          {"you3", "6789"},
          {"spouse1", "987"},
          {"spouse2", "65"},
          {"spouse3", "4321"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WorkspaceHarness harness;
        const auto store = harness.makeUncuratedStore();
        store->load(harness.writeForm(c.w4 ? test::w4Style2009Form(!c.captionsOnly)
                                           : test::olderF1040StyleForm()));
        ASSERT_EQ(store->formID(), std::optional<std::string>(c.w4 ? "w4" : "1040"));
        for (const auto& [field, value] : c.values) {
            store->updateField(test::WorkspaceHarness::idIn(*store, field), value);
        }
        store->validateAll();
        EXPECT_EQ(c.captionsOnly ? issuesOf(*store, {ssn, w4SSN, statuses, noStatus})
                                 : issuesOf(*store, {ssn, w4SSN, statuses}),
                  c.expected);
        if (!c.values.empty()) {
            continue;
        }
        EXPECT_FALSE(store->validationIssues().empty());
    }
}

// A 1099 payer's block holds the name, the address and the phone on several lines, and box 6 of
// the 1099-NEC a state number: neither is warned as a bad phone or amount when filled rightly.
TEST(UncuratedRules, A1099PayersBlockAndStateNumberAreNotHeldToAPhoneOrAnAmount)
{
    const std::string nec = "f1099nec-2025-04.pdf";
    const std::string payer = "topmostSubform[0].Copy1[0].LeftCol[0].f2_2[0]";
    const std::string box1 = "topmostSubform[0].Copy1[0].RightCol[0].f2_9[0]";
    const std::string box6 = "topmostSubform[0].Copy1[0].RightCol[0].Box6_ReadOrder[0].f2_14[0]";
    const std::string va = "va21-0966-2023-02.pdf";
    const std::string vaPhone = "F[0].Page_1[0].International_Phone_Number[0]";
    const std::string phone(PhoneFormatRule::message);
    const std::string amount(F1099AmountRule::message);
    const std::vector<FilledForm> cases = {
        {"1099-NEC, filled rightly",
         nec,
         {{payer, "Acme Robotics, Inc.\n500 Market St, San Francisco, CA 94105\n(415) 555-0100"},
          {box1, "12,500.00"},
          {box6, "CA 123-4567-8"}},
         {}},
        {"1099-NEC, words in box 1", nec, {{box1, "twelve"}}, {{box1, amount}}},
        {"VA 21-0966, a phone of two digits in a box of several lines",
         va,
         {{vaPhone, "12"}},
         {{vaPhone, phone}}},
    };
    expectIssues(cases, {phone, amount}, true);
    // Without the curated data the form is not known as a 1099, so only the phone rule runs.
    expectIssues({cases[0], cases[2]}, {phone, amount}, false);
}

} // namespace
} // namespace orvane
