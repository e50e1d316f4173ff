#include "core/pdf/PdfTextExtractor.h"

#include "core/pdf/PdfDocument.h"
#include "support/HostileTextPages.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// Pages that would take a reader minutes or gigabytes are read within the limits, every reader of
// a page gives it one text, and what passed a limit is said to be left out.
TEST(PdfTextLimits, HostilePagesReadWithinTheLimitsAndAlike)
{
    for (const auto& page : test::hostileTextPages()) {
        SCOPED_TRACE(page.name);
        const auto document = PdfDocument::fromBytes(page.bytes);
        const std::string text = PdfTextExtractor::pageText(document, 0);
        EXPECT_EQ(text, PdfTextExtractor(document).text(0));
        for (const auto& word : page.shown) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
        }
        EXPECT_EQ(PdfTextExtractor::leftOutText(document), page.passesLimits);
    }
}

} // namespace
} // namespace orvane
