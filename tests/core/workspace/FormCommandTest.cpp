#include "core/workspace/FormCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(FormCommand, ListsFifteenCommandsInOrderWithTitlesAndPrimaryFlags)
{
    struct Case {
        std::string_view raw;
        std::string_view title;
        bool primary;
    };
    const std::vector<Case> expected = {
        {"openForm", "Open Form", true},
        {"openDocxForm", "Open DOCX Form", false},
        {"applyBestProfile", "Apply Profile", true},
        {"quickFill", "Quick Fill", false},
        {"nextRequired", "Next Required", true},
        {"nextIssue", "Next Issue", true},
        {"validate", "Validate", true},
        {"batchGenerate", "Batch Generate", false},
        {"visualFields", "Visual Fields", true},
        {"exportFlattenedPDF", "Export Flattened PDF", true},
        {"exportEditablePDF", "Export Editable PDF", false},
        {"exportFDF", "Export FDF", false},
        {"exportFieldDataCSV", "Export Field Data CSV", false},
        {"exportFieldDataJSON", "Export Field Data JSON", false},
        {"clearAllFields", "Clear All Fields", false},
    };
    ASSERT_EQ(FormCommands::allCases.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FormCommand command = FormCommands::allCases[i];
        SCOPED_TRACE(std::string(expected[i].raw));
        EXPECT_EQ(FormCommands::rawValue(command), expected[i].raw);
        EXPECT_EQ(FormCommands::id(command), expected[i].raw);
        EXPECT_EQ(FormCommands::title(command), expected[i].title);
        EXPECT_EQ(FormCommands::isPrimaryWorkflowCommand(command), expected[i].primary);
        EXPECT_EQ(FormCommands::fromRawValue(expected[i].raw), command);
    }
}

TEST(FormCommand, DecodesRawValuesCaseSensitively)
{
    EXPECT_EQ(FormCommands::fromRawValue("OpenForm"), std::nullopt);
    EXPECT_EQ(Json("exportFDF").get<FormCommand>(), FormCommand::exportFDF);
    EXPECT_THROW((void)Json("ExportFDF").get<FormCommand>(), Json::exception);
    EXPECT_EQ(Json(FormCommand::quickFill), Json("quickFill"));
}

} // namespace
} // namespace orvane
