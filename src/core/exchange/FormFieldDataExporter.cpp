/*
 * Turns a form's fields into flat records and writes them as CSV or JSON text. The sensitive ids
 * are worked out for the whole form first, by a semantic test and a keyword test, and the records
 * then take their mark from that set. CSV rows come straight from the records, while JSON wraps
 * the same records in a payload with counts and source details. The mark hangs on the field id, so
 * fields that share an id share it.
 */
#include "core/exchange/FormFieldDataExporter.h"

#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"
#include "core/exchange/detail/ProfileSemantics.h"
#include "core/semantics/CuratedFormSemanticKind.h"

#include <algorithm>
#include <unordered_set>

namespace orvane {

namespace FormFieldExportFormats {

std::string_view rawValue(FormFieldExportFormat format)
{
    return EnumCoding::rawValue(rawValues, format);
}

// The extension is the raw value itself, so changing a raw value changes the extension too.
std::string_view fileExtension(FormFieldExportFormat format)
{
    return rawValue(format);
}

} // namespace FormFieldExportFormats

namespace FormFieldDataExporter {

namespace {

// Plain substrings on purpose: broad matching is wanted here, so "Einstein" counts as "ein".
constexpr std::array<std::string_view, 7> sensitiveKeywords = {
    "ssn", "social security", "ein", "routing", "account number", "bank account", "signature"};

bool hasSensitiveKeyword(const PDFFormField& field)
{
    // The space keeps a keyword from forming across the join: "Line" and "in1" give "line in1",
    // which does not hold "ein". "Social" and "Security" do match together, as "social security".
    return hasSensitiveLabel(field.displayName + " " + field.fieldName);
}

// Union of both tests: a field is sensitive when either its semantics or its wording says so. An
// id found by both is held once.
std::unordered_set<std::string> sensitiveIDSet(std::span<const PDFFormField> fields)
{
    std::unordered_set<std::string> ids;
    for (auto& id : exchange::detail::semanticallySensitiveFieldIDs(fields)) {
        ids.insert(std::move(id));
    }
    for (const auto& field : fields) {
        if (hasSensitiveKeyword(field)) {
            ids.insert(field.id);
        }
    }
    return ids;
}

// Byte-level on purpose: cells and JSON text keep their exact characters, never normalised.
std::string replacingByte(std::string_view text, char byte, std::string_view replacement)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == byte) {
            result += replacement;
        } else {
            result += c;
        }
    }
    return result;
}

// A quote that was doubled is still a quote, so the search on the doubled text also catches cells
// that need quoting for their quotes alone: a"b becomes a""b and then "a""b". Text without a
// comma, quote or line break goes out bare.
std::string csvCell(std::string_view text)
{
    const std::string doubled = replacingByte(Text::wellFormedUtf8(text), '"', "\"\"");
    if (doubled.find_first_of(",\"\n\r") == std::string::npos) {
        return doubled;
    }
    return "\"" + doubled + "\"";
}

std::string csvLine(const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += csvCell(cells[i]);
    }
    return line;
}

} // namespace

bool hasSensitiveLabel(std::string_view label)
{
    // Only the label is lowercased, so each keyword in the table has to be written in lower case
    // to match.
    const std::string text = Text::lowercased(label);
    return std::any_of(
        sensitiveKeywords.begin(), sensitiveKeywords.end(),
        [&text](std::string_view keyword) { return text.find(keyword) != std::string::npos; });
}

std::string_view kindName(const PDFFormField::Kind& kind)
{
    return kindCaseName(kind.type);
}

std::vector<FormFieldExportRecord> records(std::span<const PDFFormField> fields)
{
    // Computed once from the whole span, before the loop, so that each record needs just a lookup.
    const auto sensitiveIDs = sensitiveIDSet(fields);
    std::vector<FormFieldExportRecord> result;
    result.reserve(fields.size());
    for (const auto& field : fields) {
        FormFieldExportRecord record;
        record.fieldID = field.id;
        record.fieldName = field.fieldName;
        std::optional<std::string> profileLabel;
        if (field.semanticProfileFieldID) {
            profileLabel =
                exchange::detail::defaultProfileFieldLabel(*field.semanticProfileFieldID);
        }
        // A field bound to a profile field may still get no label from the lookup; its own display
        // name then stands in.
        record.displayName = profileLabel ? *profileLabel : field.displayName;
        record.kind = std::string(kindName(field.kind));
        if (field.semanticKind) {
            record.semanticKind =
                std::string(CuratedFormSemanticKinds::rawValue(*field.semanticKind));
        }
        // The value is copied in full for sensitive fields too; isSensitive marks it and does not
        // mask it.
        record.value = field.value;
        record.pageIndex = field.pageIndex;
        record.isSensitive = sensitiveIDs.contains(field.id);
        result.push_back(std::move(record));
    }
    return result;
}

FormFieldExportPayload payload(std::span<const PDFFormField> fields,
                               std::optional<std::string> sourceName,
                               std::optional<std::string> formID, IsoDate::TimePoint exportedAt)
{
    FormFieldExportPayload result;
    result.appName = std::string(OrvaneAIFormsConfiguration::appName);
    result.exportedAt = exportedAt;
    result.sourceName = std::move(sourceName);
    result.formID = std::move(formID);
    result.fields = records(fields);
    // Both counts are taken from the finished records, so they have to follow the line that fills
    // them. Three records of which two are marked give 3 and 2.
    result.fieldCount = static_cast<std::int64_t>(result.fields.size());
    result.sensitiveFieldCount =
        std::count_if(result.fields.begin(), result.fields.end(),
                      [](const auto& record) { return record.isSensitive; });
    return result;
}

bool hasSensitiveFilledFields(std::span<const PDFFormField> fields)
{
    const auto sensitiveIDs = sensitiveIDSet(fields);
    // One field has to pass both tests. A blank sensitive field beside a filled ordinary one gives
    // false.
    return std::any_of(fields.begin(), fields.end(), [&sensitiveIDs](const PDFFormField& field) {
        return sensitiveIDs.contains(field.id) && FieldFilling::isFilled(field);
    });
}

std::vector<std::string> sensitiveFieldNames(std::span<const PDFFormField> fields)
{
    const auto sensitiveIDs = sensitiveIDSet(fields);
    std::vector<std::string> names;
    for (const auto& field : fields) {
        if (sensitiveIDs.contains(field.id)) {
            // A sensitive field without a name adds an empty string, so the list has one entry per
            // sensitive field.
            names.push_back(field.fieldName);
        }
    }
    // Byte order of UTF-8 is code point order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sensitiveFieldIDs(std::span<const PDFFormField> fields)
{
    const auto ids = sensitiveIDSet(fields);
    return {ids.begin(), ids.end()};
}

std::string csvData(std::span<const PDFFormField> fields)
{
    // The column order here and in the row below must stay the same, as nothing else ties a cell
    // to its heading.
    std::string text = csvLine({"field_id", "field_name", "display_name", "type", "semantic_kind",
                                "page", "sensitive", "value"});
    for (const auto& record : records(fields)) {
        // The line feed goes before each row, so a form without fields gives the header alone and
        // the last row ends without one.
        text += '\n';
        // Pages count from one here, so pageIndex 0 is written as "1", while JSON keeps the index
        // from zero. A missing semantic kind becomes an empty cell, which keeps the later columns
        // in place.
        text += csvLine({record.fieldID, record.fieldName, record.displayName, record.kind,
                         record.semanticKind.value_or(""), std::to_string(record.pageIndex + 1),
                         record.isSensitive ? "true" : "false", record.value});
    }
    return text;
}

std::string jsonData(std::span<const PDFFormField> fields, std::optional<std::string> sourceName,
                     std::optional<std::string> formID, IsoDate::TimePoint exportedAt)
{
    // The conversion runs the payload's to_json, which decides the keys and which optional members
    // are left out.
    const Json json = payload(fields, std::move(sourceName), std::move(formID), exportedAt);
    // The file format has always written slashes escaped. A slash occurs in JSON text only inside
    // strings, so replacing every one is safe.
    return replacingByte(JsonText::write(json), '/', "\\/");
}

} // namespace FormFieldDataExporter

} // namespace orvane
