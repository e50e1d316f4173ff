#include "core/pdf/PdfTextExtractor.h"

#include "core/common/FileIO.h"
#include "core/pdf/PdfDocument.h"
#include "support/HostileTextPages.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// A damaged file whose objects stand elsewhere than its cross-reference table says: qpdf rebuilds
// the table when a read first meets such an object, and the page read before and after that must
// still be one text. The official OSHA 301 with a third of its bytes copied from 10 KB further on
// over them, as a fuzz run found it.
TEST(PdfTextLimits, APageOfAFileWithAMisplacedTableReadsAlikeByEveryReader)
{
    const std::string form = FileIO::readFile(std::filesystem::path(ORVANE_TEST_DATA_DIR) /
                                              "official" / "osha301-2004-04.pdf");
    std::string damaged = form;
    damaged.replace(130'517, 363'155, form.substr(140'645, 363'155));
    const auto document = PdfDocument::fromBytes(damaged);
    const std::string text = PdfTextExtractor::pageText(document, 0);
    EXPECT_EQ(text, PdfTextExtractor(document).text(0));
}

} // namespace
} // namespace orvane
