// A PDF's first page read as a form's load reads it, to identify the form. Run it under the
// bounds the page-text reading promises (make fuzz: -timeout=10 -rss_limit_mb=1024): every input
// reads within seconds and bounded memory, and every way of reading a page gives it one text.

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    try {
        const auto document =
            PdfDocument::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
        const std::string first = PdfTextExtractor::pageText(document, 0);
        (void)PdfTextExtractor::leftOutText(document);
        // The whole-document reader (Visual Fields, field contexts) reads every page; a short
        // document is read that way too, and must give the first page the same text.
        constexpr int pagesReadWhole = 2;
        if (document.pageCount() == 0 || document.pageCount() > pagesReadWhole) {
            return 0;
        }
        const PdfTextExtractor extractor(document);
        if (extractor.text(0) != first) {
            std::fprintf(stderr, "The page's text differs by its reader:\n[%s]\n[%s]\n",
                         first.c_str(), extractor.text(0).c_str());
            std::abort();
        }
        for (int page = 0; page < extractor.pageCount(); ++page) {
            (void)extractor.lines(page);
        }
    } catch (const Error&) {
        // Damaged and locked files are refused with an Error; nothing else may escape.
    }
    return 0;
}
