/*
 * Converts a saved set of column mappings to and from JSON, with its two dates stored as text. The
 * form id and source name are written only when present and may be missing on reading, while the
 * other entries are required.
 */
#include "core/batch/BatchMappingTemplate.h"

#include "core/batchdata/BatchGenerationResult.h"
#include "core/common/Decoding.h"

namespace orvane {

void to_json(Json& json, const BatchMappingTemplate& mappingTemplate)
{
    json = Json{
        {"id", mappingTemplate.id},
        {"name", mappingTemplate.name},
        {"mappings", mappingTemplate.mappings},
        {"createdAt", IsoDate::format(mappingTemplate.createdAt)},
        {"updatedAt", IsoDate::format(mappingTemplate.updatedAt)},
    };
    if (mappingTemplate.formID) {
        json["formID"] = *mappingTemplate.formID;
    }
    if (mappingTemplate.sourceName) {
        json["sourceName"] = *mappingTemplate.sourceName;
    }
}

void from_json(const Json& json, BatchMappingTemplate& mappingTemplate)
{
    const Json& object = Decoding::object(json, "BatchMappingTemplate");
    // Filled apart from the caller's object and moved over at the end, so a missing or malformed
    // entry throws before anything there has changed.
    BatchMappingTemplate decoded;
    decoded.id = Decoding::required<std::string>(object, "id");
    decoded.name = Decoding::required<std::string>(object, "name");
    decoded.formID = Decoding::optional<std::string>(object, "formID");
    decoded.sourceName = Decoding::optional<std::string>(object, "sourceName");
    decoded.mappings = Decoding::required<std::vector<BatchFieldMapping>>(object, "mappings");
    decoded.createdAt = BatchJson::requiredDate(object, "createdAt");
    decoded.updatedAt = BatchJson::requiredDate(object, "updatedAt");
    mappingTemplate = std::move(decoded);
}

} // namespace orvane
