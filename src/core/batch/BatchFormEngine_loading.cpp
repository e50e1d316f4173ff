/*
 * Turns a data file chosen for a batch into a table of rows. An XLSX workbook goes straight to its
 * own reader, while CSV, TSV and TXT files are read whole, decoded as UTF-8 or UTF-16, given a
 * delimiter and then parsed. The two local helpers only decide which error the user sees: one
 * looks at bytes that failed to decode, the other notices a semicolon file before it is parsed
 * with commas.
 */
#include "core/batch/BatchFormEngine.h"

#include <string>
#include <string_view>
#include <utility>

#include "core/batch/detail/DelimitedText.h"
#include "core/batchdata/BatchError.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/TextEncoding.h"
#include "core/spreadsheet/XLSXDataTableReader.h"

namespace orvane::BatchFormEngine {
namespace {

// Text in a one-byte character set (Excel's "CSV (Comma delimited)" on Windows or a Mac): no
// NUL or other control bytes but tab and line breaks, and some bytes past ASCII.
bool looksLikeSingleByteText(std::string_view bytes)
{
    bool hasHighBytes = false;
    for (const char c : bytes) {
        // Where plain char is signed, the byte 0xE9 would read as -23 and be taken for a control
        // byte, so the cast has to come before both tests.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            return false;
        }
        hasHighBytes = hasHighBytes || byte >= 0x80;
    }
    // Without a byte of 0x80 or more a one-byte character set cannot explain the failed decoding,
    // so plain ASCII and empty input give false.
    return hasHighBytes;
}

// The first line that holds anything, outside quoted values.
std::pair<std::size_t, std::size_t> separatorsOfFirstLine(std::string_view text)
{
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool inQuotes = false;
    bool hasContent = false;
    for (const char c : text) {
        if (c == '"') {
            // A doubled quote inside a value flips this twice and leaves it as it was, and a line
            // break within quotes does not end the line. The line "a;b";c gives {0, 1}.
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            if (hasContent) {
                break;
            }
        } else if (!inQuotes && c == ',') {
            ++commas;
        } else if (!inQuotes && c == ';') {
            ++semicolons;
        }
        hasContent = hasContent || (c != '\n' && c != '\r');
    }
    return {commas, semicolons};
}

} // namespace

BatchDataTable loadDelimitedFile(const std::filesystem::path& path)
{
    const std::string extension = Text::lowercased(path.extension().string());
    if (extension == ".xlsx") {
        return XLSXDataTableReader::load(path);
    }
    if (extension != ".csv" && extension != ".tsv" && extension != ".txt") {
        throw batchError("Import a CSV, TSV, TXT, or XLSX data table. Markdown and document files "
                         "are not valid batch data.");
    }
    const std::string bytes = FileIO::readFile(path, maximumDataFileBytes);
    const std::string name = path.filename().string();
    const auto text = TextEncoding::decodeUtf8OrUtf16(bytes);
    if (!text && looksLikeSingleByteText(bytes)) {
        throw batchError(
            name + " is not saved as UTF-8 text: it looks like a \u201cCSV (Comma "
                   "delimited)\u201d file in a Windows or Mac character set. Save it again "
                   "as \u201cCSV UTF-8 (Comma delimited)\u201d (in Excel: File > Save As) and "
                   "import that file.");
    }
    if (!text) {
        throw batchError("The selected data file could not be decoded as text.");
    }
    const char32_t delimiter = extension == ".tsv" ? U'\t' : batch::detail::sniffDelimiter(*text);
    if (delimiter == U',') {
        // Equal counts pass: a;b,c gives {1, 1} and is parsed with commas.
        const auto [commas, semicolons] = separatorsOfFirstLine(*text);
        // Excel writes semicolons where the comma is the decimal mark; read with commas, every
        // row would be one long cell.
        if (semicolons > commas) {
            throw batchError(name +
                             " separates its values with semicolons (;). Save it again as "
                             "\u201cCSV UTF-8 (Comma delimited)\u201d with commas between values, "
                             "or as an XLSX workbook, and import that file.");
        }
    }
    return parseDelimitedText(*text, path.filename().string(), delimiter);
}

} // namespace orvane::BatchFormEngine
