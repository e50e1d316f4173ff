/*
 * Works out what the page overlay shows and how the mouse changes it, from a field list, a
 * selection and a PdfViewMapping. press finds the field under the pointer and stores a snapshot of
 * it with its view rectangle; drag computes a new rectangle from that snapshot, and release does
 * the same and clears it. The geometry is done in view space and converted to page points last.
 * m_fields changes only through setInputs, so an outline follows the pointer only if the caller
 * feeds the reported rectangle back.
 */
#include "app/visualfields/VisualPDFFieldOverlayModel.h"

#include <algorithm>
#include <cmath>

namespace orvane::app {

// Selection is tested first, so a confirmed field that is selected is drawn blue, not green. In
// the last case the fill alpha 0 means no fill; a dash length of 0 in the other two means a solid
// line.
FieldOutlineStyle VisualPDFFieldOverlayModel::style(const VisualFormField& field, bool isSelected)
{
    if (isSelected) {
        return {OutlineColor::blue, 0.14, OutlineColor::blue, 0.95, 2.0, 0};
    }
    if (field.isConfirmed) {
        return {OutlineColor::green, 0.08, OutlineColor::green, 0.72, 1.2, 0};
    }
    return {OutlineColor::clear, 0, OutlineColor::secondaryLabel, 0.48, 1.2, 4};
}

PdfRect VisualPDFFieldOverlayModel::handleRect(const PdfRect& r)
{
    return {r.maxX() - handleSize, r.minY(), handleSize, handleSize};
}

PdfRect VisualPDFFieldOverlayModel::resizeHandleRect(const PdfRect& r)
{
    // Negative insets grow the square. For a field whose right edge is at x = 160 the handle spans
    // 152 to 160 and this area 147 to 165. hitField tests the field with its smaller hitMargin
    // first, so beyond the edge the first 4 points react.
    return insetBy(handleRect(r), -handleGrowth, -handleGrowth);
}

PdfRect VisualPDFFieldOverlayModel::labelRect(const PdfRect& viewRect, double measuredTextWidth,
                                              double paneWidth)
{
    // The 8 added to the text is the padding, 4 on either side, that paintOverlay takes off again.
    // The minimum also applies to the remaining room: with text 100, pane width 400 and a field at
    // x = 350, the wish is 108, the room 42 is raised to 72, and the tag is 72 wide, reaching past
    // the pane.
    const double width = std::min(std::max(measuredTextWidth + 8, labelMinimumWidth),
                                  std::max(paneWidth - viewRect.minX() - 8, labelMinimumWidth));
    // Inside the field, along its top: the field is the blank, so the tag hides none of the
    // form's printed text (above a field sits its label). The handle is drawn over the tag.
    return {viewRect.minX(), viewRect.minY(), width, labelHeight};
}

Rect VisualPDFFieldOverlayModel::roundedToWholePoints(const Rect& r)
{
    const PdfRect s = PdfRect::fromCorners(r.minX(), r.minY(), r.maxX(), r.maxY());
    // Position and size round separately, so the far edge can shift: x 10.4 with width 20.4 ends
    // at 30.8 but becomes 10 and 20, ending at 30.
    return {std::round(s.x), std::round(s.y), std::round(s.width), std::round(s.height)};
}

// Leaves m_drag and m_lastSelectedFieldID alone: a running drag must survive the new lists it
// causes, and an unchanged selection must not scroll again.
void VisualPDFFieldOverlayModel::setInputs(std::vector<VisualFormField> fields,
                                           std::optional<std::string> selectedFieldID)
{
    m_fields = std::move(fields);
    m_selectedFieldID = std::move(selectedFieldID);
}

// The results point into m_fields, so use them before the next setInputs. They keep list order,
// which is the drawing order.
std::vector<VisualPDFFieldOverlayModel::Outline>
VisualPDFFieldOverlayModel::outlines(const PdfViewMapping& mapping) const
{
    std::vector<Outline> result;
    const PdfRect pane = mapping.viewBounds();
    for (const auto& field : m_fields) {
        const auto rect = mapping.toView(field.pageIndex, field.bounds);
        if (!rect || !intersects(*rect, pane)) {
            continue;
        }
        result.push_back({&field, *rect, m_selectedFieldID == field.id});
    }
    return result;
}

std::optional<VisualPDFFieldOverlayModel::Hit>
VisualPDFFieldOverlayModel::hitField(const PdfViewMapping& mapping, PdfPoint viewPoint) const
{
    // Counts down with an unsigned index: the test happens before the decrement, so the body sees
    // size - 1 down to 0 and an empty list is skipped without wrapping.
    for (std::size_t i = m_fields.size(); i-- > 0;) {
        const auto rect = mapping.toView(m_fields[i].pageIndex, m_fields[i].bounds);
        if (!rect) {
            continue;
        }
        if (contains(insetBy(*rect, -hitMargin, -hitMargin), viewPoint)) {
            return Hit{i, *rect, resizeHandleRect(*rect)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> VisualPDFFieldOverlayModel::press(const PdfViewMapping& mapping,
                                                             PdfPoint viewPoint)
{
    const auto hit = hitField(mapping, viewPoint);
    if (!hit) {
        return std::nullopt;
    }
    const auto& field = m_fields[hit->fieldIndex];
    m_selectedFieldID = field.id;
    // Copies the field, so the drag does not depend on m_fields, which may be replaced while it
    // runs. The corner starts a resize even if the field was not selected before this press.
    m_drag = DragState{field, static_cast<int>(field.pageIndex),
                       contains(hit->handleRect, viewPoint) ? DragMode::resize : DragMode::move,
                       viewPoint, hit->viewRect};
    return field.id;
}

std::optional<std::pair<std::string, Rect>>
VisualPDFFieldOverlayModel::drag(const PdfViewMapping& mapping, PdfPoint viewPoint) const
{
    if (!m_drag || !mapping.hasPage(m_drag->pageIndex)) {
        return std::nullopt;
    }
    // Offsets are measured from the press, not from the previous step, so rounding and the minimum
    // size do not build up over a drag.
    const double dx = viewPoint.x - m_drag->startPoint.x;
    const double dy = viewPoint.y - m_drag->startPoint.y;
    const PdfRect& start = m_drag->startRect;
    PdfRect moved = start;
    if (m_drag->mode == DragMode::move) {
        moved.x += dx;
        moved.y += dy;
    } else {
        // The lower-left corner stays; the top edge and the right edge follow the pointer.
        moved.width = std::max(start.width + dx, minimumWidth);
        // Dragging up makes dy negative and the field taller. With y 50 and height 20, dy = -10
        // gives height 30 and y 40; dy = 15 would give 5, is held at 12, and y becomes 58. The
        // bottom stays at 70 both times.
        moved.height = std::max(start.height - dy, minimumHeight);
        moved.y = start.maxY() - moved.height;
    }
    // Always in the space of the page the drag started on, even over a neighbouring page.
    return std::pair{m_drag->field.id,
                     roundedToWholePoints(mapping.toPage(m_drag->pageIndex, moved))};
}

std::optional<std::pair<std::string, Rect>>
VisualPDFFieldOverlayModel::release(const PdfViewMapping& mapping, PdfPoint viewPoint)
{
    // Must come before the reset, because drag reads m_drag.
    auto result = drag(mapping, viewPoint);
    m_drag.reset();
    return result;
}

std::optional<PdfPageLocation>
VisualPDFFieldOverlayModel::scrollDestination(const PdfViewMapping& mapping)
{
    if (!m_selectedFieldID) {
        return std::nullopt;
    }
    const auto it = std::find_if(m_fields.begin(), m_fields.end(),
                                 [&](const auto& f) { return f.id == *m_selectedFieldID; });
    // The id is recorded only after the page is known to exist, so a selection whose page is not
    // there yet is tried again on the next call. Clearing the selection does not clear the record:
    // selecting A, nothing, then A again scrolls once.
    if (it == m_fields.end() || !mapping.hasPage(it->pageIndex) ||
        m_lastSelectedFieldID == it->id) {
        return std::nullopt;
    }
    m_lastSelectedFieldID = it->id;
    return PdfPageLocation{static_cast<int>(it->pageIndex),
                           {it->bounds.minX(), it->bounds.maxY() + scrollHeadroom}};
}

} // namespace orvane::app
