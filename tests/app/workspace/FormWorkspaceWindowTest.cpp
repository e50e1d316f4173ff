#include "app/workspace/FormWorkspaceWindow.h"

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

} // namespace
} // namespace orvane::app
