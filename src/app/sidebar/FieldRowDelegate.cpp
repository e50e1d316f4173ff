/*
 * Measures and paints the rows of the field list from the presentations that the list model
 * caches. sizeHint() adds the inline editor's height to the one row that hosts it, while paint()
 * limits its highlight and text to the upper part given by rowHeight(). Both walk the same
 * sequence of paddings, header, value line and issue lines, so a change to one layout step has to
 * be made in both. A selection change goes through animateSelection(), whose running animation
 * repaints the viewport and feeds selectionAmount() for each painted row.
 */
#include "app/sidebar/FieldRowDelegate.h"

#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/SidebarStyle.h"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvane::app {

namespace {

// Measuring and painting share these sizes, which keeps the reserved height equal to the drawn
// height.
constexpr double nameSize = 12;
constexpr double pageSize = 10;
constexpr double valueSize = 11;
constexpr double issueSize = 10;
constexpr double badgeSize = 9;
constexpr int iconFrame = 18;
constexpr int iconSize = 15;
constexpr int partSpacing = 6;

int lineHeight(double size, QFont::Weight weight = QFont::Normal)
{
    return QFontMetrics(SidebarStyle::font(size, weight)).height();
}

// The taller of the icon frame and the two text lines with their 2 pixel gap, so neither is
// clipped whatever the font metrics are.
int headerHeight()
{
    return std::max(iconFrame, lineHeight(nameSize, QFont::Medium) + 2 + lineHeight(pageSize));
}

// The marks after a field's name, from `at` (the name's end and top): the required star, the
// severity symbol and the semantic badge.
void paintNameMarks(QPainter* painter, const FieldRowPresentation& row, const QWidget* widget,
                    QPoint at, const QFont& nameFont, const QFont& badgeFont)
{
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics badgeMetrics(badgeFont);
    const QString badgeText = row.semanticBadge ? row.semanticBadge->text : QString();
    const int nameTop = at.y();
    int markX = at.x();
    if (row.isRequired) {
        QFont star = nameFont;
        star.setWeight(QFont::Bold);
        painter->setFont(star);
        painter->setPen(SidebarStyle::color(SidebarTint::red, widget));
        // Each mark puts a gap of 4 before itself and then advances by its own width. paint()
        // reserves room with the same gaps, the 11 for the symbol and the 10 of badge padding, so
        // these numbers must change together.
        markX += 4;
        painter->drawText(QRect(markX, nameTop, 10, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("*"));
        markX += QFontMetrics(star).horizontalAdvance(QStringLiteral("*"));
    }
    if (row.severityBadge) {
        markX += 4;
        SidebarStyle::icon(row.severityBadge->symbol)
            .paint(painter, QRect(markX, nameTop + (nameMetrics.height() - 11) / 2, 11, 11));
        markX += 11;
    }
    if (row.semanticBadge) {
        markX += 4;
        const QColor badgeColor = SidebarStyle::color(row.semanticBadge->tint, widget);
        // The fill is a copy of the colour so that its low opacity does not carry over to the
        // badge text.
        QColor badgeFill = badgeColor;
        badgeFill.setAlphaF(0.08f);
        const int badgeHeight = badgeMetrics.height() + 2;
        const QRect badgeRect(markX, nameTop + (nameMetrics.height() - badgeHeight) / 2,
                              badgeMetrics.horizontalAdvance(badgeText) + 10, badgeHeight);
        QPainterPath capsule;
        // A corner radius of half the height turns the rectangle into a capsule with round ends.
        capsule.addRoundedRect(badgeRect, badgeHeight / 2.0, badgeHeight / 2.0);
        painter->fillPath(capsule, badgeFill);
        painter->setFont(badgeFont);
        painter->setPen(badgeColor);
        painter->drawText(badgeRect, Qt::AlignCenter, badgeText);
    }
}

} // namespace

// The animation is a child of the delegate and is deleted with it. Each step repaints the whole
// viewport, because the two fading rows can be anywhere in it. Model and view are kept as
// references and must outlive the delegate's use of them.
FieldRowDelegate::FieldRowDelegate(const FieldListModel& model, QListView& view, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_view(view),
      m_selectionFade(new QVariantAnimation(this))
{
    m_selectionFade->setObjectName(QStringLiteral("row-selection-fade"));
    m_selectionFade->setDuration(selectionAnimationMilliseconds);
    m_selectionFade->setEasingCurve(QEasingCurve::InOutQuad);
    m_selectionFade->setStartValue(0.0);
    m_selectionFade->setEndValue(1.0);
    connect(m_selectionFade, &QVariantAnimation::valueChanged, this,
            [this] { m_view.viewport()->update(); });
}

// Either position may be empty, for a selection that appears or is cleared; an empty one matches
// no row. Stopping first ends a fade still in progress, and a field that belongs to neither new
// position is then drawn in its final state at once.
void FieldRowDelegate::animateSelection(std::optional<std::size_t> fromField,
                                        std::optional<std::size_t> toField)
{
    m_selectionFade->stop();
    m_fadingOut = fromField;
    m_fadingIn = toField;
    m_selectionFade->setCurrentTime(0);
    m_selectionFade->start();
}

// Halfway through the fade both rows are at 0.5, as the incoming one takes the progress and the
// outgoing one its complement. The incoming field is tested first, so a field named in both roles
// fades in. Other rows, and all rows once the animation has stopped, follow the selection flag.
double FieldRowDelegate::selectionAmount(std::size_t fieldIndex, bool isSelected) const
{
    if (m_selectionFade->state() != QAbstractAnimation::Stopped) {
        const double progress = m_selectionFade->currentValue().toDouble();
        if (m_fadingIn == fieldIndex) {
            return progress;
        }
        if (m_fadingOut == fieldIndex) {
            return 1.0 - progress;
        }
    }
    return isSelected ? 1.0 : 0.0;
}

// The gap before the issues is added once for the whole block, not per line, matching the steps in
// paint(). A row without issues gets neither gap nor lines.
int FieldRowDelegate::rowHeight(const FieldRowPresentation& row) const
{
    int height = verticalPadding * 2 + headerHeight() + partSpacing + lineHeight(valueSize);
    if (!row.issueLines.empty()) {
        height += partSpacing + static_cast<int>(row.issueLines.size()) * lineHeight(issueSize);
    }
    return height;
}

// Ends below the name and page lines, so the value line, the issues and the editor area lie
// outside the rectangle.
QRect FieldRowDelegate::headerRect(const QRect& itemRect, const FieldRowPresentation&) const
{
    return QRect(itemRect.left(), itemRect.top(), itemRect.width(),
                 verticalPadding + headerHeight());
}

QSize FieldRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Keeps the width at 1 or more, so a viewport that has no size yet does not pass zero on to
    // the editor's height callback.
    const int width = std::max(1, m_view.viewport()->width());
    const auto& row = m_model.presentation(index.row());
    int height = rowHeight(row);
    // The callback is an optional hook, and calling an empty std::function would throw, so it is
    // tested before use.
    if (index.data(FieldListModel::HasEditorRole).toBool() && editorHeight) {
        height += editorHeight(width) + editorBottomSpace;
    }
    return QSize(width, height);
}

void FieldRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const auto& row = m_model.presentation(index.row());
    const bool isSelected = index.data(FieldListModel::IsSelectedRole).toBool();
    const double selected = selectionAmount(m_model.fieldIndexAt(index.row()), isSelected);
    const QWidget* widget = &m_view;
    const QColor accent = SidebarStyle::color(SidebarTint::accent, widget);
    const QColor primary = SidebarStyle::color(SidebarTint::primary, widget);
    const QColor secondary = SidebarStyle::color(SidebarTint::secondary, widget);

    // The view hands the same painter to one row after another; saving here and restoring at the
    // end keeps pens, fonts and render hints from leaking into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Takes its height from rowHeight() rather than from the item rectangle, so the highlight
    // frames the row only and leaves out the editor space below it.
    const QRect frame(option.rect.left() + 1, option.rect.top() + 1, option.rect.width() - 2,
                      rowHeight(row) - 2);
    if (selected > 0) {
        QColor fill = accent;
        // Fill and outline scale with the selection amount: at 0.5 the opacities are 0.08 and
        // 0.41.
        fill.setAlphaF(static_cast<float>(0.16 * selected));
        QColor stroke = accent;
        stroke.setAlphaF(static_cast<float>(0.82 * selected));
        QPainterPath path;
        // The half pixel inset puts the centre of the 1 pixel outline on pixel centres, so
        // antialiasing does not smear it over two pixels.
        path.addRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->fillPath(path, fill);
        painter->setPen(QPen(stroke, 1));
        painter->drawPath(path);
    }
    // Mixes one colour channel; adding 0.5 before the cast rounds to the nearest whole number, so
    // 10 towards 255 at 0.5 gives 133. An amount of 0 returns the first colour and 1 the second.
    const auto blend = [selected](int from, int to) {
        return static_cast<int>(from + (to - from) * selected + 0.5);
    };
    const QColor foreground(blend(primary.red(), accent.red()),
                            blend(primary.green(), accent.green()),
                            blend(primary.blue(), accent.blue()));

    const int left = option.rect.left() + horizontalPadding;
    const int right = option.rect.right() - horizontalPadding;
    int y = option.rect.top() + verticalPadding;

    // Header: symbol, then name line and page line.
    const int header = headerHeight();
    const QIcon kindIcon = SidebarStyle::icon(row.iconSymbol);
    kindIcon.paint(painter, QRect(left + (iconFrame - iconSize) / 2, y + (header - iconSize) / 2,
                                  iconSize, iconSize));
    int x = left + iconFrame + 8;
    const QFont nameFont = SidebarStyle::font(nameSize, QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);

    // Reserve room for the trailing marks so the name is the part that gets elided.
    QString badgeText = row.semanticBadge ? row.semanticBadge->text : QString();
    const QFont badgeFont = SidebarStyle::font(badgeSize, QFont::DemiBold);
    const QFontMetrics badgeMetrics(badgeFont);
    int trailing = 0;
    if (row.isRequired) {
        trailing += 4 + nameMetrics.horizontalAdvance(QStringLiteral("*"));
    }
    if (row.severityBadge) {
        trailing += 4 + 11;
    }
    if (row.semanticBadge) {
        trailing += 4 + badgeMetrics.horizontalAdvance(badgeText) + 10;
    }
    // In an item 300 wide starting at 0, the text area ends at 291 and the name starts at 34; with
    // only a severity symbol (15) the name gets 242. The minimum of 20 keeps the width positive in
    // a very narrow list.
    const int nameWidth = std::max(20, right - x - trailing);
    const QString name = nameMetrics.elidedText(row.name, Qt::ElideRight, nameWidth);
    // Centres the two text lines in the header; the offset is 0 when the text is what sets the
    // header's height.
    const int nameTop = y + (header - (nameMetrics.height() + 2 + lineHeight(pageSize))) / 2;
    painter->setFont(nameFont);
    painter->setPen(foreground);
    painter->drawText(QRect(x, nameTop, nameWidth, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    // Uses the width of the elided text, so the marks follow directly after a short name instead
    // of sitting at the right edge.
    const int markX = x + nameMetrics.horizontalAdvance(name);
    paintNameMarks(painter, row, widget, {markX, nameTop}, nameFont, badgeFont);
    painter->setFont(SidebarStyle::font(pageSize));
    painter->setPen(secondary);
    painter->drawText(QRect(x, nameTop + nameMetrics.height() + 2, right - x, lineHeight(pageSize)),
                      Qt::AlignLeft | Qt::AlignVCenter, row.pageText);
    y += header + partSpacing;

    // Value line.
    const QFont valueFont = SidebarStyle::font(valueSize);
    const QFontMetrics valueMetrics(valueFont);
    painter->setFont(valueFont);
    // An empty field has no check symbol, so its placeholder starts at the left edge in the
    // secondary colour.
    int valueX = left;
    if (row.hasValue) {
        SidebarStyle::icon(row.valueLine.symbol)
            .paint(painter, QRect(valueX, y + (valueMetrics.height() - 12) / 2, 12, 12));
        valueX += 12 + 6;
        painter->setPen(foreground);
    } else {
        painter->setPen(secondary);
    }
    // The row has room for a single line, so only the text before the first line break is shown
    // and then elided to fit.
    const QString valueText = valueMetrics.elidedText(
        row.valueLine.text.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, right - valueX);
    painter->drawText(QRect(valueX, y, right - valueX, valueMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, valueText);
    y += valueMetrics.height();

    // Issue lines.
    if (!row.issueLines.empty()) {
        y += partSpacing;
        const QFont issueFont = SidebarStyle::font(issueSize);
        const QFontMetrics issueMetrics(issueFont);
        painter->setFont(issueFont);
        // Each line advances by the same font height that rowHeight() multiplied by the line
        // count, so the last one ends at the bottom padding.
        for (const auto& line : row.issueLines) {
            painter->setPen(SidebarStyle::color(line.tint, widget));
            painter->drawText(QRect(left, y, right - left, issueMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              issueMetrics.elidedText(line.text, Qt::ElideRight, right - left));
            y += issueMetrics.height();
        }
    }
    painter->restore();
}

} // namespace orvane::app
