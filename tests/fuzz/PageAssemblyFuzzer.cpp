// A PDF's pages copied into other documents as merging, inserting, the batch's merged PDF and
// flattening copy them. Run it under the bounds the copier promises (make fuzz: -timeout=60 for
// the three copies under the sanitizers, -malloc_limit_mb=1024): every input is copied or refused
// within seconds and bounded memory, and what is written opens again with the pages it was given.

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageAssembly.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    try {
        const auto document =
            PdfDocument::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
        constexpr int pagesCopied = 4;
        std::vector<int> pages;
        for (int page = 0; page < document.pageCount() && page < pagesCopied; ++page) {
            pages.push_back(page);
        }
        const std::vector<PdfPageAssembly::Part> parts = {{&document, pages, "Part"}};
        const auto merged = PdfDocument::fromBytes(PdfPageAssembly::assemble(parts));
        if (merged.pageCount() != static_cast<int>(pages.size())) {
            std::fprintf(stderr, "%d pages assembled, %d written\n", static_cast<int>(pages.size()),
                         merged.pageCount());
            std::abort();
        }
        (void)PdfDocument::fromBytes(PdfPageAssembly::insertPages(merged, document, pages, 0));
        (void)PdfFlattening::flatten(merged);
    } catch (const Error&) {
        // Damaged and locked files, and graphs past the copier's bounds, are refused with an
        // Error; nothing else may escape.
    }
    return 0;
}
