/*
 * Checks that a downloaded data template agrees with the importer and the field mapper that later
 * read it. The round-trip tests open a form on the fixture, save a template into its folder and
 * send that file through the data step's import, one of them going on to automatic mapping. The
 * guide rows and example values are checked separately, on fields built in memory without a
 * fixture. The templates object works on the fixture's frame, so a form has to be opened there
 * before columns are asked for or a file is saved.
 */
#include "app/wizard/BusinessWizardDataTemplates.h"
#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "core/docx/DocxFormTemplate.h"

#include "WizardFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace orvane::app {
namespace {

using test::textField;
using test::WizardFixture;
using Kind = PDFFormField::Kind;

// The id doubles as the field name. With the default kind and no semantic kind, the display name
// is the one readable hint left, which is how "Date of birth" has to be recognised as a date
// below.
PDFFormField field(std::string id, std::string display, Kind kind = Kind::text(),
                   std::optional<CuratedFormSemanticKind> semantic = std::nullopt)
{
    return orvane::test::fieldRecord({.id = id,
                                      .fieldName = id,
                                      .displayName = std::move(display),
                                      .kind = std::move(kind),
                                      .semanticKind = semantic});
}

// Both downloads import back through the data step to the template's own columns, the example
// row and the blank rows left out.
TEST(BusinessWizardDataTemplates, SavedTemplatesImportBackToTheSameColumns)
{
    WizardFixture f;
    // Four fields go in and three headers are expected: the read-only "Office use" gets no column,
    // while the checkbox keeps its own.
    f.openPdf({textField("0_name", "name", "Full Name"), textField("0_mail", "mail", "Email"),
               textField("0_ro", "ro", "Office use", false, true),
               field("0_agree", "Agree", Kind::checkbox())});
    BusinessWizardDataTemplates templates(*f.frame);
    const auto columns = templates.templateColumns();
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->headers.size(), 3u) << "read-only fields are left out";

    struct Case {
        std::string_view name;
        std::string file;
        std::function<void(const std::filesystem::path&)> save;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"CSV", "w9-template-data-template.csv",
         [&](const std::filesystem::path& p) { templates.saveCSV(p); },
         "Saved w9-template-data-template.csv. Add one row for each person, then import it here."},
        {"XLSX", "w9-template-data-template.xlsx",
         [&](const std::filesystem::path& p) { templates.saveXLSX(p); },
         "Saved w9-template-data-template.xlsx. Row 2 is an example and is skipped on import. "
         "Enter real records from row 3; rows 3-102 are blank. The Field Guide explains formats, "
         "allowed values, and checkbox inputs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension is cut from the expected name, "csv" from "w9-template-data-template.csv",
        // and the proposal has to give the whole name back, with its stem taken from the open
        // template.
        EXPECT_EQ(templates.proposedFileName(c.file.substr(c.file.rfind('.') + 1)), c.file);
        const auto path = f.folder / c.file;
        c.save(path);
        // A failed save would show up here as an alert; a good one leaves its sentence in the
        // session's data source description.
        EXPECT_FALSE(f.view().errorMessage);
        EXPECT_EQ(f.session.dataSourceDescription, c.description);
        const auto outcome = BusinessWizardDataStepModel::importData(
            path, BusinessDataLayout::multipleRecordsPerFile, f.folder / "tmp");
        // The comparison is by position as well as by name, so a reordered header row fails too.
        EXPECT_EQ(outcome.table.headers, columns->headers);
        // For the workbook this drops 101 rows: the example in row 2 and the 100 blank rows from 3
        // to 102.
        EXPECT_EQ(outcome.table.rowCount(), 0) << "example and blank rows are no records";
        // The guide sheet holds explanations, so it must not be offered as a sheet to import
        // records from.
        EXPECT_TRUE(std::ranges::find(outcome.availableSheetNames, "Field Guide") ==
                    outcome.availableSheetNames.end());
    }
}

// A downloaded CSV template names its columns so that a filled copy maps back by itself: every
// field gets its own column and no "Apply automatic field corrections?" comes up, since there is
// nothing to correct.
TEST(BusinessWizardDataTemplates, ADownloadedCSVMapsBackWithoutCorrections)
{
    // The third display name contains commas. Written unquoted into a CSV header it would split
    // into three columns, and the header count would no longer match the four fields.
    const std::vector<PDFFormField> pdfFields = {
        textField("0_name", "topmostSubform[0].Page1[0].f1_01[0]", "Line 1 - Name"),
        textField("0_mail", "mail", "Email"), textField("0_city", "city", "City, state, ZIP"),
        textField("0_note", "note", "Notes")};
    auto docx = std::make_shared<DocxFormTemplate>();
    docx->fields = {{"name", DocxFormFieldKind::placeholder, "Full name", "", false},
                    {"mail", DocxFormFieldKind::placeholder, "Email address", "", false},
                    {"note", DocxFormFieldKind::placeholder, "Notes", "", false}};
    for (const bool isDocx : {false, true}) {
        SCOPED_TRACE(isDocx ? "DOCX" : "PDF");
        WizardFixture f;
        if (isDocx) {
            BusinessWizardInputs in;
            in.docxTemplate = docx;
            in.sourceName = "letter.docx";
            in.templateURL = f.folder / "letter.docx";
            f.frame->setInputs(std::move(in));
        } else {
            f.openPdf(pdfFields);
        }
        // The task is set directly, because asking the frame for it with a template open would
        // only raise a confirmation.
        f.session.draft.task = BusinessWizardTask::generate;
        BusinessWizardDataTemplates templates(*f.frame);
        const auto path = f.folder / "template.csv";
        templates.saveCSV(path);
        auto outcome = BusinessWizardDataStepModel::importData(
            path, BusinessDataLayout::multipleRecordsPerFile, f.folder / "tmp");
        // The saved file has headers but no records, so two generated rows under the same headers
        // take the place of a filled copy.
        const auto table = test::tableOf(outcome.table.headers, 2);
        f.session.table = std::make_shared<const BatchDataTable>(table);
        f.frame->review().applyAutomaticMappings(table);
        EXPECT_FALSE(f.view().pendingMappingCorrection)
            << f.frame->review().pendingMappingCorrectionMessage().arguments.at(0);
        const std::size_t fieldCount = isDocx ? docx->fields.size() : pdfFields.size();
        ASSERT_EQ(table.headers.size(), fieldCount);
        // A set drops duplicates: if two of the four PDF fields shared a column, its size would be
        // 3 instead of 4.
        std::set<std::string> mapped;
        for (const auto& id :
             isDocx ? std::vector<std::string>{"name", "mail", "note"}
                    : std::vector<std::string>{"0_name", "0_mail", "0_city", "0_note"}) {
            const auto column = f.frame->review().mappingSelection(id);
            EXPECT_FALSE(column.empty()) << id;
            mapped.insert(column);
        }
        EXPECT_EQ(mapped.size(), fieldCount) << "one column for each field";
    }
}

TEST(BusinessWizardDataTemplates, GuideRowsAndExamplesByFieldKind)
{
    struct Case {
        std::string_view name;
        PDFFormField field;
        std::string type;
        std::string format;
        std::string allowed;
        std::string example;
    };
    // The pairs show which input decides. A radio option normally gets "Yes", but one labelled
    // "Not legally required" gets "No"; a choice takes its first option, or a fixed text when it
    // has none; a date is found by its name or by its semantic kind.
    const std::vector<Case> cases = {
        {"signature", field("s", "Signature", Kind::signature()), "Signature", "",
         "Leave blank; sign the generated PDF separately", ""},
        {"checkbox", field("c", "Agree", Kind::checkbox()), "Checkbox", "",
         "Yes, No, TRUE, FALSE, 1, 0, X, or blank", "No"},
        {"radio", field("r", "Option A", Kind::radio("g")), "Checkbox", "",
         "Yes, No, TRUE, FALSE, 1, 0, X, or blank", "Yes"},
        {"radio not legally required", field("r2", "Not legally required", Kind::radio("g")),
         "Checkbox", "", "Yes, No, TRUE, FALSE, 1, 0, X, or blank", "No"},
        {"choice", field("ch", "Color", Kind::choice({"Red", "Green", "Blue"})), "Choice", "",
         "Red, Green, Blue", "Red"},
        {"choice without options", field("ch2", "Color", Kind::choice({})), "Choice", "", "",
         "Example option"},
        {"date by name", field("d", "Date of birth"), "Date", "MM/DD/YYYY", "", "01-31-1990"},
        {"date by kind", field("d2", "Born", Kind::text(), CuratedFormSemanticKind::date), "Date",
         "MM/DD/YYYY", "", "01-31-1990"},
        {"country", field("t1", "Country of residence"), "Text", "Text", "", "Canada"},
        {"plain text", field("t2", "Favourite colour"), "Text", "Text", "", "Example value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row =
            BusinessWizardDataTemplates::templateGuideRow(c.field, std::nullopt, std::nullopt);
        EXPECT_EQ(row.fieldType, c.type);
        EXPECT_EQ(row.formatHint, c.format);
        EXPECT_EQ(row.allowedValues, c.allowed);
        EXPECT_EQ(row.example, c.example);
        // The note's wording is left open here; it just has to be present.
        EXPECT_FALSE(row.note.empty());
    }
    // The example row is worked out over the whole list, so one option of group "g" is chosen and
    // the others get "No". Taken field by field, ordinary radio options would get "Yes", and the
    // row would choose several at once.
    const auto examples = BusinessWizardDataTemplates::templateExamples(
        {field("r1", "A", Kind::radio("g")), field("r2", "B", Kind::radio("g")),
         field("r3", "C", Kind::radio("g"))},
        std::nullopt, std::nullopt);
    EXPECT_EQ(examples, (std::vector<std::string>{"Yes", "No", "No"}));
}

TEST(BusinessWizardDataTemplates, NoTemplateGivesTheAlertAndNoFile)
{
    WizardFixture f;
    BusinessWizardDataTemplates templates(*f.frame);
    // Without a template the name falls back to the stem "form".
    EXPECT_EQ(templates.proposedFileName("csv"), "form-data-template.csv");
    // The check does more than answer: it also puts the alert text into the view state.
    EXPECT_FALSE(templates.checkTemplateForDownload());
    EXPECT_EQ(f.view().errorMessage,
              "Open a template with supported fields before downloading a data template.");
    // Saving without a template must stop before the file is created, or an empty workbook would
    // be left behind.
    templates.saveXLSX(f.folder / "x.xlsx");
    EXPECT_FALSE(std::filesystem::exists(f.folder / "x.xlsx"));
}

} // namespace
} // namespace orvane::app
