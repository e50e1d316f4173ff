#pragma once

#include "core/pdf/PdfGeometry.h"

#include <string>

namespace orvane {

// A text drawn on top of a page when a document is flattened: one line from a baseline origin,
// neither wrapped nor clipped, in Helvetica (or, for characters it lacks, a font that has them).
struct PdfOverlayText {
    // Items for a page the document does not have are left out.
    int pageIndex = 0;
    // Drawn exactly as given.
    std::string text;
    // The left end of the baseline, in page space.
    PdfPoint baselineOrigin;
    // Points.
    double fontSize = 12;
    // 0 is black, 1 white.
    double grayLevel = 0.02;

    bool operator==(const PdfOverlayText&) const = default;
};

} // namespace orvane
