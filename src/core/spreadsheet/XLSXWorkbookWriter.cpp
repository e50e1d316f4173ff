/*
 * Builds an XLSX package in memory and stores it. Small functions return the text of the fixed
 * parts, while others shape the workbook as tables of strings, which worksheetXML() turns into
 * sheet parts. archiveData() pairs the texts with their entry names and zips them, and write()
 * checks the headers and puts the bytes on disk. The parts refer to one another by number, so
 * sheets 1 to 3 and the relationship ids must agree between the content types, the workbook, its
 * relationships and the entry names. A digest of the example row appears both in the first sheet
 * and in the hidden third one.
 */
#include "core/spreadsheet/XLSXWorkbookWriter.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Hashing.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/detail/XlsxCells.h"

namespace orvane::XLSXWorkbookWriter {
namespace {

constexpr std::string_view declaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view contentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view spreadsheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view officeRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string lines(const std::vector<std::string>& parts)
{
    return Text::join(parts, "\n");
}

// Each part needs a content type. The two defaults go by file extension, and the overrides replace
// plain application/xml for the workbook, the sheets and the styles.
std::string contentTypes()
{
    const std::string worksheetType =
        "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    std::vector<std::string> parts = {
        std::string(declaration),
        "<Types xmlns=\"" + std::string(contentTypesNamespace) + "\">",
        R"(  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)",
        R"(  <Default Extension="xml" ContentType="application/xml"/>)",
        R"(  <Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)",
    };
    // The numbers must cover the sheet entries in archiveData(): a sheet without its override
    // would count as plain application/xml.
    for (int sheet = 1; sheet <= 3; ++sheet) {
        parts.push_back("  <Override PartName=\"/xl/worksheets/sheet" + std::to_string(sheet) +
                        ".xml\" ContentType=\"" + worksheetType + "\"/>");
    }
    parts.push_back(
        R"(  <Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)");
    parts.push_back("</Types>");
    return lines(parts);
}

std::string relationshipType(std::string_view kind)
{
    return std::string(officeRelationshipsNamespace) + "/" + std::string(kind);
}

// Leads a reader from the package to the workbook; the target is relative to the package root.
std::string packageRelationships()
{
    return lines({std::string(declaration),
                  "<Relationships xmlns=\"" + std::string(packageRelationshipsNamespace) + "\">",
                  "  <Relationship Id=\"rId1\" Type=\"" + relationshipType("officeDocument") +
                      "\" Target=\"xl/workbook.xml\"/>",
                  "</Relationships>"});
}

// The order here is the order of the tabs. Each r:id is looked up in workbookRelationships(), so
// "Data" reaches sheet1.xml through rId1. The hidden sheet's name is spelled out here and must
// stay equal to mappingSheetName.
std::string workbookPart()
{
    return lines({std::string(declaration),
                  "<workbook xmlns=\"" + std::string(spreadsheetNamespace) + "\" xmlns:r=\"" +
                      std::string(officeRelationshipsNamespace) + "\">",
                  "  <sheets>", R"(    <sheet name="Data" sheetId="1" r:id="rId1"/>)",
                  R"(    <sheet name="Field Guide" sheetId="2" r:id="rId2"/>)",
                  R"(    <sheet name="_FormsMapping" sheetId="3" state="hidden" r:id="rId3"/>)",
                  "  </sheets>", "</workbook>"});
}

// Targets are relative to the folder of the workbook part, so "worksheets/sheet1.xml" means the
// entry "xl/worksheets/sheet1.xml".
std::string workbookRelationships()
{
    std::vector<std::string> parts = {std::string(declaration),
                                      "<Relationships xmlns=\"" +
                                          std::string(packageRelationshipsNamespace) + "\">"};
    for (int sheet = 1; sheet <= 3; ++sheet) {
        parts.push_back("  <Relationship Id=\"rId" + std::to_string(sheet) + "\" Type=\"" +
                        relationshipType("worksheet") + "\" Target=\"worksheets/sheet" +
                        std::to_string(sheet) + ".xml\"/>");
    }
    // Ids must be unique within this part: rId1 to rId3 belong to the sheets, so a fourth sheet
    // would have to move this one.
    parts.push_back("  <Relationship Id=\"rId4\" Type=\"" + relationshipType("styles") +
                    "\" Target=\"styles.xml\"/>");
    parts.push_back("</Relationships>");
    return lines(parts);
}

// One font, fill, border and format are enough, because worksheetXML() writes no style index and
// such cells use format 0.
std::string stylesPart()
{
    return lines({std::string(declaration),
                  "<styleSheet xmlns=\"" + std::string(spreadsheetNamespace) + "\">",
                  R"(  <fonts count="1"><font><sz val="11"/><name val="Aptos"/></font></fonts>)",
                  R"(  <fills count="1"><fill><patternFill patternType="none"/></fill></fills>)",
                  R"(  <borders count="1"><border/></borders>)",
                  R"(  <cellStyleXfs count="1"><xf/></cellStyleXfs>)",
                  R"(  <cellXfs count="1"><xf xfId="0"/></cellXfs>)", "</styleSheet>"});
}

// Gives a record exactly the width of the headers: with width 3, {"a"} becomes {"a", "", ""}, and
// values past the third are dropped.
std::vector<std::string> paddedRecord(const std::vector<std::string>& record, std::size_t width)
{
    std::vector<std::string> cells(width);
    for (std::size_t i = 0; i < width && i < record.size(); ++i) {
        cells[i] = record[i];
    }
    return cells;
}

// The header row comes first, then the records. With a marker and at least one record, a status
// column is put in front, which moves the first data column from A to B.
std::vector<std::vector<std::string>> dataRows(const SpreadsheetWorkbookExport& workbook)
{
    std::vector<std::vector<std::string>> rows;
    rows.push_back(workbook.headers);
    for (const auto& record : workbook.rows) {
        rows.push_back(paddedRecord(record, workbook.headers.size()));
    }
    if (workbook.exampleRowMarker && !workbook.rows.empty()) {
        // Each row gets a leading cell, an empty one after the first record, so that the values
        // stay under their headers.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::string status;
            if (r == 0) {
                status = exampleRowStatusHeader;
            } else if (r == 1) {
                // rows[1] has no status cell yet, as the insertion follows below; the digest
                // therefore covers the data values alone.
                status = *workbook.exampleRowMarker + " [" +
                         exampleRowFingerprint(workbook.headers, rows[1]) + "]";
            }
            rows[r].insert(rows[r].begin(), std::move(status));
        }
    }
    return rows;
}

std::vector<std::vector<std::string>> fieldGuideRows(const SpreadsheetWorkbookExport& workbook)
{
    std::vector<std::vector<std::string>> rows = {
        {"Field Name", "Field ID", "Type", "Purpose", "Format", "Allowed values", "Example"}};
    for (const auto& row : workbook.fieldGuide) {
        // The order of these values must match the headings above.
        rows.push_back({row.displayName, row.fieldID, row.fieldType, row.note, row.formatHint,
                        row.allowedValues, row.example});
    }
    return rows;
}

// The whole sheet is a single cell, A1: the fingerprint line if there is a marker, then the
// mapping JSON on the next line. With neither, the cell is still written.
std::vector<std::vector<std::string>> mappingRows(const SpreadsheetWorkbookExport& workbook)
{
    std::vector<std::string> parts;
    if (workbook.exampleRowMarker) {
        // The record is not padded here, yet the digest equals the one in the status column,
        // because a missing value counts as an empty one.
        parts.push_back(std::string(exampleFingerprintPrefix) +
                        exampleRowFingerprint(workbook.headers, workbook.rows.empty()
                                                                    ? std::vector<std::string>{}
                                                                    : workbook.rows.front()));
    }
    // Text that is not valid UTF-8 would make the part malformed, as its declaration promises
    // UTF-8. Such a mapping is left out and the rest of the workbook is still written.
    if (workbook.mappingJSON && Text::isValidUtf8(*workbook.mappingJSON)) {
        parts.push_back(*workbook.mappingJSON);
    }
    return {{Text::join(parts, "\n")}};
}

} // namespace

// Rows and columns are counted from 0 here but rows from 1 in the sheet, so rows[0][0] becomes A1
// and rows[1][27] becomes AB2. Rows may differ in length, and an empty string still gives a cell.
std::string worksheetXML(const std::vector<std::vector<std::string>>& rows, bool wideStatusColumn)
{
    std::string xml = std::string(declaration) + "<worksheet xmlns=\"" +
                      std::string(spreadsheetNamespace) + "\">";
    // The column list has to stand before sheetData in a worksheet; min and max of 1 limit the
    // width to column A.
    if (wideStatusColumn) {
        xml += R"(<cols><col min="1" max="1" width="52" customWidth="1"/></cols>)";
    }
    xml += "<sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        xml += "<row r=\"" + number + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // Inline strings keep the text inside the sheet, so the package needs no shared string
            // part. The cell escapes are applied to the raw text and XML escaping comes last.
            // Without xml:space a reader could drop spaces at the ends of a value.
            xml += "<c r=\"" + spreadsheet::detail::columnName(c) + number +
                   R"(" t="inlineStr"><is><t xml:space="preserve">)" +
                   XmlText::escaped(spreadsheet::detail::encodedCellText(rows[r][c])) +
                   "</t></is></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

// The lengths, counted in bytes, keep field boundaries unambiguous: header "Name" with value "Ann"
// adds "4:Name|3:Ann". Headers are trimmed but values are not, so an added space in a value
// changes the digest.
std::string exampleRowFingerprint(const std::vector<std::string>& headers,
                                  const std::vector<std::string>& values)
{
    std::vector<std::string> items;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string header = Text::trimmedOfWhiteSpaceAndLineBreaks(headers[i]);
        // A blank header takes its value out of the digest too.
        if (header.empty()) {
            continue;
        }
        // Missing values count as empty, and values beyond the last header are not read.
        const std::string value = i < values.size() ? values[i] : std::string();
        items.push_back(std::to_string(header.size()) + ":" + header + "|" +
                        std::to_string(value.size()) + ":" + value);
    }
    return Hashing::sha256Hex(Text::join(items, "\n"));
}

// Does not check the headers; write() does that before calling. The given time is stamped on each
// entry.
std::string archiveData(const SpreadsheetWorkbookExport& workbook,
                        std::chrono::system_clock::time_point modified)
{
    const bool hasMarker = workbook.exampleRowMarker.has_value();
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", contentTypes()},
        {"_rels/.rels", packageRelationships()},
        {"xl/workbook.xml", workbookPart()},
        {"xl/_rels/workbook.xml.rels", workbookRelationships()},
        {"xl/styles.xml", stylesPart()},
        {"xl/worksheets/sheet1.xml", worksheetXML(dataRows(workbook), hasMarker)},
        {"xl/worksheets/sheet2.xml", worksheetXML(fieldGuideRows(workbook), false)},
        {"xl/worksheets/sheet3.xml", worksheetXML(mappingRows(workbook), false)},
    };
    std::vector<Zip::WriteEntry> entries;
    for (const auto& [name, text] : parts) {
        entries.push_back({name, text, Zip::Method::deflated, modified});
    }
    return Zip::write(entries, {std::string(errorDomain), "XLSX", "An"});
}

void write(const SpreadsheetWorkbookExport& workbook, const std::filesystem::path& url,
           std::chrono::system_clock::time_point modified)
{
    if (workbook.headers.empty()) {
        throw Error(std::string(errorDomain), 1,
                    "An exported workbook requires at least one Data column.");
    }
    // The archive is complete before the disk is touched, so a failure while building it leaves no
    // new folder or file behind.
    const std::string bytes = archiveData(workbook, modified);
    const auto folder = url.parent_path();
    // A bare file name has an empty parent path and needs no folder.
    if (!folder.empty() && !std::filesystem::exists(folder)) {
        FileIO::ensureFolder(folder);
    }
    FileIO::writeOutput(url, bytes);
}

} // namespace orvane::XLSXWorkbookWriter
