#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// PDF objects written as text with their classic cross-reference section, trailer and startxref:
// after the bytes of a file by the writers that add to one without rewriting it, or as the
// smallest whole files.
namespace PdfFileUpdate {

struct WrittenObject {
    std::int64_t number = 0;
    std::string body;
};

// `file` followed by the objects (generation 0, in the order given) and a section listing each
// in a subsection of its own, in ascending number. `trailerEntries` is the trailer dictionary's
// content, /Prev included. A file not ending in a line feed gets one first.
std::string appendedUpdate(std::string file, std::span<const WrittenObject> objects,
                           std::string_view trailerEntries);

// `header` followed by the objects, which must be numbered from 1 up without a gap, and one
// subsection that starts with object 0 as the head of the free list.
std::string wholeFile(std::string_view header, std::span<const WrittenObject> objects,
                      std::string_view trailerEntries);

} // namespace PdfFileUpdate

} // namespace orvane
