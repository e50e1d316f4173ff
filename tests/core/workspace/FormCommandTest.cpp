#include "core/workspace/FormCommand.h"

#include "core/common/Decoding.h"
#include "core/common/Error.h"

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
    for (const Json& invalid : {Json("ExportFDF"), Json(3)}) {
        SCOPED_TRACE(invalid.dump());
        try {
            (void)invalid.get<FormCommand>();
            ADD_FAILURE() << "expected a failure";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), Decoding::domain);
            EXPECT_EQ(error.code(),
                      static_cast<int>(invalid.is_string() ? Decoding::Failure::dataCorrupted
                                                           : Decoding::Failure::typeMismatch));
        }
    }
    EXPECT_EQ(Json(FormCommand::quickFill), Json("quickFill"));
}

} // namespace
} // namespace orvane
