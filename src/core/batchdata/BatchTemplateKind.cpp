/*
 * Maps the template kind to its stored text and its display word. Storing and reading share the
 * header's table, while the display word is chosen separately and is not meant for reading back:
 * "PDF" is not the stored "pdf".
 */
#include "core/batchdata/BatchTemplateKind.h"

namespace orvane {

namespace BatchTemplateKinds {
std::string_view rawValue(BatchTemplateKind kind)
{
    return EnumCoding::rawValue(rawValues, kind);
}
std::optional<BatchTemplateKind> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
std::string_view title(BatchTemplateKind kind)
{
    // Every kind except docx gets "PDF", so a new kind needs its own branch here.
    return kind == BatchTemplateKind::docx ? "DOCX" : "PDF";
}
} // namespace BatchTemplateKinds

void to_json(Json& json, BatchTemplateKind kind)
{
    EnumCoding::toJson(json, BatchTemplateKinds::rawValues, kind);
}

void from_json(const Json& json, BatchTemplateKind& kind)
{
    kind = EnumCoding::fromJson(json, BatchTemplateKinds::rawValues, "BatchTemplateKind",
                                "Expected to decode String but found another value instead.");
}

} // namespace orvane
