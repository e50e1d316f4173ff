/*
 * Holds a fixed catalogue of form templates and converts its entries and their categories to and
 * from JSON. The list is joined from two sources: one entry for each row of
 * USGovernmentFormSupport::all(), then a hand-written block of further templates. Lookups scan the
 * joined list from the front, so the joining order decides which entry wins when an id occurs
 * twice. Category conversions in both directions go through the one rawValues table, which makes
 * the display texts part of the JSON format too.
 */
#include "core/validation/KnownFormTemplateRegistry.h"

#include "core/common/Decoding.h"
#include "core/common/Text.h"
#include "core/validation/USGovernmentFormSupport.h"

namespace orvane {

namespace KnownFormTemplateCategories {

std::string_view rawValue(KnownFormTemplateCategory category)
{
    return EnumCoding::rawValue(rawValues, category);
}

std::optional<KnownFormTemplateCategory> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace KnownFormTemplateCategories

// Rewording a display text in rawValues changes what is written here and stops from_json from
// accepting JSON that holds the old text.
void to_json(Json& json, KnownFormTemplateCategory category)
{
    EnumCoding::toJson(json, KnownFormTemplateCategories::rawValues, category);
}

void from_json(const Json& json, KnownFormTemplateCategory& category)
{
    category =
        EnumCoding::fromJson(json, KnownFormTemplateCategories::rawValues,
                             "KnownFormTemplateCategory", "Expected a category as a string.");
}

void to_json(Json& json, const KnownFormTemplate& knownTemplate)
{
    json = Json{{"id", knownTemplate.id},
                {"title", knownTemplate.title},
                {"category", knownTemplate.category},
                {"supportedInM0", knownTemplate.supportedInM0},
                {"notes", knownTemplate.notes}};
}

// Fills the members one after another, so if a read throws, the members before it already hold new
// values and the target is a mixture. The keys must stay the same as those to_json writes.
void from_json(const Json& json, KnownFormTemplate& knownTemplate)
{
    Decoding::object(json, "a known form template");
    knownTemplate.id = Decoding::required<std::string>(json, "id");
    knownTemplate.title = Decoding::required<std::string>(json, "title");
    knownTemplate.category = Decoding::required<KnownFormTemplateCategory>(json, "category");
    knownTemplate.supportedInM0 = Decoding::required<bool>(json, "supportedInM0");
    knownTemplate.notes = Decoding::required<std::string>(json, "notes");
}

namespace KnownFormTemplateRegistry {
namespace {

constexpr std::string_view usGovernmentNotes =
    "US government form support includes identification, assistant checklist, profile mapping, "
    "generic validation, and export review.";

std::vector<KnownFormTemplate> usGovernmentForms()
{
    std::vector<KnownFormTemplate> entries;
    for (const USGovernmentFormSupportDefinition& definition : USGovernmentFormSupport::all()) {
        // A string_view does not convert implicitly to std::string, hence the explicit copy of the
        // shared note.
        entries.push_back({definition.id, definition.title,
                           KnownFormTemplateCategory::taxAndEmployment, true,
                           std::string(usGovernmentNotes)});
    }
    return entries;
}

// Only "td1" and "2290" are marked as supported here; the other eight are listed with the flag
// off.
std::vector<KnownFormTemplate> fixedEntries()
{
    using enum KnownFormTemplateCategory;
    return {
        {"td1", "TD1", taxAndEmployment, true,
         "Assistant guidance and generic validation are supported."},
        {"2290", "2290", taxAndEmployment, true,
         "Official 2026 revision has version-gated identity fields and generic tax-form "
         "validation."},
        {"invoice", "Invoice", businessForms, false,
         "Industry template asset; use as schema/reference, not AcroForm core."},
        {"purchaseOrder", "Purchase Order", businessForms, false,
         "Industry template asset; candidate for batch forms."},
        {"creditNote", "Credit Note", businessForms, false,
         "Industry template asset; candidate for batch forms."},
        {"offerLetter", "Offer Letter", humanResources, false,
         "Industry template asset; candidate for DOCX forms."},
        {"nda", "NDA", legalForms, false,
         "Industry template asset; avoid strong legal-compliance claims."},
        {"consentForm", "Consent Form", legalForms, false,
         "Industry template asset; avoid medical/legal guarantees."},
        {"medical", "Medical Report", medicalForms, false,
         "Industry template asset; not a regulated medical workflow in M0."},
        {"sop", "Statement of Purpose", educationApplications, false,
         "Industry template asset; candidate for application forms."},
    };
}

} // namespace

const std::vector<KnownFormTemplate>& all()
{
    // The first call also triggers the build of the support table. Later calls return the same
    // vector, so references to its entries stay valid while the program runs.
    static const std::vector<KnownFormTemplate> entries = [] {
        std::vector<KnownFormTemplate> list = usGovernmentForms();
        std::vector<KnownFormTemplate> fixed = fixedEntries();
        // The 33 support rows take positions 0 to 32 and the ten fixed entries follow. "2290" sits
        // at position 14 and again at 34, so templateFor("2290") returns the entry that carries
        // usGovernmentNotes.
        list.insert(list.end(), fixed.begin(), fixed.end());
        return list;
    }();
    return entries;
}

std::optional<KnownFormTemplate> templateFor(std::string_view id)
{
    for (const KnownFormTemplate& entry : all()) {
        if (Text::equal(entry.id, id)) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace KnownFormTemplateRegistry
} // namespace orvane
