/*
 * Converts one column-to-field mapping to and from a JSON object. Reading fills a local mapping
 * and moves it to the caller at the end, so a throw part-way leaves the caller's value as it was.
 */
#include "core/batchdata/BatchFieldMapping.h"

#include "core/common/Decoding.h"

namespace orvane {

void to_json(Json& json, const BatchFieldMapping& mapping)
{
    json = Json::object();
    json["fieldID"] = mapping.fieldID;
    json["fieldName"] = mapping.fieldName;
    json["displayName"] = mapping.displayName;
    json["sourceColumn"] = mapping.sourceColumn;
    json["score"] = mapping.score;
    if (mapping.semanticKind) {
        json["semanticKind"] = *mapping.semanticKind;
    }
}

void from_json(const Json& json, BatchFieldMapping& mapping)
{
    const Json& object = Decoding::object(json, "BatchFieldMapping");
    BatchFieldMapping result;
    result.fieldID = Decoding::required<std::string>(object, "fieldID");
    result.fieldName = Decoding::required<std::string>(object, "fieldName");
    result.displayName = Decoding::required<std::string>(object, "displayName");
    result.sourceColumn = Decoding::required<std::string>(object, "sourceColumn");
    result.score = Decoding::required<double>(object, "score");
    // An absent key and an explicit null both leave the kind empty. Other values go through the
    // kind's own reader, so a bad one fails the whole mapping.
    if (const auto kind = object.find("semanticKind"); kind != object.end() && !kind->is_null()) {
        result.semanticKind = kind->get<CuratedFormSemanticKind>();
    }
    mapping = std::move(result);
}

} // namespace orvane
