#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/Json.h"

namespace orvane {

// One row of a data template's field guide.
struct SpreadsheetFieldGuideRow {
    std::string displayName;
    std::string fieldID;
    std::string note;
    std::string fieldType;
    std::string formatHint;
    std::string allowedValues;
    std::string example;

    bool operator==(const SpreadsheetFieldGuideRow&) const = default;
};

void to_json(Json& json, const SpreadsheetFieldGuideRow& row);
void from_json(const Json& json, SpreadsheetFieldGuideRow& row);

// What one data-template or data-member workbook holds.
struct SpreadsheetWorkbookExport {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    std::vector<SpreadsheetFieldGuideRow> fieldGuide;
    std::optional<std::string> mappingJSON; // bytes
    // When present (empty included), the first record is an example with a status column.
    std::optional<std::string> exampleRowMarker;

    bool operator==(const SpreadsheetWorkbookExport&) const = default;
};

} // namespace orvane
