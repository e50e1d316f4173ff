#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FormsCapabilityConfiguration, AllEnabledAndEmptyAnswerEveryCase)
{
    const FormsCapabilityConfiguration empty{};
    for (FormsCapability capability : FormsCapabilities::allCases) {
        SCOPED_TRACE(std::string(FormsCapabilities::rawValue(capability)));
        EXPECT_TRUE(FormsCapabilityConfiguration::allEnabled().isEnabled(capability));
        EXPECT_FALSE(empty.isEnabled(capability));
    }
}

TEST(FormsCapabilityConfiguration, RoundTripsThroughJsonAndRejectsUnknownNames)
{
    const FormsCapabilityConfiguration configuration{
        {FormsCapability::pdfDiagnostics, FormsCapability::fdfXfdfExchange}};
    const Json json = configuration;
    EXPECT_EQ(json.size(), 1u);
    EXPECT_EQ(json.at("enabled").size(), 2u);
    EXPECT_EQ(json.get<FormsCapabilityConfiguration>(), configuration);

    const Json unknown = Json::parse(R"({"enabled":["pdfDiagnostics","PDFDiagnostics"]})");
    EXPECT_THROW((void)unknown.get<FormsCapabilityConfiguration>(), Json::exception);
}

TEST(FormsCapability, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(FormsCapabilities::fromRawValue("pageOrganization"),
              FormsCapability::pageOrganization);
    EXPECT_EQ(FormsCapabilities::fromRawValue("PageOrganization"), std::nullopt);
    EXPECT_EQ(OrvaneAIFormsConfiguration::appName, "Orvane Desk");
}

} // namespace
} // namespace orvane
