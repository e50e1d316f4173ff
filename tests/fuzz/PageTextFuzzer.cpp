// The text of a PDF's first pages, read as a form's load and Visual Fields read it. Run it under
// the page-text limits' promise (make fuzz: -rss_limit_mb=1024 -timeout=10): every input reads in
// seconds and bounded memory, and both ways of reading a page give it one text.

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    try {
        const auto document =
            PdfDocument::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
        // A form's load reads the first page; a file with many pages is not read further here.
        constexpr int pagesRead = 2;
        if (document.pageCount() > pagesRead) {
            (void)PdfTextExtractor::pageText(document, 0);
            return 0;
        }
        const PdfTextExtractor extractor(document);
        for (int p = 0; p < document.pageCount(); ++p) {
            if (PdfTextExtractor::pageText(document, p) != extractor.text(p)) {
                std::abort();
            }
            (void)extractor.lines(p);
        }
    } catch (const Error&) {
        // Damaged and locked files are refused with an Error; nothing else may escape.
    }
    return 0;
}
