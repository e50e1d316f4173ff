#pragma once

// Internal to the XLSX reader: what its workbook parts give the worksheet reading.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/KeptBytesBudget.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"
#include "core/spreadsheet/detail/XlsxCells.h"
#include "core/spreadsheet/detail/XmlStream.h"

namespace orvane::XLSXWorkbookReader::detail {

constexpr std::string_view mappingSheetName = "_FormsMapping";

struct Styles {
    std::vector<std::optional<long long>> cellFormatNumberFormats;
    std::map<long long, std::string> customFormats;
};

using SharedStrings = std::vector<std::shared_ptr<const std::string>>;

// What the workbook keeps (shared strings, cells, the rows and columns up to each cell) may add up
// to this many times the file's size, plus an allowance, under the common absolute cap.
constexpr std::size_t keptBytesPerFileByte = 64;
constexpr std::size_t keptBytesAllowance = 16'777'216;

// Thrown by a part's handler once the workbook's budget is spent; the reader refuses the workbook.
struct KeptBytesExceeded {};

// Charges the bytes or throws KeptBytesExceeded.
inline void charge(KeptBytesBudget& budget, std::size_t bytes)
{
    if (!budget.tryCharge(bytes)) {
        throw KeptBytesExceeded{};
    }
}

// Streams one part through expat; a part that is not well-formed XML is an archive failure.
void streamPart(const Zip::Reader& reader, const Zip::Entry& entry,
                spreadsheet::detail::XmlStream::Handler& handler,
                const std::string& failureSentence);

// One worksheet's cells, merged ranges and warnings.
std::pair<SpreadsheetSheet, std::vector<SpreadsheetImportDiagnostic>>
parseSheet(const Zip::Reader& reader, const Zip::Entry& entry, const std::string& name,
           const std::optional<SharedStrings>& shared, const std::optional<Styles>& styles,
           spreadsheet::detail::ExcelDateSystem dateSystem, KeptBytesBudget& budget);

} // namespace orvane::XLSXWorkbookReader::detail
