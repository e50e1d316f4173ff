#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Zip.h"

namespace orvane {

// Every entry of a DOCX file, uncompressed, in the order the archive listed them.
struct DocxPackage {
    struct Entry {
        std::string name;
        std::string data;
        bool operator==(const Entry&) const = default;
    };

    std::map<std::string, Entry> entries;
    // One name per central-directory record; a repeated name keeps the last record's data.
    std::vector<std::string> order;

    bool operator==(const DocxPackage&) const = default;

    // Throws the file error of FileIO, or orvane::Error of domain "OrvaneAIForms.DocxZip".
    static DocxPackage read(const std::filesystem::path& url);
    static DocxPackage fromArchive(std::string_view archive);
    // Every entry stored (uncompressed), in order.
    std::string serializedData() const;
    // The entry that the first internal relationship of `source` ("" for the package's own
    // _rels/.rels) whose type ends with `typeSuffix` names, resolved against `source`'s folder;
    // none without such a relationship or entry.
    std::optional<std::string> relatedPart(std::string_view source,
                                           std::string_view typeSuffix) const;
};

namespace DocxZip {
extern const Zip::Words words;
}

} // namespace orvane
