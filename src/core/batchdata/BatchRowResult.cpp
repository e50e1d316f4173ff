/*
 * Converts row results and their status to and from JSON, and counts a row's issues by severity.
 * The status functions all use the one table in the header, so a status added there is covered in
 * both directions. The counting functions work on any contiguous run of issues and serve the
 * recovered rows as well.
 */
#include "core/batchdata/BatchRowResult.h"

#include <algorithm>

#include "core/common/Decoding.h"

namespace orvane {

namespace BatchRowStatuses {
std::string_view rawValue(BatchRowStatus status)
{
    return EnumCoding::rawValue(rawValues, status);
}
std::optional<BatchRowStatus> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace BatchRowStatuses

void to_json(Json& json, BatchRowStatus status)
{
    EnumCoding::toJson(json, BatchRowStatuses::rawValues, status);
}

void from_json(const Json& json, BatchRowStatus& status)
{
    status = EnumCoding::fromJson(json, BatchRowStatuses::rawValues, "BatchRowStatus",
                                  "Expected to decode String but found another value instead.");
}

namespace {
// Compares the text exactly, in one pass. With the severities "error", "Error" and "warning",
// errorCount gives 1 and warningCount gives 1; the second issue is in neither. No issues give 0.
std::int64_t countSeverity(std::span<const BatchValidationIssue> issues, std::string_view severity)
{
    return static_cast<std::int64_t>(
        std::count_if(issues.begin(), issues.end(), [&](const BatchValidationIssue& issue) {
            return issue.severity == severity;
        }));
}
} // namespace

std::int64_t errorCount(std::span<const BatchValidationIssue> issues)
{
    return countSeverity(issues, "error");
}

std::int64_t warningCount(std::span<const BatchValidationIssue> issues)
{
    return countSeverity(issues, "warning");
}

void to_json(Json& json, const BatchRowResult& result)
{
    json = Json{
        {"rowNumber", result.rowNumber},
        {"status", result.status},
        {"issues", result.issues},
    };
    if (result.outputFileName) {
        json["outputFileName"] = *result.outputFileName;
    }
    if (result.message) {
        json["message"] = *result.message;
    }
}

void from_json(const Json& json, BatchRowResult& result)
{
    const Json& object = Decoding::object(json, "BatchRowResult");
    // Starts with undrawableCharacters empty and never fills it. A row that had such characters
    // therefore does not compare equal to itself after being written and read back.
    BatchRowResult decoded;
    decoded.rowNumber = Decoding::required<std::int64_t>(object, "rowNumber");
    // Text that names no status throws here, before the caller's row has been changed.
    decoded.status = Decoding::required<BatchRowStatus>(object, "status");
    decoded.outputFileName = Decoding::optional<std::string>(object, "outputFileName");
    decoded.issues = Decoding::required<std::vector<BatchValidationIssue>>(object, "issues");
    decoded.message = Decoding::optional<std::string>(object, "message");
    result = std::move(decoded);
}

} // namespace orvane
