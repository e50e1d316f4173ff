#pragma once

// PDF files written object by object, for tests that need syntax no writer would produce:
// damaged objects, hostile sizes, objects in places they should not be.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace orvane::test {

// A file of the objects, numbered from 1 in order (the first is the catalog), with a correct
// cross-reference table.
std::string handWrittenPdf(const std::vector<std::string>& objects);

// The same with the objects whose numbers `inObjectStream` lists stored in one object stream,
// which takes the number after the last object, and a cross-reference stream after it. A
// flated object stream keeps a file of vast objects small.
std::string handWrittenPdfWithObjectStream(const std::vector<std::string>& objects,
                                           const std::set<std::size_t>& inObjectStream,
                                           bool isFlated = false);

// A stream object with /Length and the given other dictionary entries.
std::string streamObject(const std::string& entries, const std::string& data);

// The data as /FlateDecode reads it.
std::string flated(const std::string& data);

// zlib data, as /FlateDecode reads it, that inflates to `mebibytes` MiB of zero bytes (white space
// to every PDF reader), made without holding them: about 1 KB per MiB.
std::string flateZeros(std::size_t mebibytes);

} // namespace orvane::test
