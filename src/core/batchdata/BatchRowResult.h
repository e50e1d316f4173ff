#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchValidationIssue.h"
#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

enum class BatchRowStatus { ready, generated, skipped, failed };

namespace BatchRowStatuses {
constexpr auto rawValues = EnumCoding::table<BatchRowStatus>({
    {BatchRowStatus::ready, "ready"},
    {BatchRowStatus::generated, "generated"},
    {BatchRowStatus::skipped, "skipped"},
    {BatchRowStatus::failed, "failed"},
});
std::string_view rawValue(BatchRowStatus status);
// Exact and case-sensitive: "Ready" names no case.
std::optional<BatchRowStatus> fromRawValue(std::string_view raw);
} // namespace BatchRowStatuses

void to_json(Json& json, BatchRowStatus status);
// Throws orvane::Error (decoding) for any text but the four raw values.
void from_json(const Json& json, BatchRowStatus& status);

// Issues whose severity is exactly "error" (or "warning"); other spellings count in neither.
std::int64_t errorCount(std::span<const BatchValidationIssue> issues);
std::int64_t warningCount(std::span<const BatchValidationIssue> issues);

// The result of one record in a dry run or a generation run; rowNumber counts from 1.
struct BatchRowResult {
    std::int64_t rowNumber = 0;
    BatchRowStatus status = BatchRowStatus::ready;
    std::optional<std::string> outputFileName;
    std::vector<BatchValidationIssue> issues;
    std::optional<std::string> message;
    // Characters of the record's values that no installed font can draw, each once: its PDF
    // shows blank gaps there. The warnings name them per field; not part of the JSON report.
    std::u32string undrawableCharacters;

    std::int64_t id() const { return rowNumber; }
    std::int64_t errorCount() const { return orvane::errorCount(issues); }
    std::int64_t warningCount() const { return orvane::warningCount(issues); }

    bool operator==(const BatchRowResult&) const = default;
};

void to_json(Json& json, const BatchRowResult& result);
// Throws orvane::Error (decoding).
void from_json(const Json& json, BatchRowResult& result);

} // namespace orvane
