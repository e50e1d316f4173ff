#include "core/pdf/detail/poppler/PdfPopplerText.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"

#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace orvane::pdf::detail {
namespace {

void appendText(void* stream, const char* text, int length)
{
    if (length > 0) {
        static_cast<std::string*>(stream)->append(text, static_cast<std::size_t>(length));
    }
}

// poppler lays out a page's characters when its drawing ends, past any deadline, in time that
// grows with the square of the runs of text it finds apart (40,000 letters at scattered places:
// minutes). The device counts runs as they come, a character that does not follow the one before
// on its line starting one, and past PdfTextLimits::textRuns takes no more characters. One text
// shown is one operator however many characters it holds, and poppler checks its deadline only
// between operators: the device counts the characters against PdfTextLimits::characters and
// checks the deadline itself as they come.
class BoundedTextOutputDev : public TextOutputDev {
  public:
    template <typename... Arguments>
    explicit BoundedTextOutputDev(WorkDeadline& deadline, Arguments&&... arguments)
        : TextOutputDev(std::forward<Arguments>(arguments)...), m_deadline(deadline)
    {
    }

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int bytes, const Unicode* u, int uLength) override
    {
        // A clock read costs about as much as a character laid out.
        constexpr std::size_t charactersPerCheck = 64;
        if (m_leftOut) {
            return;
        }
        if (++m_characters > PdfTextLimits::characters ||
            (m_characters % charactersPerCheck == 0 && m_deadline.isPassed())) {
            m_leftOut = true;
            return;
        }
        double startX = 0;
        double startY = 0;
        state->transform(x, y, &startX, &startY);
        const double size = std::max(1.0, state->getTransformedFontSize());
        const double gapX = startX - m_endX;
        if (std::abs(startY - m_endY) > size / 2 || gapX > 3 * size || gapX < -size / 2) {
            if (++m_runs > PdfTextLimits::textRuns) {
                m_leftOut = true;
                return;
            }
        }
        state->transform(x + dx, y + dy, &m_endX, &m_endY);
        TextOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, bytes, u, uLength);
    }

    // A marked span's replacement text (/ActualText) reaches the page as characters without
    // passing drawChar: they count against the bound too, by the text's bytes, never fewer than
    // its characters. Past it the span is not replaced, and what it shows is left out with the
    // rest: 7 MB of replacement text took 3 s and 300 MB.
    void beginActualText(GfxState* state, const GooString* replacement) override
    {
        if (m_leftOut) {
            return;
        }
        const auto units = static_cast<std::size_t>(replacement ? replacement->getLength() : 0);
        m_characters += units;
        if (m_characters > PdfTextLimits::characters) {
            m_leftOut = true;
            return;
        }
        TextOutputDev::beginActualText(state, replacement);
    }

    bool leftOut() const { return m_leftOut; }

  private:
    WorkDeadline& m_deadline;
    std::size_t m_characters = 0;
    std::size_t m_runs = 0;
    double m_endX = -1e9;
    double m_endY = -1e9;
    bool m_leftOut = false;
};

struct PhysicalText {
    std::string text;
    bool leftOut = false;
};

// The text in its physical layout, the page cropped, as poppler-cpp's page::text() reads it.
PhysicalText physicalText(PDFDoc& document, WorkDeadline& deadline)
{
    PhysicalText result;
    BoundedTextOutputDev output(deadline, appendText, &result.text, true, 0, false);
    if (output.isOk()) {
        document.displayPage(&output, 1, 72, 72, 0, false, true, false,
                             WorkDeadline::isPastDeadline, &deadline);
    }
    result.leftOut = output.leftOut();
    return result;
}

// The words in reading order, the page uncropped, as poppler-cpp's page::text_list() reads them.
std::vector<PopplerWord> readingWords(PDFDoc& document, WorkDeadline& deadline, bool& leftOut)
{
    std::vector<PopplerWord> words;
    BoundedTextOutputDev output(deadline, nullptr, false, 0, false, false);
    if (!output.isOk()) {
        return words;
    }
    document.displayPageSlice(&output, 1, 72, 72, 0, false, false, false, -1, -1, -1, -1,
                              WorkDeadline::isPastDeadline, &deadline, nullptr, nullptr, true);
    leftOut = output.leftOut();
    const std::unique_ptr<TextWordList> list = output.makeWordList();
    if (!list) {
        return words;
    }
    const int count = list->getLength();
    words.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TextWord* word = list->get(i);
        const std::unique_ptr<GooString> text(word->getText());
        double xMin = 0;
        double yMin = 0;
        double xMax = 0;
        double yMax = 0;
        word->getBBox(&xMin, &yMin, &xMax, &yMax);
        words.push_back({text ? text->toStr() : std::string(), xMin, yMin, xMax - xMin, yMax - yMin,
                         word->hasSpaceAfter()});
    }
    return words;
}

} // namespace

PopplerPageText readPopplerPageText(const std::string& bytes, WorkDeadline& deadline)
{
    // The stream reads the bytes in place; the document owns the stream.
    PDFDoc document(
        new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
    if (!document.isOk() || document.getNumPages() < 1) {
        throw pdfError(PdfDocumentError::damaged);
    }
    WorkDeadline first = deadline.firstHalf();
    PopplerPageText result;
    PhysicalText physical = physicalText(document, first);
    result.text = std::move(physical.text);
    bool wordsLeftOut = false;
    result.words = readingWords(document, deadline, wordsLeftOut);
    result.isWhole =
        !first.wasPassed() && !deadline.wasPassed() && !physical.leftOut && !wordsLeftOut;
    return result;
}

} // namespace orvane::pdf::detail
