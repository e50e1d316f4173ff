#include "core/workspace/FormOutputWriting.h"

#include "core/common/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

TEST(FormOutputWriting, FieldDataKindsNameTheirFormats)
{
    for (const auto operation : FormOutputOperations::allCases) {
        SCOPED_TRACE(FormOutputOperations::rawValue(operation));
        const auto identifier = FormOutputOperations::fieldDataFormatIdentifier(operation);
        switch (operation) {
        case FormOutputOperation::fdf:
            EXPECT_EQ(identifier, "fdf");
            break;
        case FormOutputOperation::xfdf:
            EXPECT_EQ(identifier, "xfdf");
            break;
        case FormOutputOperation::fieldDataCSV:
            EXPECT_EQ(identifier, "csv");
            break;
        case FormOutputOperation::fieldDataJSON:
            EXPECT_EQ(identifier, "json");
            break;
        default:
            EXPECT_FALSE(identifier.has_value());
        }
    }
    EXPECT_EQ(FormOutputOperations::allCases.size(), 10U);
}

TEST(DirectFormOutputWriter, ReplacesWholeOrLeavesTheDestinationAlone)
{
    const test::TempDir dir;
    const DirectFormOutputWriter writer;
    const auto target = dir.write("out.pdf", "old content");

    writer.write("", target, FormOutputOperation::editablePDF);
    EXPECT_EQ(test::readAll(target), "");
    writer.write("%PDF-1.7 new", target, FormOutputOperation::cleanPDF);
    EXPECT_EQ(test::readAll(target), "%PDF-1.7 new");

    const auto missing = dir / "no-such-folder" / "out.pdf";
    EXPECT_THROW(writer.write("x", missing, FormOutputOperation::fdf), Error);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // A destination that is a folder fails and is kept.
    std::filesystem::create_directory(dir / "folder.pdf");
    EXPECT_THROW(writer.write("x", dir / "folder.pdf", FormOutputOperation::fdf), Error);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.pdf"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // no temporary file left behind
}

} // namespace
} // namespace orvane
