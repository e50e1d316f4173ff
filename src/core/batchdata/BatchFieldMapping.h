#pragma once

#include <optional>
#include <string>

#include "core/common/Json.h"
#include "core/semantics/CuratedFormSemanticKind.h"

namespace orvane {

// One data column chosen to fill one form field. `sourceColumn` is a header of the table exactly
// as written there; `score` runs from 0 to 1.
struct BatchFieldMapping {
    std::string fieldID;
    std::string fieldName;
    std::string displayName;
    std::string sourceColumn;
    double score = 0;
    std::optional<CuratedFormSemanticKind> semanticKind;

    const std::string& id() const { return fieldID; }

    bool operator==(const BatchFieldMapping&) const = default;
};

void to_json(Json& json, const BatchFieldMapping& mapping);
// Throws orvane::Error (decoding) for a missing, null or mistyped required key, and for a
// semanticKind that names no kind.
void from_json(const Json& json, BatchFieldMapping& mapping);

} // namespace orvane
