#include "core/documentservices/PDFIncrementalAttachmentWriter.h"

#include "core/common/Text.h"
#include "core/documentservices/PDFDocumentMetadataError.h"
#include "core/pdf/PdfFileUpdate.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

namespace orvane {

namespace {

constexpr std::string_view reasonNoXref = "classic xref table and startxref are required";
constexpr std::string_view reasonNoTrailer = "the trailer marker is missing";
constexpr std::string_view reasonNoRoot = "the trailer Root reference is missing";
constexpr std::string_view reasonNoSize = "the trailer Size is missing";
constexpr std::string_view reasonUnsupported =
    "encrypted, object-stream, or xref-stream PDFs are not rewritten";
constexpr std::string_view reasonCatalogNotPlain = "the catalog object is not a plain dictionary";
constexpr std::string_view reasonCatalogUnparsed = "the catalog dictionary could not be parsed";
constexpr std::string_view reasonNamesUnparsed =
    "the existing catalog Names dictionary could not be parsed";
constexpr std::string_view reasonSizeTooLarge = "the trailer Size is too large";

[[noreturn]] void refuse(std::string_view reason)
{
    throw PDFDocumentMetadataError(PDFDocumentMetadataErrorCase::unsupportedPDFStructure,
                                   std::string(reason));
}

bool isNumberWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isScannerWhitespace(char c)
{
    return c == '\0' || isNumberWhitespace(c);
}

bool isDelimiter(char c)
{
    return isScannerWhitespace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' ||
           c == ']' || c == '/' || c == '%';
}

std::optional<std::size_t> dataIndex(std::string_view data, std::string_view pattern,
                                     std::size_t start = 0)
{
    if (pattern.empty() || start >= data.size() || data.size() - start < pattern.size()) {
        return std::nullopt;
    }
    const auto found = data.find(pattern, start);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return found;
}

std::optional<std::size_t> lastDataIndex(std::string_view data, std::string_view pattern)
{
    if (pattern.empty() || pattern.size() > data.size()) {
        return std::nullopt;
    }
    const auto found = data.rfind(pattern);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return found;
}

// Skips number whitespace, then reads a run of digits below the limit.
std::optional<std::int64_t> readNumber(std::string_view data, std::size_t& pos, std::size_t limit)
{
    while (pos < limit && isNumberWhitespace(data[pos])) {
        ++pos;
    }
    const std::size_t begin = pos;
    std::int64_t value = 0;
    bool overflow = false;
    while (pos < limit && data[pos] >= '0' && data[pos] <= '9') {
        const int digit = data[pos] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
        ++pos;
    }
    if (pos == begin || overflow) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> integerAfter(std::string_view data, std::string_view token,
                                         std::size_t start, std::optional<std::size_t> limit)
{
    const std::size_t end = std::min(limit.value_or(data.size()), data.size());
    const auto found = dataIndex(data, token, start);
    if (!found || *found >= end) {
        return std::nullopt;
    }
    std::size_t pos = *found + token.size();
    return readNumber(data, pos, end);
}

using Reference = std::pair<std::int64_t, std::int64_t>;

std::optional<Reference> referenceAt(std::string_view data, std::size_t pos, std::size_t end,
                                     bool needsByteAfterR)
{
    const auto number = readNumber(data, pos, end);
    if (!number) {
        return std::nullopt;
    }
    const auto generation = readNumber(data, pos, end);
    if (!generation) {
        return std::nullopt;
    }
    while (pos < end && isNumberWhitespace(data[pos])) {
        ++pos;
    }
    if (pos >= end || data[pos] != 'R' || (needsByteAfterR && pos + 1 >= end)) {
        return std::nullopt;
    }
    return Reference{*number, *generation};
}

std::optional<Reference> referenceAfter(std::string_view data, std::string_view key,
                                        std::size_t start, std::size_t limit)
{
    const std::size_t end = std::min(limit, data.size());
    const auto found = dataIndex(data, key, start);
    if (!found || *found >= end) {
        return std::nullopt;
    }
    return referenceAt(data, *found + key.size(), end, true);
}

// Balanced-value reading of the dictionary scanner.
std::size_t skipLiteralString(std::string_view data, std::size_t pos)
{
    // pos is at "(".
    int depth = 0;
    bool escaped = false;
    for (; pos < data.size(); ++pos) {
        const char c = data[pos];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                return pos + 1;
            }
        }
    }
    return data.size();
}

std::size_t skipBalanced(std::string_view data, std::size_t pos, bool dictionary)
{
    int depth = 0;
    while (pos < data.size()) {
        const char c = data[pos];
        if (c == '(') {
            pos = skipLiteralString(data, pos);
            continue;
        }
        if (dictionary) {
            if (c == '<' && pos + 1 < data.size() && data[pos + 1] == '<') {
                ++depth;
                pos += 2;
                continue;
            }
            if (c == '>' && pos + 1 < data.size() && data[pos + 1] == '>') {
                pos += 2;
                if (--depth == 0) {
                    return pos;
                }
                continue;
            }
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth == 0) {
                return pos + 1;
            }
        }
        ++pos;
    }
    return data.size();
}

std::size_t tokenEnd(std::string_view data, std::size_t pos)
{
    while (pos < data.size() && !isDelimiter(data[pos])) {
        ++pos;
    }
    return pos;
}

bool isIntegerToken(std::string_view token)
{
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        token.remove_prefix(1);
    }
    return !token.empty() &&
           std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t skipScannerWhitespace(std::string_view data, std::size_t pos)
{
    while (pos < data.size() && isScannerWhitespace(data[pos])) {
        ++pos;
    }
    return pos;
}

std::size_t consumeValue(std::string_view data, std::size_t pos)
{
    if (pos >= data.size()) {
        return pos;
    }
    const char c = data[pos];
    if (c == '[') {
        return skipBalanced(data, pos, false);
    }
    if (c == '<' && pos + 1 < data.size() && data[pos + 1] == '<') {
        return skipBalanced(data, pos, true);
    }
    if (c == '<') {
        const auto close = data.find('>', pos + 1);
        return close == std::string_view::npos ? data.size() : close + 1;
    }
    if (c == '(') {
        return skipLiteralString(data, pos);
    }
    const std::size_t first = tokenEnd(data, pos);
    if (isIntegerToken(data.substr(pos, first - pos))) {
        const std::size_t secondStart = skipScannerWhitespace(data, first);
        const std::size_t second = tokenEnd(data, secondStart);
        if (second > secondStart &&
            isIntegerToken(data.substr(secondStart, second - secondStart))) {
            const std::size_t rStart = skipScannerWhitespace(data, second);
            const std::size_t rEnd = tokenEnd(data, rStart);
            if (data.substr(rStart, rEnd - rStart) == "R") {
                return rEnd;
            }
        }
    }
    return first;
}

std::string replacingDictionaryValue(const std::string& body,
                                     const PDFIncrementalAttachmentWriter::DictionaryScan& scan,
                                     const std::string& key, const std::string& replacement)
{
    std::string result = body;
    if (auto found = scan.entries.find(key); found != scan.entries.end()) {
        result.replace(found->second.first, found->second.second - found->second.first,
                       replacement);
    } else {
        result.insert(scan.closingIndex, replacement);
    }
    return result;
}

bool isTokenBoundaryBefore(std::string_view data, std::size_t pos)
{
    return pos == 0 || isDelimiter(data[pos - 1]);
}

bool isTokenBoundaryAfter(std::string_view data, std::size_t pos)
{
    return pos >= data.size() || isDelimiter(data[pos]);
}

// Offsets of in-use objects of the classic table at `offset` and of every older table reached
// through /Prev; a newer entry wins. Stops quietly at anything it cannot read.
std::map<std::int64_t, std::size_t> crossReferenceChain(std::string_view data,
                                                        std::int64_t firstOffset)
{
    std::map<std::int64_t, std::size_t> offsets;
    std::set<std::int64_t> visited;
    std::optional<std::int64_t> offset = firstOffset;
    while (offset && *offset >= 0 && static_cast<std::uint64_t>(*offset) < data.size() &&
           visited.insert(*offset).second) {
        std::size_t pos = static_cast<std::size_t>(*offset);
        if (data.substr(pos, 4) != "xref") {
            break;
        }
        pos += 4;
        bool readable = true;
        while (readable) {
            while (pos < data.size() && isScannerWhitespace(data[pos])) {
                ++pos;
            }
            if (data.substr(pos, 7) == "trailer") {
                break;
            }
            const auto start = readNumber(data, pos, data.size());
            const auto count = readNumber(data, pos, data.size());
            if (!start || !count || *count > static_cast<std::int64_t>(data.size() / 18)) {
                readable = false;
                break;
            }
            for (std::int64_t i = 0; i < *count; ++i) {
                const auto objectOffset = readNumber(data, pos, data.size());
                const auto generation = readNumber(data, pos, data.size());
                while (pos < data.size() && isNumberWhitespace(data[pos])) {
                    ++pos;
                }
                if (!objectOffset || !generation || pos >= data.size()) {
                    readable = false;
                    break;
                }
                const char type = data[pos++];
                if (type == 'n' && *start <= std::numeric_limits<std::int64_t>::max() - i) {
                    offsets.emplace(*start + i, static_cast<std::size_t>(*objectOffset));
                }
            }
        }
        if (!readable || data.substr(pos, 7) != "trailer") {
            break;
        }
        const auto trailer =
            PDFIncrementalAttachmentWriter::topLevelDictionary(data.substr(pos + 7));
        offset.reset();
        if (trailer) {
            if (auto prev = trailer->entries.find("Prev"); prev != trailer->entries.end()) {
                std::size_t at = pos + 7 + prev->second.first + 5;
                offset = readNumber(data, at, pos + 7 + prev->second.second);
            }
        }
    }
    return offsets;
}

std::string decimal(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

std::optional<PDFIncrementalAttachmentWriter::DictionaryScan>
PDFIncrementalAttachmentWriter::topLevelDictionary(std::string_view body)
{
    const auto open = body.find("<<");
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    DictionaryScan scan;
    int dictionaryDepth = 1;
    int arrayDepth = 0;
    std::size_t pos = open + 2;
    while (pos < body.size()) {
        const char c = body[pos];
        if (c == '(') {
            pos = skipLiteralString(body, pos);
            continue;
        }
        if (c == '<') {
            if (pos + 1 < body.size() && body[pos + 1] == '<') {
                ++dictionaryDepth;
                pos += 2;
            } else {
                const auto close = body.find('>', pos + 1);
                pos = close == std::string_view::npos ? body.size() : close + 1;
            }
            continue;
        }
        if (c == '>' && pos + 1 < body.size() && body[pos + 1] == '>') {
            if (dictionaryDepth == 1) {
                scan.closingIndex = pos;
                return scan;
            }
            --dictionaryDepth;
            pos += 2;
            continue;
        }
        if (c == '[') {
            ++arrayDepth;
        } else if (c == ']') {
            arrayDepth = std::max(0, arrayDepth - 1);
        } else if (c == '/' && dictionaryDepth == 1 && arrayDepth == 0) {
            const std::size_t keyEnd = tokenEnd(body, pos + 1);
            const std::string key(body.substr(pos + 1, keyEnd - pos - 1));
            const std::size_t valueStart = skipScannerWhitespace(body, keyEnd);
            const std::size_t valueEnd = consumeValue(body, valueStart);
            if (!key.empty()) {
                scan.entries[key] = {pos, std::max(valueEnd, keyEnd)};
            }
            pos = std::max(keyEnd, valueEnd);
            continue;
        }
        ++pos;
    }
    return std::nullopt;
}

std::string PDFIncrementalAttachmentWriter::pdfString(std::string_view utf8Name)
{
    const std::u32string scalars = Text::scalars(utf8Name);
    const bool needsHex = std::any_of(scalars.begin(), scalars.end(), [](char32_t c) {
        return c < 0x20 || c > 0x7E || c == '<' || c == '>';
    });
    if (!needsHex) {
        std::string escaped = Text::replaceAll(utf8Name, "\\", "\\\\");
        escaped = Text::replaceAll(escaped, "(", "\\(");
        escaped = Text::replaceAll(escaped, ")", "\\)");
        return "(" + escaped + ")";
    }
    std::string hex = "<FEFF";
    auto unit = [&hex](unsigned value) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
        hex += buffer;
    };
    for (char32_t c : scalars) {
        if (c >= 0x10000) {
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(static_cast<unsigned>(c));
        }
    }
    return hex + ">";
}

PDFIncrementalAttachmentWriter::PDFIncrementalAttachmentWriter(std::string source)
    : m_source(std::move(source))
{
    const std::string_view data = m_source;
    const auto startxref = lastDataIndex(data, "startxref");
    if (!startxref) {
        refuse(reasonNoXref);
    }
    const auto previous = integerAfter(data, "startxref", *startxref, std::nullopt);
    if (!previous) {
        refuse(reasonNoXref);
    }
    m_previousXrefOffset = *previous;
    const auto trailer = lastDataIndex(data, "trailer");
    if (!trailer || *trailer >= *startxref) {
        refuse(reasonNoTrailer);
    }
    const auto root = referenceAfter(data, "/Root", *trailer, *startxref);
    if (!root) {
        refuse(reasonNoRoot);
    }
    m_rootNumber = root->first;
    m_rootGeneration = root->second;
    const auto size = integerAfter(data, "/Size", *trailer, *startxref);
    if (!size) {
        refuse(reasonNoSize);
    }
    m_size = *size;
    if (dataIndex(data, "/Encrypt") || dataIndex(data, "/ObjStm")) {
        refuse(reasonUnsupported);
    }
    if (m_previousXrefOffset < 0 ||
        static_cast<std::uint64_t>(m_previousXrefOffset) + 4 > data.size() ||
        data.substr(static_cast<std::size_t>(m_previousXrefOffset), 4) != "xref") {
        refuse(reasonUnsupported);
    }
    m_info = referenceAfter(data, "/Info", *trailer, data.size());
    m_offsets = crossReferenceChain(data, m_previousXrefOffset);
    const auto rootBody = objectBody(m_rootNumber, m_rootGeneration);
    if (!rootBody || rootBody->find("stream") != std::string::npos) {
        refuse(reasonCatalogNotPlain);
    }
    m_rootBody = *rootBody;
}

std::optional<std::string> PDFIncrementalAttachmentWriter::objectBody(std::int64_t number,
                                                                      std::int64_t generation) const
{
    const std::string_view data = m_source;
    const std::string header = decimal(number) + " " + decimal(generation) + " obj";
    auto matchesAt = [&](std::size_t pos) {
        return data.substr(pos, header.size()) == header && isTokenBoundaryBefore(data, pos) &&
               isTokenBoundaryAfter(data, pos + header.size());
    };
    std::optional<std::size_t> headerAt;
    if (auto found = m_offsets.find(number); found != m_offsets.end()) {
        // Writers often leave whitespace between the recorded offset and the header.
        const std::size_t at = skipScannerWhitespace(data, found->second);
        if (at < data.size() && matchesAt(at)) {
            headerAt = at;
        }
    }
    if (!headerAt) {
        // Without a usable table entry: the last complete header, the newest revision.
        for (auto pos = dataIndex(data, header); pos; pos = dataIndex(data, header, *pos + 1)) {
            if (matchesAt(*pos)) {
                headerAt = pos;
            }
        }
    }
    if (!headerAt) {
        return std::nullopt;
    }
    const std::size_t bodyStart = *headerAt + header.size();
    const auto end = dataIndex(data, "endobj", bodyStart);
    if (!end) {
        return std::nullopt;
    }
    return std::string(data.substr(bodyStart, *end - bodyStart));
}

std::string
PDFIncrementalAttachmentWriter::rewrite(const std::vector<PDFAttachmentEntry>& entries) const
{
    struct Named {
        std::string encoded;
        const PDFAttachmentEntry* entry;
    };
    std::vector<Named> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries) {
        sorted.push_back({pdfString(entry.name), &entry});
    }
    // Name trees are looked up by the keys' bytes, so the keys go in byte order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Named& a, const Named& b) { return a.encoded < b.encoded; });

    const auto needed = static_cast<std::int64_t>(2 * sorted.size() + 3);
    if (m_size < 0 || m_size > std::numeric_limits<std::int64_t>::max() - needed) {
        refuse(reasonSizeTooLarge);
    }

    std::vector<PdfFileUpdate::WrittenObject> objects;
    std::int64_t next = m_size;
    std::string names = "<< /Names [";
    for (const auto& named : sorted) {
        if (const auto& kept = named.entry->keptFilespec) {
            names += " " + named.encoded + " " + decimal(kept->first) + " " +
                     decimal(kept->second) + " R";
            continue;
        }
        const std::int64_t stream = next;
        const std::int64_t filespecNumber = next + 1;
        next += 2;
        const std::string& bytes = named.entry->data;
        objects.emplace_back(stream, "<< /Type /EmbeddedFile /Length " +
                                         decimal(static_cast<std::int64_t>(bytes.size())) +
                                         " >>\nstream\n" + bytes + "\nendstream");
        objects.emplace_back(filespecNumber, "<< /Type /Filespec /F " + named.encoded + " /UF " +
                                                 named.encoded + " /EF << /F " + decimal(stream) +
                                                 " 0 R >> >>");
        names += " " + named.encoded + " " + decimal(filespecNumber) + " 0 R";
    }
    names += " ] >>";
    const std::int64_t nameArray = next;
    objects.emplace_back(nameArray, names);

    const auto rootScan = topLevelDictionary(m_rootBody);
    if (!rootScan) {
        refuse(reasonCatalogUnparsed);
    }
    std::int64_t newSize = 0;
    if (auto existing = rootScan->entries.find("Names"); existing == rootScan->entries.end()) {
        const std::int64_t namesDictionary = nameArray + 1;
        objects.emplace_back(namesDictionary,
                             "<< /EmbeddedFiles " + decimal(nameArray) + " 0 R >>");
        objects.emplace_back(
            m_rootNumber, replacingDictionaryValue(m_rootBody, *rootScan, "Names",
                                                   "/Names " + decimal(namesDictionary) + " 0 R "));
        newSize = nameArray + 2;
    } else {
        const std::string_view root = m_rootBody;
        const auto reference =
            referenceAt(root, existing->second.first + 6, existing->second.second, false);
        if (!reference) {
            refuse(reasonNamesUnparsed);
        }
        const auto namesBody = objectBody(reference->first, reference->second);
        if (!namesBody) {
            refuse(reasonNamesUnparsed);
        }
        const auto namesScan = topLevelDictionary(*namesBody);
        if (!namesScan) {
            refuse(reasonNamesUnparsed);
        }
        objects.emplace_back(
            reference->first,
            replacingDictionaryValue(*namesBody, *namesScan, "EmbeddedFiles",
                                     "/EmbeddedFiles " + decimal(nameArray) + " 0 R "));
        newSize = nameArray + 1;
    }

    std::string trailer = "/Size " + decimal(newSize) + " /Root " + decimal(m_rootNumber) + " " +
                          decimal(m_rootGeneration) + " R /Prev " + decimal(m_previousXrefOffset);
    if (m_info) {
        trailer += " /Info " + decimal(m_info->first) + " " + decimal(m_info->second) + " R";
    }
    return PdfFileUpdate::appendedUpdate(m_source, objects, trailer);
}

} // namespace orvane
