/*
 * Checks the import of field value files, where each file is one record and each of its lines
 * holds a field id, a value and perhaps a note. The loader turns a folder or a list of files into
 * a table with one row per file, mappings that are ready to use, and a report of ids it could not
 * use. The tests write small files into a temporary folder, load them and compare the outcome.
 * Refused input arrives as an Error, whose text is compared through the helper what.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchTestFields.h"
#include "core/batch/BatchFormEngine.h"
#include "core/common/Error.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using test::batchField;

// The alias field shares its display name with name, which tests how ties are ordered. The locked
// field exists but is read-only, so the import has to treat its id like an unknown one.
std::vector<PDFFormField> templateFields()
{
    auto readOnly = batchField("locked", "locked", "Locked");
    readOnly.isReadOnly = true;
    return {batchField("name", "name", "Name"),
            batchField("email", "email", "Email", PDFFormField::Kind::text(),
                       CuratedFormSemanticKind::email),
            batchField("alias", "alias", "Name"), readOnly};
}

// Returns "no error" when nothing is thrown, so a missing refusal shows up as a readable mismatch.
// Exceptions of other types pass through and fail the test.
std::string what(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(BatchFieldValueFiles, ReadsAFolderInFileBrowserOrderWithReadyMappings)
{
    const test::TempDir folder;
    // Written out of order on purpose. The rows must follow the numbers in the names, 1, 2, 10,
    // where plain text order would give 1, 10, 2.
    folder.write("10.csv", "field_id,value\nname,Cy\n");
    folder.write("2.csv", "Field ID,Value,Description\nemail,bo@example.com,work mail\n"
                          "locked,x,\nghost,y,\n");
    // This file starts with a UTF-8 byte order mark and has no header. The mark has to be removed,
    // or the first id would not match, and the first line has to be read as data. The id name
    // comes twice, and the later value wins.
    folder.write("1.csv", "\xEF\xBB\xBFname,Ada,first\nname,Ada L.\nalias,Countess\n");
    // Neither the hidden file nor the workbook may become a row, which the count of three below
    // confirms.
    folder.write(".hidden.csv", "name,Nobody\n");
    folder.write("notes.xlsx", "PK");
    const auto fields = templateFields();

    const BatchFieldValueFileImport result =
        BatchFormEngine::loadFieldValueFiles(folder.path(), fields);
    EXPECT_EQ(result.table.sourceName, folder.path().filename().string());
    // Columns follow the order in which ids first appear across the sorted files, after the
    // source_file column. That is why alias comes before email here, unlike in the template.
    EXPECT_EQ(result.table.headers,
              (std::vector<std::string>{"source_file", "name", "alias", "email"}));
    ASSERT_EQ(result.table.rowCount(), 3);
    EXPECT_EQ(result.table.rows[0].at("source_file"), "1");
    EXPECT_EQ(result.table.rows[0].at("name"), "Ada L.");
    EXPECT_EQ(result.table.rows[1].at("email"), "bo@example.com");
    // The second file does not mention name, so the key is missing from its row instead of holding
    // an empty text.
    EXPECT_FALSE(result.table.rows[1].contains("name"));
    EXPECT_EQ(result.table.rows[2].at("name"), "Cy");
    // Sources are listed here by full file name, while the source_file cell drops the extension.
    EXPECT_EQ(result.unknownFieldIDsBySource,
              (std::map<std::string, std::vector<std::string>>{{"2.csv", {"locked", "ghost"}}}));
    // The notes are "first" in 1.csv and "work mail" in 2.csv; the header's Description does not
    // count.
    EXPECT_EQ(result.noteCount, 2);

    // Mappings are sorted by display name, so their order differs from that of the headers.
    ASSERT_EQ(result.mappings.size(), 3u);
    EXPECT_EQ(result.mappings[0].fieldID, "email");
    EXPECT_EQ(result.mappings[0].semanticKind, CuratedFormSemanticKind::email);
    // Equal display names keep field order.
    EXPECT_EQ(result.mappings[1].fieldID, "name");
    EXPECT_EQ(result.mappings[2].fieldID, "alias");
    for (const auto& mapping : result.mappings) {
        EXPECT_EQ(mapping.sourceColumn, mapping.fieldID);
        EXPECT_EQ(mapping.score, 1.0);
    }
}

TEST(BatchFieldValueFiles, RefusesUnusableFilesByName)
{
    const test::TempDir folder;
    const auto fields = templateFields();
    // Writes one file, loads it through the overload that takes a list of paths, and returns the
    // error text.
    auto one = [&](const std::string& name, const std::string& bytes) {
        const std::vector<std::filesystem::path> files = {folder.write(name, bytes)};
        return what([&] { BatchFormEngine::loadFieldValueFiles(files, fields, "set"); });
    };
    EXPECT_EQ(one("blank.csv", " \n,\n"), "blank.csv does not contain field values.");
    EXPECT_EQ(one("values.txt", "name\nemail\n"),
              "values.txt must contain field_id and value columns.");
    // In UTF-8 the byte E9 must be followed by continuation bytes, and "!" is not one, so the text
    // is invalid. The "!" also ends the hex escape in the literal.
    EXPECT_EQ(one("latin.csv", "name,caf\xE9!"), "latin.csv could not be decoded as text.");

    const test::TempDir empty;
    empty.write(".only-hidden.csv", "name,Ada\n");
    empty.write("book.xlsx", "PK");
    // A folder holding only files that are passed over is refused just like an empty one.
    EXPECT_EQ(what([&] { BatchFormEngine::loadFieldValueFiles(empty.path(), fields); }),
              "Choose a folder containing CSV, TSV, or TXT field value files.");
}

TEST(BatchFieldValueFiles, IdValueHeaderReadsIdsFromTheFirstColumn)
{
    const test::TempDir folder;
    const auto fields = templateFields();
    const std::vector<std::filesystem::path> files = {
        folder.write("a.tsv", "id\tvalue\nname\tAda\n")};
    const auto result = BatchFormEngine::loadFieldValueFiles(files, fields, "set");
    EXPECT_EQ(result.table.rows.at(0).at("name"), "Ada");
    // Had the header line been read as data, "id" would be listed here as an unknown field.
    EXPECT_TRUE(result.unknownFieldIDsBySource.empty());
}

// The file spells the id with a combining accent and the template with a single code point. The
// table must take the template's spelling for both header and row key, or later lookups by field
// id would miss the cell.
TEST(BatchFieldValueFiles, MatchesIdsUnderCanonicalEquivalence)
{
    const test::TempDir folder;
    const std::vector<PDFFormField> fields = {batchField("Pr\u00e9nom", "prenom", "First name")};
    const std::vector<std::filesystem::path> files = {folder.write("a.csv", "Pre\u0301nom,Ada\n")};
    const auto result = BatchFormEngine::loadFieldValueFiles(files, fields, "set");
    EXPECT_TRUE(result.unknownFieldIDsBySource.empty());
    EXPECT_EQ(result.table.headers, (std::vector<std::string>{"source_file", "Pr\u00e9nom"}));
    EXPECT_EQ(result.table.rows.at(0).at("Pr\u00e9nom"), "Ada");
    ASSERT_EQ(result.mappings.size(), 1u);
}

} // namespace
} // namespace orvane
