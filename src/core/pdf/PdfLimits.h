#pragma once

// Every bound the PDF layer keeps against what a file may hold or cost, in one place: sizes,
// depths, counts and deadlines. A real form stays far below each; what passes one is left out,
// cut short or refused where the bound is used.

#include <chrono>
#include <cstddef>

namespace orvane {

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

// How much one drawing of a page may take.
struct PdfDrawingLimits {
    // Images larger than this are refused before anything is allocated.
    static constexpr long long maxPixelCount = 100'000'000;
    // The processor time one drawing may take: a fixed part and a part for every million pixels.
    // poppler checks it while it draws, so a page that holds more work than that ends there, cut
    // short (PdfRasterImage::isWhole), whatever the work is. The official forms' slowest page
    // takes about a second at 288 dpi (7.8 million pixels).
    static constexpr std::chrono::milliseconds drawingTime{2'000};
    static constexpr std::chrono::milliseconds drawingTimePerMegapixel{250};
};

// What one reading of a document's widgets may keep: their names, values and options, counted
// for every widget. A long name or value shared by reference by thousands of widgets is kept once
// per widget, so the bound is on bytes, not on names; a real form keeps a few hundred kilobytes.
struct PdfWidgetLimits {
    // Bytes kept per byte of the document, with a floor for small files and an absolute cap.
    static constexpr std::size_t keptPerDocumentByte = 16;
    static constexpr std::size_t minimumKeptBytes = 16 * 1024 * 1024;
    static constexpr std::size_t maximumKeptBytes = 512 * 1024 * 1024;

    static std::size_t keptBytes(std::size_t documentBytes);
};

} // namespace orvane

namespace orvane::pdf::detail {

// Objects and the file

// "%PDF-" must appear within this many leading bytes.
inline constexpr std::size_t headerSearchLength = 1024;
// qpdf lists pages by recursing through the page tree, one stack frame per level: a tree nested
// some ten thousand levels deep overflows the stack. Real trees are a handful of levels deep.
inline constexpr std::size_t maxPageTreeDepth = 1000;
// Every reader shows a page that the page tree lists twice twice over (qpdf gives each listing a
// copy of its own), and some files do list a page, often a blank one, many times. A small file
// whose tree repeats a page with its annotations thousands of times is hostile: it opens as tens
// of thousands of pages whose widgets are all read again. Repeats are allowed up to this cost:
// one per repeated page plus one per annotation on it.
inline constexpr std::size_t maxRepeatedPageCost = 10'000;
// Bounds the comparison of a written copy, so that a damaged field tree cannot make it costly.
inline constexpr std::size_t maxComparedStrings = 200'000;
// Outline items nested deeper than this are left out.
inline constexpr int maxOutlineDepth = 64;
// Nodes of the embedded files' name tree nested deeper than this are left out.
inline constexpr int maxNameTreeDepth = 64;
// Decoding an attachment stops past this many bytes, so a small compressed stream cannot fill
// memory; it equals the system's limit for all attachments of a document together.
inline constexpr std::size_t maxAttachmentBytes = 209'715'200;
// A date layout call is a line; a script that decodes past this is no such call, and is not
// decoded further (its stored length says nothing of its decoded one).
inline constexpr std::size_t longestScript = 16384;
// Saved graphics states nested deeper than any real page uses; past it, saves are only counted
// so that the matching restores still pair up.
inline constexpr std::size_t maximumSavedStates = 256;
// The largest page side PDF readers accept, in points.
inline constexpr double maximumPageSide = 14400;
// Nested arrays deeper than this come back as none, which also ends reference loops.
inline constexpr int maxValueDepth = 32;
// Object streams a file may have decoded, together: a floor and a share of the file's own bytes.
inline constexpr std::size_t objectStreamFloorBytes = std::size_t{4} << 20;
inline constexpr std::size_t objectStreamBytesPerFileByte = 8;
// Field trees nested deeper than this are treated as damaged, cut at that depth when copied, and
// left out of what poppler reads: poppler walks them recursively, down through /Kids and up
// through /Parent, and reads the ancestors again on every level; a tree a thousand levels deep
// takes seconds, three thousand half a minute, and deeper ones overflow the stack.
inline constexpr std::size_t maxFieldDepth = 64;

// Copies of objects between documents

// Dictionaries and arrays nested deeper than this are left out of a copy.
inline constexpr int maxCopyNesting = 100;
// The items any source may have copied: far more than any real page holds (a dense form's page
// graph is some 30,000, a merge copies each source's pages with one copier), and some 0.6 s and
// 200 MB to copy at most.
inline constexpr std::size_t maxCopiedItems = 500'000;
// The decoded bytes read to learn the names a page's content uses.
inline constexpr std::size_t usedNamesLimit = 64u << 20;

// What poppler would spend

// The most an image may decode to: a colour JPEG 2000 scan of a Letter page at 600 dpi.
inline constexpr double maxDecodedImageBytes = 448.0 * 1024 * 1024;
// The deepest nesting of a calculator program's blocks counted; deeper programs count as past
// their limit.
inline constexpr int deepestBlock = 100;
// Stitched function parts nested deeper than any real function are counted as past the limit.
inline constexpr int deepestPart = 64;

// poppler's reading of a file

// poppler refuses, as malformed, a page that lists more annotations than this.
inline constexpr int maxPopplerPageAnnotations = 10'000;
// poppler reads a field's inherited entries (type, flags, appearance, value) by parsing each of
// its ancestors again, entry by entry: a parent of 1,000 widget kids took 4 s before its first
// page drew and 4,000 over a minute; a long name on the parent costs as much by its bytes. What
// it parses grows with the size of the ancestors of every field, summed; past this bound the copy
// leaves the form out as for trees too deep.
inline constexpr std::size_t maxInheritedReading = 250'000;
// poppler finds the field of each widget a page lists by going through all the form's fields: a
// page of 10,000 widgets, each a field, took 7 s before it drew. Past this many widgets on one
// page times fields, the copy leaves the form out too.
inline constexpr std::size_t maxWidgetSearch = 4'000'000;
// poppler finds the page an annotation names (/P) by walking the page list from its start: for
// every widget of the form when a page is first drawn, and for every annotation of the drawn page.
// A form of 50,000 pages with a field on each took 47 s to draw its first page. Past this many
// such names times pages, the copy leaves the names out: a page draws the annotations it lists
// whichever page they name.
inline constexpr std::size_t maxPageLookups = 1'000'000;
// The bytes read for the size an image declares. A JPEG or JPEG 2000 declares its size in its
// first bytes, after any metadata; a JBIG2 stream in its segments' headers throughout, and a
// page's segments take a few hundred kilobytes.
inline constexpr std::size_t headBytes = std::size_t{1} << 20;
inline constexpr std::size_t segmentBytes = std::size_t{16} << 20;

// poppler's drawing of a page

// Two million tiles are a Letter page's pixels at 144 dpi; splash takes about half a second over
// them. One by one, the tiles past the deadline cost about a second at the other count.
inline constexpr double maxPatternTiles = 2'000'000;
inline constexpr double maxTilesDrawnOneByOne = 100'000;
// Text shown in a clipping mode joins one clip made when the text object ends, after any
// deadline check: 400,000 letters in one took 47 s and 1.8 GB. Past this many glyphs in one text
// object the drawing ends.
inline constexpr int maxClippingGlyphs = 1'000;
// Five page-sized groups at 288 dpi, about 200 MB in colour; twenty at 144 dpi.
inline constexpr double maxGroupPixels = 40'000'000;
// About 64 MB; a page-sized clip at 288 dpi makes 25,000.
inline constexpr double maxClipCrossings = 4'000'000;

// Page workers

// A request holds a document, which the program has already read within its own budgets.
inline constexpr std::size_t maxPageWorkRequestBytes = std::size_t{4} << 30;
// A reply holds a page's text and words; the worker's memory cap bounds them well below this.
inline constexpr std::size_t maxPageWorkReplyBytes = std::size_t{512} << 20;
// The address space a worker may take.
inline constexpr std::size_t pageWorkerMemory = std::size_t{512} << 20;

// Page text

// A JPEG's frame lies in its first bytes, after its metadata.
inline constexpr std::size_t codedHeadBytes = std::size_t{1} << 16;
// A font reaches its streams within a few levels: font, descendants, descendant, descriptor.
inline constexpr int fontDepth = 4;

} // namespace orvane::pdf::detail
