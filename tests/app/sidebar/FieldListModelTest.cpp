/*
 * Checks that the field list changes no more rows than it has to, and when it scrolls to a row.
 * FieldSidebarModel works out which store fields are visible from scope, search text and
 * selection, and FieldListModel turns that list of indices into row signals, which the tests count
 * with signal spies. Neither step runs by itself here: after each change to the store or the
 * filter a test has to call refresh.
 */
#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/FieldSidebarModel.h"

#include "app/sidebar/SidebarFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// The order of the members matters: the tester watches the list, and the list refers to the store
// in the workspace, so each is destroyed before what it uses.
struct ListFixture {
    test::WorkspaceHarness workspace;
    FieldSidebarModel sidebar;
    std::unique_ptr<FieldListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit ListFixture(const test::PdfFixtureBuilder& form)
    {
        workspace.open(form);
        list = std::make_unique<FieldListModel>(*workspace.store);
        // Broken model rules are logged as warnings in this mode and do not fail the test.
        tester = std::make_unique<QAbstractItemModelTester>(
            list.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        sidebar.setScope(FieldListScope::allFields);
        refresh(true);
    }
    // True is for a newly opened form; false asks for the difference from the rows already shown.
    void refresh(bool replaced = false)
    {
        list->refresh(sidebar.visibleFieldIndices(*workspace.store), replaced);
    }
};

TEST(FieldListModel, AKeystrokeOnALongFormUpdatesOneRow)
{
    ListFixture fixture(test::PdfFixtureBuilder::generatedForm(300, 6));
    auto& store = *fixture.workspace.store;
    ASSERT_EQ(fixture.list->rowCount(), static_cast<int>(store.fields().size()));
    // The spies are attached after the fixture has loaded the form, so its first fill is not
    // counted.
    QSignalSpy reset(fixture.list.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(fixture.list.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(fixture.list.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(fixture.list.get(), &QAbstractItemModel::dataChanged);

    std::size_t target = 0;
    // Looks for the first text field, and relies on the generated form having at least one.
    while (store.fields()[target].kind.type != PDFFormField::Kind::Type::text) {
        ++target;
    }
    store.updateField(store.fields()[target].id, "x");
    fixture.refresh();
    EXPECT_EQ(reset.count() + inserted.count() + removed.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the top left index. With all fields shown in store
    // order, its row equals the field's index.
    EXPECT_EQ(changed.front().front().value<QModelIndex>().row(), static_cast<int>(target));
}

TEST(FieldListModel, FilteringInsertsAndRemovesOnlyTheDifference)
{
    ListFixture fixture(test::sidebarForm());
    auto& store = *fixture.workspace.store;
    const int all = fixture.list->rowCount();

    fixture.sidebar.setSearchText("ssn");
    fixture.refresh();
    ASSERT_EQ(fixture.list->rowCount(), 1);
    EXPECT_EQ(store.fields()[fixture.list->fieldIndexAt(0)].fieldName, "ssn");

    QSignalSpy inserted(fixture.list.get(), &QAbstractItemModel::rowsInserted);
    fixture.sidebar.setSearchText("");
    fixture.refresh();
    EXPECT_EQ(fixture.list->rowCount(), all);
    // The kept ssn row lies between other fields, so its neighbours come back as two separate
    // runs; a reset would give no such signals.
    EXPECT_EQ(inserted.count(), 2) << "one run before the kept row, one after";
    for (int row = 0; row < all; ++row) {
        EXPECT_EQ(fixture.list->fieldIndexAt(row), static_cast<std::size_t>(row));
    }

    fixture.sidebar.setScope(FieldListScope::currentField);
    store.selectField(fixture.workspace.field("agree").id);
    fixture.refresh();
    // The current field scope follows the selection, so the selected field is the only row, and
    // also the one with the editor.
    ASSERT_EQ(fixture.list->rowCount(), 1);
    EXPECT_EQ(fixture.list->editorRow(), 0);
    EXPECT_TRUE(
        fixture.list->data(fixture.list->index(0), FieldListModel::IsSelectedRole).toBool());
}

TEST(FieldListModel, ScrollsOnlyForRowsOutsideTheInsetVisibleArea)
{
    const QRect visible(0, 0, 300, 400);
    struct Case {
        std::string_view name;
        std::optional<QRect> frame;
        QRect visible;
        bool scrolls;
    };
    // Part of a row in view is enough: the row at 380 shows 20 of its 60 pixels and stays put. The
    // row from 390 to 400 is inside the list but wholly within the inset, so it scrolls. Without a
    // frame or a list size the answer is to scroll.
    const std::vector<Case> cases{
        {"no recorded frame", std::nullopt, visible, true},
        {"no size reported yet", QRect(0, 0, 300, 40), QRect(), true},
        {"fully visible", QRect(0, 100, 300, 40), visible, false},
        {"partly visible", QRect(0, 380, 300, 60), visible, false},
        {"inside the top inset only", QRect(0, 0, 300, 10), visible, true},
        {"inside the bottom inset only", QRect(0, 390, 300, 10), visible, true},
        {"below the list", QRect(0, 500, 300, 40), visible, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldListModel::shouldScrollToRow(c.frame, c.visible), c.scrolls);
    }
}

} // namespace
} // namespace orvane::app
