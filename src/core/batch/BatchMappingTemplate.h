#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/batchdata/BatchFieldMapping.h"
#include "core/common/Json.h"

namespace orvane {

// A saved mapping, offered again for the same form or template file. Identity is `id` (one
// template per id in the store); equality compares every field.
struct BatchMappingTemplate {
    std::string id;
    std::string name;
    std::optional<std::string> formID;
    std::optional<std::string> sourceName;
    std::vector<BatchFieldMapping> mappings;
    std::chrono::system_clock::time_point createdAt;
    std::chrono::system_clock::time_point updatedAt;

    bool operator==(const BatchMappingTemplate&) const = default;
};

// The saved template that fits a form best: score 95, 88 or 70 with its reason.
struct BatchMappingTemplateMatch {
    BatchMappingTemplate mappingTemplate;
    int score = 0;
    std::string reason;

    bool operator==(const BatchMappingTemplateMatch&) const = default;
};

// Dates in UTC with whole seconds; absent optionals are left out.
void to_json(Json& json, const BatchMappingTemplate& mappingTemplate);
// Throws orvane::Error (decoding), also for a date with fractional seconds.
void from_json(const Json& json, BatchMappingTemplate& mappingTemplate);

} // namespace orvane
