#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Json.h"

namespace orvane {

// One field of a form as the field-data files carry it.
struct FormFieldExportRecord {
    std::string fieldID;
    std::string fieldName;
    // The bound profile field's label, else the field's own display name.
    std::string displayName;
    // "text", "checkbox", "radio", "choice", "button", "signature" or "unknown".
    std::string kind;
    // Raw value of the curated semantic kind; none when the field has none.
    std::optional<std::string> semanticKind;
    std::string value;
    std::int64_t pageIndex = 0;
    bool isSensitive = false;

    bool operator==(const FormFieldExportRecord&) const = default;
};

// The content of a JSON field-data file.
struct FormFieldExportPayload {
    std::string appName;
    IsoDate::TimePoint exportedAt;
    std::optional<std::string> sourceName;
    std::optional<std::string> formID;
    std::int64_t fieldCount = 0;
    std::int64_t sensitiveFieldCount = 0;
    std::vector<FormFieldExportRecord> fields;

    bool operator==(const FormFieldExportPayload&) const = default;
};

// Absent optional members are left out rather than written as null.
void to_json(Json& json, const FormFieldExportRecord& record);
// Throws orvane::Error (decoding) for a missing required key or a mistyped value.
void from_json(const Json& json, FormFieldExportRecord& record);
void to_json(Json& json, const FormFieldExportPayload& payload);
// Throws orvane::Error (decoding) as above, and for an "exportedAt" that is no ISO-8601 date.
void from_json(const Json& json, FormFieldExportPayload& payload);

} // namespace orvane

template <> struct std::hash<orvane::FormFieldExportRecord> {
    std::size_t operator()(const orvane::FormFieldExportRecord& record) const noexcept;
};
