#include "support/HostileDataTables.h"

#include "support/ZipFixtureBuilder.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace orvane::test {
namespace {

constexpr const char* mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* relNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A piece deflated at the level the ratios below were measured with.
std::string measuredPiece(const std::string& data, int flush)
{
    return deflatedPiece(data, flush, 6, 8);
}

struct ExpandingEntry {
    std::string payload;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
};

// header, `times` copies of block, footer: deflated as independent pieces, so the block's piece
// is repeated as it is and the expanded text is never held.
ExpandingEntry expandingEntry(const std::string& header, const std::string& block,
                              std::size_t times, const std::string& footer)
{
    const auto crcOf = [](const std::string& text) {
        return crc32(0L, reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uInt>(text.size()));
    };
    ExpandingEntry entry;
    entry.payload = measuredPiece(header, Z_SYNC_FLUSH);
    const std::string blockPiece = measuredPiece(block, Z_SYNC_FLUSH);
    uLong crc = crcOf(header);
    const uLong blockCrc = crcOf(block);
    entry.payload.reserve(entry.payload.size() + blockPiece.size() * times + 64);
    for (std::size_t i = 0; i < times; ++i) {
        entry.payload += blockPiece;
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(block.size()));
    }
    entry.payload += measuredPiece(footer, Z_FINISH);
    crc = crc32_combine(crc, crcOf(footer), static_cast<z_off_t>(footer.size()));
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.size = static_cast<std::uint32_t>(header.size() + block.size() * times + footer.size());
    return entry;
}

// About a mebibyte of long texts, each a run of one letter ended by two others, so that the block
// deflates at about 190 to 1: under the archive's ratio limit of 250.
std::string expandingBlock(const std::string& before, const std::string& after)
{
    std::string block;
    std::uint32_t seed = 12345;
    while (block.size() < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        block += before + std::string(800, 'a') + static_cast<char>('a' + (seed >> 16) % 26) +
                 static_cast<char>('a' + (seed >> 8) % 26) + after;
    }
    return block;
}

RawZipEntry deflatedEntry(std::string name, const std::string& text)
{
    return {std::move(name), deflatedBytes(text), 8, static_cast<std::uint32_t>(text.size()), 0,
            std::nullopt};
}

RawZipEntry expandedEntry(std::string name, const ExpandingEntry& entry)
{
    return {std::move(name), entry.payload, 8, entry.size, 0, entry.crc};
}

std::string xmlDeclaration()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

std::string workbookWithSheet(const std::string& sheetData, const ExpandingEntry* shared,
                              const ExpandingEntry* styles = nullptr)
{
    std::vector<RawZipEntry> entries;
    entries.push_back(
        deflatedEntry("xl/workbook.xml", xmlDeclaration() + "<workbook xmlns=\"" + mainNamespace +
                                             "\" xmlns:r=\"" + relNamespace +
                                             "\"><sheets><sheet name=\"Data\" sheetId=\"1\" "
                                             "r:id=\"rId1\"/></sheets></workbook>"));
    entries.push_back(deflatedEntry(
        "xl/_rels/workbook.xml.rels",
        xmlDeclaration() +
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
            relNamespace +
            "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
            relNamespace + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"));
    entries.push_back(deflatedEntry("xl/worksheets/sheet1.xml",
                                    xmlDeclaration() + "<worksheet xmlns=\"" + mainNamespace +
                                        "\"><sheetData>" + sheetData + "</sheetData></worksheet>"));
    if (shared != nullptr) {
        entries.push_back(expandedEntry("xl/sharedStrings.xml", *shared));
    }
    if (styles != nullptr) {
        entries.push_back(expandedEntry("xl/styles.xml", *styles));
    }
    return rawZip(entries);
}

std::string delimitedRefusal(const std::string& limit)
{
    return std::string("The cells of ") + hostileTextSourceName + " add up to more than " + limit +
           ". No data was imported.";
}

} // namespace

std::string sharedStringsBombXlsx(std::size_t mebibytes)
{
    const auto shared = expandingEntry(xmlDeclaration() + "<sst xmlns=\"" + mainNamespace + "\">",
                                       expandingBlock("<si><t>", "</t></si>"), mebibytes, "</sst>");
    return workbookWithSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
                             "t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" "
                             "t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>",
                             &shared);
}

std::string expandingDocx(std::size_t mebibytes)
{
    const auto document = expandingEntry(
        xmlDeclaration() +
            "<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>",
        expandingBlock("<w:p><w:r><w:t>", "</w:t></w:r></w:p>"), mebibytes,
        "</w:body></w:document>");
    return rawZip(
        {deflatedEntry(
             "[Content_Types].xml",
             xmlDeclaration() +
                 "<Types "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "content-types\"><Override PartName=\"/word/document.xml\" "
                 "ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "</Types>"),
         expandedEntry("word/document.xml", document)});
}

std::vector<HostileDataTable> hostileDataTables(std::size_t scale)
{
    scale = scale == 0 ? 1 : scale;
    std::vector<HostileDataTable> tables;
    tables.push_back({"an XLSX whose shared strings expand to 490 MB", DataTableReader::xlsx,
                      sharedStringsBombXlsx(490 / scale),
                      "The workbook's cells and text add up to more than 64 times its size."});
    // Every row reaches column 512, so every cell before it is kept, empty as it is.
    std::string farCells;
    for (std::size_t row = 1; row <= 20'000 / scale; ++row) {
        farCells += "<row r=\"" + std::to_string(row) + "\"><c r=\"SR" + std::to_string(row) +
                    "\"><v>1</v></c></row>";
    }
    tables.push_back({"an XLSX of 20,000 rows with one cell in column 512 each",
                      DataTableReader::xlsx, workbookWithSheet(farCells, nullptr),
                      "The workbook's cells and text add up to more than 64 times its size."});
    // A part read whole into a tree keeps a 64-byte node for every 4-byte empty element: 60 MB of
    // them are a gigabyte, from a file of about 800 KB.
    std::string denseBlock;
    std::uint32_t seed = 12345;
    while (denseBlock.size() < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        for (int i = 0; i < 200; ++i) {
            denseBlock += "<a/>";
        }
        denseBlock += "<b c=\"" + std::to_string(seed) + "\"/>";
    }
    const auto styles =
        expandingEntry(xmlDeclaration() + "<styleSheet xmlns=\"" + mainNamespace + "\"><cellXfs>",
                       denseBlock, 60 / scale, "</cellXfs></styleSheet>");
    tables.push_back(
        {"an XLSX whose styles are 60 MB of empty elements", DataTableReader::xlsx,
         workbookWithSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", nullptr, &styles),
         "The workbook's cells and text add up to more than 64 times its size."});
    tables.push_back({"a DOCX whose document expands to 200 MB", DataTableReader::docx,
                      expandingDocx(200 / scale),
                      "The DOCX entries add up to more than 64 times the file\u2019s size."});
    tables.push_back({"a delimited row of 10 million commas", DataTableReader::delimitedText,
                      "a,b\n1," + std::string(10'000'000 / scale, ','),
                      delimitedRefusal("512 MB")});
    std::string tinyCells = "a,b\n";
    while (tinyCells.size() + 4 <= 50'000'000 / scale) {
        tinyCells += "1,2\n";
    }
    tables.push_back({"50 MB of tiny delimited cells", DataTableReader::delimitedText, tinyCells,
                      delimitedRefusal("512 MB")});
    return tables;
}

} // namespace orvane::test
