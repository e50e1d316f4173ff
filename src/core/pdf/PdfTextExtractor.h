#pragma once

#include "core/pdf/PdfGeometry.h"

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

// How much of one page its text reading takes in. A real form's page stays far below each limit;
// what passes one is left out of the page's text (see leftOutText), so that a hostile page costs
// seconds at most and bounded memory.
struct PdfTextLimits {
    // The page's content streams and form XObjects, decoded, counted for every listing.
    static constexpr std::size_t contentBytes = 8 * 1024 * 1024;
    // Every other stream the page uses (fonts' programs and maps, functions), decoded.
    static constexpr std::size_t streamBytes = 32 * 1024 * 1024;
    // The streams of the fonts the page's resources list, counted for every listing: each one is
    // read whole, with its map, wherever it is listed.
    static constexpr std::size_t fontBytes = 32 * 1024 * 1024;
    // Fonts the page's resources list, together.
    static constexpr std::size_t fonts = 500;
    // Entries of one dictionary.
    static constexpr std::size_t dictionaryEntries = 10'000;
    // Items of the arrays the page uses, together.
    static constexpr std::size_t arrayItems = 100'000;
    // Saved graphics states (q), and marked content, nested in one content stream.
    static constexpr std::size_t nesting = 1'000;
    // What a reader goes through to draw the page: its content, each form XObject's content every
    // time it is drawn, a fixed cost for every draw, and every inline image's declared data.
    static constexpr std::size_t drawnBytes = 32 * 1024 * 1024;
    static constexpr std::size_t drawCost = 2'048;
    // Every text shown (Tj, TJ, ', ") costs as much again: a reader lays out every character of a
    // page at once when the drawing ends, past any deadline it checks while drawing. 52,000 shows
    // fill the budget; a dense real page has a few thousand.
    static constexpr std::size_t showCost = 640;
    // Runs of text apart from each other (a character that does not follow the one before on its
    // line starts one): a reader lays them out in time that grows with their square, about half a
    // second at this count for runs scattered over a page. The official forms' pages hold under
    // 200.
    static constexpr std::size_t textRuns = 1'500;
    // Characters laid out. A reader keeps every one, overlapping ones as words of their own at
    // about 1.5 KB each, and one text shown may hold millions: 8 MB of letters shown in one place
    // took a minute and 11 GB. A dense real page holds a few thousand.
    static constexpr std::size_t characters = 100'000;
    // Annotations drawn from their appearances. Pages of comments hold a few hundred.
    static constexpr int annotations = 1'000;
    // Fonts a reader loads to draw the page: those its resources list, and those a form's or an
    // appearance's own resources list every time it is drawn. It matches each font it loads
    // against all it loaded before: a form with one font drawn 10,000 times took 3.8 s, past the
    // deadline, which it does not check there.
    static constexpr std::size_t fontLoads = 1'500;
    // Character codes the ToUnicode maps of the page's fonts map, counted for every listing.
    static constexpr std::size_t mappedCodes = 262'144;
    // Character codes the embedded encoding CMaps of the page's fonts (and those they use) map,
    // counted for every listing: sixty-four fonts of every two-byte code, 32 MB to a reader.
    static constexpr std::size_t encodedCodes = 4'194'304;
    // Values of the tables and programs of the functions a reader parses whole (colour spaces'
    // tint transforms, transfer functions), eight bytes each, counted for every listing.
    static constexpr std::size_t tableValues = 16'000'000;
    // The processor time one page's reading may take on its thread, its copy included: the reader
    // checks it while it draws, so work no other limit counts ends here too, with the text read
    // before it. Processor time, not the clock, so that a busy machine does not cut a real page
    // short: the official forms' slowest page takes under a fifth of it.
    static constexpr std::chrono::milliseconds readingTime{1'000};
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
