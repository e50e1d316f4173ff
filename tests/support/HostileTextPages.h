#pragma once

// One-page PDFs that cost a page-text reader far more than their size, or that read differently
// by different paths, each with the text a reader must still find on it.

#include <string>
#include <vector>

namespace orvane::test {

struct HostileTextPage {
    std::string name;
    std::string bytes;
    // Words the page's text holds however the rest of it is read.
    std::vector<std::string> shown;
    // Whether a bounded reader must leave part of the page out.
    bool passesLimits = false;
    // Words drawn where no one sees them, which the page's text never holds.
    std::vector<std::string> unseen = {};
};

// Every hostile page below, and those whose cost lies in the reader's own work (workPages).
std::vector<HostileTextPage> hostileTextPages();

// Pages small in bytes that keep a text reader drawing: shadings, soft masks, annotations whose
// appearances the reader must make, vast numbers of text operators, a font map that uses itself.
std::vector<HostileTextPage> hostileWorkPages();

// Pages whose functions (a text colour's tint transform, a transfer function, a shading's) list
// the same function again and again: 16 listings on each of 6 levels, 16.7 million functions to a
// reader that parses each listing anew, in 3 KB. The pages whose text a reader parses them for
// hold no word it must find.
std::vector<HostileTextPage> functionFanOutPages();

// The objects, from `first` on, of such a function of `outputs` values; `first` is its top.
std::vector<std::string> functionFanOut(int first, int outputs);

// A closed path of `segments` lines between scattered points of a Letter page, as content.
std::string scatteredPolygon(std::size_t segments);

// A Letter page shaded in one operator: mid-grey by a calculator program of `work` operators
// run for every pixel, over the page or in a mesh of two triangles; or by a mesh of `work`
// triangles over the page coloured black, grey and white at their corners; or by `work` Coons
// patches over the page coloured black and white at alternate corners. A black square at the
// lower left corner and the text "Visible" are drawn after it.
enum class PageShading { functionProgram, meshProgram, meshCornerColours, patchCornerColours };
std::string pageShadedBy(PageShading kind, std::size_t work);

// A Letter page showing a black square at its lower left corner and the text "Visible", then
// forms nested `depth` deep, each a page-sized knockout group (which poppler always makes)
// filling a grey rectangle.
std::string pageOfNestedGroups(std::size_t depth);

// A one-page form with one text field whose page lists a content stream that inflates to
// `mebibytes` MiB after the text "Visible".
std::string formWithInflatingContent(std::size_t mebibytes);

} // namespace orvane::test
