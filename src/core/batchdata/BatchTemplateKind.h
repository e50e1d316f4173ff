#pragma once

#include <optional>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

enum class BatchTemplateKind { pdf, docx };

namespace BatchTemplateKinds {
constexpr auto rawValues = EnumCoding::table<BatchTemplateKind>({
    {BatchTemplateKind::pdf, "pdf"},
    {BatchTemplateKind::docx, "docx"},
});
std::string_view rawValue(BatchTemplateKind kind);
std::optional<BatchTemplateKind> fromRawValue(std::string_view raw);
// The display word: "PDF" or "DOCX".
std::string_view title(BatchTemplateKind kind);
} // namespace BatchTemplateKinds

void to_json(Json& json, BatchTemplateKind kind);
// Throws orvane::Error (decoding) for any text but "pdf" and "docx".
void from_json(const Json& json, BatchTemplateKind& kind);

} // namespace orvane
