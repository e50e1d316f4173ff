// One profile applied to forms that have no curated data: a generated passport application and
// every official form with its curated data switched off. Each box that receives a value is
// listed with the value it must hold; no box of another person (parent, spouse, emergency
// contact, requester, preparer) is among them, and every other box keeps what it had.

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
        {"phone", "217-555-0142"},
        {"email", "jordan.rivera@example.com"},
        {"passport_number", "X12345678"},
        {"date", "06/17/2026"},
    }};
    return values;
}

struct FillCase {
    std::string file; // an official form, or empty for the generated passport application
    // Field name to the value the profile must write there.
    std::map<std::string, std::string> written;
};

std::vector<FillCase> fillCases()
{
    return {
        {"",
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
             {"p14", "X12345678"},
             {"p36", "06/17/2026"},
         }},
        {"fw9-2024-03.pdf", {}},
        {"fw9-2026-01-draft.pdf",
         {{"topmostSubform[0].Page1[0].Address_ReadOrder[0].f1_07[0]", "1200 Harbor Way"}}},
        {"fw4-2026.pdf",
         {
             {"topmostSubform[0].Page1[0].Step1a[0].f1_01[0]", "Jordan"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_02[0]", "Rivera"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_03[0]", "1200 Harbor Way"},
             // The box takes city, state and ZIP code: the W-4's own machine name gives the city.
             {"topmostSubform[0].Page1[0].Step1a[0].f1_04[0]", "Springfield"},
             {"topmostSubform[0].Page1[0].f1_05[0]", "123-45-6789"},
         }},
        {"fw4-2025.pdf",
         {
             {"topmostSubform[0].Page1[0].Step1a[0].f1_01[0]", "Jordan"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_02[0]", "Rivera"},
             {"topmostSubform[0].Page1[0].Step1a[0].f1_03[0]", "1200 Harbor Way"},
             // The box takes city, state and ZIP code: the W-4's own machine name gives the city.
             {"topmostSubform[0].Page1[0].Step1a[0].f1_04[0]", "Springfield"},
             {"topmostSubform[0].Page1[0].f1_05[0]", "123-45-6789"},
         }},
        {"f1040-2025.pdf", {}},
        {"f1040-2024.pdf", {}},
        {"f1099nec-2025-04.pdf", {}},
        {"fw8ben-2021-10.pdf", {}},
        {"i-9-2023-08.pdf",
         {
             {"Last Name (Family Name)", "Rivera"},
             {"First Name Given Name", "Jordan"},
             {"City or Town", "Springfield"},
             {"ZIP Code", "62704"},
             {"US Social Security Number", "123456789"},
         }},
        {"osha301-2004-04.pdf", {}},
    };
}

TEST(UncuratedProfileFill, OnlyTheProfilesPersonsBoxesGetValues)
{
    for (const FillCase& c : fillCases()) {
        SCOPED_TRACE(c.file.empty() ? "generated passport application" : c.file);
        test::WorkspaceHarness harness;
        const auto store = harness.makeUncuratedStore();
        store->load(c.file.empty() ? harness.writeForm(test::passportStyleForm())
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
