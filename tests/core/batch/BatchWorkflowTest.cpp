/*
 * Runs the batch engine from a form built in memory to a checked table: scan, load the CSV,
 * suggest mappings, dry run. Each step takes the output of earlier ones, so the size assertions
 * stop the test before an index could run past a short list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// A scanned form, a data file, suggested mappings and a dry run, as the wizard chains them.
TEST(BatchWorkflow, DataFileMapsOntoAScannedFormAndEveryRecordIsChecked)
{
    PdfFixtureBuilder builder;
    builder.page();
    PdfFixtureBuilder::TextField name;
    name.name = "full_name";
    // The limit of 10 is what the second record breaks: "Ada Lovelace Byron" has 18 characters,
    // while "Ada" and "Bo" fit.
    name.maxLen = 10;
    builder.textField(name);
    PdfFixtureBuilder::CheckBox agree;
    agree.name = "agree";
    builder.checkBox(agree);
    const PdfDocument document = PdfDocument::fromBytes(builder.build());
    const std::vector<PDFFormField> fields =
        PDFFormScanner::scan(document, test::shippedCatalogue());
    ASSERT_EQ(fields.size(), 2u);

    const test::TempDir folder;
    const BatchDataTable table = BatchFormEngine::loadDelimitedFile(
        folder.write("people.csv", "Full Name,Agree\r\nAda,yes\r\nAda Lovelace Byron,x\r\n"
                                   "Bo,maybe\r\n"));
    const auto mappings = BatchFormEngine::suggestMappings(fields, table.headers);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].fieldID, fields[0].id);
    EXPECT_EQ(mappings[0].sourceColumn, "Full Name");
    EXPECT_EQ(mappings[1].fieldID, fields[1].id);
    EXPECT_EQ(mappings[1].sourceColumn, "Agree");

    // The first record passes with "yes". The second has a valid "x" but too long a name, and the
    // third a name that fits but "maybe", which is no check-box word, so its last issue must point
    // at the check box, fields[1].
    const auto results = BatchFormEngine::dryRun(fields, std::nullopt, table, mappings);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, BatchRowStatus::ready);
    EXPECT_EQ(results[0].message, "Ready");
    EXPECT_EQ(results[1].status, BatchRowStatus::skipped);
    EXPECT_EQ(results[1].issues.back().message,
              "Value exceeds this PDF field's maximum length of 10 characters; row was not "
              "generated.");
    EXPECT_EQ(results[2].status, BatchRowStatus::skipped);
    EXPECT_EQ(results[2].issues.back().fieldID, fields[1].id);
}

} // namespace
} // namespace orvane
