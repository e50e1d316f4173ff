#pragma once

#include "core/pdf/PdfGeometry.h"
#include "core/pdf/PdfLimits.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class PdfDocument;

// A word of page text with its box in page space (lower-left origin, the media box's own origin
// included), so that it lines up with widget rectangles and content-stream coordinates.
struct PdfTextWord {
    std::string text;
    PdfRect bounds;
    bool hasSpaceAfter = false;

    bool operator==(const PdfTextWord&) const = default;
};

// Words that follow each other closely on one row, in reading order. Text further right on the
// same row (more than twice the text height away) starts a line of its own.
struct PdfTextLine {
    // The words joined, with a space where a word has one after it.
    std::string text;
    PdfRect bounds;
    std::vector<PdfTextWord> words;

    bool operator==(const PdfTextLine&) const = default;
};

// The text drawn by the pages' content. Widget annotations are left out, so field values never
// count as page text; other annotations' appearances are included. Each page is read through a
// copy of that page alone, within PdfTextLimits, so that every way of reading a page gives the same
// text. Works on its own copies: once made it no longer needs the PdfDocument, but it is not safe
// to share between threads.
class PdfTextExtractor {
  public:
    // Throws Error locked while the document is locked, damaged when it cannot be read.
    explicit PdfTextExtractor(const PdfDocument& document);
    PdfTextExtractor(PdfTextExtractor&&) noexcept;
    PdfTextExtractor& operator=(PdfTextExtractor&&) noexcept;
    ~PdfTextExtractor();

    // The text of one page as text(pageIndex) gives it, reading that page alone, so that a long
    // document costs no more than a short one. The document keeps the answer until it is changed,
    // so asking again is free. "" for a page index out of range. Throws Error locked while the
    // document is locked, damaged when the page cannot be read.
    static std::string pageText(const PdfDocument& document, int pageIndex);
    // The lines of one page as lines(pageIndex) gives them, kept with pageText's answer: both come
    // from one reading of the page. Empty for a page index out of range; throws as pageText.
    static std::vector<PdfTextLine> pageLines(const PdfDocument& document, int pageIndex);
    // Whether a page text the document keeps from pageText left part of its page out, past
    // PdfTextLimits.
    static bool leftOutText(const PdfDocument& document);

    int pageCount() const;
    // The page's text in reading order with line breaks; "" for a page index out of range.
    std::string text(int pageIndex) const;
    // Empty for a page index out of range.
    std::vector<PdfTextWord> words(int pageIndex) const;
    std::vector<PdfTextLine> lines(int pageIndex) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace orvane
