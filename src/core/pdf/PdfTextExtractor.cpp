#include "core/pdf/PdfTextExtractor.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/pagetext/PdfPageTextCopy.h"

#include <algorithm>
#include <map>

namespace orvane {

namespace {

// A page's text and its lines, read together once for the document: reading them from one copy
// of the page costs one copy, where the copy is most of a page's reading.
struct KeptPageText {
    std::string text;
    std::vector<PdfTextLine> lines;
    // False when part of the page passed the reading limits and was left out.
    bool isComplete = true;
};

// Page text by page index, read once; dropped whenever someone gets write access.
struct KeptPageTexts final : pdf::detail::PdfDocumentState {
    std::map<int, KeptPageText> pages;

    void documentChanged() override { pages.clear(); }
};

PdfRect unite(const PdfRect& a, const PdfRect& b)
{
    return PdfRect::fromCorners(std::min(a.minX(), b.minX()), std::min(a.minY(), b.minY()),
                                std::max(a.maxX(), b.maxX()), std::max(a.maxY(), b.maxY()));
}

// Gaps between words on one row, in multiples of the text height.
constexpr double maxGapInHeights = 2;
constexpr double minSpaceInHeights = 0.15;

struct DisplayWord {
    PdfTextWord word;
    // The box as shown (top-left origin), where reading order is left to right, top to bottom.
    PdfRect shown;
};

std::vector<DisplayWord> displayWords(const pdf::detail::PdfPageTextCopy& copy)
{
    std::vector<DisplayWord> result;
    result.reserve(copy.read.words.size());
    for (const auto& word : copy.read.words) {
        const PdfRect shown{word.x, word.y, word.width, word.height};
        result.push_back(
            {{word.text, copy.geometry.fromDisplay(shown), word.hasSpaceAfter}, shown});
    }
    return result;
}

std::vector<PdfTextLine> linesOf(std::vector<DisplayWord> words)
{
    std::vector<PdfTextLine> result;
    PdfRect lineShown;
    PdfRect lastShown;
    for (auto& word : words) {
        const double middle = word.shown.y + word.shown.height / 2;
        const double height = std::max(lastShown.height, word.shown.height);
        const double gap = word.shown.minX() - lastShown.maxX();
        // A word continues the line when its middle is inside the line's band and it follows
        // the previous word closely. A word further left starts the next line of a block; one
        // far to the right is separate text on the same row, such as the next label of a form.
        const bool continues =
            !result.empty() && middle >= lineShown.minY() && middle <= lineShown.maxY() &&
            word.shown.x >= lastShown.x + lastShown.width / 2 && gap <= maxGapInHeights * height;
        if (continues) {
            auto& line = result.back();
            if (line.words.back().hasSpaceAfter || gap > minSpaceInHeights * height) {
                line.text += " ";
            }
            line.text += word.word.text;
            line.bounds = unite(line.bounds, word.word.bounds);
            line.words.push_back(std::move(word.word));
            lineShown = unite(lineShown, word.shown);
        } else {
            result.push_back({word.word.text, word.word.bounds, {word.word}});
            lineShown = word.shown;
        }
        lastShown = word.shown;
    }
    return result;
}

// The page's text and lines as the document keeps them, read from one copy of the page.
const KeptPageText& keptPage(const PdfDocument& document, int pageIndex)
{
    auto& kept = pdf::detail::PdfDocumentAccess::state<KeptPageTexts>(document).pages;
    if (const auto found = kept.find(pageIndex); found != kept.end()) {
        return found->second;
    }
    auto copy = pdf::detail::readPageText(document, pageIndex);
    auto lines = linesOf(displayWords(copy));
    return kept
        .emplace(pageIndex,
                 KeptPageText{std::move(copy.read.text), std::move(lines), copy.isComplete})
        .first->second;
}

} // namespace

struct PdfTextExtractor::Impl {
    // Each page's text as the document keeps it, in page order: one reading per page, so every
    // reader of a page gives it one text, even where its reading ran out of time.
    std::vector<KeptPageText> pages;

    const KeptPageText* page(int pageIndex) const
    {
        if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages.size()) {
            return nullptr;
        }
        return &pages[static_cast<std::size_t>(pageIndex)];
    }
};

PdfTextExtractor::PdfTextExtractor(const PdfDocument& document) : m_impl(std::make_unique<Impl>())
{
    if (document.isLocked()) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        m_impl->pages.push_back(keptPage(document, p));
    }
}

PdfTextExtractor::PdfTextExtractor(PdfTextExtractor&&) noexcept = default;
PdfTextExtractor& PdfTextExtractor::operator=(PdfTextExtractor&&) noexcept = default;
PdfTextExtractor::~PdfTextExtractor() = default;

std::string PdfTextExtractor::pageText(const PdfDocument& document, int pageIndex)
{
    if (document.isLocked()) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    if (pageIndex < 0 || pageIndex >= document.pageCount()) {
        return {};
    }
    return keptPage(document, pageIndex).text;
}

std::vector<PdfTextLine> PdfTextExtractor::pageLines(const PdfDocument& document, int pageIndex)
{
    if (document.isLocked()) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    if (pageIndex < 0 || pageIndex >= document.pageCount()) {
        return {};
    }
    return keptPage(document, pageIndex).lines;
}

bool PdfTextExtractor::leftOutText(const PdfDocument& document)
{
    const auto& kept = pdf::detail::PdfDocumentAccess::state<KeptPageTexts>(document).pages;
    return std::any_of(kept.begin(), kept.end(),
                       [](const auto& entry) { return !entry.second.isComplete; });
}

int PdfTextExtractor::pageCount() const
{
    return static_cast<int>(m_impl->pages.size());
}

std::string PdfTextExtractor::text(int pageIndex) const
{
    const auto* page = m_impl->page(pageIndex);
    return page ? page->text : std::string();
}

std::vector<PdfTextWord> PdfTextExtractor::words(int pageIndex) const
{
    std::vector<PdfTextWord> result;
    if (const auto* page = m_impl->page(pageIndex)) {
        // The lines hold every word, each once, in the order read.
        for (const auto& line : page->lines) {
            result.insert(result.end(), line.words.begin(), line.words.end());
        }
    }
    return result;
}

std::vector<PdfTextLine> PdfTextExtractor::lines(int pageIndex) const
{
    const auto* page = m_impl->page(pageIndex);
    return page ? page->lines : std::vector<PdfTextLine>{};
}

} // namespace orvane
