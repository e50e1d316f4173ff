/*
 * Converts capabilities and sets of them to and from JSON and holds the wording of the core's
 * design statements. A capability passes through the one table rawValues in both directions, so
 * the text to_json writes is the text from_json accepts. The configuration functions build on the
 * single-capability ones, which the JSON library finds by overload when an element is pushed or
 * read.
 */
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include "core/common/Decoding.h"

#include <string>
#include <utility>
#include <vector>

namespace orvane {

namespace FormsCapabilities {

std::string_view rawValue(FormsCapability capability)
{
    return EnumCoding::rawValue(rawValues, capability);
}

std::optional<FormsCapability> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace FormsCapabilities

void to_json(Json& json, FormsCapability capability)
{
    EnumCoding::toJson(json, FormsCapabilities::rawValues, capability);
}

void from_json(const Json& json, FormsCapability& capability)
{
    capability = EnumCoding::fromJson(json, FormsCapabilities::rawValues, "FormsCapability",
                                      "Expected a capability as a string.");
}

const FormsCapabilityConfiguration& FormsCapabilityConfiguration::allEnabled()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const FormsCapabilityConfiguration all{std::set<FormsCapability>(
        FormsCapabilities::allCases.begin(), FormsCapabilities::allCases.end())};
    return all;
}

void to_json(Json& json, const FormsCapabilityConfiguration& configuration)
{
    // Starting from an array makes an empty set come out as [] and not as null.
    Json enabled = Json::array();
    // The set iterates in the enum's declaration order, so equal configurations give equal JSON
    // whatever the order of insertion.
    for (FormsCapability capability : configuration.enabled) {
        enabled.push_back(capability);
    }
    json = Json{{"enabled", enabled}};
}

void from_json(const Json& json, FormsCapabilityConfiguration& configuration)
{
    Decoding::object(json, "a capability configuration");
    const auto enabled = Decoding::required<std::vector<Json>>(json, "enabled");
    // Collected apart from the target, so an element that throws leaves the configuration
    // unchanged. Repeats collapse: "pdfDiagnostics" listed twice gives a set of one.
    std::set<FormsCapability> result;
    for (const Json& element : enabled) {
        result.insert(element.get<FormsCapability>());
    }
    configuration.enabled = std::move(result);
}

namespace FormsCoreArchitecture {

const std::array<std::string_view, 5> m0Decisions = {
    "The interactive AcroForm PDF is the foundation of the first version.",
    "Profile values are mapped to fields by rules before any other means.",
    "Autosave works on the application's own working copies and never on source files.",
    "The default final export is a flattened PDF.",
    "One core library serves the Linux desktop shell, which keeps its own user interface.",
};

// Adjacent literals join, so these eight literals make five entries; a lost comma would fuse two
// entries and leave the last one empty without a compile error.
const std::array<std::string_view, 5> sharedAlgorithmContracts = {
    "Field scanning, stable field ids and form identification live in the core.",
    "Validation rules and semantic profile mapping live in the core.",
    "DOCX reading and filling, table loading from XLSX and CSV, and batch generation live in the "
    "core.",
    "PDF flattening and the Visual Fields overlay export use only the core's own PDF layer, so "
    "every "
    "caller runs the same code.",
    "Views, file pickers, share sheets, menus, windows and previews stay outside the core.",
};

} // namespace FormsCoreArchitecture

} // namespace orvane
