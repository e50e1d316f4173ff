#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/common/Json.h"

namespace orvane {

// One data column bound to one template field.
struct BusinessColumnMapping {
    std::string column;
    std::string fieldID;
    std::string fieldName;
    std::string displayName;
    std::string note;

    bool operator==(const BusinessColumnMapping&) const = default;
};

// The column mapping stored in every package.
struct BusinessColumnMappingFile {
    std::int64_t schemaVersion = 1;
    std::string templateFingerprint;
    std::vector<BusinessColumnMapping> columns;

    bool operator==(const BusinessColumnMappingFile&) const = default;
};

// Whether a saved mapping applies as it is: `isExact` with `columns`, or a review with one
// sentence and the columns the user may review (possibly none).
struct BusinessMappingCompatibility {
    bool isExact = false;
    std::vector<BusinessColumnMapping> columns; // exact: the columns; review: the suggestions
    std::string reason;                         // review only

    static BusinessMappingCompatibility exact(std::vector<BusinessColumnMapping> columns)
    {
        return {true, std::move(columns), {}};
    }
    static BusinessMappingCompatibility
    reviewRequired(std::string reason, std::vector<BusinessColumnMapping> suggestions)
    {
        return {false, std::move(suggestions), std::move(reason)};
    }

    bool operator==(const BusinessMappingCompatibility&) const = default;
};

namespace BusinessTemplateCompatibility {

// Version, then fingerprint (exact text), then every field present, then no field mapped twice;
// the first failing check decides. Never throws.
BusinessMappingCompatibility mappingCompatibility(const BusinessColumnMappingFile& mapping,
                                                  const std::string& templateFingerprint,
                                                  const std::set<std::string>& availableFieldIDs);

} // namespace BusinessTemplateCompatibility

void to_json(Json& json, const BusinessColumnMapping& mapping);
void from_json(const Json& json, BusinessColumnMapping& mapping);
void to_json(Json& json, const BusinessColumnMappingFile& file);
// Throws orvane::Error (decoding) for a missing, null or mistyped key.
void from_json(const Json& json, BusinessColumnMappingFile& file);

} // namespace orvane
