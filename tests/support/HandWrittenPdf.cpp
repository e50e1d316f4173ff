#include "support/HandWrittenPdf.h"

#include "support/ZipFixtureBuilder.h"

#include "core/pdf/PdfFileUpdate.h"

#include <cstdint>
#include <stdexcept>

#include <zlib.h>

namespace orvane::test {
namespace {

std::string objectText(std::size_t number, const std::string& body)
{
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// A cross-reference stream field of `width` bytes, most significant first.
std::string bigEndian(std::size_t value, int width)
{
    std::string out(static_cast<std::size_t>(width), '\0');
    for (int i = width - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return out;
}

} // namespace

std::string handWrittenPdf(const std::vector<std::string>& objects)
{
    std::vector<PdfFileUpdate::WrittenObject> numbered;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        numbered.push_back({static_cast<std::int64_t>(i + 1), objects[i]});
    }
    return PdfFileUpdate::wholeFile("%PDF-1.7\n", numbered,
                                    "/Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R");
}

std::string handWrittenPdfWithObjectStream(const std::vector<std::string>& objects,
                                           const std::set<std::size_t>& inObjectStream,
                                           bool isFlated)
{
    const std::size_t objectStream = objects.size() + 1;
    const std::size_t xrefStream = objects.size() + 2;
    std::string out = "%PDF-1.7\n";
    // Per object: type 1 with its offset, or type 2 with its index in the object stream.
    std::vector<std::pair<int, std::size_t>> entries;
    std::string header;
    std::string stored;
    std::size_t index = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::size_t number = i + 1;
        if (inObjectStream.contains(number)) {
            header += std::to_string(number) + " " + std::to_string(stored.size()) + " ";
            stored += objects[i] + "\n";
            entries.emplace_back(2, index++);
        } else {
            entries.emplace_back(1, out.size());
            out += objectText(number, objects[i]);
        }
    }
    entries.emplace_back(1, out.size());
    out += objectText(objectStream,
                      streamObject("/Type /ObjStm /N " + std::to_string(index) + " /First " +
                                       std::to_string(header.size()) +
                                       (isFlated ? " /Filter /FlateDecode" : ""),
                                   isFlated ? flated(header + stored) : header + stored));
    entries.emplace_back(1, out.size());
    std::string table = bigEndian(0, 1) + bigEndian(0, 4) + bigEndian(65535, 2);
    for (const auto& [type, value] : entries) {
        table += bigEndian(static_cast<std::size_t>(type), 1) +
                 (type == 2 ? bigEndian(objectStream, 4) + bigEndian(value, 2)
                            : bigEndian(value, 4) + bigEndian(0, 2));
    }
    const std::size_t xref = out.size();
    out +=
        objectText(xrefStream, streamObject("/Type /XRef /Size " + std::to_string(xrefStream + 1) +
                                                " /W [1 4 2] /Root 1 0 R",
                                            table));
    return out + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string streamObject(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

std::string flated(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

std::string flateZeros(std::size_t mebibytes)
{
    // The Adler-32 of n zero bytes: its sum of bytes stays 1, its sum of sums is n.
    const std::uint64_t sumOfSums = (static_cast<std::uint64_t>(mebibytes) << 20) % 65521;
    const std::uint32_t adler = static_cast<std::uint32_t>(sumOfSums << 16 | 1);
    return std::string("\x78\xda", 2) + zeroBombStream(mebibytes) + bigEndian(adler, 4);
}

} // namespace orvane::test
