#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormField.h"
#include "core/exchange/FormFieldExportRecord.h"

namespace orvane {

enum class FormFieldExportFormat { fdf, csv, json };

namespace FormFieldExportFormats {
constexpr auto rawValues = EnumCoding::table<FormFieldExportFormat>({
    {FormFieldExportFormat::fdf, "fdf"},
    {FormFieldExportFormat::csv, "csv"},
    {FormFieldExportFormat::json, "json"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(FormFieldExportFormat format);
std::string_view fileExtension(FormFieldExportFormat format);
} // namespace FormFieldExportFormats

// Flat records of a form's fields, the sensitive-field test and the CSV and JSON field-data
// writers. Every function takes the fields in form order, is pure and may run on any thread.
namespace FormFieldDataExporter {

// The kind name of a field kind, also the "type" of an XFDF field.
std::string_view kindName(const PDFFormField::Kind& kind);

std::vector<FormFieldExportRecord> records(std::span<const PDFFormField> fields);
FormFieldExportPayload payload(std::span<const PDFFormField> fields,
                               std::optional<std::string> sourceName,
                               std::optional<std::string> formID, IsoDate::TimePoint exportedAt);

// A sensitive field counts as filled when its value is neither blank nor exactly "Off".
bool hasSensitiveFilledFields(std::span<const PDFFormField> fields);
// Duplicates kept, sorted by code point.
std::vector<std::string> sensitiveFieldNames(std::span<const PDFFormField> fields);
// Each id once, in no particular order.
std::vector<std::string> sensitiveFieldIDs(std::span<const PDFFormField> fields);
// The keyword part of the test on one label text, for fields that have nothing but a label
// (Visual Fields).
bool hasSensitiveLabel(std::string_view label);

// Header "field_id,field_name,display_name,type,semantic_kind,page,sensitive,value", one row per
// field, rows joined by a line feed with none after the last.
std::string csvData(std::span<const PDFFormField> fields);
// The payload, pretty-printed with sorted keys and "/" written as "\/". Throws orvane::Error
// (domain "OrvaneDesk.JSON") only when the encoder fails.
std::string jsonData(std::span<const PDFFormField> fields, std::optional<std::string> sourceName,
                     std::optional<std::string> formID, IsoDate::TimePoint exportedAt);

} // namespace FormFieldDataExporter

} // namespace orvane
