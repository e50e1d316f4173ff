/*
 * Turns the bytes of an XLSX file into sheets of cells plus diagnostics. readWithin() opens the
 * ZIP archive, finds the sheets through the workbook part and its relationships, loads shared
 * strings and styles, and hands each sheet part to parseSheet(). One budget created in read() is
 * charged along the way, so its limit holds for the workbook as a whole. Failures come in two
 * kinds: ArchiveFailure for a damaged archive or XML, which makes XLSXDataTableReader try its
 * fallback reader, and a plain Error for exceeded limits or a workbook without sheets, which ends
 * the import.
 */
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

#include <pugixml.hpp>

#include "core/common/FileIO.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "core/spreadsheet/detail/XlsxCells.h"
#include "core/spreadsheet/detail/XlsxSheetReading.h"
#include "core/spreadsheet/detail/XmlStream.h"

namespace orvane::XLSXWorkbookReader {

using detail::mappingSheetName;
using detail::parseSheet;
using detail::SharedStrings;
using detail::streamPart;
using detail::Styles;
using spreadsheet::detail::ExcelDateSystem;
using spreadsheet::detail::XmlAttributes;
using spreadsheet::detail::XmlStream;

namespace {

namespace fs = std::filesystem;

// Marks the line of the mapping sheet that carries the example fingerprint; exampleFingerprint()
// returns what follows it, so the text must match exactly, case included.
constexpr std::string_view fingerprintPrefix = "__ORVANE_DESK_EXAMPLE_FINGERPRINT__=";

const Zip::Words zipWords{std::string(errorDomain), "XLSX", "An"};

// For refusals that another reader should not retry, such as a size limit. XLSXDataTableReader
// does not catch these.
[[noreturn]] void fail(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

// For a damaged archive or part; load() in XLSXDataTableReader reacts to this type by running the
// fallback reader.
[[noreturn]] void failArchive(const std::string& sentence)
{
    throw ArchiveFailure(std::string(errorDomain), 1, sentence);
}

std::string_view local(std::string_view name)
{
    return spreadsheet::detail::localName(name);
}

// A damaged or oversized entry is a failure of the archive, whatever the ZIP layer calls it.
template <typename Read> auto guarded(Read&& read)
{
    try {
        return read();
    } catch (const ArchiveFailure&) {
        // Passed on untouched, so a sentence chosen inside the callback, as in streamPart(),
        // reaches the caller.
        throw;
    } catch (const Error& error) {
        throw ArchiveFailure(error.domain(), error.code(), error.what());
    }
}

// A part read whole into a tree: what the tree keeps is charged to the workbook's budget first.
std::optional<pugi::xml_document> smallPart(const Zip::Reader& reader, std::string_view name,
                                            KeptBytesBudget& budget)
{
    // An absent part and one that is not well-formed both give nullopt, while an entry that cannot
    // be unpacked throws ArchiveFailure. Callers decide whether a missing part matters.
    const Zip::Entry* entry = reader.find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const std::string bytes = guarded([&] { return reader.read(*entry); });
    // Charged before parsing, so a part too big for the budget is stopped before its tree is
    // built.
    detail::charge(budget, XmlText::treeBytes(bytes));
    pugi::xml_document document;
    // pugixml never loads a DTD or expands entities beyond the predefined five.
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default,
                              pugi::encoding_utf8)) {
        return std::nullopt;
    }
    return document;
}

// Matches on the local name, so elements match whatever namespace prefix the file uses for them.
std::vector<pugi::xml_node> childrenNamed(const pugi::xml_node& parent, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node& child : parent.children()) {
        if (local(child.name()) == name) {
            found.push_back(child);
        }
    }
    return found;
}

// Gives a null node when nothing matches. pugixml treats that as a node without children, so calls
// such as childrenNamed(firstChild(root, "cellXfs"), "xf") need no check in between.
pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view name)
{
    for (const pugi::xml_node& child : parent.children()) {
        if (local(child.name()) == name) {
            return child;
        }
    }
    return {};
}

// nullopt means the attribute is absent; one that is present but empty gives an empty string.
std::optional<std::string> attribute(const pugi::xml_node& node, std::string_view name)
{
    for (const pugi::xml_attribute& attr : node.attributes()) {
        if (local(attr.name()) == name) {
            return std::string(attr.value());
        }
    }
    return std::nullopt;
}

// Collects the custom number formats by id, then the number format id of each cell format. Entries
// without a readable id or without a code are skipped in the first list but not in the second.
std::optional<Styles> readStyles(const Zip::Reader& reader, KeptBytesBudget& budget)
{
    const auto document = smallPart(reader, "xl/styles.xml", budget);
    if (!document) {
        return std::nullopt;
    }
    const pugi::xml_node root = document->document_element();
    Styles styles;
    for (const pugi::xml_node& format : childrenNamed(firstChild(root, "numFmts"), "numFmt")) {
        const auto id = attribute(format, "numFmtId");
        const auto code = attribute(format, "formatCode");
        const auto number = id ? Text::parseInteger(*id) : std::nullopt;
        // The first definition of an id wins; later duplicates are ignored.
        if (number && code && !styles.customFormats.contains(*number)) {
            styles.customFormats.emplace(*number, *code);
        }
    }
    for (const pugi::xml_node& xf : childrenNamed(firstChild(root, "cellXfs"), "xf")) {
        const auto id = attribute(xf, "numFmtId");
        // An entry is added even when the id is missing, because SpreadsheetML cells name their
        // format by its position in cellXfs. Skipping one would shift all the formats after it.
        styles.cellFormatNumberFormats.push_back(id ? Text::parseInteger(*id) : std::nullopt);
    }
    return styles;
}

// Builds the string table from the stream of XML events. Text gathers in m_text for one t element,
// is decoded into m_current when that element ends, and m_current becomes a table entry when its
// si ends. A rich string with several runs is thus joined into one text.
class SharedStringsHandler : public XmlStream::Handler {
  public:
    explicit SharedStringsHandler(KeptBytesBudget& budget) : m_budget(budget) {}

    // Each string once, shared by every cell that shows it.
    std::vector<std::shared_ptr<const std::string>> strings;

    void start(std::string_view name, const XmlAttributes&) override
    {
        if (name == "si") {
            m_current.clear();
        } else if (name == "rPh") {
            // Phonetic runs hold reading hints for East Asian text and are no part of the cell's
            // value; text() skips characters while this depth is above zero.
            ++m_phoneticDepth;
        } else if (name == "t") {
            m_inText = true;
        }
    }
    void end(std::string_view name) override
    {
        if (name == "si") {
            // The string, its shared record and its slot in the growing table.
            detail::charge(m_budget, m_current.size() + sharedStringRecordBytes);
            // An si without text still adds an empty string, since cells refer to strings by
            // position and a gap would shift all later ones.
            strings.push_back(std::make_shared<const std::string>(std::move(m_current)));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            m_current.clear();
        } else if (name == "rPh") {
            --m_phoneticDepth;
        } else if (name == "t") {
            m_inText = false;
            // Characters may come in several pieces, and an escape sequence split between two of
            // them could not be recognized if each piece were decoded alone.
            m_current += spreadsheet::detail::decodedCellText(m_text);
            m_text.clear();
        }
    }
    void text(std::string_view characters) override
    {
        if (m_inText && m_phoneticDepth == 0) {
            // Charged as it arrives: one string may be most of the part.
            detail::charge(m_budget, characters.size());
            m_text.append(characters);
        }
    }

  private:
    // Charged once per string on top of its text. With a 32-byte std::string and a 16-byte
    // shared_ptr it comes to 32 + 32 + 2 * 16 = 96 bytes, so a table of many empty strings uses up
    // budget too.
    static constexpr std::size_t sharedStringRecordBytes =
        sizeof(std::string) + 32 + 2 * sizeof(std::shared_ptr<const std::string>);

    KeptBytesBudget& m_budget;
    std::string m_current;
    std::string m_text; // one <t> element's text, decoded whole at its end
    bool m_inText = false;
    int m_phoneticDepth = 0;
};

// Returns nullopt for a missing part as well as for an unreadable one. Strings gathered before a
// failure are dropped, as a partial table would leave some references without a text, but what
// they were charged is not given back.
std::optional<SharedStrings> readSharedStrings(const Zip::Reader& reader, const std::string& path,
                                               KeptBytesBudget& budget)
{
    const Zip::Entry* entry = reader.find(path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    SharedStringsHandler handler(budget);
    try {
        streamPart(reader, *entry, handler, "The shared strings could not be read.");
    } catch (const Error&) {
        return std::nullopt; // an unreadable table is treated as absent
    }
    return std::move(handler.strings);
}

// Searches the raw text of the workbook part for a workbookPr tag with date1904 set to 1 or true.
// A missing part, invalid UTF-8 or no such attribute all mean the 1900 system. The choice matters
// because the same serial number stands for dates about four years apart in the two systems.
ExcelDateSystem workbookDateSystem(const Zip::Reader& reader)
{
    const Zip::Entry* entry = reader.find("xl/workbook.xml");
    if (entry == nullptr) {
        return ExcelDateSystem::system1900;
    }
    const std::string text = guarded([&] { return reader.read(*entry); });
    if (!Text::isValidUtf8(text)) {
        return ExcelDateSystem::system1900;
    }
    // Each start tag is read up to its first '>' once; searching again from every "<workbookPr"
    // of a file without '>' would take quadratic time.
    static const Regex attribute(R"(\bdate1904\s*=\s*["'](?:1|true)["'])", Regex::caseInsensitive);
    // Only ASCII letters are changed, byte for byte, so an offset found in the lowered copy is
    // valid in the original text too.
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    constexpr std::string_view open = "<workbookpr";
    for (std::size_t at = lowered.find(open); at != std::string::npos;) {
        const std::size_t nameEnd = at + open.size();
        const std::size_t end = lowered.find('>', nameEnd);
        // "<workbookPr" also begins "<workbookProtection"; there the next character is the letter
        // o, so that tag is passed over.
        const bool isTag = nameEnd >= lowered.size() ||
                           !std::isalnum(static_cast<unsigned char>(lowered[nameEnd]));
        if (isTag && attribute.search(std::string_view(text).substr(
                         nameEnd, (end == std::string::npos ? text.size() : end) - nameEnd))) {
            return ExcelDateSystem::system1904;
        }
        // Without a closing '>' the rest of the text has already been searched as one tag, so
        // nothing is left to look at.
        if (end == std::string::npos) {
            break;
        }
        at = lowered.find(open, end);
    }
    return ExcelDateSystem::system1900;
}

// Joins all stored cells row by row with a line break between neighbours, empty ones included.
// This lets mappingJSON() and exampleFingerprint() work on one text, however the content was
// spread over cells.
std::string joinedCells(const SpreadsheetSheet& sheet)
{
    std::string text;
    bool first = true;
    for (const auto& row : sheet.rows) {
        for (const auto& cell : row) {
            if (!first) {
                text += '\n';
            }
            first = false;
            text += cell.stringValue();
        }
    }
    return text;
}

// Takes everything from the first '{' to the end of the sheet, so lines above it, such as a title,
// are dropped and JSON split over several cells is put together again. Whether it is valid JSON is
// not checked here.
std::optional<std::string> mappingJSON(const SpreadsheetSheet& sheet)
{
    const std::string text = joinedCells(sheet);
    const std::size_t brace = text.find('{');
    if (brace == std::string::npos) {
        return std::nullopt;
    }
    std::string json = Text::trimmedOfWhiteSpaceAndLineBreaks(std::string_view(text).substr(brace));
    // A lone '{' is no mapping and counts as none.
    if (json.size() <= 1) {
        return std::nullopt;
    }
    return json;
}

// The first line with the prefix wins. A line holding just the prefix gives an empty string, which
// differs from nullopt for no such line.
std::optional<std::string> exampleFingerprint(const SpreadsheetSheet& sheet)
{
    for (const std::string& line : Text::split(joinedCells(sheet), '\n')) {
        if (!line.empty() && line.starts_with(fingerprintPrefix)) {
            return line.substr(fingerprintPrefix.size());
        }
    }
    return std::nullopt;
}

// Relationship targets are either absolute within the package or relative to the workbook's
// folder: "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both become
// "xl/worksheets/sheet1.xml", the form in which ZIP entries are looked up.
std::string partPath(std::string_view target)
{
    if (target.starts_with('/')) {
        return std::string(target.substr(1));
    }
    return "xl/" + std::string(target);
}

// One sheet as the workbook part lists it, before its cells are read. The name may be missing;
// readWithin() then makes one from the position.
struct SheetListing {
    std::optional<std::string> name;
    std::string path;
    bool isHidden = false;
};

// Resolves each sheet's relationship id to a part path, in workbook order. sharedStringsPath is
// changed only if a relationship names that part, so the caller must set the default first.
// Without a relationships part no id can be resolved, and any listed sheet then fails the archive.
std::vector<SheetListing> listSheets(const Zip::Reader& reader, std::string& sharedStringsPath,
                                     KeptBytesBudget& budget)
{
    const auto workbook = smallPart(reader, "xl/workbook.xml", budget);
    if (!workbook) {
        failArchive("The selected workbook could not be opened.");
    }
    std::map<std::string, std::string> targets;
    if (const auto rels = smallPart(reader, "xl/_rels/workbook.xml.rels", budget)) {
        for (const pugi::xml_node& relationship :
             childrenNamed(rels->document_element(), "Relationship")) {
            const auto id = attribute(relationship, "Id");
            const auto target = attribute(relationship, "Target");
            const auto type = attribute(relationship, "Type").value_or("");
            if (id && target) {
                targets[*id] = partPath(*target);
            }
            // Compares just the ending, because the transitional and strict forms of the format
            // use different namespaces before it.
            if (target && type.ends_with("/sharedStrings")) {
                sharedStringsPath = partPath(*target);
            }
        }
    }
    std::vector<SheetListing> sheets;
    for (const pugi::xml_node& sheet :
         childrenNamed(firstChild(workbook->document_element(), "sheets"), "sheet")) {
        // This finds the prefixed relationship id, usually written r:id; sheetId has another local
        // name and does not match.
        const auto id = attribute(sheet, "id");
        const auto target = id ? targets.find(*id) : targets.end();
        if (target == targets.end()) {
            failArchive("The selected workbook could not be opened.");
        }
        // "hidden" (Unhide lists it) and "veryHidden" (only code shows it) alike.
        const auto state = attribute(sheet, "state").value_or("visible");
        sheets.push_back({attribute(sheet, "name"), target->second, state != "visible"});
    }
    return sheets;
}

} // namespace

namespace detail {

// Feeds the part to the parser chunk by chunk, so its XML is not held in memory as a whole.
// Malformed XML is reported with failureSentence, while errors of the ZIP layer keep their own
// words through guarded().
void streamPart(const Zip::Reader& reader, const Zip::Entry& entry, XmlStream::Handler& handler,
                const std::string& failureSentence)
{
    XmlStream stream(handler);
    guarded([&] {
        reader.read(entry, [&](std::string_view chunk) {
            if (!stream.feed(chunk)) {
                failArchive(failureSentence);
            }
        });
    });
    // Checked separately because every chunk can be accepted and the document still end too early.
    if (!stream.finish()) {
        failArchive(failureSentence);
    }
}

} // namespace detail

// Skips leading letters and '$' and requires digits alone after them: "B12", "$B$12" and "12" give
// 12, while "B", "B12C" and an empty text give nullopt.
std::optional<long long> rowNumber(std::string_view reference)
{
    std::size_t start = 0;
    while (start < reference.size() &&
           (reference[start] == '$' || (reference[start] >= 'A' && reference[start] <= 'Z') ||
            (reference[start] >= 'a' && reference[start] <= 'z'))) {
        ++start;
    }
    const std::string_view rest = reference.substr(start);
    if (rest.empty() ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return Text::parseInteger(rest);
}

std::string workbookBytes(const fs::path& url)
{
    std::error_code sizeError;
    const auto size = fs::file_size(url, sizeError);
    // Refuses a large file before any of it is read. The limit itself is still accepted; 209715200
    // / 1048576 makes the message say 200 MB.
    if (!sizeError && size > SpreadsheetLimits::maximumCompressedBytesMacOS) {
        fail("This workbook is too large to import. The limit is " +
             std::to_string(SpreadsheetLimits::maximumCompressedBytesMacOS / 1'048'576) + " MB.");
    }
    // The limit is passed again because the check above is skipped when the size cannot be
    // determined, and the file may have grown since.
    return FileIO::readFile(url, SpreadsheetLimits::maximumCompressedBytesMacOS);
}

SpreadsheetImportResult read(const fs::path& url)
{
    return read(workbookBytes(url), url.filename().string());
}

namespace {

SpreadsheetImportResult readWithin(std::string_view bytes, const std::string& sourceName,
                                   KeptBytesBudget& budget);

} // namespace

// The budget depends on the file's size and must outlive readWithin(), since the handler below
// asks it which limit was hit to pick the sentence. That error is a plain Error, so an oversized
// workbook is not tried again with the fallback reader.
SpreadsheetImportResult read(std::string_view bytes, const std::string& sourceName)
{
    KeptBytesBudget budget(bytes.size(), detail::keptBytesPerFileByte, detail::keptBytesAllowance);
    try {
        return readWithin(bytes, sourceName, budget);
    } catch (const detail::KeptBytesExceeded&) {
        fail(budget.isCapped()
                 ? "The workbook's cells and text add up to more than " +
                       std::to_string(KeptBytesBudget::absoluteCap / 1'048'576) + " MB."
                 : "The workbook's cells and text add up to more than " +
                       std::to_string(detail::keptBytesPerFileByte) + " times its size.");
    }
}

namespace {

SpreadsheetImportResult readWithin(std::string_view bytes, const std::string& sourceName,
                                   KeptBytesBudget& budget)
{
    std::optional<Zip::Reader> reader;
    try {
        reader.emplace(bytes, zipWords, Zip::Limits{.verifyCrc = true});
    } catch (const Error&) {
        // Any error in opening the archive becomes an ArchiveFailure, which gives the fallback
        // reader its turn.
        failArchive("The selected workbook could not be opened.");
    }
    if (reader->find("xl/workbook.xml") == nullptr) {
        failArchive("The selected workbook could not be opened.");
    }
    const ExcelDateSystem dateSystem = workbookDateSystem(*reader);
    // The usual location, kept unless listSheets() finds another one; the shared strings must
    // therefore be read after the sheets are listed.
    std::string sharedStringsPath = "xl/sharedStrings.xml";
    const std::vector<SheetListing> listing = listSheets(*reader, sharedStringsPath, budget);
    const auto shared = readSharedStrings(*reader, sharedStringsPath, budget);
    std::optional<Styles> styles;
    try {
        styles = readStyles(*reader, budget);
    } catch (const Error&) {
        styles.reset(); // unreadable styles are treated as absent
    }

    SpreadsheetImportResult result;
    result.workbook.sourceName = sourceName;
    // A part another sheet named already (no spreadsheet program writes one) is read once: the
    // later sheet takes a copy of its cells, charged again, and of its diagnostics.
    struct ReadPart {
        // Positions in result.workbook.sheets and result.diagnostics. They stay valid while both
        // vectors grow, which pointers would not.
        std::size_t sheet = 0;
        std::size_t firstDiagnostic = 0;
        std::size_t diagnosticCount = 0;
        std::size_t keptBytes = 0;
    };
    std::map<std::string, ReadPart> readParts;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        // A missing or blank name is replaced by the sheet's position, counted from 1: the second
        // sheet becomes "Sheet 2". A name with other content is used as stored, surrounding spaces
        // included.
        const std::string name =
            listing[i].name && !Text::trimmedOfWhiteSpaceAndLineBreaks(*listing[i].name).empty()
                ? *listing[i].name
                : "Sheet " + std::to_string(i + 1);
        if (const auto read = readParts.find(listing[i].path); read != readParts.end()) {
            const ReadPart part = read->second;
            // The copy holds cells of its own, so it costs the budget as much as the first reading
            // did. Otherwise many sheets naming one large part could grow memory without being
            // counted.
            detail::charge(budget, part.keptBytes);
            SpreadsheetSheet sheet = result.workbook.sheets[part.sheet];
            sheet.id = name;
            sheet.name = name;
            // Worked out afresh from this sheet's own name and listing, as the copied flag belongs
            // to the earlier sheet.
            sheet.isHidden = name == mappingSheetName || listing[i].isHidden;
            result.workbook.sheets.push_back(std::move(sheet));
            for (std::size_t d = 0; d < part.diagnosticCount; ++d) {
                // Copied to a local first: push_back may reallocate the vector, and a reference
                // into it would then dangle.
                auto diagnostic = result.diagnostics[part.firstDiagnostic + d];
                diagnostic.sheetName = name;
                result.diagnostics.push_back(std::move(diagnostic));
            }
            continue;
        }
        const Zip::Entry* entry = reader->find(listing[i].path);
        if (entry == nullptr) {
            failArchive("The worksheet \"" + name + "\" could not be read.");
        }
        // The difference after parsing is what this sheet cost: 1000 before and 1600 after records
        // 600 for a later copy.
        const std::size_t chargedBefore = budget.charged();
        auto [sheet, diagnostics] =
            parseSheet(*reader, *entry, name, shared, styles, dateSystem, budget);
        sheet.isHidden = sheet.isHidden || listing[i].isHidden;
        // Must come before the two insertions below: the current sizes are the positions the new
        // sheet and its first diagnostic are about to take, and diagnostics is still whole.
        readParts.emplace(listing[i].path,
                          ReadPart{result.workbook.sheets.size(), result.diagnostics.size(),
                                   diagnostics.size(), budget.charged() - chargedBefore});
        result.workbook.sheets.push_back(std::move(sheet));
        result.diagnostics.insert(result.diagnostics.end(),
                                  std::make_move_iterator(diagnostics.begin()),
                                  std::make_move_iterator(diagnostics.end()));
    }
    // Reached when the workbook lists no sheets at all. This is a plain Error, so the fallback
    // reader does not run.
    if (result.workbook.sheets.empty()) {
        fail("The XLSX workbook does not contain a readable worksheet.");
    }
    // The first sheet with the mapping name supplies both values, and either may be missing. The
    // sheet itself stays in the result, marked as hidden.
    for (const auto& sheet : result.workbook.sheets) {
        if (sheet.name == mappingSheetName) {
            result.workbook.embeddedMappingJSON = mappingJSON(sheet);
            result.workbook.exampleRowFingerprint = exampleFingerprint(sheet);
            break;
        }
    }
    return result;
}

} // namespace

} // namespace orvane::XLSXWorkbookReader
