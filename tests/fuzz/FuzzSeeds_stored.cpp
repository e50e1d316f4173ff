// Small, valid files of every archive and stored-file reader, made by the tests' builders and by
// the program's own writers, so that mutations start from what the readers accept.

#include "FuzzSeeds.h"

#include "core/batch/BatchMappingTemplate.h"
#include "core/common/Json.h"
#include "core/profiles/ProfilesFile.h"
#include "core/workspace/FormWorkspaceSnapshot.h"
#include "support/ApplicantProfile.h"
#include "support/DocxFixtureBuilder.h"
#include "support/XlsxFixtureBuilder.h"
#include "support/ZipFixtureBuilder.h"

#include <chrono>

namespace orvane::fuzz {

namespace {

// Midnight UTC on 1 January 2025. A fixed time rather than the clock keeps the dates in the seeds
// the same on every run.
const std::chrono::sys_seconds someDay{std::chrono::seconds(1'735'689'600)};
// This must stay the same id as the key that AutosaveSnapshotFuzzer puts in its value store beside
// "ssn". With another id here, the snapshot seed's keyring entry would no longer match the item
// held there.
constexpr std::string_view snapshotID = "0D5E0C4B-3F0A-4E7B-9B8E-2C6F1A7D9E11";

// One mapping shared by the snapshot and the templates, with its optional parts filled in. It is
// returned by value, so a caller can strip its own copy, as the bare template does.
BatchFieldMapping nameMapping()
{
    return {.fieldID = "name",
            .fieldName = "Name",
            .displayName = "Full name",
            .sourceColumn = "Client",
            .score = 0.9,
            .semanticKind = CuratedFormSemanticKind::profile};
}

} // namespace

SeedFiles xlsxSeeds()
{
    // Cells with t="s" hold an index into the shared strings passed below: 0 is Client, 1 is Since
    // and 2 is Jane, so reordering that list changes the sheet's text. B2 has s="1", the second
    // cell format, which shows a number as yyyy-mm-dd; with date1904 set, 45292 counts from 1904
    // and means 2028-01-02, not 2024-01-01. C2 carries a formula with its stored result, and row 3
    // has an empty cell inside a merged range.
    const test::XlsxSheetFixture clients{
        .name = "Clients",
        .sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                     "</row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\">"
                     "<v>45292</v></c><c r=\"C2\"><f>1+1</f><v>2</v></c></row>" +
                     test::inlineRow(3, {"Ana", "", "x"}),
        .afterSheetData = "<mergeCells count=\"1\"><mergeCell ref=\"A3:B3\"/></mergeCells>",
        .state = std::nullopt};
    const test::XlsxSheetFixture hidden{.name = "Hidden",
                                        .sheetData = test::inlineRow(1, {"a", "b"}),
                                        .afterSheetData = "",
                                        .state = "hidden"};
    // The counterpart of the first workbook: its cells carry their own text, and no shared
    // strings, styles or workbook properties are set here.
    test::XlsxFixture inlineOnly;
    inlineOnly.sheets.push_back(
        {.name = "Sheet1",
         .sheetData = test::inlineRow(1, {"Name", "City"}) + test::inlineRow(2, {"Jo", "Oslo"}),
         .afterSheetData = "",
         .state = std::nullopt});
    return {
        {"two-sheets.xlsx",
         test::xlsxArchive({.sheets = {clients, hidden},
                            .sharedStrings = std::vector<std::string>{"Client", "Since", "Jane"},
                            .styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                                      "formatCode=\"yyyy-mm-dd\"/></numFmts><cellXfs count=\"2\">"
                                      "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>",
                            .workbookProperties = "date1904=\"1\""})},
        {"inline-only.xlsx", test::xlsxArchive(inlineOnly)},
    };
}

SeedFiles docxSeeds()
{
    using namespace test::wml;
    // Each part offers another kind of place to fill: a run of underscores, a name in double
    // braces, a name in square brackets, a content control with an alias and a tag, and an empty
    // table cell beside its label.
    const std::string body =
        para(run("Application", true)) + para(run("Name: ____________")) +
        para(run("Email: {{Email}} [Company]")) +
        sdt(alias("Full Name") + "<w:tag w:val=\"name\"/>", para(run("Ada Lovelace"))) +
        "<w:tbl><w:tr><w:tc>" + para(run("City")) + "</w:tc><w:tc>" + para("") +
        "</w:tc></w:tr></w:tbl>";
    return {{"blanks.docx", test::docxArchive(body)},
            {"bound-controls.docx", test::boundFormArchive(2, "<pad/>")}};
}

SeedFiles zipSeeds()
{
    // Method 8 is deflate, and declaredSize is the length before compression: the text between the
    // quotes is 35 bytes. Changing that text means changing the number too, or the entry would
    // declare a wrong size. The second archive repeats a name and has one that climbs out of its
    // folder, which gives ZipFuzzer's pass with rejectUnsafeNames something to act on.
    return {
        {"stored-and-deflated.zip",
         test::rawZip({{.name = "a.txt", .payload = "stored text"},
                       {.name = "dir/b.xml",
                        .payload = test::deflatedBytes("<b>deflated, deflated, deflated</b>"),
                        .method = 8,
                        .declaredSize = 35}},
                      "comment")},
        {"duplicate-names.zip", test::rawZip({{.name = "x", .payload = "1"},
                                              {.name = "x", .payload = "2"},
                                              {.name = "../up", .payload = "3"}})},
    };
}

SeedFiles profilesFileSeeds()
{
    FormProfile person{.id = std::string(snapshotID),
                       .name = "Jordan",
                       .type = FormProfileType::personal,
                       .fields = {},
                       .createdAt = someDay,
                       .updatedAt = someDay};
    // Every applicant value becomes a field with its id as label. The ssn field alone is marked
    // sensitive and has no value, so its number is not handed to the encoder.
    for (const auto& [id, value] : test::applicantProfile().values) {
        const bool sensitive = id == "ssn";
        person.fields.push_back({.id = id,
                                 .label = id,
                                 .value = sensitive ? std::nullopt : std::optional(value),
                                 .isSensitive = sensitive,
                                 .updatedAt = someDay});
    }
    const FormProfile business{.id = "6B1F2A3C-4D5E-4F60-8A7B-9C0D1E2F3A4B",
                               .name = "Rivera Consulting",
                               .type = FormProfileType::business,
                               .fields = {{.id = "ein",
                                           .label = "EIN",
                                           .value = "12-3456789",
                                           .isSensitive = false,
                                           .updatedAt = someDay}},
                               .createdAt = someDay,
                               .updatedAt = someDay};
    const std::vector<FormProfile> profiles{person, business};
    return {{"profiles.json", ProfilesFile::encode(profiles)}};
}

SeedFiles autosaveSnapshotSeeds()
{
    // The source path is the one AutosaveSnapshotFuzzer asks the store to read.
    FormWorkspaceSnapshot snapshot{
        .id = std::string(snapshotID),
        .sourceFileName = "Fuzzed.pdf",
        .sourceURLBookmark = std::nullopt,
        .sourcePathFallback = "/fuzz/Fuzzed.pdf",
        .sourceFingerprint = "sha256:00ff",
        .formID = "fw9",
        .fieldValues =
            {{.fieldID = "name", .fieldName = "Name", .value = "Jane", .updatedAt = someDay},
             {.fieldID = "city", .fieldName = "City", .value = "Oslo", .updatedAt = someDay}},
        .profileMappings = {{"name", "full_name"}},
        .ignoredValidationRuleIDs = {"zip.format"},
        .batchMappings = {nameMapping()},
        .visualFields = {{.id = "v1",
                          .label = "Date",
                          .pageIndex = 0,
                          .bounds = {72, 600, 120, 18},
                          .value = "2025-01-01",
                          .source = VisualFormFieldSource::ocr,
                          .confidence = 0.8,
                          .isConfirmed = true}},
        .selectedFieldID = "name",
        .revision = 3,
        .createdAt = someDay,
        .updatedAt = someDay};
    // The entries below are added to this Json alone. The list of field values grows from two to
    // three, and the new entry borrows the first one's encoded updatedAt, so that list must not be
    // empty.
    Json json = snapshot;
    // Values the keyring holds, as a save writes them: the entry names its item, not its value.
    json["fieldValues"].push_back(Json{{"fieldID", "ssn"},
                                       {"fieldName", "SSN"},
                                       {"valueInKeyring", true},
                                       {"updatedAt", json["fieldValues"][0]["updatedAt"]}});
    // A copy of v1 turned into a keyring entry: the plain value goes, the flag takes its place,
    // and a new id keeps the two fields apart.
    Json secretVisual = json["visualFields"][0];
    secretVisual.erase("value");
    secretVisual["id"] = "v2";
    secretVisual["valueInKeyring"] = true;
    json["visualFields"].push_back(std::move(secretVisual));
    return {{"snapshot.json", JsonText::write(json)}};
}

SeedFiles mappingTemplatesSeeds()
{
    const BatchMappingTemplate saved{.id = "fw9|Clients.xlsx",
                                     .name = "W-9 from clients",
                                     .formID = "fw9",
                                     .sourceName = "Clients.xlsx",
                                     .mappings = {nameMapping()},
                                     .createdAt = someDay,
                                     .updatedAt = someDay};
    // The same template without its optional parts, so the seed shows the reader both forms. Its
    // own id keeps it distinct from the first, and back() relies on the one mapping copied from
    // there.
    BatchMappingTemplate bare = saved;
    bare.id = "other";
    bare.formID.reset();
    bare.sourceName.reset();
    bare.mappings.back().semanticKind.reset();
    return {{"templates.json", JsonText::write(Json{saved, bare})}};
}

} // namespace orvane::fuzz
