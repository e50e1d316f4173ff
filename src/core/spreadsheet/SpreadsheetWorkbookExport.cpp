/*
 * Converts a field guide row to and from a JSON object with one string key per struct member; the
 * keys are spelled out in both functions, so a renamed or added member has to change in both.
 */
#include "core/spreadsheet/SpreadsheetWorkbookExport.h"

#include "core/common/Decoding.h"

namespace orvane {

void to_json(Json& json, const SpreadsheetFieldGuideRow& row)
{
    json = Json::object();
    json["displayName"] = row.displayName;
    json["fieldID"] = row.fieldID;
    json["note"] = row.note;
    json["fieldType"] = row.fieldType;
    json["formatHint"] = row.formatHint;
    json["allowedValues"] = row.allowedValues;
    json["example"] = row.example;
}

void from_json(const Json& json, SpreadsheetFieldGuideRow& row)
{
    // Each key is required, so a guide saved without one of them is refused instead of read with
    // an empty text. Rows are filled in place, and an error part way leaves the earlier members
    // already overwritten.
    const Json& object = Decoding::object(json, "SpreadsheetFieldGuideRow");
    row.displayName = Decoding::required<std::string>(object, "displayName");
    row.fieldID = Decoding::required<std::string>(object, "fieldID");
    row.note = Decoding::required<std::string>(object, "note");
    row.fieldType = Decoding::required<std::string>(object, "fieldType");
    row.formatHint = Decoding::required<std::string>(object, "formatHint");
    row.allowedValues = Decoding::required<std::string>(object, "allowedValues");
    row.example = Decoding::required<std::string>(object, "example");
}

} // namespace orvane
