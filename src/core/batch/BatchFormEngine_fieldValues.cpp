/*
 * Turns a set of delimited text files into one batch table, with a row per file and a column per
 * form field. The folder overload picks and sorts the files, then passes them to the overload that
 * builds the table. There each file is parsed into ID, value and note entries, which are matched
 * to writable fields; IDs that match none are listed per file and do not stop the import. A file
 * that cannot be decoded or holds no entries throws, which ends the whole import.
 */
#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_map>

#include "core/batch/detail/DelimitedText.h"
#include "core/batch/detail/MappingScores.h"
#include "core/batchdata/BatchError.h"
#include "core/common/Collation.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/TextEncoding.h"

namespace orvane::BatchFormEngine {

namespace {

namespace fs = std::filesystem;
using batch::detail::normalized;

// One usable line of a file, already trimmed. The ID is never empty, but the value and the note
// may be.
struct FieldValueEntry {
    std::string fieldID;
    std::string value;
    std::string note;
};

// The result keeps its leading dot, so "DATA.TSV" gives ".tsv"; comparisons must include the dot.
std::string lowerExtension(const fs::path& path)
{
    return Text::lowercased(path.extension().string());
}

// Compares file names without their folders. Files of the same name from different folders count
// as equal and keep the order they were given in.
void sortByFileName(std::vector<fs::path>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return Collation::localizedStandardLess(a.filename().string(), b.filename().string());
    });
}

// The leftmost matching column wins; the order of `names` gives no priority. Keys "label", "note"
// searched for "note" or "label" give column 0.
std::optional<std::size_t> firstColumn(const std::vector<std::string>& keys,
                                       std::initializer_list<std::string_view> names)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (std::find(names.begin(), names.end(), keys[i]) != names.end()) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<FieldValueEntry> loadSingleFieldValueFile(const fs::path& path)
{
    using namespace batch::detail;
    const std::string name = path.filename().string();
    const std::string bytes = FileIO::readFile(path, maximumDataFileBytes);
    const auto text = TextEncoding::decodeUtf8OrUtf16(bytes);
    if (!text) {
        throw batchError(name + " could not be decoded as text.");
    }
    // The extension settles the delimiter for .tsv files; for others it is worked out from the
    // text.
    const char32_t delimiter = lowerExtension(path) == ".tsv" ? U'\t' : sniffDelimiter(*text);
    std::vector<Record> records = parseRecords(*text, delimiter, name);
    std::erase_if(records, isBlankRecord);
    if (records.empty()) {
        throw batchError(name + " does not contain field values.");
    }
    // Done before the header cells are turned into keys, so that a mark in front of the first cell
    // cannot hide a column name.
    removeByteOrderMarks(records);

    std::vector<std::string> keys;
    for (const std::string& cell : records.front()) {
        keys.push_back(normalized(cell));
    }
    // One known name is enough to make the first line a header. A column it does not name falls
    // back to its default position, 0 for the ID and 1 for the value.
    const bool hasHeader = std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
        return key == "fieldid" || key == "field" || key == "value";
    });
    std::size_t fieldColumn = 0;
    std::size_t valueColumn = 1;
    std::optional<std::size_t> noteColumn;
    std::size_t firstLine = 0;
    if (hasHeader) {
        fieldColumn = firstColumn(keys, {"fieldid", "field"}).value_or(0);
        valueColumn = firstColumn(keys, {"value"}).value_or(1);
        noteColumn = firstColumn(keys, {"note", "description", "label"});
        firstLine = 1;
    } else if (records.front().size() >= 3) {
        // Without a header, the first line alone decides whether a third column is read as notes.
        // Later lines that are shorter simply have no note.
        noteColumn = 2;
    }

    std::vector<FieldValueEntry> entries;
    for (std::size_t i = firstLine; i < records.size(); ++i) {
        const Record& line = records[i];
        // A line too short to hold both columns is passed over, as is one with a blank ID below.
        if (fieldColumn >= line.size() || valueColumn >= line.size()) {
            continue;
        }
        std::string fieldID = Text::trimmedOfWhiteSpaceAndLineBreaks(line[fieldColumn]);
        if (fieldID.empty()) {
            continue;
        }
        std::string note;
        if (noteColumn && *noteColumn < line.size()) {
            note = Text::trimmedOfWhiteSpaceAndLineBreaks(line[*noteColumn]);
        }
        entries.push_back({std::move(fieldID),
                           Text::trimmedOfWhiteSpaceAndLineBreaks(line[valueColumn]),
                           std::move(note)});
    }
    // Reached when there were lines but none was usable, for example a header with nothing under
    // it.
    if (entries.empty()) {
        throw batchError(name + " must contain field_id and value columns.");
    }
    return entries;
}

} // namespace

BatchFieldValueFileImport loadFieldValueFiles(const std::filesystem::path& directory,
                                              std::span<const PDFFormField> fields)
{
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    // Looks at the folder itself and not its subfolders. A failure to open it or to step to the
    // next entry lands in `error` and ends the loop, so the one test afterwards covers both.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        const std::string name = path.filename().string();
        const std::string extension = lowerExtension(path);
        if (!name.starts_with(".") &&
            (extension == ".csv" || extension == ".tsv" || extension == ".txt")) {
            files.push_back(path);
        }
    }
    if (error) {
        throw Error("OrvaneDesk.FileIO", 1,
                    "The folder \"" + directory.string() + "\" could not be read (" +
                        error.message() + ").");
    }
    if (files.empty()) {
        throw batchError("Choose a folder containing CSV, TSV, or TXT field value files.");
    }
    sortByFileName(files);
    return loadFieldValueFiles(files, fields, directory.filename().string());
}

BatchFieldValueFileImport loadFieldValueFiles(std::span<const std::filesystem::path> files,
                                              std::span<const PDFFormField> fields,
                                              std::string_view sourceName)
{
    // Keyed by canonical ID so that spelling variants in the files still find their field. emplace
    // keeps the first field when two share a key. The pointers refer to the caller's `fields` and
    // are used only within this call.
    std::unordered_map<std::string, const PDFFormField*> writable;
    for (const PDFFormField& field : fields) {
        if (!field.isReadOnly) {
            writable.emplace(batch::detail::canonicalKey(field.id), &field);
        }
    }

    BatchFieldValueFileImport result;
    result.table.sourceName = std::string(sourceName);
    result.table.headers = {"source_file"};
    // Starting with "source_file" prevents a field of that ID from adding the header a second
    // time.
    std::set<std::string> seen = {"source_file"};

    std::vector<fs::path> ordered(files.begin(), files.end());
    sortByFileName(ordered);
    for (const fs::path& file : ordered) {
        const std::vector<FieldValueEntry> entries = loadSingleFieldValueFile(file);
        std::map<std::string, std::string> row = {{"source_file", file.stem().string()}};
        std::vector<std::string> unknown;
        for (const FieldValueEntry& entry : entries) {
            // Counted before the field is looked up, so notes on unknown IDs are included.
            if (!entry.note.empty()) {
                ++result.noteCount;
            }
            const auto field = writable.find(batch::detail::canonicalKey(entry.fieldID));
            if (field == writable.end()) {
                unknown.push_back(entry.fieldID);
                continue;
            }
            // The column is named by the form's own spelling of the id.
            const std::string& id = field->second->id;
            // When a file repeats an ID, its last value wins. The header is added only the first
            // time any file uses the ID, so columns follow the order of first appearance.
            row[id] = entry.value;
            if (seen.insert(id).second) {
                result.table.headers.push_back(id);
            }
        }
        if (!unknown.empty()) {
            result.unknownFieldIDsBySource[file.filename().string()] = std::move(unknown);
        }
        result.table.rows.push_back(std::move(row));
    }

    // Fields that share an ID get one mapping, taken from the first writable one.
    std::set<std::string> mapped;
    for (const PDFFormField& field : fields) {
        // "source_file" is the file column, never a field's column.
        if (field.isReadOnly || field.id == "source_file" || !seen.contains(field.id) ||
            !mapped.insert(field.id).second) {
            continue;
        }
        // Rows are keyed by the field's own ID, so field and column carry the same name and no
        // matching by similarity is needed.
        result.mappings.push_back(
            {field.id, field.fieldName, field.displayName, field.id, 1.0, field.semanticKind});
    }
    std::stable_sort(result.mappings.begin(), result.mappings.end(),
                     [](const BatchFieldMapping& a, const BatchFieldMapping& b) {
                         return Text::less(a.displayName, b.displayName);
                     });
    return result;
}

} // namespace orvane::BatchFormEngine
