/*
 * Decides whether a column mapping saved in a package may be applied to a chosen template as it
 * stands, and converts mappings to and from JSON. Reading from JSON checks only that the keys are
 * present and well typed; the version, the template and the fields are judged separately by
 * mappingCompatibility.
 */
#include "core/business/BusinessColumnMappingFile.h"

#include "core/common/Decoding.h"

namespace orvane {

BusinessMappingCompatibility
BusinessTemplateCompatibility::mappingCompatibility(const BusinessColumnMappingFile& mapping,
                                                    const std::string& templateFingerprint,
                                                    const std::set<std::string>& availableFieldIDs)
{
    // The one refusal without suggestions; the three below hand the saved columns back for review.
    if (mapping.schemaVersion != 1) {
        return BusinessMappingCompatibility::reviewRequired(
            "This package uses an unsupported mapping version.", {});
    }
    if (mapping.templateFingerprint != templateFingerprint) {
        return BusinessMappingCompatibility::reviewRequired(
            "The package was created from a different template. Review mappings before "
            "generating forms.",
            mapping.columns);
    }
    // An empty column list passes this loop and the next, so it counts as exact.
    for (const BusinessColumnMapping& column : mapping.columns) {
        if (!availableFieldIDs.contains(column.fieldID)) {
            return BusinessMappingCompatibility::reviewRequired(
                "Some package fields are not present in the selected template.", mapping.columns);
        }
    }
    std::set<std::string> seen;
    for (const BusinessColumnMapping& column : mapping.columns) {
        // Only field ids are compared. Columns "Name" and "Full name" both bound to field "f1"
        // conflict at the second insert, while one column bound to "f1" and "f2" passes.
        if (!seen.insert(column.fieldID).second) {
            return BusinessMappingCompatibility::reviewRequired(
                "The package contains conflicting field mappings.", mapping.columns);
        }
    }
    return BusinessMappingCompatibility::exact(mapping.columns);
}

void to_json(Json& json, const BusinessColumnMapping& mapping)
{
    json = Json{{"column", mapping.column},
                {"fieldID", mapping.fieldID},
                {"fieldName", mapping.fieldName},
                {"displayName", mapping.displayName},
                {"note", mapping.note}};
}

void from_json(const Json& json, BusinessColumnMapping& mapping)
{
    const Json& object = Decoding::object(json, "BusinessColumnMapping");
    // The values are assigned by position, so their order must follow the struct's members. All
    // five are strings, and a swapped pair would still compile.
    mapping = BusinessColumnMapping{
        Decoding::required<std::string>(object, "column"),
        Decoding::required<std::string>(object, "fieldID"),
        Decoding::required<std::string>(object, "fieldName"),
        Decoding::required<std::string>(object, "displayName"),
        Decoding::required<std::string>(object, "note"),
    };
}

void to_json(Json& json, const BusinessColumnMappingFile& file)
{
    json = Json{{"schemaVersion", file.schemaVersion},
                {"templateFingerprint", file.templateFingerprint},
                {"columns", file.columns}};
}

void from_json(const Json& json, BusinessColumnMappingFile& file)
{
    const Json& object = Decoding::object(json, "BusinessColumnMappingFile");
    // A single bad column makes the whole file fail to decode.
    file = BusinessColumnMappingFile{
        Decoding::required<std::int64_t>(object, "schemaVersion"),
        Decoding::required<std::string>(object, "templateFingerprint"),
        Decoding::required<std::vector<BusinessColumnMapping>>(object, "columns"),
    };
}

} // namespace orvane
