/*
 * Checks how the columns of a data table are matched with the fields of a PDF, Word or visual
 * template, and with what confidence. Fields built by hand or scanned from official forms go into
 * suggestMappings with a list of headers, and the resulting mappings are compared by field, column
 * and score. Later tests also pass a context that tells which form is open, where the table came
 * from and which labels are printed beside the boxes, since these change which likenesses count.
 * Several tests treat a score of 0.8 or more as a confident match and look past weaker ones.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "BatchTestFields.h"
#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/MappingScores.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/ShippedCatalogue.h"

namespace orvane {
namespace {

using test::batchField;
using Kind = PDFFormField::Kind;

// Offers one field a single column, so no other field or column can compete and the score is that
// of the pair alone. No value means that the column was not proposed.
std::optional<BatchFieldMapping> suggestionFor(const PDFFormField& field, std::string header)
{
    const std::vector<PDFFormField> fields = {field};
    const std::vector<std::string> headers = {std::move(header)};
    const auto mappings = BatchFormEngine::suggestMappings(fields, headers);
    if (mappings.empty()) {
        return std::nullopt;
    }
    return mappings.front();
}

// The exact score shows which rule matched, so a change in the order of the rules shows up here.
// Confirmation does not follow from the score: "Sole Proprietor" at 0.98 needs it, while a header
// merely containing the display name, at 0.72, does not.
TEST(BatchMappingSuggestion, ScoreLadderOfFormFields)
{
    const auto soleProprietor =
        batchField("0_c1", "topmostSubform[0].Page1[0].Boxes3a-b_ReadOrder[0].c1_1[0]",
                   "Individual/sole proprietor", Kind::checkbox());
    // "Total Due" is not a run of letters inside "Total amount due", so containment cannot match
    // it and the amount rule gives 0.82, to be confirmed. The full name gives 0.97 with nothing to
    // confirm.
    const auto amount = batchField("0_due", "f3_01[0]", "Total amount due", Kind::text(),
                                   CuratedFormSemanticKind::amount);
    // Containment is scored by direction: "Name" lies inside this display name and gets 0.74,
    // while "Business Name (DBA)" holds the display name and gets 0.72.
    const auto businessName = batchField("0_biz", "f2_01[0]", "Business Name");
    const auto legalName = batchField("0_legal", "f2_09[0]", "Legal name");
    // Both "Is Checked 2" and "Checked Name" contain this display name, which would be worth 0.72.
    // Just the first is accepted, so a check box also judges the kind of column, not the likeness
    // alone.
    const auto checked = batchField("0_chk", "c2_1[0]", "Checked", Kind::checkbox());
    // The header equals this display name, which would otherwise give 1.0. The 0.98 shows that the
    // rule for the W-9 field path is tried first.
    const auto address =
        batchField("0_addr", "topmostSubform[0].Page1[0].Address_ReadOrder[0].f1_07[0]", "Address");
    // Curated names carry the form's line label before the name the field reads by.
    const auto curatedProprietor =
        batchField("0_c1", "topmostSubform[0].Page1[0].Boxes3a-b_ReadOrder[0].c1_1[0]",
                   "Line 3a - Individual/sole proprietor", Kind::checkbox(),
                   CuratedFormSemanticKind::checkboxGroup);
    const auto curatedCity = batchField(
        "0_city", "topmostSubform[0].Page1[0].Address_ReadOrder[0].f1_08[0]",
        "Line 6 - City, state, and ZIP code", Kind::text(), CuratedFormSemanticKind::text);
    const auto labelledName = batchField("0_name", "f4_01[0]", "Line 12b - Spouse's name");
    const auto exemptPayee = batchField("0_exempt", "topmostSubform[0].Page1[0].f1_05[0]",
                                        "Line 4 - Exempt payee code (if any)", Kind::text(),
                                        CuratedFormSemanticKind::text);
    // The closing note in brackets may be left out of the header without loss, so "Middle Initial"
    // gets 1.0. The words of the note alone count as a contained part, at 0.74.
    const auto middleInitial = batchField("0_mi", "f4_03[0]", "Middle initial (if any)");
    // "Line item" has no number after "Line", so it stays part of the name. "Amount" is then
    // merely contained and gets 0.74; had the prefix been taken off, the names would be equal and
    // score 1.0.
    const auto lineLike = batchField("0_line", "f4_02[0]", "Line item - Amount");
    struct Case {
        std::string_view name;
        PDFFormField field;
        std::string header;
        std::optional<double> score; // none: the column is not proposed
        // Not looked at for a case without a score, since the loop moves on before comparing it.
        bool needsConfirmation;
    };
    const Case cases[] = {
        {"W-9 check box candidate", soleProprietor, "Sole Proprietor", 0.98, true},
        {"check box ignores text columns", soleProprietor, "First Name", std::nullopt, false},
        {"check box admits yes/no columns", checked, "Is Checked 2", 0.72, false},
        {"check box refuses other columns that would score", checked, "Checked Name", std::nullopt,
         false},
        {"amount keyword", amount, "Total Due", 0.82, true},
        {"amount display name", amount, "Total amount due", 0.97, false},
        {"header inside display name", businessName, "Name", 0.74, false},
        {"display name inside header", businessName, "Business Name (DBA)", 0.72, false},
        {"profile definition id through the mapper", legalName, "Full Name", 0.95, true},
        {"W-9 rung before equal names", address, "Address", 0.98, false},
        {"check box named as it reads", curatedProprietor, "Individual/sole proprietor", 0.94,
         false},
        {"curated box named as it reads", curatedCity, "city, state and zip-code", 0.92, false},
        {"field named as it reads", labelledName, "SPOUSE'S NAME", 1.0, false},
        {"line label alone", labelledName, "Line 12b", 0.74, false},
        {"curated field named without its closing note", exemptPayee, "Exempt payee code", 0.92,
         false},
        {"field named without its closing note", middleInitial, "Middle Initial", 1.0, false},
        {"the note alone", middleInitial, "if any", 0.74, false},
        {"no line number, no label taken off", lineLike, "Amount", 0.74, false},
        {"reserved column", businessName, "Column 4", std::nullopt, false},
        {"blank column", businessName, "Blank Column 1", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mapping = suggestionFor(c.field, c.header);
        // Compares presence before the value is read: a column proposed or missing against
        // expectation ends the test here, so neither optional is dereferenced while empty.
        ASSERT_EQ(mapping.has_value(), c.score.has_value());
        if (!mapping) {
            continue;
        }
        EXPECT_DOUBLE_EQ(mapping->score, *c.score);
        EXPECT_EQ(mapping->sourceColumn, c.header);
        EXPECT_EQ(mapping->semanticKind, c.field.semanticKind);
        // The confirmation check takes a list and returns the mappings to ask about, so a list of
        // one answers yes or no by its size.
        const std::vector<BatchFieldMapping> one = {*mapping};
        EXPECT_EQ(BatchFormEngine::mappingsRequiringConfirmation(one).size(),
                  c.needsConfirmation ? 1u : 0u);
    }
}

// Calls the scorer directly with a profile definition id, which suggestMappings gives no way to
// choose. The field names are picked to share no usable text with the headers, so the scores come
// from the profile.
TEST(BatchMappingSuggestion, ProfileRungsOfTheCommonCascade)
{
    using batch::detail::mappingScore;
    const auto definitions = batch::detail::defaultDefinitionsByID();
    const auto email = batchField("0_mail", "f2_05[0]", "Electronic mail");
    // "Electronic mail" reduces to "electronicmail", which does not contain "email", so the id
    // alone earns the 0.95.
    EXPECT_DOUBLE_EQ(mappingScore(email, "Email", "email", definitions), 0.95);
    const std::vector<BatchFieldMapping> suggested = {
        {email.id, email.fieldName, email.displayName, "Email", 0.95, std::nullopt}};
    // Even at 0.95 a match made through the profile has to be confirmed, because the field does
    // not itself read like the column.
    EXPECT_EQ(BatchFormEngine::mappingsRequiringConfirmation(suggested).size(), 1u);
    // The same id gives less when the header is a longer variant: 0.78 for "E-mail Address"
    // against 0.95 for "Email".
    EXPECT_DOUBLE_EQ(mappingScore(email, "E-mail Address", "email", definitions), 0.78);
    // Without a definition id nothing links the two names, and the score drops to zero.
    EXPECT_DOUBLE_EQ(mappingScore(email, "Email", std::nullopt, definitions), 0.0);
    const auto name = batchField("0_n", "f2_06[0]", "Applicant");
    EXPECT_DOUBLE_EQ(mappingScore(name, "Taxpayer Name", "full_name", definitions), 0.9);
}

TEST(BatchMappingSuggestion, EachColumnGoesToOneFieldAtMost)
{
    const std::vector<PDFFormField> fields = {
        batchField("a", "name_a", "Name"),
        batchField("b", "name_b", "Name"),
        batchField("c", "city", "City"),
    };
    // "Full Name" and "Town City" are the weaker choices for these fields. They stay unused even
    // though field "b" ends up with no column, so three fields and four columns give two mappings.
    const std::vector<std::string> headers = {"Full Name", "Name", "City", "Town City"};
    const auto mappings = BatchFormEngine::suggestMappings(fields, headers);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].fieldID, "a");
    EXPECT_EQ(mappings[0].sourceColumn, "Name");
    // The second field's best column is taken, so it gets none (its lower candidates are not
    // tried).
    EXPECT_EQ(mappings[1].fieldID, "c");
    EXPECT_EQ(mappings[1].sourceColumn, "City");
}

// A column named as its field reads is that field's, ahead of a column that only holds a keyword
// of the field's kind ("Name" for every text field).
TEST(BatchMappingSuggestion, AColumnNamedAsItsFieldReadsOutranksAKeywordColumn)
{
    const std::vector<PDFFormField> fields = {
        batchField("name", "topmostSubform[0].Page1[0].f1_01[0]",
                   "Line 1 - Name of entity/individual", Kind::text(),
                   CuratedFormSemanticKind::text),
        batchField("exempt", "topmostSubform[0].Page1[0].f1_05[0]",
                   "Line 4 - Exempt payee code (if any)", Kind::text(),
                   CuratedFormSemanticKind::text),
    };
    // "Name" is a candidate for the exempt payee field too. If it ranked first there, that field
    // would find it taken by the name field and get nothing, as lower candidates are not tried;
    // the second mapping guards against that.
    const std::vector<std::string> headers = {"Name", "Exempt payee code"};
    const auto mappings = BatchFormEngine::suggestMappings(fields, headers);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].sourceColumn, "Name");
    EXPECT_EQ(mappings[1].fieldID, "exempt");
    EXPECT_EQ(mappings[1].sourceColumn, "Exempt payee code");
}

TEST(BatchMappingSuggestion, NeverMapsReadOnlyOrRoleFields)
{
    // Both fields match a header completely, so nothing but the read-only flag and the preparer's
    // role can keep them out.
    auto locked = batchField("locked", "name", "Name");
    locked.isReadOnly = true;
    const auto preparer = batchField("prep", "sig", "Signature of preparer or translator",
                                     Kind::signature(), CuratedFormSemanticKind::signature);
    const std::vector<PDFFormField> fields = {locked, preparer};
    const std::vector<std::string> headers = {"Name", "Signature of preparer or translator"};
    EXPECT_TRUE(BatchFormEngine::suggestMappings(fields, headers).empty());
    // The empty list is a typed span because suggestMappings is overloaded by field type, and the
    // type selects the PDF version.
    EXPECT_TRUE(BatchFormEngine::suggestMappings(std::span<const PDFFormField>(), headers).empty());
}

TEST(BatchMappingSuggestion, VisualFieldsUseConfirmedLabelsOnly)
{
    VisualFormField confirmed;
    confirmed.id = "v1";
    confirmed.label = "Zip";
    confirmed.isConfirmed = true;
    // "City" is among the headers and would match exactly, so the missing mapping is due to
    // isConfirmed being false.
    VisualFormField unconfirmed = confirmed;
    unconfirmed.id = "v2";
    unconfirmed.label = "City";
    unconfirmed.isConfirmed = false;
    // "Email" is offered as well, but a visual field is not matched through the profile; for a PDF
    // field the scorer gives this same pair 0.95 once it has the id "email".
    VisualFormField email = confirmed;
    email.id = "v3";
    email.label = "Electronic mail";
    const std::vector<VisualFormField> fields = {confirmed, unconfirmed, email};
    const std::vector<std::string> headers = {"City", "ZIP", "Email", "Column 2"};
    const auto mappings = BatchFormEngine::suggestMappings(fields, headers);
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0].fieldID, "v1");
    EXPECT_EQ(mappings[0].sourceColumn, "ZIP");
    EXPECT_DOUBLE_EQ(mappings[0].score, 1.0);
}

TEST(BatchMappingSuggestion, DocxFieldsUseShownNamesAndProfileIds)
{
    auto docx = [](std::string id, std::string name) {
        return DocxFormField{std::move(id), DocxFormFieldKind::placeholder, std::move(name), "",
                             false};
    };
    // Two fields named "Name" are told apart by a shown number, "Name #1" and "Name #2", but they
    // are still matched by the plain name: "Name #1" takes the column "name".
    const std::vector<DocxFormField> fields = {docx("d1", "Name"), docx("d2", "Name"),
                                               docx("d3", "Legal name"), docx("d4", "#")};
    // "#" and "*" have no letter or digit left once punctuation is ignored, so their keys are
    // equal and they match at 1.0. "Column 1" is a reserved header and gets no field.
    const std::vector<std::string> headers = {"name", "Full Name", "Column 1", "*"};
    const auto mappings = BatchFormEngine::suggestMappings(fields, headers);
    ASSERT_EQ(mappings.size(), 3u);
    // Sorted by display name in plain text order; the second "Name" finds its column taken.
    EXPECT_EQ(mappings[0].displayName, "#");
    EXPECT_EQ(mappings[0].sourceColumn, "*");
    EXPECT_DOUBLE_EQ(mappings[0].score, 1.0);
    // "Legal name" reaches "Full Name" through the profile at 0.95, which leaves the second "Name"
    // without that column too.
    EXPECT_EQ(mappings[1].fieldID, "d3");
    EXPECT_EQ(mappings[1].sourceColumn, "Full Name");
    EXPECT_DOUBLE_EQ(mappings[1].score, 0.95);
    EXPECT_EQ(mappings[2].fieldID, "d1");
    EXPECT_EQ(mappings[2].fieldName, "Name #1");
    EXPECT_EQ(mappings[2].displayName, "Name #1");
    EXPECT_EQ(mappings[2].sourceColumn, "name");
}

// A table recovered from completed forms maps back to the fields it came from without asking, the
// radio buttons whose shared name the recovery told apart by option or field id (six on OSHA's
// Form 301, eight on VA Form 21-0966).
TEST(BatchMappingSuggestion, ARecoveredTableMapsBackToTheFieldsItCameFrom)
{
    for (const std::string file : {"osha301-2004-04.pdf", "va21-0966-2023-02.pdf"}) {
        SCOPED_TRACE(file);
        const auto path = std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official" / file;
        const auto fields = PDFFormScanner::scan(PdfDocument::open(path), test::shippedCatalogue());
        // The document is opened by a callback that refers to the loop's path and file, so the
        // list must not outlive this pass of the loop.
        const std::vector<BatchFormEngine::BatchRecoveryDocument> documents = {
            {file, [&] { return PdfDocument::open(path); }}};
        const auto recovered = BatchFormEngine::recoverFieldData(documents, std::nullopt, fields,
                                                                 true, test::shippedCatalogue());
        ASSERT_EQ(recovered.rows.size(), 1U);
        // Maps a recovered column to the field it was read from, as the expected answer for the
        // suggestions. Fields that gave no column are left out.
        std::map<std::string, std::string> recoveredFrom;
        for (const BatchRecoveredField& field : recovered.rows[0].fields) {
            if (field.columnName) {
                recoveredFrom.emplace(*field.columnName, field.fieldID);
            }
        }
        const auto suggestions = BatchFormEngine::suggestMappings(fields, recovered.columns);
        std::map<std::string, std::string> mapped;
        for (const BatchFieldMapping& mapping : suggestions) {
            mapped.emplace(mapping.sourceColumn, mapping.fieldID);
        }
        // Each column is named after its field: nothing to confirm.
        EXPECT_TRUE(BatchFormEngine::mappingsRequiringConfirmation(suggestions).empty());
        // Looks up from the recovered side, so a column that lost its mapping is reported as
        // "(none)" together with its name.
        for (const auto& [column, fieldID] : recoveredFrom) {
            const auto found = mapped.find(column);
            EXPECT_EQ(found == mapped.end() ? "(none)" : found->second, fieldID) << column;
        }
        // Equal sizes rule out extra mappings, which the loop above would not notice.
        EXPECT_EQ(mapped.size(), recoveredFrom.size());
    }
}

// The form id and fingerprint describe the template that is open now, while the origin describes
// the form the table was made for. An empty origin stands for a table with no known form, such as
// an imported one.
BatchMappingContext contextOf(std::string formID, std::string fingerprint,
                              std::optional<BatchTableOrigin> origin)
{
    BatchMappingContext context;
    context.formID = std::move(formID);
    context.templateFingerprint = std::move(fingerprint);
    context.tableOrigin = std::move(origin);
    return context;
}

std::vector<PDFFormField> officialFields(const std::string& file)
{
    return PDFFormScanner::scan(
        PdfDocument::open(std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official" / file),
        test::shippedCatalogue());
}

// Returns a pointer into the caller's list, so that list must stay alive and unchanged while the
// pointer is used. The first match in list order wins, and null means none, which callers assert
// against before use.
const PDFFormField* fieldNamedEnding(const std::vector<PDFFormField>& fields,
                                     std::string_view ending)
{
    for (const PDFFormField& field : fields) {
        if (field.fieldName.ends_with(ending)) {
            return &field;
        }
    }
    return nullptr;
}

// A W-9 table kept when the template becomes the W-4: the field-name leaves both forms use
// (f1_01, f1_03, f1_10) say nothing about the W-4's boxes, so no W-9 rung maps the business name
// to the last name or an account number to other income; the W-4's own "Address" and "City or
// town, state, and ZIP code" take the columns named so. Under the W-9 itself the rungs still hold,
// and recovered columns named by the W-9's field ids map back only under a W-9.
TEST(BatchMappingSuggestion, FieldNameLeavesIdentifyColumnsOnlyForTheTablesOwnForm)
{
    const auto w9 = officialFields("fw9-2024-03.pdf");
    const auto w4 = officialFields("fw4-2025.pdf");
    const std::vector<std::string> w9Table = {"Name",
                                              "Business name",
                                              "LLC tax classification",
                                              "Account numbers",
                                              "Address",
                                              "City, state, and ZIP code"};
    // These two values equal the ones given to contextOf for the W-9 and differ from those for the
    // W-4; that is how a case makes the table's own form or a foreign one.
    const BatchTableOrigin fromW9{"sha256:w9", "w9"};
    struct Case {
        const char* name;
        const std::vector<PDFFormField>* fields;
        BatchMappingContext context;
        std::map<std::string, std::string> expected; // column -> the end of the field's name
        std::set<std::string> unmapped;
    };
    // The third case has no origin and expects the same as the first: an unknown origin does not
    // let the W-9's leaves identify columns under the W-4. The W-9 case expects nothing here, as
    // the check after the loop covers it.
    const Case cases[] = {
        {"W-9 table under the W-4",
         &w4,
         contextOf("w4", "sha256:w4", fromW9),
         {{"Address", "Step1a[0].f1_03[0]"}},
         {"Name", "Business name", "Account numbers"}},
        {"W-9 table under the W-9", &w9, contextOf("w9", "sha256:w9", fromW9), {}, {}},
        {"W-9 table imported under the W-4 itself",
         &w4,
         contextOf("w4", "sha256:w4", std::nullopt),
         {{"Address", "Step1a[0].f1_03[0]"}},
         {"Name", "Business name", "Account numbers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.fields->empty());
        const auto mappings = BatchFormEngine::suggestMappings(*c.fields, w9Table, c.context);
        std::map<std::string, const BatchFieldMapping*> byColumn;
        for (const BatchFieldMapping& mapping : mappings) {
            // Weaker suggestions are left out, so a column listed as unmapped may still have one
            // below 0.8. The pointers refer to elements of mappings, which lives as long as this
            // map.
            if (mapping.score >= 0.8) {
                byColumn.emplace(mapping.sourceColumn, &mapping);
            }
        }
        for (const auto& [column, ending] : c.expected) {
            const auto* field = fieldNamedEnding(*c.fields, ending);
            ASSERT_NE(field, nullptr) << ending;
            const auto found = byColumn.find(column);
            // Must stop the test on failure, because the next line reads through the iterator.
            ASSERT_NE(found, byColumn.end()) << column << " (" << field->displayName << ")";
            EXPECT_EQ(found->second->fieldID, field->id) << column;
        }
        // No W-9 rung gives the W-4's address box a column the W-9 keyed on its leaf.
        if (const auto llc = byColumn.find("LLC tax classification");
            c.fields == &w4 && llc != byColumn.end()) {
            EXPECT_FALSE(llc->second->fieldName.ends_with("f1_03[0]")) << llc->second->displayName;
        }
        for (const std::string& column : c.unmapped) {
            const auto found = byColumn.find(column);
            EXPECT_EQ(found, byColumn.end())
                << column << " -> " << (found == byColumn.end() ? "" : found->second->displayName);
        }
    }
    // Under the W-9 the rungs map its own table whole.
    const auto own =
        BatchFormEngine::suggestMappings(w9, w9Table, contextOf("w9", "sha256:w9", fromW9));
    // Collected at any score: the claim is that each of the table's six columns finds a field on
    // its own form, not how sure the match is.
    std::set<std::string> ownColumns;
    for (const BatchFieldMapping& mapping : own) {
        ownColumns.insert(mapping.sourceColumn);
    }
    for (const std::string& column : w9Table) {
        EXPECT_TRUE(ownColumns.contains(column)) << column;
    }

    // Columns named by the W-9's field ids, as recovery names a field another took the name of.
    std::vector<std::string> tagged;
    // Builds the names from the real fields' leaves and ids, so the columns follow the same naming
    // as recovery whatever ids the scan gives. Two leaves are picked that the W-4 uses as well.
    for (const PDFFormField& field : w9) {
        if (field.fieldName.ends_with("f1_03[0]") || field.fieldName.ends_with("f1_10[0]")) {
            tagged.push_back(batch::detail::taggedColumnName(
                batch::detail::fieldNameLeaf(field.fieldName), field.id));
        }
    }
    ASSERT_EQ(tagged.size(), 2U);
    // The W-4 has boxes with these leaves too, so a rule looking at the leaf alone would match
    // them confidently. A weak suggestion is still allowed here.
    for (const BatchFieldMapping& mapping :
         BatchFormEngine::suggestMappings(w4, tagged, contextOf("w4", "sha256:w4", fromW9))) {
        EXPECT_LT(mapping.score, 0.8) << mapping.sourceColumn << " -> " << mapping.displayName;
    }
    // The same two columns under their own form both map back, so the low scores above come from
    // the change of form and not from the names.
    EXPECT_EQ(
        BatchFormEngine::suggestMappings(w9, tagged, contextOf("w9", "sha256:w9", fromW9)).size(),
        2U);
}

// Across forms no column is proposed for a word it shares with a box, at any score: "LLC tax
// classification" shares "tax" with the W-4's amounts, "Name" sits inside "First name and middle
// initial", "Account numbers" and "Business name" share words with other boxes. Only a column
// named as a W-4 box reads, whole, is proposed.
TEST(BatchMappingSuggestion, AcrossFormsASharedWordProposesNothing)
{
    const auto w4 = officialFields("fw4-2025.pdf");
    ASSERT_FALSE(w4.empty());
    const std::vector<std::string> w9Table = {"Name",
                                              "Business name",
                                              "LLC tax classification",
                                              "Tax classification",
                                              "Account numbers",
                                              "Exempt payee code",
                                              "Address",
                                              "City, state, and ZIP code"};
    const auto mappings = BatchFormEngine::suggestMappings(
        w4, w9Table, contextOf("w4", "sha256:w4", BatchTableOrigin{"sha256:w9", "w9"}));
    // No score limit is applied here, unlike in the test before: across forms even a weak proposal
    // for the columns below is a failure.
    std::map<std::string, std::string> proposed;
    for (const BatchFieldMapping& mapping : mappings) {
        proposed.emplace(mapping.sourceColumn, mapping.displayName);
    }
    for (const std::string column :
         {"Name", "Business name", "LLC tax classification", "Tax classification",
          "Account numbers", "Exempt payee code"}) {
        const auto found = proposed.find(column);
        EXPECT_EQ(found, proposed.end())
            << column << " -> " << (found == proposed.end() ? "" : found->second);
    }
    // Keeps the test from passing just because nothing at all is proposed: "Address" is named as a
    // W-4 box reads and must still come through.
    ASSERT_TRUE(proposed.contains("Address"));
    // The same table made for the W-4 itself keeps the keyword rules of one form.
    const auto own = BatchFormEngine::suggestMappings(
        w4, w9Table, contextOf("w4", "sha256:w4", BatchTableOrigin{"sha256:w4", "w4"}));
    // With the origin set to the W-4 itself the shared-word rules apply again, so there may be
    // more suggestions but never fewer. The comparison does not say which ones are added.
    EXPECT_GE(own.size(), mappings.size());
}

// A second "SSN" column, numbered "SSN 2" by the import, is no second part of the number: it is
// proposed nowhere by likeness. The program's own W-9 column "ssn_2" and a repeated column named
// exactly as a box still map.
TEST(BatchMappingSuggestion, ARepeatedColumnIsNeverProposedByLikeness)
{
    const auto w9 = officialFields("fw9-2024-03.pdf");
    ASSERT_FALSE(w9.empty());
    // The box that the program's own column "ssn_2" belongs to, and so the one a repeated "SSN 2"
    // could be mistaken for.
    const auto* middle = fieldNamedEnding(w9, "f1_12[0]");
    ASSERT_NE(middle, nullptr);
    struct Case {
        std::string_view name;
        std::vector<std::string> headers;
        std::optional<std::string> middleColumn;
    };
    // The second case varies case and spacing, so " ssn  2 " must still be recognised as a repeat
    // of "SSN". In the third, the underscore names are the program's own and do map.
    const Case cases[] = {
        {"repeated SSN column", {"Name", "SSN", "SSN 2"}, std::nullopt},
        {"repeated and spaced", {"SSN", " ssn  2 "}, std::nullopt},
        {"own W-9 part column", {"Name", "ssn_1", "ssn_2", "ssn_3"}, "ssn_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mappings =
            BatchFormEngine::suggestMappings(w9, c.headers, contextOf("w9", "sha256:w9", {}));
        std::optional<std::string> mappedToMiddle;
        for (const BatchFieldMapping& mapping : mappings) {
            // The last header is the repeated one in the cases that expect no column for the
            // middle box. There no field at all may take it, while in the third case the condition
            // holds for any mapping.
            EXPECT_TRUE(mapping.sourceColumn != c.headers.back() || c.middleColumn)
                << mapping.sourceColumn << " -> " << mapping.displayName;
            if (mapping.fieldID == middle->id) {
                mappedToMiddle = mapping.sourceColumn;
            }
        }
        // Without an expected column the middle box is not checked further; it may have taken a
        // different header, as long as it is not the repeated one.
        if (c.middleColumn) {
            EXPECT_EQ(mappedToMiddle, c.middleColumn);
        }
    }

    // A box that itself reads "Phone 2" matches the numbered column exactly, so being a repeat
    // rules out likeness but not equality.
    const std::vector<PDFFormField> phones = {batchField("p1", "phone", "Phone"),
                                              batchField("p2", "phone_2", "Phone 2")};
    const auto exact =
        BatchFormEngine::suggestMappings(phones, std::vector<std::string>{"Phone", "Phone 2"});
    ASSERT_EQ(exact.size(), 2u);
    EXPECT_EQ(exact[1].sourceColumn, "Phone 2");
}

// Word and Visual Fields templates keep the same rule: "SSN 2" is the import's number for a second
// "SSN" column, never a part of the number, while a column named exactly as a box still maps.
TEST(BatchMappingSuggestion, ARepeatedColumnIsNeverProposedByLikenessOnOtherTemplates)
{
    const auto docx = [](std::string id, std::string name) {
        return DocxFormField{std::move(id), DocxFormFieldKind::placeholder, std::move(name), "",
                             false};
    };
    const auto visual = [](std::string id, std::string label) {
        VisualFormField field;
        field.id = std::move(id);
        field.label = std::move(label);
        // Needed because an unconfirmed visual field gets no column, which would hide what is
        // tested here.
        field.isConfirmed = true;
        return field;
    };
    const std::vector<std::string> headers = {"SSN", "SSN 2", "Phone", "Phone 2"};
    // The field "middle" is absent on purpose: it shares "SSN" and "2" with the repeated column
    // but is not named like it. Comparing whole maps also catches a column it should not have
    // taken.
    const std::map<std::string, std::string> expected = {{"ssn", "SSN"}, {"phone2", "Phone 2"}};
    const auto columns = [](const std::vector<BatchFieldMapping>& mappings) {
        std::map<std::string, std::string> byField;
        for (const BatchFieldMapping& mapping : mappings) {
            byField.emplace(mapping.fieldID, mapping.sourceColumn);
        }
        return byField;
    };
    const std::vector<DocxFormField> docxFields = {
        docx("ssn", "SSN"), docx("middle", "SSN middle 2 digits"), docx("phone2", "Phone 2")};
    EXPECT_EQ(columns(BatchFormEngine::suggestMappings(docxFields, headers)), expected);
    const std::vector<VisualFormField> visualFields = {
        visual("ssn", "SSN"), visual("middle", "SSN middle 2 digits"), visual("phone2", "Phone 2")};
    EXPECT_EQ(columns(BatchFormEngine::suggestMappings(visualFields, headers)), expected);
}

// A box whose tooltip is only a format hint ("dd.mm.yyyy") and whose printed label is
// "Date Of Birth:" takes the column "Date Of Birth", ahead of a field merely containing the word;
// a column nothing reads is named, never dropped silently.
TEST(BatchMappingSuggestion, AColumnNamedAsThePrintedLabelMapsToItsBox)
{
    // Neither "Text7" nor "dd.mm.yyyy" says anything about a birth date, so the third field can be
    // recognised by its printed label alone. "Place of birth" is there as the rival that shares a
    // word.
    const std::vector<PDFFormField> fields = {
        batchField("name", "name", "Full name"),
        batchField("birthPlace", "place", "Place of birth"),
        batchField("birth", "Text7", "dd.mm.yyyy"),
    };
    // "Column 4" is a reserved name and appears in neither list of unused columns, so the report
    // names real columns and leaves placeholders out.
    const std::vector<std::string> headers = {"Full name", "Date Of Birth", "Notes", "Column 4"};
    struct Case {
        const char* name;
        std::map<std::string, std::string> labels;
        std::optional<std::string> birthColumn;
        std::vector<std::string> unused;
    };
    // The labels are keyed by field id. The colon after "Date Of Birth:" does not stand in the way
    // of the match, since punctuation is ignored.
    const Case cases[] = {
        {"no printed labels", {}, std::nullopt, {"Date Of Birth", "Notes"}},
        {"printed label beside the box",
         {{"birth", "Date Of Birth:"}, {"birthPlace", "Place of birth"}},
         "Date Of Birth",
         {"Notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchMappingContext context;
        context.printedLabels = c.labels;
        const auto mappings = BatchFormEngine::suggestMappings(fields, headers, context);
        std::optional<std::string> birth;
        for (const BatchFieldMapping& mapping : mappings) {
            if (mapping.fieldID == "birth" && mapping.score >= 0.8) {
                birth = mapping.sourceColumn;
            }
        }
        EXPECT_EQ(birth, c.birthColumn);
        // A column counts as filling something only through a confident mapping. In the first case
        // "Date Of Birth" is therefore reported as unused even if a field such as "Place of birth"
        // was weakly suggested for it.
        std::vector<BatchFieldMapping> confident;
        std::ranges::copy_if(mappings, std::back_inserter(confident),
                             [](const BatchFieldMapping& m) { return m.score >= 0.8; });
        EXPECT_EQ(BatchFormEngine::columnsFillingNothing(headers, confident), c.unused);
    }
}

// Headers and field names are compared by these keys, so two names with the same key count as
// equal. A name made of punctuation alone has an empty key.
TEST(BatchMappingSuggestion, KeysIgnoreCaseSpacingPunctuationAndUnicodeForm)
{
    using batch::detail::normalized;
    EXPECT_EQ(normalized("First Name"), "firstname");
    EXPECT_EQ(normalized("SSN_Part_1"), "ssnpart1");
    EXPECT_EQ(normalized("E-Mail (2)"), "email2");
    EXPECT_EQ(normalized("---"), "");
    // An accented letter typed as one character and the same letter followed by a combining mark
    // must give one key, as files from different programs may use either form.
    EXPECT_EQ(normalized("Prénom Ünïcode"), normalized("pre\u0301nom u\u0308ni\u0308code"));
    // The leaf is what follows the last dot, with its index kept: "a[0].f1_01[0]" gives
    // "f1_01[0]". A name ending in a dot gives an empty leaf.
    EXPECT_EQ(batch::detail::fieldNameLeaf("a[0].f1_01[0]"), "f1_01[0]");
    EXPECT_EQ(batch::detail::fieldNameLeaf("a."), "");
}

} // namespace
} // namespace orvane
