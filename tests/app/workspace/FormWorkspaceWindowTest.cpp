#include "app/workspace/FormWorkspaceWindow.h"

#include "app/workspace/PersonalWorkspaceFlows.h"
#include "app/workspace/ValidationReviewFlow.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(FormWorkspaceWindow, IsTitledWithTheProductNameAndKeepsItsMinimumSize)
{
    FormWorkspaceWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane Desk"));
    EXPECT_EQ(window.minimumSize(), QSize(1120, 720));
    window.resize(400, 300);
    EXPECT_GE(window.width(), 1120);
    EXPECT_GE(window.height(), 720);
}

// The review counter reaches the sidebar through the window: every review shows the fields that
// need attention.
TEST(FormWorkspaceWindow, AReviewSwitchesTheSidebarToNeedsAttention)
{
    FormWorkspaceWindow window;
    auto* scope = window.findChild<QToolButton*>(QStringLiteral("field-scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_NE(scope->text(), QStringLiteral("Needs attention"));
    emit window.flows()->review().reviewNavigationRequested(1);
    EXPECT_EQ(scope->text(), QStringLiteral("Needs attention"));
}

} // namespace
} // namespace orvane::app
