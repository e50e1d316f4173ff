/*
 * Builds PDF text by concatenation: a starting text, the numbered objects, then a cross-reference
 * table, trailer and startxref. Both public functions run the same routine and differ in one flag,
 * which picks a table of separate one-object subsections for an update or a single run from object
 * 0 for a whole file. Offsets are counted from the start of the returned string, so it must be the
 * file from its first byte.
 */
#include "core/pdf/PdfFileUpdate.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace orvane::PdfFileUpdate {

namespace {

// Every entry must be exactly 20 bytes, since readers find entries by multiplication; the space
// before the line feed makes up the two-byte line end.
std::string entryLine(std::size_t offset, int generation, char type)
{
    char line[32];
    std::snprintf(line, sizeof line, "%010zu %05d %c \n", offset, generation, type);
    return line;
}

std::string written(std::string file, std::span<const WrittenObject> objects,
                    std::string_view trailerEntries, bool isWholeFile)
{
    if (file.empty() || file.back() != '\n') {
        file += '\n';
    }
    std::vector<std::pair<std::int64_t, std::size_t>> offsets;
    for (const WrittenObject& object : objects) {
        // The offset is taken before the object is appended, so it points at its number: after a
        // 9-byte header ending in a line feed, the first object is at 9.
        offsets.emplace_back(object.number, file.size());
        file += std::to_string(object.number) + " 0 obj\n" + object.body + "\nendobj\n";
    }
    std::ranges::sort(offsets);
    const std::size_t xref = file.size();
    file += "xref\n";
    if (isWholeFile) {
        // The count includes object 0, so three objects give "0 4".
        file += "0 " + std::to_string(offsets.size() + 1) + "\n" + entryLine(0, 65535, 'f');
    }
    for (const auto& [number, offset] : offsets) {
        if (!isWholeFile) {
            file += std::to_string(number) + " 1\n";
        }
        file += entryLine(offset, 0, 'n');
    }
    file += "trailer\n<< " + std::string(trailerEntries) + " >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}

} // namespace

std::string appendedUpdate(std::string file, std::span<const WrittenObject> objects,
                           std::string_view trailerEntries)
{
    return written(std::move(file), objects, trailerEntries, false);
}

std::string wholeFile(std::string_view header, std::span<const WrittenObject> objects,
                      std::string_view trailerEntries)
{
    return written(std::string(header), objects, trailerEntries, true);
}

} // namespace orvane::PdfFileUpdate
