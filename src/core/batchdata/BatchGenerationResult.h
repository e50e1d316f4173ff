#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/batchdata/BatchRowResult.h"
#include "core/common/Json.h"

namespace orvane {

// The result of one generation run, stored as the run's JSON report.
struct BatchGenerationResult {
    std::chrono::system_clock::time_point generatedAt;
    std::string sourceName;
    std::int64_t totalRows = 0;
    std::int64_t generatedRows = 0;
    std::int64_t failedRows = 0;
    std::int64_t semanticFieldCount = 0;
    std::int64_t amountFieldCount = 0;
    std::int64_t boxFieldCount = 0;
    std::int64_t lineItemFieldCount = 0;
    std::int64_t checkboxGroupFieldCount = 0;
    std::string outputDirectory;
    std::optional<std::string> mergedPDFName;
    std::optional<std::string> zipPackageName;
    std::vector<BatchRowResult> rows;
};

// Dates are written in UTC with whole seconds.
void to_json(Json& json, const BatchGenerationResult& result);
// Throws orvane::Error (decoding), also for a date that is not whole-second ISO 8601.
void from_json(const Json& json, BatchGenerationResult& result);

namespace BatchJson {
// Reads a required ISO 8601 date (whole seconds, "Z" or an offset). Throws orvane::Error
// (decoding).
std::chrono::system_clock::time_point requiredDate(const Json& object, const std::string& key);
} // namespace BatchJson

} // namespace orvane
