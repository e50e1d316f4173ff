#pragma once

// Small workbooks, Word files and delimited texts that make a reader keep far more than their
// size (within every archive limit), each with the refusal a bounded reader must answer.

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::test {

enum class DataTableReader { xlsx, docx, delimitedText };

struct HostileDataTable {
    std::string name;
    DataTableReader reader = DataTableReader::xlsx;
    std::string bytes;
    std::string refusal;
};

// The source name the delimited texts are read under.
inline constexpr const char* hostileTextSourceName = "hostile.csv";

// `scale` divides the sizes: 1 builds each shape as it was found; the fuzz seeds take a larger
// one.
std::vector<HostileDataTable> hostileDataTables(std::size_t scale = 1);

// An XLSX of one sheet showing four shared strings whose table expands to about `mebibytes` MiB
// of text at a ratio under 250 (about 190), built without holding the expanded text.
std::string sharedStringsBombXlsx(std::size_t mebibytes);
// A DOCX whose word/document.xml expands the same way.
std::string expandingDocx(std::size_t mebibytes);

} // namespace orvane::test
