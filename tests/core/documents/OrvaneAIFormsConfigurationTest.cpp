/*
 * Checks how the forms configuration goes to and from JSON, which decoder failure a malformed
 * input raises, and that a capability's raw value is matched by exact case.
 */
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include "core/common/Decoding.h"
#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(FormsCapabilityConfiguration, RoundTripsThroughJson)
{
    const FormsCapabilityConfiguration configuration{
        {FormsCapability::pdfDiagnostics, FormsCapability::fdfXfdfExchange}};
    const Json json = configuration;
    // One key, "enabled", holds the whole configuration; a second key would change the stored form
    // and fail here.
    EXPECT_EQ(json.size(), 1u);
    EXPECT_EQ(json.at("enabled").size(), 2u);
    EXPECT_EQ(json.get<FormsCapabilityConfiguration>(), configuration);
}

TEST(FormsCapabilityConfiguration, DecodingFailuresAreDecoderErrors)
{
    struct Case {
        std::string_view name;
        std::string json;
        Decoding::Failure expected;
    };
    const std::vector<Case> cases = {
        {"unknown name", R"({"enabled":["pdfDiagnostics","PDFDiagnostics"]})",
         Decoding::Failure::dataCorrupted},
        {"name that is not a string", R"({"enabled":[3]})", Decoding::Failure::typeMismatch},
        {"no enabled key", R"({})", Decoding::Failure::keyNotFound},
        {"enabled not an array", R"({"enabled":"pdfDiagnostics"})",
         Decoding::Failure::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        try {
            (void)Json::parse(c.json).get<FormsCapabilityConfiguration>();
            // A decode that returns normally lands here; without this line a wrongly accepted
            // input would pass unnoticed.
            ADD_FAILURE() << "expected a failure";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), Decoding::domain);
            // The code is the number of the failure's enumerator, so a type mismatch cannot pass
            // for a missing key.
            EXPECT_EQ(error.code(), static_cast<int>(c.expected));
        }
    }
}

TEST(FormsCapability, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(FormsCapabilities::fromRawValue("pageOrganization"),
              FormsCapability::pageOrganization);
    // One capital letter differs, and the answer is an empty optional, not an exception.
    EXPECT_EQ(FormsCapabilities::fromRawValue("PageOrganization"), std::nullopt);
    EXPECT_EQ(OrvaneAIFormsConfiguration::appName, "Orvane Desk");
}

} // namespace
} // namespace orvane
