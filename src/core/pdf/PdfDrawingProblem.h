#pragma once

#include <string>
#include <string_view>

namespace orvane {

// A widget whose value the drawing could not show whole, addressed as PdfWidgetValue addresses
// widgets (page index, position in the page's /Annots).
struct PdfDrawingProblem {
    int pageIndex = 0;
    int annotationIndex = 0;
    // Characters no installed font has, each once, in the order met: the PDF shows a blank gap
    // where each stands.
    std::u32string undrawableCharacters;
    // The value does not fit its box even at the smallest size the drawing allows, so the PDF
    // shows it cut off.
    bool isCutOff = false;

    bool operator==(const PdfDrawingProblem&) const = default;
};

// Characters named by code point ("U+00E9, U+1F600"), the first five of them, then "…": the
// window's own font may lack them too.
std::string codePointList(std::u32string_view characters);

// Appends the characters the list does not hold yet, in their order.
void addCharactersOnce(std::u32string& list, std::u32string_view characters);

} // namespace orvane
