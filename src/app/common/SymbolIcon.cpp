/*
 * Turns a symbol name into a QIcon through a fixed table, trying the desktop theme's icon first,
 * then the entry's own drawing or, where it has none, the style's standard icon. icon() asks a
 * cache before the table and empties it when the theme name changes. DrawnIconEngine wraps one
 * drawing function, scales its 16-unit square to the space given and reads the colour from the
 * palette at each paint. tintedPixmap() builds on icon() and keeps only the shape. The cache is
 * shared by all callers without a lock, so calls belong on the GUI thread.
 */
#include "app/common/SymbolIcon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>

#include <algorithm>

namespace orvane::app::SymbolIcon {
namespace {

// Draws a symbol in `color` on a square of 16 units of `unit` pixels each.
using Drawing = void (*)(QPainter& painter, qreal unit, const QColor& color);

// The width follows the icon's size but never drops below one pixel, so small icons keep visible
// lines: a 32 pixel square has unit 2 and a 2.5 pixel pen, an 8 pixel square has unit 0.5 and gets
// 1 instead of 0.625.
QPen linePen(qreal unit, const QColor& color)
{
    QPen pen(color, std::max<qreal>(1.0, 1.25 * unit));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// An arrow along y = 8 from `fromX` to `toX`, its head at `toX`.
void drawArrow(QPainter& painter, qreal unit, const QColor& color, qreal fromX, qreal toX)
{
    // The head's two ends lie 3 units behind the tip, on the side the arrow comes from. For 2 to
    // 14 they are at x = 11, for 14 to 2 at x = 5.
    const qreal head = toX > fromX ? -3 : 3;
    painter.setPen(linePen(unit, color));
    painter.drawLine(QPointF(fromX * unit, 8 * unit), QPointF(toX * unit, 8 * unit));
    // One path instead of two lines, so that the pen's round join applies at the tip.
    QPainterPath tip;
    tip.moveTo((toX + head) * unit, 5 * unit);
    tip.lineTo(toX * unit, 8 * unit);
    tip.lineTo((toX + head) * unit, 11 * unit);
    painter.drawPath(tip);
}

// An outline with six windows. The body spans x 3 to 13 and y 2 to 14.5.
void drawBuilding(QPainter& painter, qreal unit, const QColor& color)
{
    painter.setPen(linePen(unit, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(3 * unit, 2 * unit, 10 * unit, 12.5 * unit));
    // The windows are filled without an outline; a pen would widen each of them by its own width
    // and close the gaps at small sizes.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Columns start at x = 5 and 9, rows at y = 4, 7 and 10. The last window ends at (11,
            // 11.5), inside the body.
            painter.drawRect(
                QRectF((5 + 4 * column) * unit, (4 + 3 * row) * unit, 2 * unit, 1.5 * unit));
        }
    }
}

// The lid spans x 2 to 14 and sits on a body one unit narrower at each side; they share the edge
// at y = 6. The short line at y = 9 is centred on x = 8.
void drawArchiveBox(QPainter& painter, qreal unit, const QColor& color)
{
    painter.setPen(linePen(unit, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(2 * unit, 3 * unit, 12 * unit, 3 * unit));
    painter.drawRect(QRectF(3 * unit, 6 * unit, 10 * unit, 8 * unit));
    painter.drawLine(QPointF(6.5 * unit, 9 * unit), QPointF(9.5 * unit, 9 * unit));
}

// Both arrows start at the centre, x = 8, and point outwards, so their shafts join into one line
// with a head at each end.
void drawWiden(QPainter& painter, qreal unit, const QColor& color)
{
    drawArrow(painter, unit, color, 8, 14.5);
    drawArrow(painter, unit, color, 8, 1.5);
}

void drawMoveLeft(QPainter& painter, qreal unit, const QColor& color)
{
    drawArrow(painter, unit, color, 14, 2);
}

void drawMoveRight(QPainter& painter, qreal unit, const QColor& color)
{
    drawArrow(painter, unit, color, 2, 14);
}

// The same arrows turned a quarter, head at the top or the bottom.
void drawMoveUp(QPainter& painter, qreal unit, const QColor& color)
{
    // Rotating by 90 degrees and then shifting by 16 units maps (x, y) to (16 - y, x), which keeps
    // the drawing inside the square. The arrow's line y = 8 becomes x = 8, and its tip at x = 2
    // lands at y = 2, near the top. The translation has to come before the rotation, because Qt
    // applies each new transform in the coordinates the earlier ones set up. The caller restores
    // the painter afterwards.
    painter.translate(16 * unit, 0);
    painter.rotate(90);
    drawArrow(painter, unit, color, 14, 2);
}

void drawMoveDown(QPainter& painter, qreal unit, const QColor& color)
{
    // The same mapping as in drawMoveUp; the tip at x = 14 lands at y = 14, near the bottom.
    painter.translate(16 * unit, 0);
    painter.rotate(90);
    drawArrow(painter, unit, color, 2, 14);
}

void drawNarrow(QPainter& painter, qreal unit, const QColor& color)
{
    drawArrow(painter, unit, color, 1, 6.5);
    drawArrow(painter, unit, color, 15, 9.5);
    // Uses the pen that drawArrow left set on the painter.
    painter.drawLine(QPointF(8 * unit, 3 * unit), QPointF(8 * unit, 13 * unit));
}

// A symbol no icon theme names (or the desktop's theme lacks), drawn in the palette's text
// colour at any size.
class DrawnIconEngine final : public QIconEngine {
  public:
    explicit DrawnIconEngine(Drawing drawing) : m_drawing(drawing) {}

    // Draws into the largest centred square of `rect`, so a symbol keeps its proportions in a wide
    // or tall space. Only the disabled mode changes the colour, and the on/off state has no
    // effect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Read at each paint rather than stored, so an icon drawn after a palette change takes the
        // new text colour.
        const QPalette palette = QApplication::palette();
        const QColor color = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        const int side = std::min(rect.width(), rect.height());
        // The drawings move and rotate the painter and change its pen and brush; the matching
        // restore() hands the caller's painter back as it was.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A 20 by 16 rectangle gives a side of 16 and a shift of 2 to the right. Dividing by 2.0
        // keeps the half pixel when the difference is odd.
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        m_drawing(*painter, side / 16.0, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A new QPixmap has undefined content, so it is cleared before painting; the transparent
        // background is also what tintedPixmap() relies on to find the shape.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon asks for a copy when it needs an engine of its own, and the caller owns the result.
    // The function pointer is the whole state, so the copy draws the same.
    QIconEngine* clone() const override { return new DrawnIconEngine(m_drawing); }

  private:
    Drawing m_drawing;
};

// One row of the table. An entry with a drawing never reaches `fallback`, though the field still
// needs a value there.
struct Entry {
    const char* symbol;
    // With a name and a drawing both given, as for "archivebox", the theme's icon wins and the
    // drawing is used only when the theme lacks it.
    const char* themeName; // null: always drawn
    QStyle::StandardPixmap fallback;
    // Drawn when the theme has no icon of that name, instead of the style's icon.
    Drawing drawing = nullptr;
};

// Searched from the top for an exact, case-sensitive match, so the first row for a symbol is the
// one that counts. Several symbols may share a theme name.
constexpr Entry entries[] = {
    // Review, validation and profile sheets.
    {"xmark.octagon", "dialog-error", QStyle::SP_MessageBoxCritical},
    {"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    {"checkmark.seal", "emblem-ok", QStyle::SP_DialogApplyButton},
    {"checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton},
    {"scope", "find-location", QStyle::SP_ArrowForward},
    {"lock.fill", "changes-prevent", QStyle::SP_MessageBoxWarning},
    {"text.badge.checkmark", "emblem-default", QStyle::SP_FileIcon},
    {"eye", "view-reveal", QStyle::SP_FileDialogContentsView},
    {"arrow.triangle.merge", "edit-paste", QStyle::SP_ArrowDown},
    {"trash", "user-trash", QStyle::SP_TrashIcon},
    // The field sidebar's rows, editor and assistant summary.
    {"keyboard", "input-keyboard-symbolic", QStyle::SP_FileIcon},
    {"checkmark.square.fill", "checkbox-checked-symbolic", QStyle::SP_DialogApplyButton},
    {"square", "checkbox-symbolic", QStyle::SP_TitleBarNormalButton},
    {"largecircle.fill.circle", "radio-checked-symbolic", QStyle::SP_DialogYesButton},
    {"circle", "radio-symbolic", QStyle::SP_DialogNoButton},
    {"list.bullet", "view-list-bullet-symbolic", QStyle::SP_FileDialogListView},
    {"list.bullet.rectangle", "view-list-bullet-symbolic", QStyle::SP_FileDialogListView},
    {"signature", "document-edit-symbolic", QStyle::SP_FileIcon},
    {"square.and.pencil", "document-edit-symbolic", QStyle::SP_FileDialogDetailedView},
    {"questionmark.square", "dialog-question", QStyle::SP_MessageBoxQuestion},
    {"xmark.circle.fill", "dialog-error-symbolic", QStyle::SP_MessageBoxCritical},
    {"sparkles", "starred-symbolic", QStyle::SP_FileDialogInfoView},
    {"checklist.checked", "emblem-default-symbolic", QStyle::SP_DialogApplyButton},
    {"lightbulb", "dialog-information-symbolic", QStyle::SP_MessageBoxInformation},
    {"textformat", "format-text-bold-symbolic", QStyle::SP_FileIcon},
    {"chevron.left", "go-previous-symbolic", QStyle::SP_ArrowLeft},
    {"line.3.horizontal.decrease.circle", "view-more-symbolic", QStyle::SP_FileDialogListView},
    {"checkmark", "object-select-symbolic", QStyle::SP_DialogApplyButton},
    {"checkmark.seal.fill", "emblem-ok-symbolic", QStyle::SP_DialogApplyButton},
    {"text.magnifyingglass", "edit-find-symbolic", QStyle::SP_FileDialogContentsView},
    {"gearshape", "preferences-system", QStyle::SP_FileDialogDetailedView},
    {"rectangle.dashed", "edit-select-all", QStyle::SP_FileDialogContentsView},
    {"doc", "text-x-generic", QStyle::SP_FileIcon},
    {"doc.text", "text-x-generic", QStyle::SP_FileIcon},
    {"folder", "folder", QStyle::SP_DirIcon},
    {"checkmark.circle.fill", "emblem-ok", QStyle::SP_DialogApplyButton},
    {"exclamationmark.triangle.fill", "dialog-warning", QStyle::SP_MessageBoxWarning},
    {"xmark.octagon.fill", "dialog-error", QStyle::SP_MessageBoxCritical},
    {"info.circle", "dialog-information", QStyle::SP_MessageBoxInformation},
    {"questionmark.circle", "help-about", QStyle::SP_MessageBoxQuestion},
    {"arrow.down.circle", "download", QStyle::SP_ArrowDown},
    {"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    // The workspace window's steps, menus and cards.
    {"house", "go-home", QStyle::SP_DirHomeIcon},
    {"arrow.down.doc", "emblem-downloads", QStyle::SP_ArrowDown},
    {"person.text.rectangle", "user-info", QStyle::SP_FileDialogInfoView},
    {"rectangle.dashed.and.paperclip", "insert-object", QStyle::SP_FileDialogDetailedView},
    {"checklist", "emblem-default", QStyle::SP_DialogApplyButton},
    {"square.and.arrow.down", "document-save", QStyle::SP_DialogSaveButton},
    {"doc.richtext", "x-office-document", QStyle::SP_FileIcon},
    {"doc.text.magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    {"rectangle.and.pencil.and.ellipsis", "accessories-text-editor", QStyle::SP_FileIcon},
    {"text.viewfinder", "edit-select-all", QStyle::SP_FileDialogContentsView},
    {"tablecells.badge.ellipsis", "x-office-spreadsheet", QStyle::SP_FileDialogListView},
    {"tray.and.arrow.down", "emblem-downloads", QStyle::SP_ArrowDown},
    {"person.crop.rectangle", "avatar-default", QStyle::SP_FileDialogInfoView},
    {"building.2.crop.circle", "system-users", QStyle::SP_ComputerIcon},
    {"chevron.right", "go-next", QStyle::SP_ArrowRight},
    {"person.crop.circle", "avatar-default", QStyle::SP_FileDialogInfoView},
    {"lock.person", "changes-prevent", QStyle::SP_FileDialogInfoView},
    {"person.crop.circle.badge.questionmark", "dialog-question", QStyle::SP_MessageBoxQuestion},
    {"person.badge.plus", "contact-new", QStyle::SP_FileDialogNewFolder},
    {"tablecells", "x-office-spreadsheet", QStyle::SP_FileDialogListView},
    {"square.and.arrow.down.on.square", "document-open", QStyle::SP_ArrowDown},
    {"exclamationmark.circle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    {"checkmark.shield", "emblem-default", QStyle::SP_DialogApplyButton},
    {"arrowshape.right.circle", "go-next", QStyle::SP_ArrowForward},
    {"doc.badge.gearshape", "document-properties", QStyle::SP_FileIcon},
    {"chevron.left.forwardslash.chevron.right", "text-x-generic", QStyle::SP_FileIcon},
    {"curlybraces", "text-x-generic", QStyle::SP_FileIcon},
    // The DOCX form sheet's buttons and field kinds.
    {"person.crop.rectangle.stack", "avatar-default", QStyle::SP_DirHomeIcon},
    {"checkmark.square", "checkbox-checked-symbolic", QStyle::SP_DialogApplyButton},
    {"calendar", "x-office-calendar", QStyle::SP_FileDialogDetailedView},
    {"textformat.abc.dottedunderline", "format-text-underline-symbolic", QStyle::SP_FileIcon},
    // The Visual Fields editor's header and geometry buttons.
    {"plus", "list-add", QStyle::SP_FileDialogNewFolder},
    // The style's arrows, and the themes' navigation arrows, are pale grey and read as disabled
    // buttons: the move arrows are drawn in the text colour, like widen and narrow.
    {"arrow.left", nullptr, QStyle::SP_ArrowLeft, drawMoveLeft},
    {"arrow.right", nullptr, QStyle::SP_ArrowRight, drawMoveRight},
    {"arrow.up", nullptr, QStyle::SP_ArrowUp, drawMoveUp},
    {"arrow.down", nullptr, QStyle::SP_ArrowDown, drawMoveDown},
    // No theme names widening or narrowing a box, and the style's extension arrows are a few
    // pixels wide: both are drawn.
    {"arrow.left.and.right", nullptr, QStyle::SP_ArrowRight, drawWiden},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", nullptr, QStyle::SP_ArrowLeft,
     drawNarrow},
    // The Business wizard's header and package.
    {"building.2", nullptr, QStyle::SP_ComputerIcon, drawBuilding},
    {"archivebox", "package-x-generic", QStyle::SP_DirIcon, drawArchiveBox},
};

} // namespace

// Always returns an icon: an unknown symbol gets the style's information view icon instead of an
// empty one.
QIcon icon(const QString& symbolName)
{
    // The initialiser of a function static runs once, at the first call, so the fallback theme is
    // settled before any icon is looked up.
    static const bool themeChecked = [] {
        // A session without a desktop names no theme (or only the bare "hicolor"); the
        // installed desktop theme still serves as the fallback.
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)themeChecked;
    // A style's standard icon is read from its image files on every call, and windows ask again
    // at each redraw of a status line; the icons found are kept until the desktop's theme changes.
    static QHash<QString, QIcon> found;
    static QString foundInTheme;
    // Compared before the cache is read, so an icon of the previous theme is not returned after a
    // change. Drawn and style icons are dropped along with it and simply found again.
    if (const QString theme = QIcon::themeName(); theme != foundInTheme) {
        found.clear();
        foundInTheme = theme;
    }
    if (const auto known = found.constFind(symbolName); known != found.cend()) {
        return *known;
    }
    QIcon chosen;
    const auto entry = std::ranges::find_if(
        entries, [&](const Entry& each) { return symbolName == QLatin1String(each.symbol); });
    // The end check comes first, since the later branches dereference `entry`.
    if (entry == std::ranges::end(entries)) {
        chosen = QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView);
    } else if (const QIcon themed =
                   entry->themeName ? QIcon::fromTheme(QLatin1String(entry->themeName)) : QIcon();
               !themed.isNull()) {
        // fromTheme() gives a null icon when neither the theme nor its fallback has the name, and
        // an entry without a theme name is given a null icon too; both go on to the last branch.
        chosen = themed;
    } else {
        // The QIcon takes ownership of the engine.
        chosen = entry->drawing ? QIcon(new DrawnIconEngine(entry->drawing))
                                : QApplication::style()->standardIcon(entry->fallback);
    }
    // The icon for an unknown symbol is kept as well, so a repeated miss does not search the table
    // again.
    found.insert(symbolName, chosen);
    return chosen;
}

// Works for theme, style and drawn icons alike, because it uses only their transparency and none
// of their colours.
QPixmap tintedPixmap(const QString& symbolName, int size, const QColor& color)
{
    QPixmap pixmap = icon(symbolName).pixmap(size, size);
    QPainter painter(&pixmap);
    // SourceIn paints the new colour multiplied by the alpha already there: opaque pixels become
    // `color`, transparent ones stay empty, and a half covered edge pixel stays half covered,
    // which keeps the outline smooth.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace orvane::app::SymbolIcon
