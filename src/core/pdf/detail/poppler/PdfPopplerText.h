#pragma once

// Internal to the PDF layer: poppler's text of a one-page document, read under a deadline that
// poppler checks itself while it draws, so that no content, however it is made, keeps a reader
// past its time.

#include "core/pdf/detail/poppler/PdfWorkDeadline.h"

#include <string>
#include <vector>

namespace orvane::pdf::detail {

// A word as poppler finds it, its box in display space (top-left origin).
struct PopplerWord {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool hasSpaceAfter = false;
};

struct PopplerPageText {
    // The page's text in its physical layout, as poppler-cpp's page text gives it.
    std::string text;
    // The words in reading order, as poppler-cpp's text list gives them.
    std::vector<PopplerWord> words;
    // False when the deadline ended a reading or its runs of text passed PdfTextLimits::textRuns:
    // the text and words are what was read before.
    bool isWhole = true;
};

// Reads the first page of `bytes`; the first reading may take until half the time left before
// `deadline`, the second until the deadline. Throws Error damaged when poppler cannot read the
// bytes. setUpPoppler must have run.
PopplerPageText readPopplerPageText(const std::string& bytes, WorkDeadline& deadline);

} // namespace orvane::pdf::detail
