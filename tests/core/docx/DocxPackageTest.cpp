/*
 * Checks how a DOCX package is taken apart and written back as a zip archive, with its entry
 * order, its data and repeated names. Packages come from a file in the test data folder or from
 * zip records built in memory, and the written bytes are read again through DocxPackage or
 * directly with the zip reader.
 */
#include "core/docx/DocxPackage.h"

#include <gtest/gtest.h>

#include "core/common/FileIO.h"
#include "core/common/Zip.h"
#include "core/docx/DocxFormEngine.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

std::filesystem::path dataFile(std::string_view name)
{
    return std::filesystem::path(ORVANE_TEST_DATA_DIR) / "docx" / name;
}

TEST(DocxPackage, ForeignDocumentRoundTripsEntryOrderAndBytesAsStoredEntries)
{
    const DocxPackage package = DocxPackage::read(dataFile("python-docx-form.docx"));
    ASSERT_GT(package.order.size(), 5u);
    const std::string written = package.serializedData();
    const DocxPackage again = DocxPackage::fromArchive(written);
    EXPECT_EQ(again, package);

    // Equal packages say nothing about how the entries are packed, so the archive is opened once
    // more at zip level. Method 0 means stored without compression, and the reader checks each
    // checksum as it reads.
    const Zip::Reader reader(written, DocxZip::words, {.verifyCrc = true});
    for (const Zip::Entry& entry : reader.entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.method, 0);
        EXPECT_EQ(entry.flags, 0);
        EXPECT_EQ(reader.read(entry), package.entries.at(entry.name).data);
    }
}

TEST(DocxPackage, ForeignDocumentYieldsItsFields)
{
    const DocxFormTemplate form = DocxFormEngine::load(dataFile("python-docx-form.docx"));
    std::vector<std::string> ids;
    for (const auto& field : form.fields) {
        ids.push_back(field.id);
    }
    // Both blank cells of the table are identical markup; each is its own place by its label.
    EXPECT_EQ(ids, (std::vector<std::string>{"brace-0-clientname", "underline-0-dateofbirth",
                                             "table-1-name", "table-101-email"}));
}

TEST(DocxPackage, RepeatedNameIsWrittenTwiceWithTheLastData)
{
    // The order list keeps both mentions of a.xml, but there is one set of data per name and the
    // later record wins. Both written records therefore hold "new", and "old" is gone.
    const DocxPackage package =
        DocxPackage::fromArchive(test::rawZip({{.name = "a.xml", .payload = "old"},
                                               {.name = "b.xml", .payload = "b"},
                                               {.name = "a.xml", .payload = "new"}}));
    EXPECT_EQ(package.order, (std::vector<std::string>{"a.xml", "b.xml", "a.xml"}));
    const auto records = Zip::readAll(package.serializedData(), DocxZip::words);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (Zip::Record{"a.xml", "new"}));
    EXPECT_EQ(records[2], (Zip::Record{"a.xml", "new"}));
}

TEST(DocxPackage, MissingFileFailsWithTheFileError)
{
    EXPECT_THROW(DocxPackage::read("/nonexistent/form.docx"), Error);
}

} // namespace
} // namespace orvane
