#include "core/pdf/PdfTextExtractor.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfPoppler.h"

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

} // namespace

struct PdfTextExtractor::Impl {
    std::unique_ptr<pdf::detail::PopplerDocument> poppler;

    std::vector<DisplayWord> displayWords(int pageIndex) const
    {
        std::vector<DisplayWord> result;
        const auto page = poppler->page(pageIndex);
        if (!page) {
            return result;
        }
        const auto& geometry = poppler->geometry[static_cast<std::size_t>(pageIndex)];
        for (const auto& box : page->text_list()) {
            const auto r = box.bbox();
            const PdfRect shown{r.x(), r.y(), r.width(), r.height()};
            result.push_back(
                {{utf8(box.text()), geometry.fromDisplay(shown), box.has_space_after()}, shown});
        }
        return result;
    }
};

PdfTextExtractor::PdfTextExtractor(const PdfDocument& document) : m_impl(std::make_unique<Impl>())
{
    m_impl->poppler = pdf::detail::loadIntoPoppler(document, true);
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
    auto& kept = pdf::detail::PdfDocumentAccess::pageTexts(document);
    if (const auto found = kept.find(pageIndex); found != kept.end()) {
        return found->second;
    }
    std::string text;
    if (const auto loaded = pdf::detail::loadPageTextIntoPoppler(document, pageIndex)) {
        const auto page = loaded->page(0);
        text = page ? utf8(page->text()) : std::string();
    } else {
        // Nested too deep to copy alone: the whole document's copy is written, not copied.
        text = PdfTextExtractor(document).text(pageIndex);
    }
    kept.emplace(pageIndex, text);
    return text;
}

int PdfTextExtractor::pageCount() const
{
    return static_cast<int>(m_impl->poppler->geometry.size());
}

std::string PdfTextExtractor::text(int pageIndex) const
{
    const auto page = m_impl->poppler->page(pageIndex);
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
    std::vector<PdfTextLine> result;
    PdfRect lineShown;
    PdfRect lastShown;
    for (auto& word : m_impl->displayWords(pageIndex)) {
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

} // namespace orvane
