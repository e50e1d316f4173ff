/*
 * Converts a semantic kind to and from text and JSON, always through the header's rawValues table,
 * so a new enumerator needs its row there, and changing a text changes what JSON is written and
 * accepted.
 */
#include "core/semantics/CuratedFormSemanticKind.h"

namespace orvane {

namespace CuratedFormSemanticKinds {

std::string_view rawValue(CuratedFormSemanticKind kind)
{
    return EnumCoding::rawValue(rawValues, kind);
}

std::optional<CuratedFormSemanticKind> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace CuratedFormSemanticKinds

void to_json(Json& json, CuratedFormSemanticKind kind)
{
    EnumCoding::toJson(json, CuratedFormSemanticKinds::rawValues, kind);
}

void from_json(const Json& json, CuratedFormSemanticKind& kind)
{
    kind = EnumCoding::fromJson(json, CuratedFormSemanticKinds::rawValues,
                                "CuratedFormSemanticKind", "Expected a semantic kind as a string.");
}

} // namespace orvane
