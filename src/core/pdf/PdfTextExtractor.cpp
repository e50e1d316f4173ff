#include "core/pdf/PdfTextExtractor.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfPageTextCopy.h"

#include <algorithm>

namespace orvane {

namespace {

std::string utf8(const poppler::ustring& text)
{
    const auto bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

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
    const auto shownPage = copy.poppler->page(0);
    if (!shownPage) {
        return result;
    }
    const auto& geometry = copy.poppler->geometry.front();
    for (const auto& box : shownPage->text_list()) {
        const auto r = box.bbox();
        const PdfRect shown{r.x(), r.y(), r.width(), r.height()};
        result.push_back(
            {{utf8(box.text()), geometry.fromDisplay(shown), box.has_space_after()}, shown});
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
const pdf::detail::KeptPageText& keptPage(const PdfDocument& document, int pageIndex)
{
    auto& kept = pdf::detail::PdfDocumentAccess::pageTexts(document);
    if (const auto found = kept.find(pageIndex); found != kept.end()) {
        return found->second;
    }
    const auto copy = pdf::detail::loadPageTextIntoPoppler(document, pageIndex);
    const auto page = copy.poppler->page(0);
    std::string text = page ? utf8(page->text()) : "";
    return kept
        .emplace(pageIndex, pdf::detail::KeptPageText{std::move(text), linesOf(displayWords(copy)),
                                                      copy.isComplete})
        .first->second;
}

} // namespace

struct PdfTextExtractor::Impl {
    // One copy per page, in page order.
    std::vector<pdf::detail::PdfPageTextCopy> pages;

    const pdf::detail::PdfPageTextCopy* copy(int pageIndex) const
    {
        if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages.size()) {
            return nullptr;
        }
        return &pages[static_cast<std::size_t>(pageIndex)];
    }

    std::unique_ptr<poppler::page> page(int pageIndex) const
    {
        const auto* found = copy(pageIndex);
        return found ? found->poppler->page(0) : nullptr;
    }

    std::vector<DisplayWord> displayWords(int pageIndex) const
    {
        const auto* found = copy(pageIndex);
        return found ? orvane::displayWords(*found) : std::vector<DisplayWord>{};
    }
};

PdfTextExtractor::PdfTextExtractor(const PdfDocument& document) : m_impl(std::make_unique<Impl>())
{
    if (document.isLocked()) {
        throw pdf::detail::pdfError(PdfDocumentError::locked);
    }
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        m_impl->pages.push_back(pdf::detail::loadPageTextIntoPoppler(document, p));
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
    const auto& kept = pdf::detail::PdfDocumentAccess::pageTexts(document);
    return std::any_of(kept.begin(), kept.end(),
                       [](const auto& entry) { return !entry.second.isComplete; });
}

int PdfTextExtractor::pageCount() const
{
    return static_cast<int>(m_impl->pages.size());
}

std::string PdfTextExtractor::text(int pageIndex) const
{
    const auto page = m_impl->page(pageIndex);
    return page ? utf8(page->text()) : std::string();
}

std::vector<PdfTextWord> PdfTextExtractor::words(int pageIndex) const
{
    std::vector<PdfTextWord> result;
    for (auto& word : m_impl->displayWords(pageIndex)) {
        result.push_back(std::move(word.word));
    }
    return result;
}

std::vector<PdfTextLine> PdfTextExtractor::lines(int pageIndex) const
{
    return linesOf(m_impl->displayWords(pageIndex));
}

} // namespace orvane
