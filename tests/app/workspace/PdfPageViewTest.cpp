/*
 * Drives the PDF form view as a shown widget: synthetic clicks, keys and wheel events go in, and
 * scroll positions, scale, reported ids and grabbed pixels are read back. The fixture owns the
 * document, its scan and the view. Its show() hands the view its inputs, while write() changes the
 * document and returns edited fields that a test then passes to show(). Page images and click
 * reports arrive later, so the tests let the event loop run, through settle() or qWaitFor, before
 * checking them.
 */
#include "app/workspace/PdfFormView.h"

#include "PdfPageTestForms.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfImagePage.h"
#include "support/ShippedCatalogue.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace orvane::app {
namespace {

QPoint centreOf(const PdfRect& r)
{
    // The casts cut off the fraction: x 10.4 with width 5 gives 12.9, so 12. Being under a pixel
    // off does not matter for boxes much larger than that.
    return QPoint(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
}

// Declaration order matters: the scan reads the document, the fields are copied from the scan, and
// the view comes last so that it is destroyed first, while the document and widgets it was given
// pointers to still exist.
struct FormViewFixture {
    PdfDocument document = test::twoPageForm();
    PDFFormScan scan = PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue());
    // Stays as scanned. write() edits a copy, so every write starts from the scanned values and
    // not from the write before it.
    std::vector<PDFFormField> fields = scan.fields;
    std::vector<std::string> reported;
    PdfFormView view;

    FormViewFixture()
    {
        view.resize(700, 600);
        view.show();
        // An ASSERT macro returns from its function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // valuePages: the pages the store would name as written since the last inputs.
    void show(std::optional<std::string> selected, std::vector<PDFFormField> shown = {},
              const std::vector<int>& valuePages = {})
    {
        // An empty list stands for the scanned fields, so this helper cannot show a document with
        // no fields at all; a test of that has to call setInputs itself.
        view.setInputs({&document,
                        &scan.widgets,
                        shown.empty() ? fields : shown,
                        {},
                        std::move(selected),
                        true,
                        [this](const std::string& id) { reported.push_back(id); }},
                       valuePages);
    }

    QPoint pointOn(const std::string& name) const
    {
        // Call this after show(), since the mapped rectangle is dereferenced unchecked. The point
        // holds for the current scroll position and zoom, so take it anew after either changes.
        const auto& f = test::fieldNamed(fields, name);
        return centreOf(*view.mapping().toView(f.pageIndex, f.bounds));
    }

    // Lets a delayed click report run (or not).
    static void settle() { QTest::qWait(PdfFormView::clickReportDelayMs * 3); }

    // Types a value into the document as the store does, and returns the fields as they now are.
    std::vector<PDFFormField> write(const std::string& name, const std::string& value)
    {
        // The name must be on the form, as the search has no end check. The returned list carries
        // the new value, but the view learns of it only when the list goes to show().
        auto edited = fields;
        std::size_t index = 0;
        while (edited[index].fieldName != name) {
            ++index;
        }
        edited[index].value = value;
        // Only the index of the one edited field is passed, so the writes are collected for that
        // field alone.
        PdfFieldWriter::writeValues(
            document, scan.widgets.syncRecordsAndCollectWrites(edited, std::span(&index, 1)));
        return edited;
    }

    // Dark pixels drawn inside a field's box, its outline left aside: the value's text.
    int inkIn(const std::string& name) const
    {
        const auto& field = test::fieldNamed(fields, name);
        const auto box = *view.mapping().toView(field.pageIndex, field.bounds);
        // Grabs what the viewport shows now. A box scrolled out of sight yields no valid pixels
        // and counts as 0, so a test expecting ink must have the field in view.
        const QImage shown = view.viewport()->grab().toImage();
        int ink = 0;
        for (int y = static_cast<int>(box.minY()) + 3; y < static_cast<int>(box.maxY()) - 3; ++y) {
            for (int x = static_cast<int>(box.minX()) + 3; x < static_cast<int>(box.maxX()) - 3;
                 ++x) {
                // Grey runs from 0 for black to 255 for white; below 96 counts as text, so a white
                // background adds nothing.
                ink += shown.valid(x, y) && qGray(shown.pixel(x, y)) < 96 ? 1 : 0;
            }
        }
        return ink;
    }
};

// The test plays the workspace's part: the view reports b, and the test answers with show(b.id).
// Only after that answer is b the selected field whose second click must stay unreported.
TEST(PdfFormView, ClickingAFieldSelectsItOnceAndTheSelectedFieldNotAgain)
{
    FormViewFixture f;
    const auto& a = test::fieldNamed(f.fields, "a");
    const auto& b = test::fieldNamed(f.fields, "b");
    f.show(a.id);
    const int scrollBefore = f.view.verticalScrollBar()->value();

    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.pointOn("b"));
    EXPECT_TRUE(f.reported.empty()) << "reported after a short delay, not at once";
    FormViewFixture::settle();
    EXPECT_EQ(f.reported, std::vector<std::string>{b.id});

    // The workspace selects b: the page does not move for a selection it started.
    f.show(b.id);
    EXPECT_EQ(f.view.verticalScrollBar()->value(), scrollBefore);

    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.pointOn("b"));
    FormViewFixture::settle();
    EXPECT_EQ(f.reported.size(), 1u);

    // Beside the page and between fields: nothing.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(5, 300));
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(350, 400));
    FormViewFixture::settle();
    EXPECT_EQ(f.reported.size(), 1u);
}

TEST(PdfFormView, SelectingAFieldOnPageTwoScrollsItJustBelowTheTop)
{
    FormViewFixture f;
    const auto& c = test::fieldNamed(f.fields, "c");
    f.show(std::nullopt);
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 0);

    f.show(c.id);
    const double scale = f.view.layout().scale();
    const auto rect = *f.view.mapping().toView(c.pageIndex, c.bounds);
    // The field's top ends up 24 page units below the pane's top, so at a scale of 1.1 it is
    // expected at 26.4. Scroll bars hold whole pixels, hence the tolerance of one.
    EXPECT_NEAR(rect.minY(), 24 * scale, 1.0);

    // Scrolled away by hand, the same selection arriving again (typing) does not scroll back.
    f.view.verticalScrollBar()->setValue(0);
    f.show(c.id);
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 0);
}

TEST(PdfFormView, RendersVisiblePagesAndRedrawsOnlyEditedOnes)
{
    FormViewFixture f;
    // Set up before the first show(), or early pageRendered signals would be missed.
    QSignalSpy rendered(&f.view, &PdfPageView::pageRendered);
    // A pane tall enough for both pages.
    f.view.resize(700, 1800);
    f.show(std::nullopt);
    // A set, so a page rendered twice counts once; the test asks which pages were drawn, not how
    // often.
    const auto renderedPages = [&] {
        std::set<int> pages;
        for (const auto& arguments : rendered) {
            pages.insert(arguments.at(0).toInt());
        }
        return pages;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.visiblePagesAreCurrent(); }, 20000));
    EXPECT_EQ(renderedPages(), (std::set<int>{0, 1}));

    // The field starts empty, which gives the later ink checks a baseline of zero.
    EXPECT_EQ(f.inkIn("c"), 0);

    rendered.clear();
    // The write happens while the arguments are evaluated, so the document already holds the text
    // when the view gets its inputs. Page indexes count from zero: c is on index 1, while page 1
    // in the message below is the first page.
    f.show(std::nullopt, f.write("c", "Typed"), {1});
    // Waits for a new signal as well as for current pages, so an answer given before the redraw
    // cannot end the wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return renderedPages().contains(1) && f.view.visiblePagesAreCurrent(); }, 20000));
    EXPECT_EQ(renderedPages(), (std::set<int>{1})) << "page 1 holds no edited field";
    EXPECT_GT(f.inkIn("c"), 0) << "the typed value is drawn";

    // Typed again: the page shows the document as it is now, not as it was first copied.
    rendered.clear();
    f.write("c", "");
    f.show(std::nullopt, f.write("c", "Typed again, longer"), {1});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return renderedPages().contains(1) && f.view.visiblePagesAreCurrent(); }, 20000));
    EXPECT_GT(f.inkIn("c"), 0);
}

// A document whose values were written before the view got it (the Visual Fields editor opened
// after typing) shows them.
TEST(PdfFormView, ShowsValuesWrittenBeforeTheDocumentCame)
{
    FormViewFixture f;
    f.view.resize(700, 1800);
    const auto edited = f.write("c", "Typed");
    // No written pages are named, so the view has to show the typed value without being told of
    // it.
    f.show(std::nullopt, edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.visiblePagesAreCurrent(); }, 20000));
    EXPECT_GT(f.inkIn("c"), 0);
    EXPECT_GT(f.inkIn("b"), 0) << "the other page as well";
}

TEST(PdfFormView, ZoomsWithTheKeyboardAndTheWheelWithinItsLimits)
{
    FormViewFixture f;
    f.show(std::nullopt);
    // The scale at zoom 1, where the page fits the pane's width; the later steps are measured
    // against it.
    const double fit = f.view.layout().scale();
    QTest::keyClick(&f.view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(f.view.layout().scale(), fit * PdfPageView::zoomStep, 1e-9);
    EXPECT_GT(f.view.horizontalScrollBar()->maximum(), 0) << "wider than the pane scrolls";
    QTest::keyClick(&f.view, Qt::Key_Minus, Qt::ControlModifier);
    // The first step back returns to the fitted scale, and this second one would go below it, so
    // it has to have no effect.
    QTest::keyClick(&f.view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(f.view.layout().scale(), fit, 1e-9) << "never below the pane's width";
    // Twelve steps must be enough to reach the maximum. If the step shrinks or the maximum grows,
    // this count may need to grow too.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(&f.view, Qt::Key_Equal, Qt::ControlModifier);
    }
    EXPECT_DOUBLE_EQ(f.view.zoom(), PdfPageView::maximumZoom);
    QTest::keyClick(&f.view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(f.view.layout().scale(), fit, 1e-9);

    const QPointF at(50, 50);
    // An angle delta of 120 is one notch of an ordinary wheel, so the zoom should rise by exactly
    // one step from the 1 that Ctrl+0 restored.
    QWheelEvent wheel(at, f.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view.viewport(), &wheel);
    EXPECT_DOUBLE_EQ(f.view.zoom(), PdfPageView::zoomStep);
}

TEST(PdfFormView, WithoutADocumentNothingIsOutlinedOrReported)
{
    FormViewFixture f;
    // Fields and a selection on page two are still passed, so the view has something to outline
    // and scroll to, and must do neither without a document.
    f.view.setInputs({nullptr,
                      nullptr,
                      f.fields,
                      {},
                      test::fieldNamed(f.fields, "c").id,
                      true,
                      [&](const std::string& id) { f.reported.push_back(id); }},
                     {});
    EXPECT_TRUE(f.view.model().outlines(f.view.mapping()).empty());
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 0);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    FormViewFixture::settle();
    EXPECT_TRUE(f.reported.empty());
}

TEST(PdfPageView, AFittedPageOfAnyWidthNeedsNoSidewaysScrolling)
{
    // Photo canvases have page sizes that do not divide evenly into the pane.
    const PdfDocument document = PdfDocument::fromBytes(
        PdfImagePage::fromPixels({2, 2, 1, std::string(4, '\xff')}, 613.3, 791.7));
    PdfPageView view;
    view.setDocument(&document);
    view.show();
    // Covers 61 widths, from 300 to 720 inclusive.
    for (int width = 300; width <= 720; width += 7) {
        SCOPED_TRACE(width);
        // Tall enough that the page never needs vertical scrolling: at width 720 it is about 929
        // high, so no vertical bar narrows the pane.
        view.resize(width, 2400);
        // A page rounded up to one pixel wider than the pane would already give a maximum above 0.
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    }
}

} // namespace
} // namespace orvane::app
