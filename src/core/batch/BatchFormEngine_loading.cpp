#include "core/batch/BatchFormEngine.h"

#include <string>

#include "core/batch/detail/DelimitedText.h"
#include "core/batchdata/BatchError.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/TextEncoding.h"
#include "core/spreadsheet/XLSXDataTableReader.h"

namespace orvane::BatchFormEngine {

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
    const auto text = TextEncoding::decodeUtf8OrUtf16(bytes);
    if (!text) {
        throw batchError("The selected data file could not be decoded as text.");
    }
    const char32_t delimiter = extension == ".tsv" ? U'\t' : batch::detail::sniffDelimiter(*text);
    return parseDelimitedText(*text, path.filename().string(), delimiter);
}

} // namespace orvane::BatchFormEngine
