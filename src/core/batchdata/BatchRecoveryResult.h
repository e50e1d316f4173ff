#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/batchdata/BatchValidationIssue.h"
#include "core/common/Json.h"

namespace orvane {

// One field value read back from a completed form. `semanticKind` is plain text here: any text
// is accepted on reading.
struct BatchRecoveredField {
    std::string fieldID;
    std::string fieldName;
    std::string displayName;
    std::optional<std::string> columnName;
    std::string kind;
    std::optional<std::string> semanticKind;
    std::string value;
    std::int64_t pageIndex = 0;
    bool isSensitive = false;

    bool operator==(const BatchRecoveredField&) const = default;
};

// The data recovered from one completed document; rowNumber counts from 1.
struct BatchRecoveredRow {
    std::int64_t rowNumber = 0;
    std::string sourceName;
    std::map<std::string, std::string> values;
    std::vector<BatchRecoveredField> fields;
    std::vector<BatchValidationIssue> issues;
    std::optional<std::string> message;

    std::int64_t id() const { return rowNumber; }
    std::int64_t errorCount() const;
    std::int64_t warningCount() const;

    bool operator==(const BatchRecoveredRow&) const = default;
};

struct BatchRecoveryResult {
    std::chrono::system_clock::time_point recoveredAt;
    std::optional<std::string> formID;
    std::int64_t totalDocuments = 0;
    std::int64_t recoveredDocuments = 0;
    std::int64_t totalFields = 0;
    std::int64_t semanticFieldCount = 0;
    std::int64_t amountFieldCount = 0;
    std::int64_t boxFieldCount = 0;
    std::int64_t lineItemFieldCount = 0;
    std::int64_t checkboxGroupFieldCount = 0;
    std::vector<std::string> columns;
    std::vector<BatchRecoveredRow> rows;
};

void to_json(Json& json, const BatchRecoveredField& field);
void from_json(const Json& json, BatchRecoveredField& field);
void to_json(Json& json, const BatchRecoveredRow& row);
void from_json(const Json& json, BatchRecoveredRow& row);
void to_json(Json& json, const BatchRecoveryResult& result);
// Each reader throws orvane::Error (decoding) for a missing, null or mistyped required key.
void from_json(const Json& json, BatchRecoveryResult& result);

} // namespace orvane
