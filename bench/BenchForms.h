#pragma once

// Forms shaped like the real ones that are slow to open, for the opening and scanning benches.

#include <string>

class QPDF;

namespace orvane::bench {

// The document written with its streams compressed and a fixed /ID, optionally with object
// streams.
std::string written(QPDF& pdf, bool objectStreams = false);

// 6 pages, 300 fields, a heading and instructions in two whole embedded fonts and a photo-like
// image on every page: about 2 MB.
std::string realSizedForm();
// One page and one text field whose page resources carry whole embedded fonts, as some form
// makers leave them: about 0.7 MB, nearly all of it fonts.
std::string fontHeavyOnePageForm();
// 3 pages and 300 fields with every object that can be in an object stream, in one.
std::string objectStreamForm();
// 2 pages and 20 fields under densely printed pages: about 1.5 MB of page content.
std::string largeContentForm();

} // namespace orvane::bench
