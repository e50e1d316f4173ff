/*
 * Checks the placeholder view's title, symbol and description, found by object name, and that its
 * description keeps its full height when the view gets narrower.
 */
#include "app/common/ContentUnavailableView.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

#include "SettingsSandbox.h"

namespace orvane::app {
namespace {

TEST(ContentUnavailableView, ShowsTheTitleInEnglishWhenNoTableHasIt)
{
    test::SettingsSandbox sandbox;
    // Stored before the view is built, so that the title is looked up with Japanese as the
    // language; having no translation, it appears in English.
    sandbox.storeLanguage(QStringLiteral("ja"));
    ContentUnavailableView view(QStringLiteral("No Field Selected"),
                                QStringLiteral("rectangle.dashed"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("placeholder-title"))->text(),
              QStringLiteral("No Field Selected"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("placeholder-description")), nullptr);
    EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("placeholder-symbol"))->pixmap().isNull());
}

TEST(ContentUnavailableView, WrapsALongDescriptionInFull)
{
    const QString sentence =
        QStringLiteral("Open a flat or scanned PDF and detect its fields to place Visual Fields "
                       "over the page, then confirm each one before exporting the overlay.");
    ContentUnavailableView view(QStringLiteral("No Visual Fields"),
                                QStringLiteral("rectangle.dashed"), sentence);
    view.resize(300, 400);
    view.show();
    auto* description = view.findChild<QLabel*>(QStringLiteral("placeholder-description"));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->wordWrap());
    EXPECT_EQ(description->text(), sentence);
    EXPECT_LE(description->width(), 300);
    // Several lines tall rather than one cut line.
    EXPECT_GT(description->height(), 2 * description->fontMetrics().height());
    // Every line it wraps to at its width, not the lines of its size hint's width.
    EXPECT_TRUE(description->hasHeightForWidth());
    // Narrower means more lines, so the height that was enough at 300 is no longer enough. The
    // posted events and activate bring the layout up to date without an event loop, before the
    // height is compared with what the new width needs.
    view.resize(180, 400);
    QApplication::sendPostedEvents();
    view.layout()->activate();
    EXPECT_GE(description->height(), description->heightForWidth(description->width()));
}

TEST(ContentUnavailableView, HostsAnyWidgetAsItsDescription)
{
    // Created without a parent; the view becomes its parent, so the button is deleted together
    // with the view and must not be deleted here.
    auto* button = new QPushButton(QStringLiteral("Help Guide"));
    std::unique_ptr<ContentUnavailableView> view(ContentUnavailableView::withDescriptionWidget(
        QStringLiteral("Nothing Yet"), QStringLiteral("doc"), button));
    EXPECT_EQ(button->parent(), view.get());
}

} // namespace
} // namespace orvane::app
