/*
 * Stores the data recovered from completed forms as JSON and reads it back, on three nested
 * levels: a result holds rows, and a row holds fields and issues. Each level converts its own keys
 * and leaves nested values to the functions of their type, so one bad field fails the whole
 * result. Every reader fills a local object and moves it out last, which keeps the caller's object
 * unchanged when something throws.
 */
#include "core/batchdata/BatchRecoveryResult.h"

#include "core/batchdata/BatchGenerationResult.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/common/Decoding.h"

namespace orvane {

// The qualified name is needed: inside the class a plain errorCount finds this member, which takes
// no argument, and hides the free function that does the counting.
std::int64_t BatchRecoveredRow::errorCount() const
{
    return orvane::errorCount(issues);
}

std::int64_t BatchRecoveredRow::warningCount() const
{
    return orvane::warningCount(issues);
}

void to_json(Json& json, const BatchRecoveredField& field)
{
    json = Json{
        {"fieldID", field.fieldID},
        {"fieldName", field.fieldName},
        {"displayName", field.displayName},
        {"kind", field.kind},
        {"value", field.value},
        {"pageIndex", field.pageIndex},
        {"isSensitive", field.isSensitive},
    };
    // Empty optionals are left out rather than written as null, so a field without a column has no
    // columnName key at all.
    if (field.columnName) {
        json["columnName"] = *field.columnName;
    }
    if (field.semanticKind) {
        json["semanticKind"] = *field.semanticKind;
    }
}

void from_json(const Json& json, BatchRecoveredField& field)
{
    const Json& object = Decoding::object(json, "BatchRecoveredField");
    BatchRecoveredField decoded;
    decoded.fieldID = Decoding::required<std::string>(object, "fieldID");
    decoded.fieldName = Decoding::required<std::string>(object, "fieldName");
    decoded.displayName = Decoding::required<std::string>(object, "displayName");
    decoded.columnName = Decoding::optional<std::string>(object, "columnName");
    decoded.kind = Decoding::required<std::string>(object, "kind");
    // Read as text and not checked against the known kinds, so a report naming an unfamiliar kind
    // still loads and keeps that name when written again.
    decoded.semanticKind = Decoding::optional<std::string>(object, "semanticKind");
    decoded.value = Decoding::required<std::string>(object, "value");
    decoded.pageIndex = Decoding::required<std::int64_t>(object, "pageIndex");
    decoded.isSensitive = Decoding::required<bool>(object, "isSensitive");
    field = std::move(decoded);
}

void to_json(Json& json, const BatchRecoveredRow& row)
{
    json = Json{
        {"rowNumber", row.rowNumber}, {"sourceName", row.sourceName}, {"values", row.values},
        {"fields", row.fields},       {"issues", row.issues},
    };
    if (row.message) {
        json["message"] = *row.message;
    }
}

void from_json(const Json& json, BatchRecoveredRow& row)
{
    const Json& object = Decoding::object(json, "BatchRecoveredRow");
    BatchRecoveredRow decoded;
    decoded.rowNumber = Decoding::required<std::int64_t>(object, "rowNumber");
    decoded.sourceName = Decoding::required<std::string>(object, "sourceName");
    // The map is read entry by entry so that an error can name the offending column. For {"Total":
    // "5", "Date": 7} the first entry passes and the second fails with a message naming "Date". A
    // missing key fails before this, while an empty object is valid and gives an empty map.
    const Json& values = Decoding::requiredValue(object, "values");
    if (!values.is_object()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"values\" has the wrong type.");
    }
    for (const auto& [key, value] : values.items()) {
        if (!value.is_string()) {
            Decoding::fail(Decoding::Failure::typeMismatch,
                           "The value for key \"" + key + "\" has the wrong type.");
        }
        // Values stay text exactly as stored; a number is rejected above rather than converted.
        decoded.values.emplace(key, value.get<std::string>());
    }
    // Fields and issues are required even when there are none: an empty array is accepted, a
    // missing key is not.
    decoded.fields = Decoding::required<std::vector<BatchRecoveredField>>(object, "fields");
    decoded.issues = Decoding::required<std::vector<BatchValidationIssue>>(object, "issues");
    decoded.message = Decoding::optional<std::string>(object, "message");
    row = std::move(decoded);
}

void to_json(Json& json, const BatchRecoveryResult& result)
{
    json = Json{
        {"recoveredAt", IsoDate::format(result.recoveredAt)},
        {"totalDocuments", result.totalDocuments},
        {"recoveredDocuments", result.recoveredDocuments},
        {"totalFields", result.totalFields},
        {"semanticFieldCount", result.semanticFieldCount},
        {"amountFieldCount", result.amountFieldCount},
        {"boxFieldCount", result.boxFieldCount},
        {"lineItemFieldCount", result.lineItemFieldCount},
        {"checkboxGroupFieldCount", result.checkboxGroupFieldCount},
        {"columns", result.columns},
        {"rows", result.rows},
    };
    // The form ID is written only when one is known, and the reader treats its absence as no form
    // ID.
    if (result.formID) {
        json["formID"] = *result.formID;
    }
}

void from_json(const Json& json, BatchRecoveryResult& result)
{
    const Json& object = Decoding::object(json, "BatchRecoveryResult");
    BatchRecoveryResult decoded;
    // Shares the generation report's date rule: text that does not parse is an error, while a
    // valid date beyond the system clock's range is moved to the nearest end.
    decoded.recoveredAt = BatchJson::requiredDate(object, "recoveredAt");
    decoded.formID = Decoding::optional<std::string>(object, "formID");
    // Totals are read as independent numbers. Nothing here recomputes them from the rows, so code
    // that changes the rows must also update the totals.
    decoded.totalDocuments = Decoding::required<std::int64_t>(object, "totalDocuments");
    decoded.recoveredDocuments = Decoding::required<std::int64_t>(object, "recoveredDocuments");
    decoded.totalFields = Decoding::required<std::int64_t>(object, "totalFields");
    decoded.semanticFieldCount = Decoding::required<std::int64_t>(object, "semanticFieldCount");
    decoded.amountFieldCount = Decoding::required<std::int64_t>(object, "amountFieldCount");
    decoded.boxFieldCount = Decoding::required<std::int64_t>(object, "boxFieldCount");
    decoded.lineItemFieldCount = Decoding::required<std::int64_t>(object, "lineItemFieldCount");
    decoded.checkboxGroupFieldCount =
        Decoding::required<std::int64_t>(object, "checkboxGroupFieldCount");
    decoded.columns = Decoding::required<std::vector<std::string>>(object, "columns");
    decoded.rows = Decoding::required<std::vector<BatchRecoveredRow>>(object, "rows");
    result = std::move(decoded);
}

} // namespace orvane
