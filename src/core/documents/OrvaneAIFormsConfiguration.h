#pragma once

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

namespace OrvaneAIFormsConfiguration {
constexpr std::string_view appName = "Orvane Desk";
constexpr std::string_view coreVersion = "0.7.1-M7";
} // namespace OrvaneAIFormsConfiguration

// Optional capabilities a host of the core may switch on. Declared for hosts; no operation
// consults them.
enum class FormsCapability {
    mergedPDFPackage,
    fdfXfdfExchange,
    keyboardFieldNavigation,
    pdfDiagnostics,
    pageOrganization,
    enterpriseAutomation,
    documentMetadataAndAttachments,
};

namespace FormsCapabilities {
constexpr auto rawValues = EnumCoding::table<FormsCapability>({
    {FormsCapability::mergedPDFPackage, "mergedPDFPackage"},
    {FormsCapability::fdfXfdfExchange, "fdfXfdfExchange"},
    {FormsCapability::keyboardFieldNavigation, "keyboardFieldNavigation"},
    {FormsCapability::pdfDiagnostics, "pdfDiagnostics"},
    {FormsCapability::pageOrganization, "pageOrganization"},
    {FormsCapability::enterpriseAutomation, "enterpriseAutomation"},
    {FormsCapability::documentMetadataAndAttachments, "documentMetadataAndAttachments"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(FormsCapability capability);
// Exact, case-sensitive comparison; any other text gives none.
std::optional<FormsCapability> fromRawValue(std::string_view raw);
} // namespace FormsCapabilities

void to_json(Json& json, FormsCapability capability);
// Throws orvane::Error (decoding, data corrupted) for a text that names no capability.
void from_json(const Json& json, FormsCapability& capability);

struct FormsCapabilityConfiguration {
    std::set<FormsCapability> enabled;

    static const FormsCapabilityConfiguration& allEnabled();
    bool isEnabled(FormsCapability capability) const { return enabled.contains(capability); }
    bool operator==(const FormsCapabilityConfiguration&) const = default;
};

void to_json(Json& json, const FormsCapabilityConfiguration& configuration);
// Throws orvane::Error (decoding) for a missing "enabled" array or an element that names no
// capability.
void from_json(const Json& json, FormsCapabilityConfiguration& configuration);

// The core's recorded design decisions.
namespace FormsCoreArchitecture {
extern const std::array<std::string_view, 5> m0Decisions;
extern const std::array<std::string_view, 5> sharedAlgorithmContracts;
} // namespace FormsCoreArchitecture

} // namespace orvane
