// One profile applied to every official form in tests/data/official: each box that receives a
// value is listed with the value it must hold, and every other box keeps what it had.

#include "core/documents/PDFFormField.h"
#include "core/profiles/FormProfile.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Loads official PDFs into a workspace, applies a profile and collects the boxes whose value
// changed, which must equal a listed map exactly. The snapshot of old values has to come after the
// load and before the fill, because a PDF may arrive with values of its own. The first test runs
// one shared profile over a table of forms; the second varies a small profile on a single W-9 to
// see which taxpayer number is chosen. A wrong value, a missed box and an extra box all fail the
// same comparison.
const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

const FormProfileValueSet& profile()
{
    // Built on the first call and then shared, so the returned reference stays valid between
    // cases. It holds the full name as well as its two parts, since some forms have one name box
    // and others two. It has no EIN, business name or date, so no expected map lists a box for
    // them.
    static const FormProfileValueSet values{{
        {"first_name", "Jordan"},
        {"last_name", "Rivera"},
        {"full_name", "Jordan Rivera"},
        {"ssn", "123-45-6789"},
        {"address_line_1", "1200 Harbor Way"},
        {"city", "Springfield"},
        {"state", "IL"},
        {"zip", "62704"},
        {"phone", "217-555-0142"},
        {"email", "jordan.rivera@example.com"},
    }};
    return values;
}

// An empty map is a real expectation: the fill must then leave the whole form as it was, as for
// the 1099-NEC.
struct FillCase {
    std::string file;
    // Field name to the value the profile must write there.
    std::map<std::string, std::string> written;
};

// The trailing dot matters, since box names are appended directly: irs1 + "f1_01[0]" gives
// "topmostSubform[0].Page1[0].f1_01[0]". Results are compared by the full field name, so a wrong
// prefix fails the case.
const std::string irs1 = "topmostSubform[0].Page1[0].";
const std::string irs2 = "topmostSubform[0].Page2[0].";

std::vector<FillCase> fillCases()
{
    // Shared by both W-9 editions in the table. The number is cut at its dashes over three boxes,
    // 123, 45 and 6789. No entry holds the city, state or ZIP code, so writing one of them
    // anywhere on the form fails.
    const std::map<std::string, std::string> w9 = {
        {irs1 + "f1_01[0]", "Jordan Rivera"},
        {irs1 + "Address_ReadOrder[0].f1_07[0]", "1200 Harbor Way"},
        {irs1 + "f1_11[0]", "123"},
        {irs1 + "f1_12[0]", "45"},
        {irs1 + "f1_13[0]", "6789"},
    };
    // Shared by both W-4 editions. Unlike the W-9, first and last name go to separate boxes and
    // the SSN stays whole in one.
    const std::map<std::string, std::string> w4 = {
        {irs1 + "Step1a[0].f1_01[0]", "Jordan"},
        {irs1 + "Step1a[0].f1_02[0]", "Rivera"},
        {irs1 + "Step1a[0].f1_03[0]", "1200 Harbor Way"},
        // The box takes 11 characters, so the number keeps its dashes.
        {irs1 + "f1_05[0]", "123-45-6789"},
    };
    const std::string i140 = "form1[0].#subform[1].";
    const std::string ss5 = "topmostSubform[0].Page5[0].";
    const std::string va = "F[0].Page_1[0].";
    // The index and the parent are part of a box's identity: TextField1[1] directly under the page
    // takes the SSN, while TextField1[1] inside Subform1[0] takes the first name.
    const std::string dd = "form1[0].page1[0].";
    return {
        {"fw9-2024-03.pdf", w9},
        {"fw9-2026-01-draft.pdf", w9},
        {"fw4-2026.pdf", w4},
        {"fw4-2025.pdf", w4},
        {"f1040-2025.pdf",
         {
             {irs1 + "f1_14[0]", "Jordan"},
             {irs1 + "f1_15[0]", "Rivera"},
             // Nine characters: the digits alone.
             {irs1 + "f1_16[0]", "123456789"},
             {irs1 + "Address_ReadOrder[0].f1_20[0]", "1200 Harbor Way"},
             {irs1 + "Address_ReadOrder[0].f1_22[0]", "Springfield"},
             {irs1 + "Address_ReadOrder[0].f1_23[0]", "IL"},
             {irs1 + "Address_ReadOrder[0].f1_24[0]", "62704"},
             {irs2 + "f2_44[0]", "217-555-0142"},
             {irs2 + "f2_45[0]", "jordan.rivera@example.com"},
         }},
        {"f1040-2024.pdf",
         {
             {irs1 + "f1_04[0]", "Jordan"},
             {irs1 + "f1_05[0]", "Rivera"},
             {irs1 + "f1_06[0]", "123456789"},
             {irs1 + "Address_ReadOrder[0].f1_10[0]", "1200 Harbor Way"},
             {irs1 + "Address_ReadOrder[0].f1_12[0]", "Springfield"},
             {irs1 + "Address_ReadOrder[0].f1_13[0]", "IL"},
             {irs1 + "Address_ReadOrder[0].f1_14[0]", "62704"},
             {irs2 + "f2_37[0]", "217-555-0142"},
             {irs2 + "f2_38[0]", "jordan.rivera@example.com"},
         }},
        // The payer fills it; no box is about the profile's person.
        {"f1099nec-2025-04.pdf", {}},
        {"fw8ben-2021-10.pdf",
         {
             {irs1 + "f_1[0]", "Jordan Rivera"},
             {irs1 + "f_3[0]", "1200 Harbor Way"},
         }},
        {"i-9-2023-08.pdf",
         {
             {"Last Name (Family Name)", "Rivera"},
             {"First Name Given Name", "Jordan"},
             {"Address Street Number and Name", "1200 Harbor Way"},
             {"City or Town", "Springfield"},
             {"State", "IL"},
             {"ZIP Code", "62704"},
             {"US Social Security Number", "123456789"},
             {"Employees E-mail Address", "jordan.rivera@example.com"},
             {"Telephone Number", "217-555-0142"},
         }},
        {"i-140-2024-06.pdf",
         {
             {i140 + "Pt3Line1a_FamilyName[0]", "Rivera"},
             {i140 + "Pt3Line1b_GivenName[0]", "Jordan"},
             {i140 + "Line2b_StreetNumberName[0]", "1200 Harbor Way"},
             {i140 + "Line2d_CityOrTown[0]", "Springfield"},
             {i140 + "Line2e_State[0]", "IL"},
             {i140 + "Line2f_ZipCode[0]", "62704"},
             {i140 + "Line12_SSN[0]", "123456789"},
         }},
        {"ss-5-2011-08.pdf",
         {
             {ss5 + "firstname[0]", "Jordan"},
             {ss5 + "LastName[0]", "Rivera"},
             {ss5 + "oldssnXXX[0]", "123"},
             {ss5 + "oldssnXX[0]", "45"},
             {ss5 + "oldssnXXXX[0]", "6789"},
             {ss5 + "streetaddress[0]", "1200 Harbor Way"},
             {ss5 + "mailingcity[0]", "Springfield"},
             {ss5 + "state[0]", "IL"},
             {ss5 + "zipcode[0]", "62704"},
         }},
        {"va21-0966-2023-02.pdf",
         {
             {va + "Veterans_First_Name[0]", "Jordan"},
             {va + "Veterans_Last_Name[0]", "Rivera"},
             {va + "Veterans_Social_SecurityNumber_FirstThreeNumbers[0]", "123"},
             {va + "Veterans_Social_SecurityNumber_SecondTwoNumbers[0]", "45"},
             {va + "VeteransSocialSecurityNumber_LastFourNumbers[0]", "6789"},
             {va + "Mailing_Address_NumberAndStreet[0]", "1200 Harbor Way"},
             {va + "MailingAddress_City[0]", "Springfield"},
             {va + "MailingAddress_StateOrProvince[0]", "IL"},
             {va + "MailingAddress_ZIPOrPostalCode_FirstFiveNumbers[0]", "62704"},
         }},
        {"dd0293-2025-02.pdf",
         {
             {dd + "Subform1[0].TextField1[0]", "Rivera"},
             {dd + "Subform1[0].TextField1[1]", "Jordan"},
             {dd + "TextField1[1]", "123-45-6789"},
             {dd + "TextField1[3]", "1200 Harbor Way"},
             {dd + "TextField1[5]", "62704"},
             {dd + "TextField1[6]", "jordan.rivera@example.com"},
             {dd + "TextField1[7]", "217-555-0142"},
         }},
        {"osha301-2004-04.pdf",
         {
             {"301 Full name", "Jordan Rivera"},
             {"301 Address Street", "1200 Harbor Way"},
             {"301 Address City", "Springfield"},
             {"301 Address State", "IL"},
             {"301 Address Zip", "62704"},
         }},
    };
}

TEST(OfficialFormsProfileFill, EveryBoxGetsTheRightValueAndNoOtherBoxChanges)
{
    // The vector returned by fillCases() is a temporary, but the range-for keeps it alive until
    // the loop ends, so c stays valid throughout.
    for (const FillCase& c : fillCases()) {
        SCOPED_TRACE(c.file);
        test::WorkspaceHarness workspace;
        workspace.store->load(officialForms / c.file);
        // Keyed by field ID, to match a field with itself after the fill; the result below is
        // keyed by name, to match the expected maps.
        std::map<std::string, std::string> before;
        for (const PDFFormField& field : workspace.store->fields()) {
            before.try_emplace(field.id, field.value);
        }
        workspace.store->applyProfile(profile(), true);

        std::map<std::string, std::string> written;
        for (const PDFFormField& field : workspace.store->fields()) {
            // A box that already held the profile's value counts as unchanged and would be absent
            // from the result. at() throws for an ID that was not there before the fill, so a
            // field that appears during it fails the test instead of passing unnoticed.
            if (field.value != before.at(field.id)) {
                written.emplace(field.fieldName, field.value);
            }
        }
        EXPECT_EQ(written, c.written);
    }
}

// Part I of a W-9 asks for one number: a profile holding both gives the SSN, or the EIN when the
// profile's business name goes on the form.
TEST(OfficialFormsProfileFill, AW9TakesOneTaxpayerIdentificationNumber)
{
    struct Case {
        std::string name;
        // With no value the business_name key is left out of the profile altogether, which is a
        // different input from a key with empty text.
        std::optional<std::string> businessName;
        std::map<std::string, std::string> written;
    };
    // Both cases hold the same two numbers, and the business name alone tips the choice. With it,
    // 98-7654321 is split after its second digit into 98 and 7654321, and the SSN's three boxes
    // must stay untouched; without it the EIN's two must. The person's full name goes into f1_01
    // either way.
    const std::vector<Case> cases = {
        {"a person",
         std::nullopt,
         {{irs1 + "f1_01[0]", "Jordan Rivera"},
          {irs1 + "f1_11[0]", "123"},
          {irs1 + "f1_12[0]", "45"},
          {irs1 + "f1_13[0]", "6789"}}},
        {"a business",
         "Rivera Harbor LLC",
         {{irs1 + "f1_01[0]", "Jordan Rivera"},
          {irs1 + "f1_02[0]", "Rivera Harbor LLC"},
          {irs1 + "f1_14[0]", "98"},
          {irs1 + "f1_15[0]", "7654321"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, because the business name is added below for one case; that has to happen
        // before the profile is applied. With no address in this profile, no address box is
        // expected.
        FormProfileValueSet values{
            {{"full_name", "Jordan Rivera"}, {"ssn", "123-45-6789"}, {"ein", "98-7654321"}}};
        if (c.businessName) {
            values.values.emplace("business_name", *c.businessName);
        }
        test::WorkspaceHarness workspace;
        workspace.store->load(officialForms / "fw9-2024-03.pdf");
        // Taken anew for each case, since each one loads the PDF into its own workspace and must
        // be measured against that load.
        std::map<std::string, std::string> before;
        for (const PDFFormField& field : workspace.store->fields()) {
            before.try_emplace(field.id, field.value);
        }
        workspace.store->applyProfile(values, true);
        std::map<std::string, std::string> written;
        for (const PDFFormField& field : workspace.store->fields()) {
            if (field.value != before.at(field.id)) {
                written.emplace(field.fieldName, field.value);
            }
        }
        // Because the whole map is compared, this also proves that the number not chosen left no
        // digits in its boxes.
        EXPECT_EQ(written, c.written);
    }
}

} // namespace
} // namespace orvane
