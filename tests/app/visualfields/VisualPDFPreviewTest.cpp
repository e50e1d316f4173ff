/*
 * Sends real mouse events to a shown preview and checks the callbacks it was given. The field's
 * page rectangle is mapped to the view to find where to press, and the reported bounds are
 * compared in page coordinates.
 */
#include "app/visualfields/VisualPDFPreview.h"

#include "app/workspace/PdfPageTestForms.h"

#include <QTest>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

QPoint centreOf(const PdfRect& r)
{
    return QPoint(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
}

TEST(VisualPDFPreview, ReportsSelectionAndEveryDragStepWithTheCommitAtTheEnd)
{
    auto document = test::twoPageForm();
    VisualPDFPreview preview;
    preview.resize(700, 600);
    // The field's place in the view follows from the layout, so the window is sized and shown
    // before the mapping is read.
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    VisualFormField field;
    field.id = "v1";
    field.label = "Name";
    field.bounds = {100, 600, 100, 20};
    std::vector<std::string> selected;
    std::vector<std::pair<Rect, bool>> bounds;
    // The preview gets a pointer to the document, which is declared earlier and so outlives it.
    preview.setInputs(
        {&document,
         {field},
         std::nullopt,
         [&](const std::string& id) { selected.push_back(id); },
         [&](const std::string&, const Rect& r, bool commit) { bounds.emplace_back(r, commit); }});

    const auto rect = *preview.mapping().toView(0, field.bounds);
    const QPoint start = centreOf(rect);
    QTest::mousePress(preview.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(preview.viewport(), start + QPoint(10, 0));
    QTest::mouseRelease(preview.viewport(), Qt::LeftButton, {}, start + QPoint(20, 0));

    EXPECT_EQ(selected, std::vector<std::string>{"v1"});
    ASSERT_GE(bounds.size(), 2u);
    EXPECT_FALSE(bounds.front().second);
    EXPECT_TRUE(bounds.back().second);
    // Twenty view pixels are 20 / scale page units. The tolerance of 0.5 allows for bounds rounded
    // to whole numbers.
    const double moved = 20 / preview.layout().scale();
    EXPECT_NEAR(bounds.back().first.x, 100 + moved, 0.5);
    EXPECT_EQ(bounds.back().first.y, 600);

    // An empty spot of the page changes nothing.
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {},
                      QPointF(rect.x + 300, rect.y + 200).toPoint());
    // The count stays at one, and the earlier selection is kept rather than cleared.
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(preview.model().selectedFieldID(), "v1");
}

} // namespace
} // namespace orvane::app
