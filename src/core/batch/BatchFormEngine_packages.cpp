/*
 * Gathers the results of a batch run into packages. One path writes recovered values straight into
 * a folder, and two others fill a map from member path to file bytes, for generated forms and for
 * recovered values. The map-building paths settle the column mapping first, because each workbook
 * they make carries that mapping beside its rows. Recovered tables are read back and compared with
 * the records they came from before the call returns, so a mismatch has to surface as an
 * exception. Nothing is kept between calls.
 */
#include "core/batch/BatchPackageContents.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/RecoveredTableCheck.h"
#include "core/batchdata/BatchError.h"
#include "core/common/Cancelled.h"
#include "core/common/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/semantics/CuratedFormSemanticKind.h"
#include "core/spreadsheet/SpreadsheetWorkbookExport.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"

namespace orvane {

namespace {

using Records = std::vector<std::vector<std::string>>;

// The pattern must take exactly one long long, and the prefix is cut at 31 characters. "%03lld"
// with 7 and the stem Ana gives 007-Ana; the width is a minimum, so 1000 gives 1000-Ana. The
// number is what keeps two records with the same stem from sharing a file name.
std::string numbered(const char* pattern, std::int64_t number, const std::string& stem)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, pattern, static_cast<long long>(number));
    return std::string(prefix) + "-" + stem;
}

Records withHeader(const std::vector<std::string>& header, const std::vector<std::string>& record)
{
    return {header, record};
}

// The name has to be the one the template is stored under, after sanitizing, or the path in the
// text would point at nothing.
std::string recoveryTemplateReadme(const std::string& name)
{
    return "Recovery package\n\nrecovered-data.csv and recovered-data.xlsx contain the recovered "
           "values.\nmapping.json preserves the exact field mapping and template "
           "fingerprint.\ntemplate/" +
           name +
           " is the original template used for recovery.\nraw/recovered-all.csv and "
           "raw/recovered-all.json retain the complete recovery result.";
}

constexpr std::string_view recoveryFolderReadme =
    "Recovery package\n\nrecovered-data.csv and recovered-data.xlsx contain the same stable "
    "record_id, source metadata, and selected columns shown in the app. The XLSX Data sheet "
    "contains every recovered record.\nraw/recovered-all.csv and raw/recovered-all.json retain "
    "the complete recovery result for audit and re-export.";

} // namespace

namespace BatchFormEngine {

// Each table is written, read back and compared before the next one starts, and README.txt comes
// last. An exception on the way leaves the files written so far in the folder, since nothing here
// removes them.
void writeRecoveryPackage(const BatchRecoveryResult& result,
                          std::span<const std::string> selectedColumns,
                          const std::map<std::string, std::string>& displayNames,
                          const std::filesystem::path& folder)
{
    using namespace batch::detail;
    // The first set follows the user's selection and captions; the second takes every result
    // column with an empty caption map, so raw/ does not depend on what was selected.
    const auto chosen = recoveredRecords(result, selectedColumns, displayNames);
    const auto all = recoveredRecords(result, result.columns, {});
    FileIO::ensureFolder(folder);
    FileIO::writeAtomically(folder / "recovered-data.csv", csvData(chosen, false),
                            FileIO::privateFileMode);
    // The bytes come from the disk again rather than from the string just written, so the check
    // covers the write as well as the CSV formatting.
    checkCSVReadsBack("recovered-data.csv", FileIO::readFile(folder / "recovered-data.csv"),
                      chosen);

    SpreadsheetWorkbookExport workbook;
    // These four captions must stay in step with the first four cells of each row below; the
    // selected columns follow in the same order in both.
    workbook.headers = {"record_id", "source_file", "errors", "warnings"};
    for (const std::string& column : selectedColumns) {
        // A caption changes only the heading. Values are still looked up by the column's own name,
        // and an empty caption falls back to that name.
        const auto caption = displayNames.find(column);
        workbook.headers.push_back(
            caption != displayNames.end() && !caption->second.empty() ? caption->second : column);
    }
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const BatchRecoveredRow& row = result.rows[i];
        std::vector<std::string> cells{recoveryRecordID(row.sourceName, row.rowNumber),
                                       row.sourceName, std::to_string(row.errorCount()),
                                       std::to_string(row.warningCount())};
        for (const std::string& column : selectedColumns) {
            // A row without this column gets an empty cell; skipping it would shift the later
            // values under the wrong headings.
            const auto value = row.values.find(column);
            cells.push_back(value != row.values.end() ? value->second : std::string());
        }
        workbook.rows.push_back(std::move(cells));
    }
    XLSXWorkbookWriter::write(workbook, folder / "recovered-data.xlsx");
    // The check expects one table with the headings as its first record, so they are joined with
    // the rows here. The rows are copied, as the workbook still owns its own.
    TableRecords written{workbook.headers};
    written.insert(written.end(), workbook.rows.begin(), workbook.rows.end());
    checkXLSXReadsBack("recovered-data.xlsx", FileIO::readFile(folder / "recovered-data.xlsx"),
                       written);

    FileIO::ensureFolder(folder / "raw");
    FileIO::writeAtomically(folder / "raw" / "recovered-all.csv", csvData(all, false),
                            FileIO::privateFileMode);
    checkCSVReadsBack("raw/recovered-all.csv",
                      FileIO::readFile(folder / "raw" / "recovered-all.csv"), all);
    FileIO::writeAtomically(folder / "raw" / "recovered-all.json", recoveredJSONData(result),
                            FileIO::privateFileMode);
    // The JSON is compared with the result itself, not with a table of records made from it.
    checkJSONReadsBack("raw/recovered-all.json",
                       FileIO::readFile(folder / "raw" / "recovered-all.json"), result);
    FileIO::writeAtomically(folder / "README.txt", recoveryFolderReadme, FileIO::privateFileMode);
}

// Builds a workbook in memory and returns its bytes. The columns are described twice, as JSON for
// programs and as a field guide with one line per column, and both follow the order of the span.
// The current time goes into the call, so equal input need not give equal bytes.
std::string temporaryXLSXData(const std::vector<std::string>& headers, const Records& rows,
                              std::span<const BatchPackageColumn> columns,
                              const std::string& templateFingerprint)
{
    // The list starts as an empty array, so a call without columns still writes "columns" rather
    // than leaving the key out.
    Json mapping = Json{{"schemaVersion", 1},
                        {"templateFingerprint", templateFingerprint},
                        {"columns", Json::array()}};
    SpreadsheetWorkbookExport workbook;
    workbook.headers = headers;
    workbook.rows = rows;
    for (const BatchPackageColumn& column : columns) {
        mapping["columns"].push_back({{"column", column.column},
                                      {"fieldID", column.fieldID},
                                      {"fieldName", column.fieldName},
                                      {"displayName", column.displayName},
                                      {"note", column.note}});
        workbook.fieldGuide.push_back(
            {column.displayName, column.fieldID, column.note, "", "", "", ""});
    }
    workbook.mappingJSON = JsonText::write(mapping);
    return XLSXWorkbookWriter::archiveData(workbook, std::chrono::system_clock::now());
}

// The result is joined to "template/" as a member path, so it must be a single name that cannot
// climb out of that folder. For example, ../old/form..v2.pdf first loses its folders and then
// becomes form_v2.pdf. The extension of a name that is not empty is kept as given, whatever the
// kind.
std::string sanitizedRecoveryTemplateName(std::string_view name, BatchTemplateKind kind)
{
    std::string last = std::filesystem::path(std::string(name)).filename().string();
    last = Text::replaceAll(Text::replaceAll(last, "..", "_"), "/", "_");
    last = Text::trimmedOfWhiteSpaceAndLineBreaks(last);
    // A name ending in a slash has no file name part, and one made of blanks is trimmed away; both
    // end here and get a default name.
    if (last.empty()) {
        return kind == BatchTemplateKind::docx ? "template.docx" : "template.pdf";
    }
    return last;
}

// Collects the forms, reports, merged PDF and source table of a finished run. File names in the
// result are taken relative to its output directory, which must still hold the files, because
// their bytes are read here. The column mapping is filled first, since the workbooks further down
// use it.
BatchPackageContents generationPackageContents(const BatchGenerationResult& result,
                                               std::span<const BatchFieldMapping> mappings,
                                               const std::string& templateFingerprint,
                                               const std::optional<std::string>& formID,
                                               const BatchDataTable* table, bool oneRecordPerFile,
                                               const std::function<bool()>& shouldCancel)
{
    BatchPackageContents contents;
    for (const BatchFieldMapping& mapping : mappings) {
        contents.columns.push_back(
            {mapping.sourceColumn, mapping.fieldID, mapping.fieldName, mapping.displayName,
             mapping.semanticKind
                 ? std::string(CuratedFormSemanticKinds::rawValue(*mapping.semanticKind))
                 : std::string()});
    }
    const std::filesystem::path folder(result.outputDirectory);
    bool hasForms = false;
    for (const BatchRowResult& row : result.rows) {
        // The name is optional and is dereferenced below, so the status alone is not enough. Rows
        // that fail either test are left out without an error.
        if (row.status == BatchRowStatus::generated && row.outputFileName) {
            stopIfCancelled(shouldCancel);
            contents.files["forms/" + *row.outputFileName] =
                FileIO::readFile(folder / *row.outputFileName);
            hasForms = true;
        }
    }
    for (const auto& [file, member] :
         {std::pair{"batch-report.csv", "reports/validation-report.csv"},
          std::pair{"batch-report.json", "reports/validation-report.json"}}) {
        // A report that is not in the folder is skipped; one that is there gets its package name,
        // so batch-report.csv becomes reports/validation-report.csv.
        if (std::filesystem::exists(folder / file)) {
            contents.files[member] = FileIO::readFile(folder / file);
        }
    }
    // A package is handed on: its report names where the forms are in it, not the working
    // folder on this computer.
    if (const auto report = contents.files.find("reports/validation-report.json");
        report != contents.files.end()) {
        Json json = JsonText::parse(report->second);
        // Only an object can take the key. Any other JSON value stays exactly as it was read.
        if (json.is_object()) {
            json["outputDirectory"] = "forms";
            report->second = JsonText::write(json);
        }
    }
    if (result.mergedPDFName) {
        contents.files["merged-forms.pdf"] = FileIO::readFile(folder / *result.mergedPDFName);
    }
    // With no table, or one without headings, the package gets no source data, no files under
    // people/ and no primary data file.
    if (table && !table->headers.empty()) {
        Records rows;
        for (const auto& row : table->rows) {
            stopIfCancelled(shouldCancel);
            std::vector<std::string> cells;
            // Cells are fetched by heading, which gives every row the same width and order as the
            // header record.
            for (const std::string& header : table->headers) {
                cells.push_back(row.text(header));
            }
            rows.push_back(std::move(cells));
        }
        Records all{table->headers};
        all.insert(all.end(), rows.begin(), rows.end());
        contents.files["source-data.csv"] = csvData(all, false);
        contents.files["source-data.xlsx"] =
            temporaryXLSXData(table->headers, rows, contents.columns, templateFingerprint);
        contents.primaryDataFile = "source-data.csv";
        if (oneRecordPerFile) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                stopIfCancelled(shouldCancel);
                // Numbers start at 1, so the first row's files begin with 001- and the stem is
                // made from the source name followed by -1.
                const auto n = static_cast<std::int64_t>(i) + 1;
                const std::string base = numbered(
                    "%03lld", n, recoveryOutputStem(table->sourceName + "-" + std::to_string(n)));
                contents.files["people/" + base + ".csv"] =
                    csvData(withHeader(table->headers, rows[i]), false);
                contents.files["people/" + base + ".xlsx"] = temporaryXLSXData(
                    table->headers, {rows[i]}, contents.columns, templateFingerprint);
            }
        }
    }
    // Reports and tables alone do not make a package: at least one form must have been read.
    if (!hasForms) {
        throw batchError("No generated forms were available for packaging.");
    }
    contents.recordCount = result.generatedRows;
    contents.formID = formID;
    contents.reportFile = "reports/validation-report.json";
    return contents;
}

// Works in a fixed order: columns, headings, records, mapping, then files. An empty selection
// means every column of the result. The headings, each record and the mapping share one column
// order, and the later steps rely on it by index.
BatchPackageContents recoveryPackageContents(
    const BatchRecoveryResult& result, std::span<const std::string> selectedColumns,
    const std::map<std::string, std::string>& displayNames, const std::string& templateFingerprint,
    BatchTemplateKind templateKind, bool oneRecordPerFile, bool includeUTF8BOM,
    const std::optional<std::string>& templateData, std::string_view templateFileName,
    const std::function<bool()>& shouldCancel)
{
    // A repeated column keeps its first place.
    std::vector<std::string> columns;
    std::set<std::string> seen;
    for (const std::string& column :
         selectedColumns.empty() ? std::span<const std::string>(result.columns) : selectedColumns) {
        // The insert reports whether the name is new, so a selection of b, a, b becomes b, a.
        if (seen.insert(column).second) {
            columns.push_back(column);
        }
    }
    std::vector<std::string> header{"record_id"};
    for (const std::string& column : columns) {
        const auto caption = displayNames.find(column);
        // A caption of nothing but white space counts as missing. One that is used goes in
        // untrimmed.
        header.push_back(caption != displayNames.end() &&
                                 !Text::trimmedOfWhiteSpaceAndLineBreaks(caption->second).empty()
                             ? caption->second
                             : column);
    }
    Records records;
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const BatchRecoveredRow& row = result.rows[i];
        std::vector<std::string> record{
            recoveryRecordID(row.sourceName, static_cast<std::int64_t>(i) + 1)};
        for (const std::string& column : columns) {
            const auto value = row.values.find(column);
            record.push_back(value != row.values.end() ? value->second : std::string());
        }
        records.push_back(std::move(record));
    }

    // Maps each column name to the field that stands for it in the mapping. The pointers lead into
    // result.rows, so the result must stay unchanged while they are in use.
    std::map<std::string, const BatchRecoveredField*> representative;
    for (const BatchRecoveredRow& row : result.rows) {
        for (const BatchRecoveredField& field : row.fields) {
            // A column name that is set wins, even an empty one. Otherwise the key is the trimmed
            // display name, then the trimmed field name, then the field ID, whichever is first not
            // empty.
            std::string key = field.columnName.value_or("");
            if (!field.columnName) {
                key = Text::trimmedOfWhiteSpaceAndLineBreaks(field.displayName);
                if (key.empty()) {
                    key = Text::trimmedOfWhiteSpaceAndLineBreaks(field.fieldName);
                }
                if (key.empty()) {
                    key = field.fieldID;
                }
            }
            // The first row that has a column decides its mapping; later rows leave the entry
            // alone.
            representative.try_emplace(key, &field);
        }
    }
    BatchPackageContents contents;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto found = representative.find(columns[i]);
        // The match is exact, so a column that no row's fields produce stops the package before
        // any file is built. A result without rows therefore fails as soon as it has a column to
        // map.
        if (found == representative.end()) {
            throw batchError("Recovery could not preserve an exact mapping for every selected "
                             "column.");
        }
        const BatchRecoveredField& field = *found->second;
        // Heading 0 is record_id, which has no field behind it, so columns[0] belongs to
        // header[1].
        contents.columns.push_back({header[i + 1], field.fieldID, field.fieldName,
                                    field.displayName, field.semanticKind.value_or("")});
    }

    using namespace batch::detail;
    Records all{header};
    all.insert(all.end(), records.begin(), records.end());
    // Every table is read back as written before the run may say it is done.
    contents.files["recovered-data.xlsx"] =
        temporaryXLSXData(header, records, contents.columns, templateFingerprint);
    checkXLSXReadsBack("recovered-data.xlsx", contents.files["recovered-data.xlsx"], all);
    // The same string is stored as report.json and as raw/recovered-all.json, so one check covers
    // both.
    const std::string report = recoveredJSONData(result);
    checkJSONReadsBack("report.json", report, result);
    contents.files["report.json"] = report;
    // The byte order mark setting applies to this table and the CSV files under people/; the raw
    // table is written without one.
    contents.files["recovered-data.csv"] = csvData(all, includeUTF8BOM);
    checkCSVReadsBack("recovered-data.csv", contents.files["recovered-data.csv"], all);
    const auto raw = recoveredRecords(result, result.columns, {});
    contents.files["raw/recovered-all.csv"] = csvData(raw, false);
    checkCSVReadsBack("raw/recovered-all.csv", contents.files["raw/recovered-all.csv"], raw);
    contents.files["raw/recovered-all.json"] = report;
    // Empty template data counts as no template, and then README.txt is left out too, as its text
    // describes the template.
    if (templateData && !templateData->empty()) {
        const std::string name = sanitizedRecoveryTemplateName(templateFileName, templateKind);
        contents.files["template/" + name] = *templateData;
        contents.files["README.txt"] = recoveryTemplateReadme(name);
    }
    if (oneRecordPerFile) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            stopIfCancelled(shouldCancel);
            // records[i] was built from result.rows[i], so one index serves both. Two rows from
            // the same source share a stem and differ by their numbers, 001- and 002-.
            const std::string base = numbered("%03lld", static_cast<std::int64_t>(i) + 1,
                                              recoveryOutputStem(result.rows[i].sourceName));
            const Records one = withHeader(header, records[i]);
            const std::string csv = "people/" + base + ".csv";
            contents.files[csv] = csvData(one, includeUTF8BOM);
            checkCSVReadsBack(csv, contents.files[csv], one);
            const std::string xlsx = "people/" + base + ".xlsx";
            contents.files[xlsx] =
                temporaryXLSXData(header, {records[i]}, contents.columns, templateFingerprint);
            checkXLSXReadsBack(xlsx, contents.files[xlsx], one);
        }
    }
    contents.recordCount = static_cast<std::int64_t>(result.rows.size());
    contents.formID = result.formID;
    contents.primaryDataFile = "recovered-data.csv";
    contents.reportFile = "report.json";
    contents.csvHasUTF8BOM = includeUTF8BOM;
    return contents;
}

} // namespace BatchFormEngine

} // namespace orvane
