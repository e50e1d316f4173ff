/*
 * Checks how the overlay model turns form fields into outlines on the page, clicks into field ids
 * and selections into scroll positions. The tests feed it through setInputs, and through
 * setWidgets where clicks or scrolling matter, then query it with a mapping made of a page layout,
 * a scroll offset and a pane size. PDF rectangles count y upwards from the bottom while view
 * points count downwards, so the expected numbers are worked out by hand at scale 1. The later
 * tests call one model several times, as its answers depend on the calls before.
 */
#include "app/workspace/AcroFormFieldOverlayModel.h"
#include "support/ShippedCatalogue.h"

#include "PdfPageTestForms.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

using test::PdfFixtureBuilder;

// The field stays on the page index a new PDFFormField has, unless the test changes it. Its box
// spans x 72 to 272 and y 700 to 720, which the outline tests count on.
PDFFormField field(std::string id, std::string value, bool isRequired = false)
{
    PDFFormField f;
    f.id = std::move(id);
    f.value = std::move(value);
    f.isRequired = isRequired;
    f.bounds = {72, 700, 200, 20};
    return f;
}

TEST(AcroFormFieldOverlayModel, OutlineStateFollowsSelectionIssuesAndValue)
{
    using S = ValidationIssue::Severity;
    struct Case {
        std::string_view name;
        std::string value;
        bool isRequired;
        std::vector<S> issues;
        bool isSelected;
        FieldOutlineState expected;
    };
    // The cases fix which state wins. Selection beats an error, an error beats a warning wherever
    // it stands in the list, and info leaves the choice to the value. Blank text and exactly "Off"
    // count as empty; a leading space makes " Off" a value.
    const Case cases[] = {
        {"required unchecked box", "Off", true, {}, false, FieldOutlineState::requiredEmpty},
        {"unchecked box", "Off", false, {}, false, FieldOutlineState::empty},
        {"checked box", "Yes", false, {}, false, FieldOutlineState::filled},
        {"only blanks and newlines", " \n\t", false, {}, false, FieldOutlineState::empty},
        {"Off after a space is a value", " Off", false, {}, false, FieldOutlineState::filled},
        {"info and warning", "x", false, {S::info, S::warning}, false, FieldOutlineState::warning},
        {"error among them",
         "x",
         false,
         {S::warning, S::error, S::info},
         false,
         FieldOutlineState::error},
        {"only info", "", true, {S::info}, false, FieldOutlineState::requiredEmpty},
        {"selected beats an error", "", true, {S::error}, true, FieldOutlineState::selected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AcroFormFieldOverlayModel model;
        std::vector<ValidationIssue> issues;
        for (auto severity : c.issues) {
            issues.emplace_back("f", severity, "message");
        }
        // An issue of another field never colours this one.
        issues.emplace_back("other", S::error, "message");
        const std::vector fields{field("f", c.value, c.isRequired)};
        model.setInputs(fields, issues,
                        c.isSelected ? std::optional<std::string>("f") : std::nullopt,
                        std::nullopt);
        // A pane of 644 leaves 16 points on either side of the 612 point page, so the scale is 1.
        PdfPageLayout layout({PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0}}, 644);
        const auto outlines = model.outlines({&layout, {0, 0}, 644, 900});
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(outlines[0].state, c.expected);
    }
}

TEST(AcroFormFieldOverlayModel, OutlinesAreGrownByOnePointAndSkipFieldsOutOfSight)
{
    // Page 1 covers view y 16 to 808, so a pane 500 tall shows none of page 2. That leaves p2 out
    // of sight, while p9 names a page the layout does not have and must be skipped without a
    // failure.
    PdfPageLayout layout({PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0},
                          PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0}},
                         644);
    ASSERT_DOUBLE_EQ(layout.scale(), 1);
    AcroFormFieldOverlayModel model;
    auto onSecondPage = field("p2", "");
    onSecondPage.pageIndex = 1;
    auto onMissingPage = field("p9", "");
    onMissingPage.pageIndex = 9;
    const std::vector fields{field("p1", ""), onSecondPage, onMissingPage};
    model.setInputs(fields, {}, std::nullopt, std::nullopt);

    const auto outlines = model.outlines({&layout, {0, 0}, 644, 500});
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].fieldID, "p1");
    // Page top at y 16; the field's top edge (y 720) is 72 points below it.
    EXPECT_EQ(outlines[0].rect, (PdfRect{16 + 72 - 1, 16 + 72 - 1, 202, 22}));
}

TEST(AcroFormFieldOverlayModel, ClicksMapToWidgetsOnARotatedPageWithAnOffsetCropBox)
{
    PdfFixtureBuilder b;
    // The crop box is 500 by 700 and starts at (50, 60), so a mapping that forgets the offset or
    // the rotation gives other numbers than the ones below. The two widgets share x 150 to 200 and
    // y 305 to 320.
    b.page({.cropBox = PdfFixtureBuilder::Rect{50, 60, 550, 760}, .rotate = 90});
    b.textField({.name = "name", .rect = {100, 300, 200, 320}});
    b.textField({.name = "under", .rect = {150, 305, 250, 330}});
    const auto document = PdfDocument::fromBytes(b.build());

    AcroFormFieldOverlayModel model;
    model.setWidgets(AcroFormFieldOverlayModel::widgetLocations(
        PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()).widgets));
    const auto fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    model.setInputs(fields, {}, std::nullopt, std::nullopt);
    // Turned a quarter clockwise the page is 700 wide and 500 tall; at scale 1 it starts at
    // (16, 16). Page point (x, y) shows at (16 + y - 60, 16 + x - 50).
    PdfPageLayout layout({*PdfPageGeometry::read(document, 0)}, 732);
    ASSERT_DOUBLE_EQ(layout.scale(), 1);
    const PdfViewMapping mapping{&layout, {0, 0}, 732, 600};

    struct Case {
        std::string_view name;
        PdfPoint viewPoint;
        std::optional<std::string> expected;
    };
    // Page point (110, 302) shows at (258, 76) and lies in "name" alone, as "under" starts at y
    // 305. Point (170, 310) shows at (266, 136) and lies in both. The unrotated reading of (110,
    // 310) gives (76, 466), which on the turned page is point (500, 120), where there is no
    // widget. The page ends at view y 516, so 560 is below it.
    const Case cases[] = {
        {"inside name only", {16 + 302 - 60, 16 + 110 - 50}, fields[0].id},
        {"overlap: the earlier widget wins", {16 + 310 - 60, 16 + 170 - 50}, fields[0].id},
        {"inside under only", {16 + 325 - 60, 16 + 240 - 50}, fields[1].id},
        {"unrotated reading misses", {16 + 110 - 50, 16 + 760 - 310}, std::nullopt},
        {"below the page", {200, 560}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model.fieldToReportForClick(mapping, c.viewPoint), c.expected);
    }
    // The outline sits where the click finds the field.
    const auto outlines = model.outlines(mapping);
    ASSERT_EQ(outlines.size(), 2u);
    // Width and height change places with the quarter turn: the 100 by 20 widget becomes 20 by
    // 100, and one point on each side makes it 22 by 102.
    EXPECT_EQ(outlines[0].rect, (PdfRect{16 + 300 - 60 - 1, 16 + 100 - 50 - 1, 22, 102}));
}

TEST(AcroFormFieldOverlayModel, ClickOnTheSelectedFieldReportsNothing)
{
    const auto document = test::twoPageForm();
    const auto fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    AcroFormFieldOverlayModel model;
    model.setWidgets(AcroFormFieldOverlayModel::widgetLocations(
        PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()).widgets));
    PdfPageLayout layout({*PdfPageGeometry::read(document, 0), *PdfPageGeometry::read(document, 1)},
                         644);
    const PdfViewMapping mapping{&layout, {0, 0}, 644, 800};
    // View point (116, 98) is page point (100, 710), inside the widget of "a". The same point is
    // used twice, so the selection alone changes the answer.
    const PdfPoint onA{16 + 100, 16 + 82};
    const auto& a = test::fieldNamed(fields, "a");

    model.setInputs(fields, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(model.fieldToReportForClick(mapping, onA), a.id);
    model.setInputs(fields, {}, a.id, std::nullopt);
    EXPECT_EQ(model.fieldToReportForClick(mapping, onA), std::nullopt);
}

// One model goes through the whole sequence, because the expected answers rest on what it scrolled
// to before. Reordering the steps changes them.
TEST(AcroFormFieldOverlayModel, ScrollsOncePerSelectionAndNeverForAClickedField)
{
    const auto document = test::twoPageForm();
    const auto fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    const auto& a = test::fieldNamed(fields, "a");
    const auto& c = test::fieldNamed(fields, "c");
    AcroFormFieldOverlayModel model;
    model.setWidgets(AcroFormFieldOverlayModel::widgetLocations(
        PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()).widgets));
    PdfPageLayout layout({*PdfPageGeometry::read(document, 0), *PdfPageGeometry::read(document, 1)},
                         644);
    // The pane shows the top 400 points of page 1.
    const PdfViewMapping top{&layout, {0, 0}, 644, 400};

    model.setInputs(fields, {}, a.id, std::nullopt);
    EXPECT_EQ(model.scrollDestination(top), std::nullopt) << "a is in sight";

    model.setInputs(fields, {}, c.id, std::nullopt);
    // The destination is the widget's left edge and 24 points above its top edge, in page
    // coordinates: c's top is 520 on page index 1, which gives 544.
    EXPECT_EQ(model.scrollDestination(top), (PdfPageLocation{1, {72, 520 + 24}}));
    // Typing into c republishes the same selection: no second scroll.
    EXPECT_EQ(model.scrollDestination(top), std::nullopt);

    // Back to a from the sidebar: scrolls again, as a is not in sight from c's position.
    const PdfViewMapping atC{&layout, {0, 1000}, 644, 400};
    model.setInputs(fields, {}, a.id, std::nullopt);
    EXPECT_EQ(model.scrollDestination(atC), (PdfPageLocation{0, {72, 720 + 24}}));

    // A click on c on the page: the store's selection of c does not scroll.
    model.noteSelectionFromPage(c.id);
    model.setInputs(fields, {}, c.id, std::nullopt);
    EXPECT_EQ(model.scrollDestination(top), std::nullopt);
    // And selecting a again does not scroll back to it.
    model.setInputs(fields, {}, a.id, std::nullopt);
    EXPECT_EQ(model.scrollDestination(atC), std::nullopt);
}

TEST(AcroFormFieldOverlayModel, WidgetsInTheOuterBandCountAsOutOfSight)
{
    AcroFormFieldOverlayModel model;
    PdfPageLayout layout({PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0}}, 644);
    // Scrolled so the page top is at view y 0: a page y of 792 - 12 is view y 12.
    const PdfViewMapping mapping{&layout, {0, 16}, 644, 400};
    // With the page top at view y 0, this widget covers view y 2 to 12 and the next one 3 to 13.
    // The first merely touches the edge of the 12 point band and counts as hidden; one point
    // further in is enough to be visible.
    const FieldWidgetLocation inBand{"band", 0, {72, 792 - 12, 100, 10}};
    const FieldWidgetLocation inside{"in", 0, {72, 792 - 13, 100, 10}};
    EXPECT_FALSE(model.isWidgetVisible(inBand, mapping));
    EXPECT_TRUE(model.isWidgetVisible(inside, mapping));
}

// The last argument of setInputs names the pages whose fields changed, and the result names the
// pages read again. In both places nullopt stands for the whole form and an empty list for no
// page.
TEST(AcroFormFieldOverlayModel, OnlyTheNamedPagesAreReadAgain)
{
    const auto document = test::twoPageForm();
    const auto before = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    auto after = before;
    for (auto& f : after) {
        if (f.fieldName == "c") {
            f.value = "new";
        }
    }
    PdfPageLayout layout({*PdfPageGeometry::read(document, 0), *PdfPageGeometry::read(document, 1)},
                         644);
    // The pane is 2000 tall so that both pages are in sight and "c" is the third outline. Any
    // other number of outlines gives nullopt, which fails the comparison instead of reading past
    // the end.
    const auto stateOfC = [&](const AcroFormFieldOverlayModel& model) {
        const auto outlines = model.outlines({&layout, {0, 0}, 644, 2000});
        return outlines.size() == 3 ? std::optional(outlines[2].state) : std::nullopt;
    };
    AcroFormFieldOverlayModel model;
    EXPECT_EQ(model.setInputs(before, {}, std::nullopt, std::nullopt), std::nullopt)
        << "a new form";
    EXPECT_EQ(model.setInputs(before, {}, std::nullopt, std::vector<int>{}), std::vector<int>{});
    // Nothing is compared: a page the store did not name keeps what it showed.
    EXPECT_EQ(model.setInputs(after, {}, std::nullopt, std::vector<int>{0}), std::vector<int>{0});
    EXPECT_EQ(stateOfC(model), FieldOutlineState::requiredEmpty);
    // The named page takes the new value: "c" is required and now filled.
    EXPECT_EQ(model.setInputs(after, {}, std::nullopt, std::vector<int>{1, 1}),
              std::vector<int>{1});
    EXPECT_EQ(stateOfC(model), FieldOutlineState::filled);
    // One field fewer means the old fields no longer match the new ones, so the model reads the
    // whole form again although a single page was named.
    after.pop_back();
    EXPECT_EQ(model.setInputs(after, {}, std::nullopt, std::vector<int>{1}), std::nullopt);
    EXPECT_EQ(model.fieldCount(), 2u);
}

} // namespace
} // namespace orvane::app
