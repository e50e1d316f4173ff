#include "core/pdf/PdfPageCopy.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

const std::filesystem::path officialForms =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";

// Values for a few text fields and the first check box of every page, as a user fills them.
std::vector<PdfWidgetValue> someValues(const PdfDocument& document, const std::string& text)
{
    std::vector<PdfWidgetValue> values;
    for (int page = 0; page < document.pageCount(); ++page) {
        int texts = 0;
        bool checked = false;
        for (const auto& widget : PdfWidget::readPage(document, page)) {
            const bool isBox = widget.controlType == PdfWidgetControlType::checkBox;
            if (widget.fieldType == PdfFieldType::text && texts < 3) {
                ++texts;
                values.push_back(
                    {page, widget.annotation.index, text + " " + std::to_string(texts)});
            } else if (isBox && !checked && widget.onStateName) {
                checked = true;
                values.push_back({page, widget.annotation.index, *widget.onStateName});
            }
        }
    }
    return values;
}

PdfRasterImage render(const PdfDocument& document, int pageIndex)
{
    return PdfPageRasterizer(document).render(pageIndex, 0.75, PdfPixelFormat::argb32);
}

// Each page alone draws exactly as it does in its document: unfilled, once values are written
// (appearances of the writer's own), and where appearances are left to the reader. Under the
// sanitizers, whose allocator slows qpdf and poppler fiftyfold, the smaller official forms have
// every page copied and their first drawn.
TEST(PdfPageCopy, EachPageAloneDrawsAsInItsDocument)
{
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (const auto& entry : std::filesystem::directory_iterator(officialForms)) {
        if (test::sanitizedBuild && entry.file_size() > 200'000) {
            continue;
        }
        cases.push_back(
            {entry.path().filename().string(), PdfDocument::open(entry.path()).bytes()});
    }
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return a.name < b.name; });
    // Appearances the reader draws again from the values, which only the fields hold: one field
    // has no appearance, one has an empty one and a widget on each page under its parent.
    B needsAppearances;
    needsAppearances.page().text(72, 720, "Name:");
    needsAppearances.textField({.name = "name", .value = "Jane", .hasAppearance = false});
    needsAppearances.page().text(72, 720, "Page two");
    const B::Widget stale{.rect = {72, 600, 272, 620}, .appearances = {{"", "q Q"}}};
    auto onPage = [&stale](std::size_t page) {
        B::Widget widget = stale;
        widget.page = page;
        return B::FieldNode{.widget = widget};
    };
    needsAppearances.field({.name = "shared",
                            .entries = "/FT /Tx /V (On both pages) /DA (/Helv 10 Tf 0 g)",
                            .kids = {onPage(0), onPage(1)}});
    needsAppearances.needAppearances();
    cases.push_back({"values the reader draws", needsAppearances.build()});
    cases.push_back({"one root field over three pages", B::rootedForm(3).build()});
    ASSERT_GE(cases.size(), test::sanitizedBuild ? 6u : 10u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PdfDocument::fromBytes(c.bytes);
        for (bool filled : {false, true}) {
            SCOPED_TRACE(filled ? "filled" : "as published");
            if (filled) {
                PdfFieldWriter::writeValues(document, someValues(document, "Copied"));
            }
            const PdfPageRasterizer whole(document);
            for (int page = 0; page < document.pageCount(); ++page) {
                SCOPED_TRACE(page);
                const PdfDocument alone = PdfPageCopy::pageAlone(document, page);
                ASSERT_EQ(alone.pageCount(), 1);
                if (test::sanitizedBuild && page > 0) {
                    continue;
                }
                const auto expected = whole.render(page, 0.5, PdfPixelFormat::argb32);
                const auto actual = PdfPageRasterizer(alone).render(0, 0.5, PdfPixelFormat::argb32);
                ASSERT_EQ(actual.width, expected.width);
                ASSERT_EQ(actual.height, expected.height);
                EXPECT_TRUE(actual.pixels == expected.pixels);
            }
        }
    }
}

// The copy is complete when taken: the source may change at once on its own thread while the
// copy is drawn on another, and the copy still shows the page as it was.
TEST(PdfPageCopy, KeepsThePageAsItWasWhileTheSourceChangesOnItsThread)
{
    auto document = PdfDocument::open(officialForms / "f1040-2025.pdf");
    PdfFieldWriter::writeValues(document, someValues(document, "Before"));
    const auto before = render(document, 0);
    PdfDocument alone = PdfPageCopy::pageAlone(document, 0);

    PdfRasterImage drawn;
    std::thread other([&drawn, alone = std::move(alone)] { drawn = render(alone, 0); });
    PdfFieldWriter::writeValues(document, someValues(document, "After"));
    other.join();

    EXPECT_TRUE(drawn.pixels == before.pixels);
    EXPECT_FALSE(render(document, 0).pixels == before.pixels);
}

// Only what the page uses is copied: the field tree that spans every page keeps this page's
// widgets under their full names, and nothing of the other pages comes along.
TEST(PdfPageCopy, HoldsThePageAndItsFieldsOnly)
{
    const auto document = PdfDocument::fromBytes(B::rootedForm(40, 4).build());
    const PdfDocument alone = PdfPageCopy::pageAlone(document, 1);

    std::set<std::string> expected;
    for (const auto& widget : PdfWidget::readPage(document, 1)) {
        expected.insert(widget.fieldName.value_or(""));
    }
    std::set<std::string> names;
    for (const auto& widget : PdfWidget::readAll(alone)) {
        names.insert(widget.fieldName.value_or(""));
        EXPECT_TRUE(widget.stringValue || widget.isButtonOn) << *widget.fieldName;
    }
    EXPECT_EQ(names, expected);
    EXPECT_LT(alone.serialize().size() * 10, document.serialize().size());

    EXPECT_THROW(PdfPageCopy::pageAlone(document, 40), Error);
}

} // namespace
} // namespace orvane
