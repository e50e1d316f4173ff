// The curated catalogue against the official forms it was made for (tests/data/official): every
// field is bound, names are unique, and the bindings drive profile fill, validation and batches.

#include "core/assistant/FormFieldGuidance.h"
#include "core/batch/BatchFormEngine.h"
#include "core/batchdata/BatchOutputSettings.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/profiles/FormProfile.h"
#include "core/semantics/CuratedFormSemanticKind.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/W9Rules.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"
#include "support/WorkspaceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Built from the ORVANE_TEST_DATA_DIR macro, so the tests read the real PDFs of the source tree
// and don't depend on the working directory.
const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

// Scans in order and returns the first match. Widgets of one field share its name, so for such a
// field this is the entry of its first widget. The result points into the caller's storage, which
// has to outlive it.
const PDFFormField& fieldNamed(std::span<const PDFFormField> fields, std::string_view name)
{
    for (const auto& field : fields) {
        if (field.fieldName == name) {
            return field;
        }
    }
    // A missing name throws instead of returning a placeholder, because the return type is a
    // reference. The test framework reports the exception as a failure of the running test, and
    // the message names the field.
    throw std::out_of_range("no field " + std::string(name));
}

// The expected binding of one field. The field name is the full PDF name and serves as the lookup
// key; the other three members are compared exactly with what the scan returns.
struct Sample {
    std::string fieldName;
    std::string displayName;
    // An empty value is an expectation too: the field must have no profile binding. That is how
    // the samples show that lines such as the spouse's last name don't take the filer's data.
    std::optional<std::string> profileFieldID;
    CuratedFormSemanticKind kind;
};

struct FormCase {
    std::string file;
    std::string formID;
    // Compared with the number of scanned entries, so a field with several widgets counts once for
    // each of them, not once in all.
    std::size_t widgets;
    std::vector<Sample> samples;
};

// Where the IRS forms keep their pages' fields.
const std::string page1 = "topmostSubform[0].Page1[0].";
// Both prefixes end in a dot, so a leaf name can be appended directly. Forms with another field
// hierarchy spell out full names in their samples.
const std::string page2 = "topmostSubform[0].Page2[0].";

// The table holds pairs of revisions that share a form ID: two files each for w9, w4 and 1040.
// They matter because one field name can mean different things in them. In the W-9 files f1_12[0]
// is the middle SSN box in both, but the 1040 files have the ZIP code in f1_24[0] for one and in
// f1_14[0] for the other. To add a form, give its file, ID, entry count and a few samples that
// would show a shifted or wrong binding.
std::vector<FormCase> formCases()
{
    using K = CuratedFormSemanticKind;
    return {
        {"fw9-2024-03.pdf",
         "w9",
         23,
         {
             {page1 + "f1_01[0]", "Line 1 - Name of entity/individual", "full_name", K::profile},
             {page1 + "Boxes3a-b_ReadOrder[0].c1_1[5]", "Line 3a - LLC", {}, K::checkboxGroup},
             {page1 + "Address_ReadOrder[0].f1_07[0]",
              "Line 5 - Address (number, street, and apt. or suite no.)", "address_line_1",
              K::profile},
             {page1 + "f1_11[0]", "Social security number - first 3 digits", "ssn", K::profile},
             {page1 + "f1_12[0]", "Social security number - middle 2 digits", "ssn", K::profile},
             {page1 + "f1_13[0]", "Social security number - last 4 digits", "ssn", K::profile},
             {page1 + "f1_15[0]", "Employer identification number - last 7 digits", "ein",
              K::profile},
         }},
        {"f1040-2025.pdf",
         "1040",
         199,
         {
             {page1 + "f1_14[0]", "Your first name and middle initial", "first_name", K::profile},
             {page1 + "f1_18[0]", "Spouse's last name", {}, K::text},
             {page1 + "f1_16[0]", "Your social security number", "ssn", K::profile},
             {page1 + "Checkbox_ReadOrder[0].c1_8[1]",
              "Filing status - Married filing jointly",
              {},
              K::checkboxGroup},
             {page1 + "Address_ReadOrder[0].f1_24[0]", "ZIP code", "zip", K::profile},
             {page1 + "f1_75[0]", "Line 11a - Adjusted gross income", {}, K::amount},
             {page2 + "RoutingNo[0].f2_32[0]", "Line 35b - Routing number", "bank_routing",
              K::profile},
             {page2 + "f2_45[0]", "Email address", "email", K::email},
         }},
        {"fw4-2026.pdf",
         "w4",
         48,
         {
             {page1 + "Step1a[0].f1_01[0]", "Step 1(a) - First name and middle initial",
              "first_name", K::profile},
             {page1 + "f1_05[0]", "Step 1(b) - Social security number", "ssn", K::profile},
             {page1 + "c1_1[2]", "Step 1(c) - Head of household", {}, K::checkboxGroup},
             {page1 + "f1_13[0]", "Employers only - First date of employment", {}, K::date},
         }},
        {"f1099nec-2025-04.pdf",
         "1099nec",
         80,
         {
             {"topmostSubform[0].CopyA[0].RightCol[0].f1_9[0]",
              "Copy A - Box 1 - Nonemployee compensation",
              {},
              K::amount},
             {"topmostSubform[0].CopyB[0].LeftCol[0].f2_4[0]",
              "Copy B - Recipient's TIN",
              {},
              K::text},
             {"topmostSubform[0].CopyB[0].c2_1[0]",
              "Copy B - CORRECTED (if checked)",
              {},
              K::checkboxGroup},
         }},
        {"fw8ben-2021-10.pdf",
         "w8ben",
         23,
         {
             {page1 + "f_1[0]", "Line 1 - Name of individual who is the beneficial owner",
              "full_name", K::profile},
             {page1 + "f_10[0]", "Line 6a - Foreign tax identifying number", "ftin", K::profile},
             {page1 + "c1_01[0]", "Line 6b - FTIN not legally required", {}, K::checkboxGroup},
             {page1 + "f_20[0]",
              "Part III - Signature of beneficial owner (or individual authorized to sign)",
              {},
              K::signature},
             {page1 + "Date[0]", "Part III - Date (MM-DD-YYYY)", {}, K::date},
         }},
        {"i-9-2023-08.pdf",
         "i9",
         130,
         {
             // The built-in I-9 table renames and binds these two.
             {"Last Name (Family Name)", "Employee last name", "last_name", K::profile},
             {"US Social Security Number", "Employee Social Security number", "ssn", K::profile},
             {"CB_3", "Section 1 - 3. A lawful permanent resident", {}, K::checkboxGroup},
             {"Signature of Employee", "Section 1 - Signature of employee", {}, K::signature},
             {"Today's Date mmddyyy", "Section 1 - Today's date (mm/dd/yyyy)", {}, K::date},
             {"Preparer or Translator Last Name (Family Name) 1",
              "Supplement A - Preparer or translator 2: last name and first name",
              {},
              K::text},
         }},
        {"fw9-2026-01-draft.pdf",
         "w9",
         27,
         {
             {page1 + "f1_01[0]", "Line 1 - Name of entity/individual", "full_name", K::profile},
             {page1 + "f1_12[0]", "Social security number - middle 2 digits", "ssn", K::profile},
             {page1 + "f1_18[0]", "Part II - Date signed: year", {}, K::date},
         }},
        {"fw4-2025.pdf",
         "w4",
         29,
         {
             {page1 + "f1_05[0]", "Step 1(b) - Social security number", "ssn", K::profile},
             // The 2026 revision's employer box has this name.
             {page1 + "f1_12[0]", "Step 4(c) - Extra withholding", {}, K::amount},
         }},
        {"f1040-2024.pdf",
         "1040",
         141,
         {
             {page1 + "f1_04[0]", "Your first name and middle initial", "first_name", K::profile},
             {page1 + "f1_06[0]", "Your social security number", "ssn", K::profile},
             {page1 + "Address_ReadOrder[0].f1_14[0]", "ZIP code", "zip", K::profile},
             {page1 + "Address_ReadOrder[0].f1_16[0]",
              "Foreign province/state/county",
              {},
              K::text},
             {page2 + "f2_38[0]", "Email address", "email", K::email},
         }},
        {"i-140-2024-06.pdf",
         "i140",
         262,
         {
             {"form1[0].#subform[1].Pt3Line1a_FamilyName[0]",
              "Part 3 - 1.a Family Name (Last Name)", "last_name", K::profile},
             {"form1[0].#subform[1].Line12_SSN[0]",
              "Part 3 - 9 U.S. Social Security Number (SSN), if any", "ssn", K::profile},
         }},
        {"ss-5-2011-08.pdf",
         "ss5",
         73,
         {
             {"topmostSubform[0].Page5[0].oldssnXX[0]",
              "2 - Social Security number previously assigned: middle 2 digits", "ssn", K::profile},
             {"topmostSubform[0].Page5[0].TextField16[0]",
              "9B - Parent/mother's Social Security number: middle 2 digits",
              {},
              K::text},
         }},
        {"va21-0966-2023-02.pdf",
         "va210966",
         69,
         {
             {"F[0].Page_1[0].MailingAddress_City[0]", "Section 1 - 7. Mailing address: city",
              "city", K::profile},
             {"F[0].Page_1[0].Mailing_Address_City[0]",
              "Section 2 - 16. Claimant's mailing address: city",
              {},
              K::text},
         }},
        {"dd0293-2025-02.pdf",
         "dd293",
         102,
         {
             {"form1[0].page1[0].TextField1[1]", "5a. SSN while serving", "ssn", K::profile},
             {"form1[0].page2[0].TextField1[9]",
              "23. Mailing address - Street address",
              {},
              K::text},
         }},
        {"osha301-2004-04.pdf",
         "osha301",
         37,
         {
             {"301 Full name", "Information about the employee - 1. Full name", "full_name",
              K::profile},
             {"301 Completed by", "Completed by", {}, K::text},
         }},
    };
}

// Walks the whole table: first that the right template was chosen, then general rules for all
// entries, then exact values for the samples. The general rules catch gaps and duplicates anywhere
// in a form; the samples catch a name that is present but sits on the wrong box.
TEST(CuratedOfficialForms, BindEveryFieldWithUniqueReadableNames)
{
    for (const auto& form : formCases()) {
        SCOPED_TRACE(form.file);
        const auto document = PdfDocument::open(officialForms / form.file);
        // The result carries the chosen template beside the fields, which the checks below need.
        // No form ID is passed in, so the scan has to find the template from the document itself.
        const auto scanned = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
        // Exactly this file's template, whatever the form's text says.
        ASSERT_TRUE(scanned.curatedTemplate);
        // The ID alone can't tell revisions apart, since both W-9 files give "w9". The source name
        // on the next line does.
        EXPECT_EQ(scanned.curatedTemplate->formID, form.formID);
        EXPECT_EQ(scanned.curatedTemplate->sourceName, form.file);
        const auto& fields = scanned.fields;
        // A wrong count ends the test here, before the remaining forms are looked at, because an
        // ASSERT returns from the test function. Fix the first form reported and run again to see
        // the others.
        ASSERT_EQ(fields.size(), form.widgets);

        // Maps each display name to the field that took it first, to tell a repeated widget from a
        // real clash.
        std::map<std::string, std::string> fieldByDisplayName;
        for (const auto& field : fields) {
            SCOPED_TRACE(field.fieldName);
            // These three hold for all entries, including plain text and signature boxes without a
            // profile binding: being bound means having a verified name and a kind, not having a
            // profile field.
            EXPECT_TRUE(field.hasVerifiedCuratedSemantics);
            EXPECT_TRUE(field.semanticKind.has_value());
            EXPECT_FALSE(field.displayName.empty());
            // Widgets of one field share its name; two fields never do.
            const auto [at, added] = fieldByDisplayName.emplace(field.displayName, field.fieldName);
            // When the name was already taken, emplace adds nothing and returns the earlier entry.
            // Two widgets of field A named "X" pass, because the stored field name is A again; a
            // field B also named "X" fails, and the message gives both.
            EXPECT_TRUE(added || at->second == field.fieldName)
                << "\"" << field.displayName << "\" also names " << at->second;
        }
        for (const auto& sample : form.samples) {
            SCOPED_TRACE(sample.fieldName);
            const auto& field = fieldNamed(fields, sample.fieldName);
            EXPECT_EQ(field.displayName, sample.displayName);
            // Compares optionals, so an unexpected binding fails just as a missing one does.
            EXPECT_EQ(field.semanticProfileFieldID, sample.profileFieldID);
            EXPECT_EQ(field.semanticKind, sample.kind);
        }
    }
}

// Asks the store twice about the same form, with the list of field names as the only difference
// between the two calls.
TEST(CuratedOfficialForms, AnEditedCopyOfAFormIsNotBound)
{
    // One field fewer: the field-set fingerprint no longer fits, so nothing is claimed as verified.
    const auto document = PdfDocument::open(officialForms / "fw9-2024-03.pdf");
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());
    // Takes one name per scanned entry, repeats included, in scan order.
    std::vector<std::string> names;
    for (const auto& field : fields) {
        names.push_back(field.fieldName);
    }
    const auto& catalogue = test::shippedCatalogue();
    // With no templates at all, nothing could match and the refusal at the end would prove
    // nothing, so the test stops here.
    ASSERT_FALSE(catalogue.templates.empty());
    // The control: the complete list is accepted. Without it, the refusal below could come from a
    // wrong ID or document and not from the missing name.
    EXPECT_TRUE(
        CuratedFormSemanticsStore::compatibleTemplate("w9", document.bytes(), 6, names, catalogue));
    // Goes from 23 names to 22. The form ID and the document bytes stay those of the genuine file,
    // so neither is enough for a match when the names differ.
    names.pop_back();
    EXPECT_FALSE(
        CuratedFormSemanticsStore::compatibleTemplate("w9", document.bytes(), 6, names, catalogue));
}

// --- Form W-9

class CuratedW9 : public ::testing::Test {
  protected:
    // The framework builds a new fixture for each test, so values filled in one test don't reach
    // the next.
    test::WorkspaceHarness workspace;

    // Runs before each test body. The helpers below look fields up in the loaded form and throw if
    // nothing was loaded.
    void SetUp() override { workspace.store->load(officialForms / "fw9-2024-03.pdf"); }

    // Takes the name without the page prefix: "f1_11[0]" looks up
    // "topmostSubform[0].Page1[0].f1_11[0]". Only fields of page 1 can be reached this way. The
    // tests call it again for each check, so they read the value as it is after the last change.
    const PDFFormField& field(std::string_view leaf) const
    {
        return fieldNamed(workspace.store->fields(), page1 + std::string(leaf));
    }
    void fill(std::string_view leaf, const std::string& value)
    {
        // The store is addressed by field ID, not by name, so the leaf is resolved first. A
        // misspelt leaf throws here and doesn't pass as an update without effect.
        workspace.store->updateField(field(leaf).id, value);
    }
    // Each field, by leaf, mapped to a column.
    std::vector<BatchFieldMapping> mappingsFor(const std::map<std::string, std::string>& columnOf)
    {
        // Does by hand what a user would do in the mapping step. Several leaves may name the same
        // column, which is how one SSN column is given to three boxes. The mappings come out in
        // the sorted order of the leaves, not in the order the test wrote them.
        std::vector<BatchFieldMapping> mappings;
        for (const auto& [leaf, column] : columnOf) {
            const auto& target = field(leaf);
            // ID, names and kind are copied from the loaded field, so the engine sees the curated
            // semantics. The score is fixed at 1.0, as the column is given and no matching takes
            // place.
            mappings.push_back(BatchFieldMapping{.fieldID = target.id,
                                                 .fieldName = target.fieldName,
                                                 .displayName = target.displayName,
                                                 .sourceColumn = column,
                                                 .score = 1.0,
                                                 .semanticKind = target.semanticKind});
        }
        return mappings;
    }
};

// One profile value has to reach three boxes: "123-45-6789" becomes "123", "45" and "6789",
// without the hyphens. The test also checks which boxes stay empty.
TEST_F(CuratedW9, ProfileFillPutsNameAddressAndSSNPartsInTheirBoxes)
{
    EXPECT_EQ(workspace.store->formID(), "w9");
    // The city is supplied although no box takes it alone. That gives the check of the combined
    // city line its point: "Springfield" without state and ZIP must not land there.
    workspace.store->applyProfile(FormProfileValueSet{{{"full_name", "Jordan A. Rivera"},
                                                       {"address_line_1", "1200 Harbor Way"},
                                                       {"city", "Springfield"},
                                                       {"ssn", "123-45-6789"}}},
                                  true);
    EXPECT_EQ(field("f1_01[0]").value, "Jordan A. Rivera");
    EXPECT_EQ(field("Address_ReadOrder[0].f1_07[0]").value, "1200 Harbor Way");
    EXPECT_EQ(field("f1_11[0]").value, "123");
    EXPECT_EQ(field("f1_12[0]").value, "45");
    EXPECT_EQ(field("f1_13[0]").value, "6789");
    // The combined city line and the business name take nothing from this profile.
    EXPECT_EQ(field("Address_ReadOrder[0].f1_08[0]").value, "");
    EXPECT_EQ(field("f1_02[0]").value, "");
    // The first EIN box. The profile has no EIN, and the digits of the SSN must not spill over
    // into it.
    EXPECT_EQ(field("f1_14[0]").value, "");
}

// Runs through three states of one workspace: the required lines, then nearly all lines, then the
// SSN removed. Values stay in the store between the stages, so their order matters.
TEST_F(CuratedW9, AFilledFormHasNoValidationError)
{
    // Validates again before reading the issues, so they belong to the values just filled. Only
    // errors fail; warnings are allowed. The stage name shows which of the two calls failed.
    const auto expectNoError = [this](std::string_view stage) {
        SCOPED_TRACE(stage);
        workspace.store->validateAll();
        for (const auto& issue : workspace.store->validationIssues()) {
            EXPECT_NE(issue.severity, ValidationIssue::Severity::error) << issue.message;
        }
    };
    // The optional boxes (line 2, 3b, 4, the requester's box, line 7) may stay empty.
    const std::map<std::string, std::string> required = {
        {"f1_01[0]", "Jordan A. Rivera"},
        {"Boxes3a-b_ReadOrder[0].c1_1[0]", "Yes"},
        {"Address_ReadOrder[0].f1_07[0]", "1200 Harbor Way"},
        {"Address_ReadOrder[0].f1_08[0]", "Springfield, IL 62704"},
        {"f1_11[0]", "123"},
        {"f1_12[0]", "45"},
        {"f1_13[0]", "6789"},
    };
    for (const auto& [leaf, value] : required) {
        fill(leaf, value);
    }
    expectNoError("required lines only");

    fill("Boxes3a-b_ReadOrder[0].c1_1[0]", "Off");
    // The LLC case needs more than its tick: the classification letter "P" goes with it. The two
    // EIN boxes are left out, since the form asks for an SSN or an EIN and the SSN is filled.
    const std::map<std::string, std::string> values = {
        {"f1_01[0]", "Jordan A. Rivera"},
        {"f1_02[0]", "Rivera Design Studio"},
        {"Boxes3a-b_ReadOrder[0].c1_1[5]", "Yes"},
        {"Boxes3a-b_ReadOrder[0].f1_03[0]", "P"},
        {"Boxes3a-b_ReadOrder[0].c1_2[0]", "Yes"},
        {"f1_05[0]", "5"},
        {"f1_06[0]", "C"},
        {"Address_ReadOrder[0].f1_07[0]", "1200 Harbor Way, Apt. 4"},
        {"Address_ReadOrder[0].f1_08[0]", "Springfield, IL 62704"},
        {"f1_09[0]", "Acme Payroll, 1 Main St, Springfield, IL 62701"},
        {"f1_10[0]", "A-1001"},
        {"f1_11[0]", "123"},
        {"f1_12[0]", "45"},
        {"f1_13[0]", "6789"},
    };
    for (const auto& [leaf, value] : values) {
        fill(leaf, value);
    }
    expectNoError("every line");

    // Emptying the SSN boxes brings the form's own TIN rule back, on the first box only.
    for (const auto* leaf : {"f1_11[0]", "f1_12[0]", "f1_13[0]"}) {
        fill(leaf, "");
    }
    // Validated directly and not through the helper above, because an error is now expected.
    workspace.store->validateAll();
    std::vector<std::string> errors;
    for (const auto& issue : workspace.store->validationIssues()) {
        if (issue.severity == ValidationIssue::Severity::error) {
            errors.push_back(issue.message);
            // The missing number concerns several boxes, but the error has to be attached to the
            // first SSN box.
            EXPECT_EQ(issue.fieldID, field("f1_11[0]").id);
        }
    }
    // Compares the whole list, so the same message repeated on the second or third box would fail,
    // as would any other error.
    EXPECT_EQ(errors, std::vector<std::string>{"W-9: SSN or EIN must be provided"});
}

// Here the data already has the SSN in three columns. A box with "45" must be judged as a part of
// the number and not be told that it lacks nine digits.
TEST_F(CuratedW9, ABatchOfFiftyRowsWithSSNsHasNoSSNFormatIssue)
{
    const std::vector<std::string> headers = {
        "Name", "Individual", "Address", "City line", "SSN first 3", "SSN middle 2", "SSN last 4"};
    BatchDataTable table{"payees.csv", headers, {}};
    for (int row = 0; row < 50; ++row) {
        // Runs from "100" to "149" and so always has three digits. That keeps the parts at the
        // right length: row 7 gives "107", "45" and "6107".
        const std::string n = std::to_string(100 + row);
        // The keys of a row repeat the header texts exactly, since the mappings refer to columns
        // by these names.
        table.rows.push_back({{"Name", "Payee " + n},
                              {"Individual", "X"},
                              {"Address", n + " Harbor Way"},
                              {"City line", "Springfield, IL 62704"},
                              {"SSN first 3", n},
                              {"SSN middle 2", "45"},
                              {"SSN last 4", "6" + n}});
    }
    const auto& fields = workspace.store->fields();
    const std::map<std::string, std::string> columnOf = {
        {"f1_01[0]", "Name"},
        {"Boxes3a-b_ReadOrder[0].c1_1[0]", "Individual"},
        {"Address_ReadOrder[0].f1_07[0]", "Address"},
        {"Address_ReadOrder[0].f1_08[0]", "City line"},
        {"f1_11[0]", "SSN first 3"},
        {"f1_12[0]", "SSN middle 2"},
        {"f1_13[0]", "SSN last 4"},
    };
    const auto mappings = mappingsFor(columnOf);
    const auto results = BatchFormEngine::dryRun(fields, "w9", table, mappings);
    // One result per row is expected, in addition to the checks inside the loop, which would pass
    // on an empty list.
    ASSERT_EQ(results.size(), 50u);
    for (const auto& result : results) {
        SCOPED_TRACE(result.rowNumber);
        for (const auto& issue : result.issues) {
            // Looked for separately from the severity, so the message fails the test even as a
            // warning. Severity is a string in batch results, unlike the enum used by the
            // workspace's validation issues.
            EXPECT_EQ(issue.message.find("SSN must be 9 digits"), std::string::npos);
            EXPECT_NE(issue.severity, "error") << issue.message;
        }
    }
}

// All three boxes are mapped to one column with the whole number, so the engine has to cut out the
// part for each box. This is checked twice: by the dry run's issues and by the values in the PDFs
// written.
TEST_F(CuratedW9, ABatchSplitsOneSSNColumnOverTheThreeBoxes)
{
    BatchDataTable table{"payees.csv", {"Name", "Individual", "Address", "City line", "SSN"}, {}};
    for (int row = 0; row < 50; ++row) {
        const std::string n = std::to_string(100 + row);
        // With and without hyphens, as people type them.
        const std::string ssn = row % 2 == 0 ? n + "-45-6" + n : n + "456" + n;
        table.rows.push_back({{"Name", "Payee " + n},
                              {"Individual", "X"},
                              {"Address", n + " Harbor Way"},
                              {"City line", "Springfield, IL 62704"},
                              {"SSN", ssn}});
    }
    const std::map<std::string, std::string> columnOf = {
        {"f1_01[0]", "Name"},
        {"Boxes3a-b_ReadOrder[0].c1_1[0]", "Individual"},
        {"Address_ReadOrder[0].f1_07[0]", "Address"},
        {"Address_ReadOrder[0].f1_08[0]", "City line"},
        {"f1_11[0]", "SSN"},
        {"f1_12[0]", "SSN"},
        {"f1_13[0]", "SSN"},
    };
    const auto mappings = mappingsFor(columnOf);
    const auto& fields = workspace.store->fields();
    const auto dryRun = BatchFormEngine::dryRun(fields, "w9", table, mappings);
    ASSERT_EQ(dryRun.size(), 50u);
    for (const auto& result : dryRun) {
        SCOPED_TRACE(result.rowNumber);
        for (const auto& issue : result.issues) {
            EXPECT_EQ(issue.message.find("SSN must be 9 digits"), std::string::npos);
            EXPECT_NE(issue.severity, "error") << issue.message;
        }
    }

    // Has to live until the end of the test, because the generated files are opened again from
    // this folder.
    const test::TempDir folder;
    const auto document = PdfDocument::open(officialForms / "fw9-2024-03.pdf");
    // Starts from the file on disk and a new scan, not from the workspace. Individual PDFs are
    // switched on because the check below opens the file of a single row.
    const auto result = BatchFormEngine::generate(
        document, PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue()), "payees.csv",
        "w9", table, mappings, folder.path(), BatchOutputSettings{.includeIndividualPDFs = true});
    // Stops the test on a wrong count, since the loop below indexes up to row 49.
    ASSERT_EQ(result.rows.size(), 50u);
    EXPECT_EQ(result.generatedRows, 50);
    // Row 0 has hyphens, row 1 has none, and row 49 is the last one.
    for (const std::size_t row : {0u, 1u, 49u}) {
        SCOPED_TRACE(row);
        const auto& written = result.rows[row];
        ASSERT_TRUE(written.outputFileName);
        // Scans the written file again, so the values compared are those that reached the PDF and
        // not the ones the engine held in memory.
        const auto output = PDFFormScanner::scan(
            PdfDocument::open(folder / *written.outputFileName), test::shippedCatalogue());
        const std::string n = std::to_string(100 + row);
        EXPECT_EQ(fieldNamed(output, page1 + "f1_11[0]").value, n);
        EXPECT_EQ(fieldNamed(output, page1 + "f1_12[0]").value, "45");
        EXPECT_EQ(fieldNamed(output, page1 + "f1_13[0]").value, "6" + n);
    }
}

// The refusal case of the split. "123-45-678" has eight digits, and any cut into 3, 2 and 4 would
// put a wrong number on the form, so nothing is filled.
TEST_F(CuratedW9, ABatchLeavesAnSSNThatIsNotNineDigitsUnsplit)
{
    const auto& fields = workspace.store->fields();
    const auto mappings =
        mappingsFor({{"f1_11[0]", "SSN"}, {"f1_12[0]", "SSN"}, {"f1_13[0]", "SSN"}});
    // Eight digits split over nothing: the boxes stay empty and the row says why, once.
    const BatchDataTable table{"payees.csv", {"SSN"}, {{{"SSN", "123-45-678"}}}};
    const auto results = BatchFormEngine::dryRun(fields, "w9", table, mappings);
    ASSERT_EQ(results.size(), 1u);
    std::vector<std::string> errors;
    for (const auto& issue : results[0].issues) {
        // Only the SSN column is mapped, so the form's own rules may complain about other empty
        // lines as well. Their messages start with "W-9" and are skipped, which leaves the message
        // about the split.
        if (issue.severity == "error" && !issue.message.starts_with("W-9")) {
            errors.push_back(issue.fieldID + ": " + issue.message);
        }
    }
    // Three mappings use the column, yet exactly one message is expected, on the first box. The ID
    // in front of the text checks the place and the wording in one comparison.
    EXPECT_EQ(errors, std::vector<std::string>{
                          field("f1_11[0]").id +
                          ": SSN in column \"SSN\" has 8 digits; its boxes take exactly 9 (3, 2 "
                          "and 4 digits), so they were left empty; row was not generated."});
}

// The column the mapping suggests for an identifier's first box feeds every box of it: the
// package's W-9s carry all nine digits of the SSN and of the EIN.
TEST_F(CuratedW9, OneSuggestedEntryPerIdentifierFillsEveryBox)
{
    const auto& fields = workspace.store->fields();
    BatchDataTable table{
        "payees.csv", {"Name", "Individual", "Address", "City state ZIP", "SSN", "EIN"}, {}};
    for (int row = 0; row < 50; ++row) {
        const std::string n = std::to_string(100 + row);
        // All rows have an SSN, but only even ones have an EIN: row 0 gets "12-3456100", nine
        // digits for boxes of 2 and 7. The odd rows show that an empty cell leaves both EIN boxes
        // empty.
        table.rows.push_back({{"Name", "Payee " + n},
                              {"Individual", "X"},
                              {"Address", n + " Harbor Way"},
                              {"City state ZIP", "Springfield, IL 62704"},
                              {"SSN", n + "-45-6" + n},
                              {"EIN", row % 2 == 0 ? "12-3456" + n : ""}});
    }
    const auto suggested = BatchFormEngine::suggestMappings(fields, table.headers);
    std::map<std::string, std::string> columnOf;
    for (const auto& mapping : suggested) {
        // Suggestions without a column are skipped, so the map holds only fields that got one.
        if (!mapping.sourceColumn.empty()) {
            // Cuts off the page prefix by length, so the keys have the same short form as
            // elsewhere in this fixture.
            columnOf[mapping.fieldName.substr(page1.size())] = mapping.sourceColumn;
        }
    }
    // A field without a suggestion gives an empty string here, because the map's index operator
    // inserts a missing key. The comparison then fails with a readable message.
    EXPECT_EQ(columnOf["f1_11[0]"], "SSN");
    EXPECT_EQ(columnOf["f1_14[0]"], "EIN");
    // Names only the first box of each identifier. Boxes f1_12, f1_13 and f1_15 have no mapping of
    // their own, and the engine has to fill them from the column of the first box.
    const auto mappings = mappingsFor({{"f1_01[0]", "Name"},
                                       {"Boxes3a-b_ReadOrder[0].c1_1[0]", "Individual"},
                                       {"Address_ReadOrder[0].f1_07[0]", "Address"},
                                       {"Address_ReadOrder[0].f1_08[0]", "City state ZIP"},
                                       {"f1_11[0]", "SSN"},
                                       {"f1_14[0]", "EIN"}});
    // The three SSN boxes and both EIN boxes. No issue may point to any of them, apart from the
    // notice allowed below.
    const std::set<std::string> boxes = {field("f1_11[0]").id, field("f1_12[0]").id,
                                         field("f1_13[0]").id, field("f1_14[0]").id,
                                         field("f1_15[0]").id};
    for (const auto& result : BatchFormEngine::dryRun(fields, "w9", table, mappings)) {
        for (const auto& issue : result.issues) {
            // Rows with both numbers are warned about that, which is no fault of the split.
            if (issue.message != W9TINRule::bothMessage) {
                EXPECT_FALSE(boxes.contains(issue.fieldID)) << result.rowNumber << issue.message;
            }
        }
    }

    const test::TempDir folder;
    const auto document = PdfDocument::open(officialForms / "fw9-2024-03.pdf");
    const auto result = BatchFormEngine::generate(
        document, PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue()), "payees.csv",
        "w9", table, mappings, folder.path(), BatchOutputSettings{.includeIndividualPDFs = true});
    ASSERT_EQ(result.generatedRows, 50);
    // Row 0 has both numbers; rows 1 and 49 have only the SSN.
    for (const std::size_t row : {0u, 1u, 49u}) {
        SCOPED_TRACE(row);
        const auto output = PDFFormScanner::scan(
            PdfDocument::open(folder / *result.rows[row].outputFileName), test::shippedCatalogue());
        const std::string n = std::to_string(100 + row);
        EXPECT_EQ(fieldNamed(output, page1 + "f1_11[0]").value, n);
        EXPECT_EQ(fieldNamed(output, page1 + "f1_12[0]").value, "45");
        EXPECT_EQ(fieldNamed(output, page1 + "f1_13[0]").value, "6" + n);
        EXPECT_EQ(fieldNamed(output, page1 + "f1_14[0]").value, row % 2 == 0 ? "12" : "");
        // For row 0 the EIN "12-3456100" becomes "12" and "3456100". For odd rows the box must be
        // empty and not keep a value from the row before.
        EXPECT_EQ(fieldNamed(output, page1 + "f1_15[0]").value, row % 2 == 0 ? "3456" + n : "");
    }
}

// --- Form W-8BEN

TEST(CuratedW8BEN, TheOptionalMailingAddressIsNotDemanded)
{
    test::WorkspaceHarness workspace;
    auto& store = *workspace.store;
    store.load(officialForms / "fw8ben-2021-10.pdf");
    EXPECT_EQ(store.formID(), "w8ben");
    // The mailing address is left out, and so is the signature. The date uses hyphens, as the
    // display name of its field asks for MM-DD-YYYY.
    const std::map<std::string, std::string> values = {
        {"f_1[0]", "Ana Sofia Ortega"}, {"f_2[0]", "Spain"}, {"f_3[0]", "Calle Mayor 12"},
        {"f_4[0]", "Madrid 28013"},     {"f_5[0]", "Spain"}, {"f_10[0]", "12345678Z"},
        {"Date[0]", "04-23-2026"},
    };
    for (const auto& [leaf, value] : values) {
        store.updateField(fieldNamed(store.fields(), page1 + leaf).id, value);
    }
    store.validateAll();
    for (const auto& issue : store.validationIssues()) {
        // Looks at all fields of the form, so an error on any line left empty fails, not only one
        // on the mailing address.
        EXPECT_NE(issue.severity, ValidationIssue::Severity::error) << issue.message;
    }
}

// A revision's names never reach another revision's fields, in the window or in a recovery scan
// that is told the form.
TEST(CuratedRevisions, EachRevisionKeepsItsOwnNames)
{
    // Both W-4 revisions have a field with this full name, but for different boxes. A lookup by
    // form ID and field name alone would give one of them the wrong label.
    const std::string box = page1 + "f1_12[0]";
    struct Case {
        std::string file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fw4-2025.pdf", "Step 4(c) - Extra withholding"},
        {"fw4-2026.pdf", "Employers only - Employer's name and address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new workspace for each file, so no template or field of the previous revision can
        // carry over.
        test::WorkspaceHarness workspace;
        workspace.store->load(officialForms / c.file);
        EXPECT_EQ(workspace.store->formID(), "w4");
        EXPECT_EQ(fieldNamed(workspace.store->fields(), box).displayName, c.expected);
        // This overload is told the form, but "w4" is right for both files. The ID must not be
        // taken as enough to choose the names; the revision still has to be told apart.
        const auto recovered = PDFFormScanner::scan(PdfDocument::open(officialForms / c.file), "w4",
                                                    test::shippedCatalogue());
        EXPECT_EQ(fieldNamed(recovered, box).displayName, c.expected);
    }
}

TEST(CuratedRevisions, AFormIsNamedByItsFieldSetBeforeItsText)
{
    // Its first page mentions Schedule A.
    test::WorkspaceHarness workspace;
    workspace.store->load(officialForms / "i-140-2024-06.pdf");
    // The text could lead to another form's ID, so the match by fields has to come first.
    EXPECT_EQ(workspace.store->formID(), "i140");
}

// A hint has to give the length of the part, not of the whole number: the three SSN boxes ask for
// 3, 2 and 4 digits, not for 9.
TEST(CuratedGuidance, EveryHintDescribesItsOwnBox)
{
    test::WorkspaceHarness workspace;
    auto& store = *workspace.store;
    store.load(officialForms / "fw9-2024-03.pdf");
    struct Case {
        std::string leaf;
        std::string hint;
    };
    for (const Case& c : std::vector<Case>{{"f1_11[0]", "3 digits"},
                                           {"f1_12[0]", "2 digits"},
                                           {"f1_13[0]", "4 digits"},
                                           {"f1_15[0]", "7 digits"}}) {
        SCOPED_TRACE(c.leaf);
        // The template is passed along with the field and the form ID, so the hint can come from
        // the curated data of this revision.
        const auto guidance = FormFieldGuidanceResolver::guidance(
            fieldNamed(store.fields(), page1 + c.leaf), store.formID(), store.curatedTemplate());
        ASSERT_TRUE(guidance);
        EXPECT_TRUE(guidance->isPreciseMapping);
        EXPECT_EQ(guidance->formatHint, c.hint);
    }
}

// --- Form W-4

TEST(CuratedW4, OnlyNameLinesAreReportedAsMissingNames)
{
    test::WorkspaceHarness workspace;
    auto& store = *workspace.store;
    store.load(officialForms / "fw4-2026.pdf");
    EXPECT_EQ(store.formID(), "w4");
    // Nothing has been filled in, so the lines that are required are reported as missing.
    store.validateAll();
    std::map<std::string, std::vector<std::string>> messagesByField;
    for (const auto& issue : store.validationIssues()) {
        messagesByField[issue.fieldID].push_back(issue.message);
    }
    // Counts one exact message on one field. A field without issues gets an empty list from the
    // map's index operator, so its count is 0 and needs no special case.
    const auto nameIssues = [&](const std::string& leaf) {
        const auto& messages = messagesByField[fieldNamed(store.fields(), page1 + leaf).id];
        return std::count(messages.begin(), messages.end(), "W-4 Step 1(a): Name is required");
    };
    for (const auto* leaf : {"Step1a[0].f1_01[0]", "Step1a[0].f1_02[0]"}) {
        SCOPED_TRACE(leaf);
        // Exactly one, so two rules reporting the same empty name box would fail as well.
        EXPECT_EQ(nameIssues(leaf), 1);
    }
    // Step 4(b), 4(c), the employer's name and address, the first date of employment and the EIN
    // box: the curated data says none is the employee's name.
    for (const auto* leaf : {"f1_10[0]", "f1_11[0]", "f1_12[0]", "f1_13[0]", "f1_14[0]"}) {
        SCOPED_TRACE(leaf);
        // Only the name message is ruled out here; the boxes may have other issues.
        EXPECT_EQ(nameIssues(leaf), 0);
    }
}

// --- Form 1040

TEST(CuratedF1040, AFilledNameIsNotReportedMissing)
{
    test::WorkspaceHarness workspace;
    auto& store = *workspace.store;
    store.load(officialForms / "f1040-2025.pdf");
    EXPECT_EQ(store.formID(), "1040");
    store.applyProfile(FormProfileValueSet{{{"first_name", "Jordan A."}, {"last_name", "Rivera"}}},
                       false);
    // Looked up after the profile was applied, so the values compared below are the filled ones.
    // The IDs are used again for the validation issues.
    const auto& first = fieldNamed(store.fields(), page1 + "f1_14[0]");
    const auto& last = fieldNamed(store.fields(), page1 + "f1_15[0]");
    const auto& spouseLast = fieldNamed(store.fields(), page1 + "f1_18[0]");
    EXPECT_EQ(first.value, "Jordan A.");
    EXPECT_EQ(last.value, "Rivera");
    // The spouse's line is the spouse's: no profile value of the filer goes there.
    EXPECT_EQ(spouseLast.value, "");

    store.validateAll();
    std::map<std::string, std::vector<std::string>> messagesByField;
    for (const auto& issue : store.validationIssues()) {
        messagesByField[issue.fieldID].push_back(issue.message);
    }
    // Demands no message of any severity, which is stricter than the error checks of the W-9 and
    // W-8BEN tests. A warning on a filled name line would fail too.
    EXPECT_TRUE(messagesByField[first.id].empty());
    EXPECT_TRUE(messagesByField[last.id].empty());
    // The spouse's line is not the filer's name: a single filer leaves it empty without an error.
    EXPECT_TRUE(messagesByField[spouseLast.id].empty());
}

} // namespace
} // namespace orvane
