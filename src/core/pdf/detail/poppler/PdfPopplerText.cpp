#include "core/pdf/detail/poppler/PdfPopplerText.h"

#include "core/pdf/detail/PdfDocumentAccess.h"

#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <memory>

namespace orvane::pdf::detail {
namespace {

void appendText(void* stream, const char* text, int length)
{
    if (length > 0) {
        static_cast<std::string*>(stream)->append(text, static_cast<std::size_t>(length));
    }
}

// The text in its physical layout, the page cropped, as poppler-cpp's page::text() reads it.
std::string physicalText(PDFDoc& document, WorkDeadline& deadline)
{
    std::string text;
    TextOutputDev output(appendText, &text, true, 0, false);
    if (output.isOk()) {
        document.displayPage(&output, 1, 72, 72, 0, false, true, false,
                             WorkDeadline::isPastDeadline, &deadline);
    }
    return text;
}

// The words in reading order, the page uncropped, as poppler-cpp's page::text_list() reads them.
std::vector<PopplerWord> readingWords(PDFDoc& document, WorkDeadline& deadline)
{
    std::vector<PopplerWord> words;
    TextOutputDev output(nullptr, false, 0, false, false);
    if (!output.isOk()) {
        return words;
    }
    document.displayPageSlice(&output, 1, 72, 72, 0, false, false, false, -1, -1, -1, -1,
                              WorkDeadline::isPastDeadline, &deadline, nullptr, nullptr, true);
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
    result.text = physicalText(document, first);
    result.words = readingWords(document, deadline);
    result.isWhole = !first.wasPassed() && !deadline.wasPassed();
    return result;
}

} // namespace orvane::pdf::detail
