#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// One attachment as the writer stores it.
struct PDFAttachmentEntry {
    std::string name;
    std::string data;
    // An attachment kept as the file has it: the update refers to this /Filespec object (number,
    // generation) and writes no data, so a file too large to read is never lost.
    std::optional<std::pair<std::int64_t, std::int64_t>> keptFilespec{};

    bool operator==(const PDFAttachmentEntry&) const = default;
};

// Replaces the whole list of a PDF's attachments by appending one incremental update to the
// file's exact bytes: every source byte stays where it was. Works on raw bytes with its own small
// scanner, and accepts only what it can rewrite safely: a classic cross-reference table, no
// encryption, no object streams, a catalog that is a plain dictionary. Objects are found through
// the cross-reference chain, newest revision first, so edits of earlier updates are kept.
// Immutable after construction; any thread.
class PDFIncrementalAttachmentWriter {
  public:
    // Throws PDFDocumentMetadataError unsupportedPDFStructure with the reason.
    explicit PDFIncrementalAttachmentWriter(std::string source);

    // The source followed by one update whose name tree holds exactly these entries. Throws
    // PDFDocumentMetadataError unsupportedPDFStructure for a catalog or /Names it cannot edit.
    std::string rewrite(const std::vector<PDFAttachmentEntry>& entries) const;

    std::int64_t rootObjectNumber() const { return m_rootNumber; }
    std::int64_t size() const { return m_size; }
    std::int64_t previousXrefOffset() const { return m_previousXrefOffset; }

    // A name as a PDF text string: printable ASCII as a literal string, anything else as
    // UTF-16BE hex with a byte order mark.
    static std::string pdfString(std::string_view utf8Name);

    // Where a dictionary body's top-level entries sit: each key (without "/") maps to the byte
    // range from its "/" to the end of its value; the closing ">>" starts at closingIndex.
    struct DictionaryScan {
        std::size_t closingIndex = 0;
        std::map<std::string, std::pair<std::size_t, std::size_t>> entries;
    };
    static std::optional<DictionaryScan> topLevelDictionary(std::string_view body);

  private:
    std::optional<std::string> objectBody(std::int64_t number, std::int64_t generation) const;
    std::optional<std::size_t> xrefOffsetOf(std::int64_t number) const;

    std::string m_source;
    std::int64_t m_rootNumber = 0;
    std::int64_t m_rootGeneration = 0;
    std::int64_t m_size = 0;
    std::int64_t m_previousXrefOffset = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> m_info;
    std::string m_rootBody;
    // Object number to file offset, newest revision winning.
    std::map<std::int64_t, std::size_t> m_offsets;
};

} // namespace orvane
