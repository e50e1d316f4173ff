/*
 * Checks that icons made by SymbolIcon stay visible when Qt has no icon theme to draw from. The
 * test empties Qt's process-wide theme settings, renders each symbol at 16 pixels, counts the
 * pixels that show, and puts the settings back at the end.
 */
#include "app/common/SymbolIcon.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// The pixels a 16-pixel rendering of the icon covers.
int coveredPixels(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha runs from 0 to 255, so pixels about a quarter opaque or less are left out: 64
            // does not count, 65 does. An empty image has no pixels and gives 0.
            covered += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        }
    }
    return covered;
}

// On a desktop without an icon theme every symbol still draws something: a button never shows
// empty, whatever its symbol.
TEST(SymbolIcon, EverySymbolShowsWithoutAnIconTheme)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    const QString theme = QIcon::themeName();
    const QString fallbackTheme = QIcon::fallbackThemeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("orvane-no-theme"));
    QIcon::setFallbackThemeName(QStringLiteral("orvane-no-theme"));

    for (const char* symbol : {"building.2", "archivebox", "arrow.left.and.right",
                               "arrow.left.and.right.righttriangle.left.righttriangle.right",
                               "gearshape", "questionmark.circle", "no.such.symbol"}) {
        SCOPED_TRACE(symbol);
        const QIcon icon = SymbolIcon::icon(QString::fromLatin1(symbol));
        // These are EXPECT checks, not ASSERT, so a failure still reaches the lines that restore
        // the theme settings.
        EXPECT_FALSE(icon.isNull());
        EXPECT_GE(coveredPixels(icon), 12);
    }
    EXPECT_NE(SymbolIcon::icon(QStringLiteral("arrow.left.and.right")).pixmap(16, 16).toImage(),
              SymbolIcon::icon(
                  QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right"))
                  .pixmap(16, 16)
                  .toImage())
        << "Widen and Narrow look apart";

    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setFallbackSearchPaths(fallbackPaths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallbackTheme);
}

} // namespace
} // namespace orvane::app
