/*
 * Connects the overlay model to a Qt page view: it paints the model's outlines, passes left-button
 * mouse events to the model and hands the results to the editor's callbacks. A press reports a
 * selection, moves report provisional rectangles and the release reports the final one. The editor
 * is expected to answer through setInputs, which also replaces the callbacks and may scroll to a
 * newly selected field.
 */
#include "app/visualfields/VisualPDFPreview.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/common/QtConversions.h"

namespace orvane::app {

namespace {

QRectF toQt(const PdfRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

PdfPoint pointOf(const QMouseEvent* event)
{
    return {event->position().x(), event->position().y()};
}

} // namespace

VisualPDFPreview::VisualPDFPreview(QWidget* parent) : PdfPageView(parent)
{
    setObjectName(QStringLiteral("visual-pdf-preview"));
    viewport()->setCursor(Qt::ArrowCursor);
}

void VisualPDFPreview::setInputs(VisualPDFPreviewInputs inputs)
{
    // The document goes first, because mapping() below has to describe the new pages when the
    // model looks for the selected field's page.
    setDocument(inputs.document);
    m_model.setInputs(std::move(inputs.fields), std::move(inputs.selectedFieldID));
    m_onSelect = std::move(inputs.onSelect);
    m_onUpdateBounds = std::move(inputs.onUpdateBounds);
    viewport()->update();
    if (const auto destination = m_model.scrollDestination(mapping())) {
        goTo(*destination);
    }
}

void VisualPDFPreview::paintOverlay(QPainter& painter, const PdfViewMapping& mapping)
{
    using Model = VisualPDFFieldOverlayModel;
    QFont labelFont = font();
    labelFont.setPointSizeF(Model::labelFontSize);
    labelFont.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(labelFont);
    for (const auto& outline : m_model.outlines(mapping)) {
        const auto style = Model::style(*outline.field, outline.isSelected);
        QPainterPath path;
        path.addRoundedRect(toQt(outline.rect), Model::cornerRadius, Model::cornerRadius);
        if (style.fillAlpha > 0) {
            painter.fillPath(path, color(style.fill, style.fillAlpha));
        }
        QPen pen(color(style.stroke, style.strokeAlpha), style.lineWidth);
        // An unconfirmed field has dash 4 and line width 1.2, so the pattern is 3.33 widths on and
        // off, which is 4 units on screen.
        if (style.dashLength > 0) {
            // Qt measures dashes in line widths.
            pen.setDashPattern(
                {style.dashLength / style.lineWidth, style.dashLength / style.lineWidth});
        }
        painter.strokePath(path, pen);
        // The name tag and the handle are drawn for the selected field only. The handle comes last
        // so that it stays visible where the tag covers the same corner.
        if (!outline.isSelected) {
            continue;
        }
        const QString label = toQString(outline.field->label);
        const QRectF tag = toQt(
            Model::labelRect(outline.rect, metrics.horizontalAdvance(label), mapping.viewWidth));
        painter.fillRect(tag, color(OutlineColor::blue, 0.88));
        painter.setFont(labelFont);
        painter.setPen(Qt::white);
        // Removes the 4 on either side that labelRect added, so a tag that got its full width
        // shows the whole label, and one cut short by the pane ends in an ellipsis.
        const QRectF textRect = tag.adjusted(4, 1, -4, -1);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, textRect.width()));
        QPainterPath handle;
        handle.addRoundedRect(toQt(Model::handleRect(outline.rect)), Model::handleCornerRadius,
                              Model::handleCornerRadius);
        painter.fillPath(handle, color(OutlineColor::blue, 1));
    }
}

void VisualPDFPreview::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The model already holds the new selection when the callback runs, so the repaint shows it
    // without waiting for the editor. A press that hits no field keeps the old selection and calls
    // nothing.
    if (const auto id = m_model.press(mapping(), pointOf(event))) {
        viewport()->update();
        if (m_onSelect) {
            m_onSelect(*id);
        }
    }
}

void VisualPDFPreview::mouseMoveEvent(QMouseEvent* event)
{
    // Without a drag the model returns nothing, so moves that did not start on a field are
    // ignored.
    if (const auto report = m_model.drag(mapping(), pointOf(event)); report && m_onUpdateBounds) {
        m_onUpdateBounds(report->first, report->second, false);
    }
}

void VisualPDFPreview::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button must not end a drag that the left button still holds.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The drag is over before the callback runs, so inputs set from there meet a model at rest. A
    // plain click on a field also reports here: with no movement a move gives the starting
    // rectangle, rounded to whole points.
    if (const auto report = m_model.release(mapping(), pointOf(event));
        report && m_onUpdateBounds) {
        m_onUpdateBounds(report->first, report->second, true);
    }
}

} // namespace orvane::app
