#include "app/workspace/PdfFormView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace orvane::app {

PdfFormView::PdfFormView(QWidget* parent) : PdfPageView(parent)
{
    setObjectName(QStringLiteral("pdf-form-view"));
}

void PdfFormView::setInputs(const PdfFormViewInputs& inputs, const std::vector<int>& valuePages)
{
    const bool sameDocument = inputs.document == document();
    if (!sameDocument) {
        m_model.setWidgets(inputs.document && inputs.widgets
                               ? AcroFormFieldOverlayModel::widgetLocations(*inputs.widgets)
                               : std::vector<FieldWidgetLocation>{});
    }
    setDocument(inputs.document);
    // Pages named by the caller need no comparison; a new document takes every field anew.
    const auto changedPages = m_model.setInputs(
        inputs.fields, inputs.issues, inputs.selectedFieldID,
        sameDocument ? std::optional<std::vector<int>>(valuePages) : std::nullopt);
    if (sameDocument && document() != nullptr) {
        // Values are written into the document by the store: draw the pages they sit on again.
        if (!changedPages) {
            std::vector<int> all(static_cast<std::size_t>(layout().pageCount()));
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i] = static_cast<int>(i);
            }
            refreshPages(all);
        } else if (!changedPages->empty()) {
            refreshPages(*changedPages);
        }
    }
    if (inputs.fitToPane) {
        setFitToPane(true);
    }
    m_onSelectField = inputs.onSelectField;
    viewport()->update();
    if (const auto destination = m_model.scrollDestination(mapping())) {
        goTo(*destination);
    }
}

void PdfFormView::paintOverlay(QPainter& painter, const PdfViewMapping& mapping)
{
    for (const auto& outline : m_model.outlines(mapping)) {
        const auto style = AcroFormFieldOverlayModel::style(outline.state);
        QPainterPath path;
        path.addRoundedRect(
            QRectF(outline.rect.x, outline.rect.y, outline.rect.width, outline.rect.height),
            AcroFormFieldOverlayModel::cornerRadius, AcroFormFieldOverlayModel::cornerRadius);
        painter.fillPath(path, color(style.fill, style.fillAlpha));
        painter.strokePath(path, QPen(color(style.stroke, style.strokeAlpha), style.lineWidth));
    }
}

void PdfFormView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
    // The comparison with the selection is made now, not when the report runs, so two quick
    // clicks on a field not yet selected are both reported.
    const QPointF p = event->position();
    const auto id = m_model.fieldToReportForClick(mapping(), {p.x(), p.y()});
    if (!id) {
        return;
    }
    QPointer<PdfFormView> self(this);
    QTimer::singleShot(clickReportDelayMs, this, [self, id = *id] {
        if (!self) {
            return;
        }
        self->m_model.noteSelectionFromPage(id);
        if (self->m_onSelectField) {
            self->m_onSelectField(id);
        }
    });
}

void PdfFormView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press was taken here, so the release is too.
    event->accept();
}

} // namespace orvane::app
