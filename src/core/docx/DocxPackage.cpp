/*
 * Loads a DOCX archive into memory, writes it out again and follows relationships between its
 * parts. Reading fills two structures that belong together: `entries` holds the data by name, and
 * `order` holds the sequence that writing follows. A part is written only if its name is in both.
 * Relationship lookup reads the loaded entries alone and changes nothing.
 */
#include "core/docx/DocxPackage.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/KeptBytesBudget.h"
#include "core/docx/detail/DocxMarkup.h"

namespace orvane {

namespace {

// What a package keeps may add up to this many times the archive's size, plus an allowance.
constexpr std::size_t keptBytesPerArchiveByte = 64;
// With both limits, an archive of 100,000 bytes may keep 6,400,000 + 16,777,216 = 23,177,216
// bytes, if the absolute cap allows it.
constexpr std::size_t keptBytesAllowance = 16'777'216;
// A map node and the records of an entry's strings.
constexpr std::size_t entryRecordBytes = 64 + 3 * sizeof(std::string);

} // namespace

namespace DocxZip {
const Zip::Words words{"OrvaneAIForms.DocxZip", "DOCX", "A"};
}

DocxPackage DocxPackage::read(const std::filesystem::path& url)
{
    return fromArchive(FileIO::readFile(url));
}

DocxPackage DocxPackage::fromArchive(std::string_view archive)
{
    const Zip::Reader reader(archive, DocxZip::words);
    // Everything kept is charged before it is inflated: an entry's declared size (the reader stops
    // an entry that passes it) and its name, kept twice. A small file whose entries inflate to
    // hundreds of megabytes within the archive limits is refused, not kept.
    KeptBytesBudget budget(archive.size(), keptBytesPerArchiveByte, keptBytesAllowance);
    DocxPackage package;
    for (const Zip::Entry& entry : reader.entries()) {
        const std::uint64_t declared = entry.uncompressedSize;
        // The cap is tested first so that the cast to `std::size_t` cannot cut off a huge 64-bit
        // size and charge too little. The name counts three times because it is stored as the map
        // key, in the `Entry` and in `order`.
        if (declared > KeptBytesBudget::absoluteCap ||
            !budget.tryCharge(static_cast<std::size_t>(declared) + 3 * entry.name.size() +
                              entryRecordBytes)) {
            throw Error(DocxZip::words.domain, 1,
                        budget.isCapped()
                            ? "The DOCX entries add up to more than " +
                                  std::to_string(KeptBytesBudget::absoluteCap / 1'048'576) + " MB."
                            : "The DOCX entries add up to more than " +
                                  std::to_string(keptBytesPerArchiveByte) +
                                  " times the file\u2019s size.");
        }
        package.order.push_back(entry.name);
        package.entries.insert_or_assign(entry.name, Entry{entry.name, reader.read(entry)});
    }
    return package;
}

std::string DocxPackage::serializedData() const
{
    std::vector<Zip::WriteEntry> written;
    written.reserve(order.size());
    // A name listed twice is written twice with the same data. A name whose entry was erased is
    // skipped, and an entry added to the map without its name in `order` is left out.
    for (const std::string& name : order) {
        const auto found = entries.find(name);
        if (found != entries.end()) {
            written.push_back({name, found->second.data, Zip::Method::stored, std::nullopt});
        }
    }
    return Zip::write(written, DocxZip::words);
}

std::optional<std::string> DocxPackage::relatedPart(std::string_view source,
                                                    std::string_view typeSuffix) const
{
    using namespace DocxFormEngine::detail;
    // For "word/document.xml" the folder is "word/" and the relationships are in
    // "word/_rels/document.xml.rels"; for an empty source the name becomes "_rels/.rels".
    const std::size_t slash = source.rfind('/');
    const std::string folder(slash == std::string_view::npos ? "" : source.substr(0, slash + 1));
    const std::string relsName =
        folder + "_rels/" +
        std::string(slash == std::string_view::npos ? source : source.substr(slash + 1)) + ".rels";
    const auto rels = entries.find(relsName);
    if (rels == entries.end()) {
        return std::nullopt;
    }
    const std::string_view markup = rels->second.data;
    for (std::size_t at = findStartTag(markup, "<Relationship", 0); at != std::string_view::npos;
         at = findStartTag(markup, "<Relationship", at + 1)) {
        const std::size_t tagEnd = markup.find('>', at);
        // Cut to this one tag, so that an attribute it lacks is not taken from a later
        // relationship.
        const std::string_view tag = markup.substr(
            at, tagEnd == std::string_view::npos ? std::string_view::npos : tagEnd + 1 - at);
        const auto type = firstAttribute({"Relationship"}, "Type", tag);
        const auto target = firstAttribute({"Relationship"}, "Target", tag);
        const auto mode = firstAttribute({"Relationship"}, "TargetMode", tag);
        // A relationship without a TargetMode counts as internal. An external target lies outside
        // the package, so no entry can match it.
        if (!type || !target || !type->ends_with(typeSuffix) || (mode && *mode == "External")) {
            continue;
        }
        // "/word/document2.xml" names the entry from the root; anything else is relative.
        std::vector<std::string> parts;
        // From "word/document.xml", the target "../customXml/item1.xml" gives
        // "word/../customXml/item1.xml"; the ".." removes "word" and leaves "customXml/item1.xml".
        const std::string path = target->starts_with('/') ? target->substr(1) : folder + *target;
        std::size_t from = 0;
        while (from <= path.size()) {
            // Without another slash the segment ends at the path's end, and `from` then becomes
            // size + 1, which ends the loop.
            const std::size_t next = std::min(path.find('/', from), path.size());
            const std::string part = path.substr(from, next - from);
            if (part == "..") {
                // A ".." at the root has nothing to remove and is ignored.
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            from = next + 1;
        }
        std::string name;
        for (const std::string& part : parts) {
            name += (name.empty() ? "" : "/") + part;
        }
        // A target that names no entry does not end the search; a later matching relationship may
        // still supply the part.
        if (entries.contains(name)) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace orvane
