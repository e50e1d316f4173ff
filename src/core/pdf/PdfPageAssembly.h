#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class PdfDocument;

// Page-level rewriting of documents. Every function leaves its input documents unchanged and
// returns the bytes of a new, unencrypted PDF for the caller to open. Copied pages keep their
// widgets: their form fields move into the new document's interactive form, and a field whose
// full name is already taken there is renamed by a suffix, so no two sources' fields merge into
// one. A page is copied whole or not at all: when a page to copy has objects nested deeper, or more
// of them, than the object copier takes, the call throws Error tooLargeToCopy and returns no
// document with that page cut short. Throws Error locked for a locked input, cannotSerialize when
// the PDF library fails.
namespace PdfPageAssembly {

// Pages of one document to copy, in the order given (indices out of range are skipped), with an
// optional outline item that goes to the first copied page.
struct Part {
    const PdfDocument* document = nullptr;
    std::vector<int> pageIndices;
    std::optional<std::string> bookmarkTitle;
};

// A new document of the parts' pages in order. With any bookmark title the new document gets an
// open outline with one top-level item per titled part that contributed a page; otherwise it has
// no outline.
std::string assemble(std::span<const Part> parts);

// The document with copies of the source's pages inserted as one block before the target page
// at `index` (the page count appends).
std::string insertPages(const PdfDocument& target, const PdfDocument& source,
                        std::span<const int> sourcePages, int index);

// The document with each listed page's /Rotate set on the page itself (overriding an inherited
// value) to the given clockwise degrees.
std::string setRotations(const PdfDocument& document,
                         std::span<const std::pair<int, int>> pageRotations);

// The document without the listed pages; their widgets leave the interactive form.
std::string removePages(const PdfDocument& document, std::span<const int> pageIndices);

// The document with an empty page of the given size inserted before `index`.
std::string insertBlankPage(const PdfDocument& document, int index, double width, double height);

// False for a locked document and for an encrypted one whose permissions deny page assembly.
bool allowsPageAssembly(const PdfDocument& document);

} // namespace PdfPageAssembly
} // namespace orvane
