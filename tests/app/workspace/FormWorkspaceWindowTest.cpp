#include "app/workspace/FormWorkspaceWindow.h"

#include "FlowFixture.h"
#include "app/workspace/FormsWorkspaceView.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// A review from the toolbar reaches the sidebar through the window: after it the list shows the
// fields that need attention. Driven as a user would: open panel, load, "3 Review" ▸ "Validate".
TEST(FormWorkspaceWindow, AReviewSwitchesTheSidebarToNeedsAttention)
{
    orvane::test::TempDir dir;
    const auto form =
        test::taxLikeForm(orvane::test::PdfFixtureBuilder::required).writeTo(dir / "Form.pdf");
    FormWorkspaceWindow window(orvane::test::sharedShippedCatalogue());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* view = window.findChild<FormsWorkspaceView*>();
    ASSERT_NE(view, nullptr);
    auto* personal = window.findChild<QAbstractButton*>(QStringLiteral("home-card-personal-fill"));
    ASSERT_NE(personal, nullptr);
    personal->click();

    view->openForm();
    auto* panel = window.findChild<QFileDialog*>(QStringLiteral("open-form-panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    panel->selectFile(QString::fromStdString(form.string()));
    static_cast<QDialog*>(panel)->accept();
    auto* list = window.findChild<QWidget*>(QStringLiteral("sidebar-working-column"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 10000));

    auto* scope = window.findChild<QToolButton*>(QStringLiteral("field-scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_NE(scope->text(), QStringLiteral("Needs attention"));
    auto* review = window.findChild<QToolButton*>(QStringLiteral("forms-step-review"));
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(review->isEnabled());
    // "3 Review" ▸ "Validate", as the menu would trigger it.
    QAction* validate = nullptr;
    for (QAction* action : review->menu()->actions()) {
        if (action->text() == QStringLiteral("Validate")) {
            validate = action;
        }
    }
    ASSERT_NE(validate, nullptr);
    ASSERT_TRUE(validate->isEnabled());
    validate->trigger();
    EXPECT_EQ(scope->text(), QStringLiteral("Needs attention"));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("validationResultsAlert")), nullptr);
}

} // namespace
} // namespace orvane::app
