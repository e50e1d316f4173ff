// One profile applied to forms that have no curated data: a generated passport application and
// every official form with its curated data switched off. Each box that receives a value is
// listed with the value it must hold; no box of another person (parent, spouse, emergency
// contact, requester, preparer, the person filed for, a claimant, a representative) is among
// them, and every other box keeps what it had.

#include "core/documents/PDFFormField.h"
#include "core/profiles/FormProfile.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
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

const FormProfileValueSet& profile()
{
    static const FormProfileValueSet values{{
        {"first_name", "Jordan"},
        {"last_name", "Rivera"},
        {"full_name", "Jordan Rivera"},
        {"date_of_birth", "01/02/1990"},
        {"ssn", "123-45-6789"},
        {"address_line_1", "1200 Harbor Way"},
        {"address_line_2", "Apt 4"},
        {"city", "Springfield"},
        {"state", "IL"},
        {"zip", "62704"},
        {"country", "United States"},
        {"phone", "217-555-0142"},
        {"email", "jordan.rivera@example.com"},
        {"passport_number", "X12345678"},
        {"date", "06/17/2026"},
    }};
    return values;
}

struct FillCase {
    std::string file; // an official form, or the name of a generated one
    test::PdfFixtureBuilder (*generated)() = nullptr;
    // Field name to the value the profile must write there.
    std::map<std::string, std::string> written;
};

std::vector<FillCase> fillCases()
{
    return {
        {"generated passport application",
         test::passportStyleForm,
         {
             {"p01", "Rivera"},
             {"p02", "Jordan"},
             {"p04", "01/02/1990"},
             {"p06", "123-45-6789"},
             {"p07", "1200 Harbor Way"},
             {"p08", "Apt 4"},
             {"p09", "Springfield"},
             {"p10", "IL"},
             {"p11", "62704"},
             {"p12", "217-555-0142"},
             {"p13", "jordan.rivera@example.com"},
             {"p14", "X12345678"},
             {"p36", "06/17/2026"},
         }},
        // The emergency contact's heading stands as close over its first box as a label would;
        // the contact's phone is not the employee's. The employee's "Phone" and "Email" boxes
        // are named as their tooltips say: a tooltip that repeats the name is a label all the
        // same.
        {"generated HR sheet",
         test::hrSheetForm,
         {
             {"first", "Jordan"},
             {"last", "Rivera"},
             {"phone", "217-555-0142"},
             {"email", "jordan.rivera@example.com"},
             {"street", "1200 Harbor Way"},
         }},
        // The SSN's boxes are named by the line printed over them.
        {"fw9-2024-03.pdf",
         {},
         {
             {"topmostSubform[0].Page1[0].f1_11[0]", "123"},
             {"topmostSubform[0].Page1[0].f1_12[0]", "45"},
             {"topmostSubform[0].Page1[0].f1_13[0]", "6789"},
         }},
        {"fw9-2026-01-draft.pdf",
         {},
         {
             {"topmostSubform[0].Page1[0].Address_ReadOrder[0].f1_07[0]", "1200 Harbor Way"},
             {"topmostSubform[0].Page1[0].f1_11[0]", "123"},
             {"topmostSubform[0].Page1[0].f1_12[0]", "45"},
             {"topmostSubform[0].Page1[0].f1_13[0]", "6789"},
         }},
        {"fw4-2026.pdf",
         {},
         {
             {"topmostSubform[0].Page1[0].Step1a[0].f1_01[0]", "Jordan"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_02[0]", "Rivera"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_03[0]", "1200 Harbor Way"},
             // The box takes city, state and ZIP code: the W-4's own machine name gives the city.
             {"topmostSubform[0].Page1[0].Step1a[0].f1_04[0]", "Springfield"},
             {"topmostSubform[0].Page1[0].f1_05[0]", "123-45-6789"},
         }},
        {"fw4-2025.pdf",
         {},
         {
             {"topmostSubform[0].Page1[0].Step1a[0].f1_01[0]", "Jordan"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_02[0]", "Rivera"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_03[0]", "1200 Harbor Way"},
             // The box takes city, state and ZIP code: the W-4's own machine name gives the city.
             {"topmostSubform[0].Page1[0].Step1a[0].f1_04[0]", "Springfield"},
             {"topmostSubform[0].Page1[0].f1_05[0]", "123-45-6789"},
         }},
        {"f1040-2025.pdf", {}, {}},
        {"f1040-2024.pdf", {}, {}},
        {"f1099nec-2025-04.pdf", {}, {}},
        {"fw8ben-2021-10.pdf", {}, {}},
        {"i-9-2023-08.pdf",
         {},
         {
             {"Last Name (Family Name)", "Rivera"},
             {"First Name Given Name", "Jordan"},
             {"City or Town", "Springfield"},
             {"ZIP Code", "62704"},
             {"US Social Security Number", "123456789"},
             {"Telephone Number", "217-555-0142"},
             {"Employees E-mail Address", "jordan.rivera@example.com"},
         }},
        // The employee's name and street, named by tooltips that repeat their field names, are
        // the form's person's; the phone of the "Completed by" block is the preparer's.
        {"osha301-2004-04.pdf",
         {},
         {
             {"301 Full name", "Jordan Rivera"},
             {"301 Address Street", "1200 Harbor Way"},
         }},
        // The card's applicant only: not the parents' SSNs, the agency's links, the place of
        // birth, the "different date of birth", nor the whole phone in the area code.
        {"ss-5-2011-08.pdf",
         {},
         {
             {"topmostSubform[0].Page5[0].DateTimeField1[0]", "01/02/1990"},
             {"topmostSubform[0].Page5[0].DateTimeField2[1]", "06/17/2026"},
             {"topmostSubform[0].Page5[0].streetaddress[0]", "1200 Harbor Way"},
             {"topmostSubform[0].Page5[0].mailingcity[0]", "Springfield"},
             {"topmostSubform[0].Page5[0].state[0]", "IL"},
             {"topmostSubform[0].Page5[0].zipcode[0]", "62704"},
             // The number previously assigned to the applicant.
             {"topmostSubform[0].Page5[0].oldssnXXX[0]", "123"},
             {"topmostSubform[0].Page5[0].oldssnXX[0]", "45"},
             {"topmostSubform[0].Page5[0].oldssnXXXX[0]", "6789"},
         }},
        // The petitioner only: not the person filed for, nor the foreign address and name in the
        // person's native alphabet, nor the preparer. The mailing address of the processing part
        // is the person filed for's too: the part gives its boxes to "the person named in Part 3".
        {"i-140-2024-06.pdf",
         {},
         {
             {"form1[0].#subform[0].Line6i_Country[0]", "United States"},
             {"form1[0].#subform[0].Pt1Line1a_FamilyName[0]", "Rivera"},
             {"form1[0].#subform[0].Pt1Line1b_GivenName[0]", "Jordan"},
             {"form1[0].#subform[0].Line7_SSN[0]", "123456789"},
         }},
        // The veteran only: the claimant's section is for someone else. The international phone
        // box is no home for a number of the country the address is in.
        {"va21-0966-2023-02.pdf",
         {},
         {
             {"F[0].Page_1[0].Veterans_Last_Name[0]", "Rivera"},
             {"F[0].Page_1[0].Veterans_Social_SecurityNumber_FirstThreeNumbers[0]", "123"},
             {"F[0].Page_1[0].Veterans_Social_SecurityNumber_SecondTwoNumbers[0]", "45"},
             {"F[0].Page_1[0].VeteransSocialSecurityNumber_LastFourNumbers[0]", "6789"},
             {"F[0].Page_1[0].Mailing_Address_NumberAndStreet[0]", "1200 Harbor Way"},
             {"F[0].Page_1[0].MailingAddress_City[0]", "Springfield"},
             {"F[0].Page_1[0].MailingAddress_StateOrProvince[0]", "IL"},
             {"F[0].Page_1[0].MailingAddress_ZIPOrPostalCode_FirstFiveNumbers[0]", "62704"},
         }},
        // The service member only: not the representative or counsel, nor an applicant other
        // than the member, nor the phone or the military unit. The signed date asks for
        // YYYYMMDD, which the profile's date is not.
        {"dd0293-2025-02.pdf",
         {},
         {
             {"form1[0].page1[0].Subform1[0].TextField1[0]", "Rivera"},
             {"form1[0].page1[0].Subform1[0].TextField1[1]", "Jordan"},
             {"form1[0].page1[0].Subform1[1].TextField1[0]", "Rivera"},
             {"form1[0].page1[0].Subform1[1].TextField1[1]", "Jordan"},
             {"form1[0].page1[0].TextField1[1]", "123-45-6789"},
             {"form1[0].page1[0].TextField1[3]", "1200 Harbor Way"},
         }},
    };
}

TEST(UncuratedProfileFill, OnlyTheProfilesPersonsBoxesGetValues)
{
    for (const FillCase& c : fillCases()) {
        SCOPED_TRACE(c.file);
        test::WorkspaceHarness harness;
        const auto store = harness.makeUncuratedStore();
        store->load(c.generated != nullptr ? harness.writeForm(c.generated())
                                           : officialForms / c.file);
        std::map<std::string, std::string> before;
        for (const PDFFormField& field : store->fields()) {
            before.try_emplace(field.id, field.value);
        }
        store->applyProfile(profile(), true);

        std::map<std::string, std::string> written;
        for (const PDFFormField& field : store->fields()) {
            if (field.value != before.at(field.id)) {
                written.emplace(field.fieldName, field.value);
            }
        }
        EXPECT_EQ(written, c.written);
    }
}

} // namespace
} // namespace orvane
