#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

enum class KnownFormTemplateCategory {
    taxAndEmployment,
    businessForms,
    humanResources,
    legalForms,
    medicalForms,
    educationApplications,
};

namespace KnownFormTemplateCategories {
constexpr auto rawValues = EnumCoding::table<KnownFormTemplateCategory>({
    {KnownFormTemplateCategory::taxAndEmployment, "Tax & Employment"},
    {KnownFormTemplateCategory::businessForms, "Business Forms"},
    {KnownFormTemplateCategory::humanResources, "HR Forms"},
    {KnownFormTemplateCategory::legalForms, "Legal Forms"},
    {KnownFormTemplateCategory::medicalForms, "Medical Forms"},
    {KnownFormTemplateCategory::educationApplications, "Education & Applications"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
// The display text, such as "HR Forms".
std::string_view rawValue(KnownFormTemplateCategory category);
// Exact comparison with the display texts; a case name such as "humanResources" gives none.
std::optional<KnownFormTemplateCategory> fromRawValue(std::string_view raw);
} // namespace KnownFormTemplateCategories

void to_json(Json& json, KnownFormTemplateCategory category);
// Throws orvane::Error (decoding) for anything but a text that names a category.
void from_json(const Json& json, KnownFormTemplateCategory& category);

// A form template the system knows by id; for recognised forms the id is the form id.
struct KnownFormTemplate {
    std::string id;
    std::string title;
    KnownFormTemplateCategory category = KnownFormTemplateCategory::taxAndEmployment;
    bool supportedInM0 = false;
    std::string notes;

    bool operator==(const KnownFormTemplate&) const = default;
};

void to_json(Json& json, const KnownFormTemplate& knownTemplate);
void from_json(const Json& json, KnownFormTemplate& knownTemplate);

// Every supported US government form, in the support table's order, then ten fixed templates.
// Built once on first use and read-only afterwards; safe on any thread.
namespace KnownFormTemplateRegistry {

// Ids may repeat ("2290" is both a US government form and a fixed entry); lookups find the
// earlier entry.
const std::vector<KnownFormTemplate>& all();

// The first entry whose id equals `id` exactly (case-sensitive), or none.
std::optional<KnownFormTemplate> templateFor(std::string_view id);

} // namespace KnownFormTemplateRegistry
} // namespace orvane
