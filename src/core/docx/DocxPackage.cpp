#include "core/docx/DocxPackage.h"

#include "core/common/FileIO.h"

namespace orvane {

namespace DocxZip {
const Zip::Words words{"OrvaneAIForms.DocxZip", "DOCX", "A"};
}

DocxPackage DocxPackage::read(const std::filesystem::path& url)
{
    return fromArchive(FileIO::readFile(url));
}

DocxPackage DocxPackage::fromArchive(std::string_view archive)
{
    DocxPackage package;
    for (Zip::Record& record : Zip::readAll(archive, DocxZip::words)) {
        package.order.push_back(record.name);
        const std::string name = record.name;
        package.entries.insert_or_assign(name,
                                         Entry{std::move(record.name), std::move(record.data)});
    }
    return package;
}

std::string DocxPackage::serializedData() const
{
    std::vector<Zip::WriteEntry> written;
    written.reserve(order.size());
    for (const std::string& name : order) {
        const auto found = entries.find(name);
        if (found != entries.end()) {
            written.push_back({name, found->second.data, Zip::Method::stored, std::nullopt});
        }
    }
    return Zip::write(written, DocxZip::words);
}

} // namespace orvane
