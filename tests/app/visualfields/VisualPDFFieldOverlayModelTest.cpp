/*
 * Exercises the overlay model without a window: hit testing, moving and resizing by drag, label
 * placement, outline styles and scrolling to the selection. Fields go in through setInputs, and
 * press, drag and release then take view points together with a mapping. Two coordinate systems
 * meet here: page rectangles start at the lower left with y upwards, while view rectangles start
 * at the upper left with y downwards. The shared two-page layout has scale 1, so distances are
 * equal in both and only the offset and the y direction differ.
 */
#include "app/visualfields/VisualPDFFieldOverlayModel.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

using Model = VisualPDFFieldOverlayModel;

VisualFormField visualField(std::string id, std::int64_t page, Rect bounds, bool confirmed = false)
{
    VisualFormField f;
    f.id = std::move(id);
    f.label = "Label " + f.id;
    f.pageIndex = page;
    f.bounds = bounds;
    f.isConfirmed = confirmed;
    return f;
}

// Two Letter pages at scale 1, not scrolled: page 1 at (16, 16), page 2 at (16, 820).
struct TwoPages {
    // The width 644 is the 612 of a page plus a margin of 16 on both sides, which gives scale 1.
    // The second page starts at 16 + 792 + 12 = 820. The mapping takes the address of the layout,
    // so the layout is declared first.
    PdfPageLayout layout{{PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0},
                          PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0}},
                         644};
    PdfViewMapping mapping{&layout, {0, 0}, 644, 1700};
};

// The field (100, 500, 100 x 20) on page 1 shows at view (116, 288, 100 x 20).
constexpr Rect fieldBounds{100, 500, 100, 20};
// x is 16 + 100 = 116. y is measured from the page top to the field's upper edge: 16 + 792 - 520 =
// 288.
constexpr PdfRect fieldView{116, 288, 100, 20};

TEST(VisualPDFFieldOverlayModel, HitsWithinFourPointsAndLaterFieldsWin)
{
    TwoPages pages;
    // The view distances in these tests are the same as page distances only at scale 1, so a
    // change of layout stops the test here.
    ASSERT_DOUBLE_EQ(pages.layout.scale(), 1);
    Model model;
    // In the view, b covers x 166 to 266 and y 283 to 303, so it overlaps the right half of a. The
    // field on page index 7 has the bounds of a and comes last: if its missing page were ignored,
    // it would win the hits on a.
    model.setInputs({visualField("a", 0, fieldBounds), visualField("b", 0, {150, 505, 100, 20}),
                     visualField("lost", 7, fieldBounds)},
                    std::nullopt);
    struct Case {
        std::string_view name;
        PdfPoint point;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"4 points left of a", {fieldView.minX() - 4, fieldView.minY() + 10}, 0},
        {"5 points left of a", {fieldView.minX() - 5, fieldView.minY() + 10}, std::nullopt},
        {"4 points below a", {fieldView.minX() + 10, fieldView.maxY() + 4}, 0},
        {"5 points below a", {fieldView.minX() + 10, fieldView.maxY() + 5}, std::nullopt},
        {"overlap goes to the later b", {fieldView.minX() + 70, fieldView.minY() + 10}, 1},
        {"empty page area", {400, 600}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = model.hitField(pages.mapping, c.point);
        EXPECT_EQ(hit ? std::optional(hit->fieldIndex) : std::nullopt, c.expected);
    }
}

TEST(VisualPDFFieldOverlayModel, ResizeHandleReachesThirteenInsideAndFourOutside)
{
    TwoPages pages;
    Model model;
    model.setInputs({visualField("a", 0, fieldBounds)}, std::nullopt);
    // The handle sits at the upper right corner, which in the view is the largest x and the
    // smallest y: (216, 288).
    const PdfPoint corner{fieldView.maxX(), fieldView.minY()};
    struct Case {
        std::string_view name;
        PdfPoint point;
        Model::DragMode expected;
    };
    // A press that hits the field but misses the handle starts a move. At 14 left, the point (202,
    // 290) is still inside the field, and the left margin point lies 3 outside it, within the
    // tolerance of 4.
    const Case cases[] = {
        {"at the corner", corner, Model::DragMode::resize},
        {"13 left, 13 below", {corner.x - 13, corner.y + 13}, Model::DragMode::resize},
        {"4 right, 4 above", {corner.x + 4, corner.y - 4}, Model::DragMode::resize},
        {"14 left", {corner.x - 14, corner.y + 2}, Model::DragMode::move},
        {"14 below", {corner.x - 2, corner.y + 14}, Model::DragMode::move},
        {"left margin", {fieldView.minX() - 3, fieldView.minY() + 5}, Model::DragMode::move},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each press works on a fresh copy, so no drag or selection carries over from the case
        // before.
        Model m = model;
        ASSERT_EQ(m.press(pages.mapping, c.point), "a");
        EXPECT_EQ(m.dragState()->mode, c.expected);
    }
    // The rectangle runs from 13 inside the corner to 5 outside it, 18 in all: x 203 to 221 and y
    // 283 to 301.
    EXPECT_EQ(Model::resizeHandleRect(fieldView),
              (PdfRect{fieldView.maxX() - 13, fieldView.minY() - 5, 18, 18}));
}

TEST(VisualPDFFieldOverlayModel, DragsReportRoundedPageRectangles)
{
    TwoPages pages;
    Model model;
    model.setInputs({visualField("a", 0, fieldBounds)}, std::nullopt);
    const PdfPoint start{fieldView.minX() + 10, fieldView.minY() + 10};

    // A click without motion reports the current rectangle and ends the drag.
    ASSERT_EQ(model.press(pages.mapping, start), "a");
    EXPECT_EQ(model.selectedFieldID(), "a");
    EXPECT_EQ(model.release(pages.mapping, start),
              (std::pair<std::string, Rect>{"a", fieldBounds}));
    EXPECT_FALSE(model.dragState());
    EXPECT_EQ(model.drag(pages.mapping, start), std::nullopt);

    // Moving right 10.5 and down 20.4 (page y goes down by 20.4).
    model.press(pages.mapping, start);
    // x becomes 110.5 and rounds to 111; y becomes 500 - 20.4 = 479.6 and rounds to 480. The size
    // is unchanged.
    EXPECT_EQ(model.drag(pages.mapping, {start.x + 10.5, start.y + 20.4})->second,
              (Rect{111, 480, 100, 20}));

    // Moving onto the second page keeps page 1 coordinates.
    EXPECT_EQ(model.drag(pages.mapping, {start.x, start.y + 700})->second,
              (Rect{100, -200, 100, 20}));
}

TEST(VisualPDFFieldOverlayModel, ResizingKeepsTheLowerLeftCornerAndAMinimumSize)
{
    TwoPages pages;
    Model model;
    model.setInputs({visualField("a", 0, fieldBounds)}, std::nullopt);
    // Two points inside the corner is well within the handle. The grab offset does not matter,
    // since only the motion after the press is added to the size.
    const PdfPoint corner{fieldView.maxX() - 2, fieldView.minY() + 2};
    ASSERT_EQ(model.press(pages.mapping, corner), "a");
    ASSERT_EQ(model.dragState()->mode, Model::DragMode::resize);

    // Up and right: taller and wider, the lower-left corner stays.
    EXPECT_EQ(model.drag(pages.mapping, {corner.x + 30, corner.y - 10})->second,
              (Rect{100, 500, 130, 30}));
    // Far down and left: stops at 24 x 12.
    EXPECT_EQ(model.release(pages.mapping, {corner.x - 500, corner.y + 500})->second,
              (Rect{100, 500, 24, 12}));
}

TEST(VisualPDFFieldOverlayModel, SelectedLabelCoversNoTextAboveTheField)
{
    // Inside the field along its top, at least 72 wide: the printed label above stays visible.
    EXPECT_EQ(Model::labelRect({100, 300, 50, 20}, 30, 800), (PdfRect{100, 300, 72, 15}));
    // A field near the top of the view gets the same placement, with the label starting at the
    // field's own upper edge.
    EXPECT_EQ(Model::labelRect({100, 5, 50, 20}, 30, 800), (PdfRect{100, 5, 72, 15}));
    // A long label is cut at 8 points before the right edge, never below 72.
    EXPECT_EQ(Model::labelRect({600, 300, 50, 20}, 400, 800), (PdfRect{600, 300, 192, 15}));
    // Only 800 - 8 - 760 = 32 is left here, so the minimum of 72 wins and the label runs past the
    // right edge to 832.
    EXPECT_EQ(Model::labelRect({760, 300, 30, 20}, 400, 800), (PdfRect{760, 300, 72, 15}));
}

TEST(VisualPDFFieldOverlayModel, StylesTellSelectedConfirmedAndUnconfirmed)
{
    const auto confirmed = visualField("a", 0, fieldBounds, true);
    const auto unconfirmed = visualField("b", 0, fieldBounds, false);
    // Selection takes precedence over confirmation: the unconfirmed field gets the blue style once
    // it is selected.
    EXPECT_EQ(Model::style(unconfirmed, true),
              (FieldOutlineStyle{OutlineColor::blue, 0.14, OutlineColor::blue, 0.95, 2.0, 0}));
    EXPECT_EQ(Model::style(confirmed, false),
              (FieldOutlineStyle{OutlineColor::green, 0.08, OutlineColor::green, 0.72, 1.2, 0}));
    EXPECT_EQ(
        Model::style(unconfirmed, false),
        (FieldOutlineStyle{OutlineColor::clear, 0, OutlineColor::secondaryLabel, 0.48, 1.2, 4}));
}

TEST(VisualPDFFieldOverlayModel, ScrollsToAFieldTheFirstTimeItIsSelected)
{
    TwoPages pages;
    Model model;
    const std::vector fields{visualField("a", 0, fieldBounds), visualField("b", 1, fieldBounds),
                             visualField("lost", 5, fieldBounds)};
    model.setInputs(fields, "a");
    // The target is the field's left edge and 24 above its upper edge: 500 + 20 + 24 = 544.
    EXPECT_EQ(model.scrollDestination(pages.mapping), (PdfPageLocation{0, {100, 544}}));
    // The first call uses up the request, so a repeated call does not pull the view back after the
    // user scrolls away.
    EXPECT_EQ(model.scrollDestination(pages.mapping), std::nullopt);
    // Clearing the selection does not forget the last field scrolled to. Only another field in
    // between, as b below, makes a worth scrolling to again.
    model.setInputs(fields, std::nullopt);
    model.setInputs(fields, "a");
    EXPECT_EQ(model.scrollDestination(pages.mapping), std::nullopt) << "nothing in between";
    model.setInputs(fields, "b");
    EXPECT_EQ(model.scrollDestination(pages.mapping), (PdfPageLocation{1, {100, 544}}));
    model.setInputs(fields, "a");
    EXPECT_TRUE(model.scrollDestination(pages.mapping));
    // A field whose page is not in the layout has no destination.
    model.setInputs(fields, "lost");
    EXPECT_EQ(model.scrollDestination(pages.mapping), std::nullopt);
}

} // namespace
} // namespace orvane::app
