/*
 * Turns a fixture description into the bytes of a zipped workbook. Each part is built as text and
 * queued as an archive entry, and the queue is packed at the end. One loop writes the sheet list
 * and the relationships together so that their ids agree; a later loop writes the worksheet parts
 * under the file names those relationships target. Fixture text goes in unescaped, so characters
 * special to XML must already be escaped where they are meant as plain text.
 */
#include "support/XlsxFixtureBuilder.h"

#include <optional>

#include "core/common/Zip.h"

namespace orvane::test {
namespace {

// Column letters have no zero digit, so one is subtracted before each division. Index 27 gives n =
// 28: 27 % 26 picks B, n becomes 1, which puts A in front, giving "AB".
std::string column(std::size_t index)
{
    std::string name;
    std::size_t n = index + 1;
    while (n > 0) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return name;
}

constexpr const char* declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr const char* mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* relNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

std::string inlineRow(int rowNumber, const std::vector<std::string>& texts)
{
    std::string row = "<row r=\"" + std::to_string(rowNumber) + "\">";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The cell reference comes from i, so a skipped text leaves a gap instead of shifting
        // later cells: "x", "", "y" in row 3 become A3 and C3.
        if (texts[i].empty()) {
            continue;
        }
        row += "<c r=\"" + column(i) + std::to_string(rowNumber) +
               "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + texts[i] + "</t></is></c>";
    }
    return row + "</row>";
}

std::string xlsxArchive(const XlsxFixture& fixture)
{
    std::vector<Zip::WriteEntry> entries;
    const auto add = [&entries](std::string name, std::string text) {
        entries.push_back({std::move(name), std::move(text), Zip::Method::deflated, std::nullopt});
    };
    // Content types are declared by extension only, so the workbook, sheets, strings and styles
    // all count as plain application/xml.
    add("[Content_Types].xml",
        std::string(declaration) +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/></Types>)");
    std::string workbook = std::string(declaration) + "<workbook xmlns=\"" + mainNamespace +
                           "\" xmlns:r=\"" + relNamespace + "\">";
    if (fixture.workbookProperties) {
        workbook += "<workbookPr " + *fixture.workbookProperties + "/>";
    }
    workbook += "<sheets>";
    std::string rels =
        std::string(declaration) +
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Gives the index of the sheet whose part this one borrows, or nothing if it has its own. The
    // first matching pair wins and is followed only once, so an owner must not borrow in turn.
    const auto partOf = [&fixture](std::size_t sheet) -> std::optional<std::size_t> {
        for (const auto& [named, owner] : fixture.sharedParts) {
            if (named == sheet) {
                return owner;
            }
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < fixture.sheets.size(); ++i) {
        const auto& sheet = fixture.sheets[i];
        // Ids and part numbers count from 1 while sharedParts counts from 0: the pair {2, 0} makes
        // rId3 target sheet1.xml.
        const std::string id = "rId" + std::to_string(i + 1);
        workbook += "<sheet";
        if (sheet.name) {
            workbook += " name=\"" + *sheet.name + "\"";
        }
        workbook += " sheetId=\"" + std::to_string(i + 1) + "\"";
        if (sheet.state) {
            workbook += " state=\"" + *sheet.state + "\"";
        }
        workbook += " r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + relNamespace +
                "/worksheet\" Target=\"worksheets/sheet" +
                std::to_string(partOf(i).value_or(i) + 1) + ".xml\"/>";
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    add("xl/workbook.xml", workbook);
    add("xl/_rels/workbook.xml.rels", rels);
    // A list that is set but empty still writes the part, with no strings in it.
    if (fixture.sharedStrings) {
        std::string shared = std::string(declaration) + "<sst xmlns=\"" + mainNamespace + "\">";
        for (const auto& text : *fixture.sharedStrings) {
            shared += "<si><t xml:space=\"preserve\">" + text + "</t></si>";
        }
        add("xl/sharedStrings.xml", shared + "</sst>");
    }
    if (fixture.styles) {
        add("xl/styles.xml", std::string(declaration) + "<styleSheet xmlns=\"" + mainNamespace +
                                 "\">" + *fixture.styles + "</styleSheet>");
    }
    for (std::size_t i = 0; i < fixture.sheets.size(); ++i) {
        // Borrowing leaves a gap in the part numbers: with three sheets and the pair {1, 0}, only
        // sheet1.xml and sheet3.xml are written.
        if (partOf(i)) {
            continue;
        }
        add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
            std::string(declaration) + "<worksheet xmlns=\"" + mainNamespace + "\"><sheetData>" +
                fixture.sheets[i].sheetData + "</sheetData>" + fixture.sheets[i].afterSheetData +
                "</worksheet>");
    }
    return Zip::write(entries, {"OrvaneDesk.TestFixture", "XLSX", "An"});
}

} // namespace orvane::test
