/*
 * Pins down the in-memory workbook model: how cells turn into text, which sheet is picked by
 * default, how ragged rows become a rectangle, and the JSON form of workbooks, sheets and
 * diagnostics. The values are built by hand, without reading any spreadsheet file. The JSON tests
 * convert in both directions, so a change to the key layout or to the reading rules shows up here.
 */
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

#include <gtest/gtest.h>

#include "core/common/Error.h"

namespace orvane {
namespace {

using Cell = SpreadsheetCellValue;

SpreadsheetSheet sheetNamed(std::string name, bool hidden, std::vector<std::vector<Cell>> rows)
{
    // The one name fills both leading fields, so it is copied twice rather than moved. The last
    // field, the merged ranges, stays empty.
    return {name, name, hidden, std::move(rows), {}};
}

TEST(SpreadsheetWorkbookModel, StringValuesAndNonEmptyRows)
{
    EXPECT_EQ(Cell::boolean(true).stringValue(), "TRUE");
    EXPECT_EQ(Cell::boolean(false).stringValue(), "FALSE");
    EXPECT_EQ(Cell::empty().stringValue(), "");
    EXPECT_EQ(Cell::date("2023-03-15").stringValue(), "2023-03-15");
    const auto sheet = sheetNamed("S", false,
                                  {{Cell::empty(), Cell::text(" \t\n")},
                                   {Cell::boolean(false)},
                                   {Cell::cachedFormula("")},
                                   {Cell::number("0")}});
    // Only FALSE and 0 count as content. Whitespace and a formula whose cached text is empty leave
    // their rows empty.
    EXPECT_EQ(sheet.nonEmptyRowCount(), 2u);
}

TEST(SpreadsheetWorkbookModel, DefaultSheetIsTheFirstVisibleOneWithValues)
{
    const auto empty = sheetNamed("Empty", false, {{Cell::text(" ")}});
    const auto hidden = sheetNamed("Hidden", true, {{Cell::text("h")}});
    const auto visible = sheetNamed("Visible", false, {{Cell::text("v")}});
    const SpreadsheetWorkbook onlyHidden{"w.xlsx", {empty, hidden}, std::nullopt, std::nullopt};
    // With no visible sheet holding values, the hidden one is the fallback. "Empty" comes first
    // but is passed over unless it is asked for by name.
    EXPECT_EQ(onlyHidden.sheet(std::nullopt)->name, "Hidden");
    EXPECT_EQ(onlyHidden.sheet("Hidden")->name, "Hidden");
    EXPECT_EQ(onlyHidden.sheet("Empty")->name, "Empty");
    EXPECT_FALSE(onlyHidden.sheet("Visible"));
    const SpreadsheetWorkbook both{"w.xlsx", {hidden, visible}, std::nullopt, std::nullopt};
    // Order in the workbook does not decide: the hidden sheet comes first, and the visible one is
    // still chosen.
    EXPECT_EQ(both.sheet(std::nullopt)->name, "Visible");
    EXPECT_EQ(both.visibleNonEmptySheets().size(), 1u);
    const SpreadsheetWorkbook allEmpty{"w.xlsx", {empty}, std::nullopt, std::nullopt};
    EXPECT_FALSE(allEmpty.sheet(std::nullopt));
}

TEST(SpreadsheetWorkbookModel, RoundTripsThroughJsonWithOneKeyPerCell)
{
    // The mapping is 7 bytes of JSON plus the byte 0xFF, which is not valid UTF-8. JSON text
    // cannot carry such a byte as it is, so the mapping is written as Base64 and must come back
    // unchanged.
    const SpreadsheetWorkbook workbook{
        "w.xlsx",
        {{"S",
          "S",
          true,
          {{Cell::empty(), Cell::boolean(true), Cell::text("t"), Cell::number("1.5"),
            Cell::date("2023-03-15"), Cell::cachedFormula("42")}},
          {"A1:B1"}}},
        std::string("{\"a\":1}\xFF", 8),
        "abc"};
    const Json json = workbook;
    EXPECT_EQ(json["sheets"][0]["rows"][0][0], Json::parse(R"({"empty":{}})"));
    EXPECT_EQ(json["sheets"][0]["rows"][0][1], Json::parse(R"({"boolean":{"_0":true}})"));
    EXPECT_EQ(json["embeddedMappingJSON"], "eyJhIjoxff8=");
    EXPECT_EQ(json.get<SpreadsheetWorkbook>(), workbook);

    // An unknown key beside the one known kind is ignored, but two known kinds are ambiguous and
    // must be refused.
    EXPECT_EQ(Json::parse(R"({"text":{"_0":"x"},"other":1})").get<Cell>(), Cell::text("x"));
    try {
        Json::parse(R"({"text":{"_0":"x"},"number":{"_0":"1"}})").get<Cell>();
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Invalid number of keys found, expected one.");
    }
    // No kind at all, a kind without its payload and an unknown severity must all surface as the
    // project's own error type.
    EXPECT_THROW(Json::parse(R"({})").get<Cell>(), Error);
    EXPECT_THROW(Json::parse(R"({"text":{}})").get<Cell>(), Error);
    EXPECT_THROW(
        Json::parse(R"({"severity":"info","message":"m"})").get<SpreadsheetImportDiagnostic>(),
        Error);
}

TEST(SpreadsheetWorkbookModel, RowsStopAtTheirLastCellAndTheJsonFormIsRectangular)
{
    // The first row stores no cells and the second stores two, so the grid pads the first to two
    // empty cells. The JSON carries this padded form, and reading it back must still equal the
    // ragged sheet.
    const SpreadsheetSheet sheet = sheetNamed("S", false, {{}, {Cell::empty(), Cell::text("x")}});
    EXPECT_EQ(sheet.columnCount(), 2u);
    EXPECT_EQ(sheet.grid(), (std::vector<std::vector<Cell>>{{Cell::empty(), Cell::empty()},
                                                            {Cell::empty(), Cell::text("x")}}));
    const Json json = sheet;
    EXPECT_EQ(json["rows"][0].size(), 2u);
    EXPECT_EQ(json.get<SpreadsheetSheet>(), sheet);
}

TEST(SpreadsheetWorkbookModel, DiagnosticIdJoinsItsParts)
{
    const SpreadsheetImportDiagnostic bare{SpreadsheetDiagnosticSeverity::warning, "m",
                                           std::nullopt, std::nullopt};
    // Missing parts leave their separators in place, so the position of each part in the id does
    // not shift.
    EXPECT_EQ(bare.id(), "warning:: : m");
    const SpreadsheetImportDiagnostic full{SpreadsheetDiagnosticSeverity::error, "m", "S", "A1"};
    EXPECT_EQ(full.id(), "error:S: A1: m");
    const Json json = bare;
    // Absent optional fields are left out of the JSON instead of being written as null.
    EXPECT_EQ(json, Json::parse(R"({"severity":"warning","message":"m"})"));
}

} // namespace
} // namespace orvane
