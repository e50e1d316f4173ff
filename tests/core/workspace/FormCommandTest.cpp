/*
 * Checks that commands convert to and from their exact raw text, and that the two ways decoding
 * can fail stay distinguishable by code.
 */
#include "core/workspace/FormCommand.h"

#include "core/common/Decoding.h"
#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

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
            // "ExportFDF" is a string but names no command, as case counts, so it gives
            // dataCorrupted; the number 3 has the wrong JSON type and gives typeMismatch.
            EXPECT_EQ(error.code(),
                      static_cast<int>(invalid.is_string() ? Decoding::Failure::dataCorrupted
                                                           : Decoding::Failure::typeMismatch));
        }
    }
    EXPECT_EQ(Json(FormCommand::quickFill), Json("quickFill"));
}

} // namespace
} // namespace orvane
