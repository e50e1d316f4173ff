#pragma once

#include "app/common/FieldOutlineStyle.h"
#include "app/common/pageview/PdfViewMapping.h"
#include "core/visualfields/VisualFormField.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

// The logic of the Visual Fields editor's page overlay: drawing states, the field under the
// pointer, and moving or resizing a field with the mouse. It keeps no field of its own: every
// drag step reports a rectangle in page points, and the editor sends the new list back. View
// rectangles are y-down (see PdfViewMapping); a field's "top" is its smaller view y.
class VisualPDFFieldOverlayModel {
  public:
    enum class DragMode { move, resize };

    struct DragState {
        VisualFormField field;
        int pageIndex = 0;
        DragMode mode = DragMode::move;
        PdfPoint startPoint;
        PdfRect startRect;
    };

    struct Hit {
        std::size_t fieldIndex = 0;
        PdfRect viewRect;
        PdfRect handleRect;
    };

    struct Outline {
        const VisualFormField* field = nullptr;
        PdfRect rect;
        bool isSelected = false;
    };

    // A click this close outside a field still hits it.
    static constexpr double hitMargin = 4;
    static constexpr double handleSize = 8;
    static constexpr double handleGrowth = 5;
    static constexpr double handleCornerRadius = 2;
    static constexpr double minimumWidth = 24;
    static constexpr double minimumHeight = 12;
    static constexpr double cornerRadius = 3;
    static constexpr double scrollHeadroom = 24;
    static constexpr double labelHeight = 15;
    static constexpr double labelMinimumWidth = 72;
    static constexpr double labelFontSize = 10;

    static FieldOutlineStyle style(const VisualFormField& field, bool isSelected);
    // The grown 18 x 18 square around the 8 x 8 handle at the rectangle's top-right corner.
    static PdfRect resizeHandleRect(const PdfRect& viewRect);
    // The visible 8 x 8 handle.
    static PdfRect handleRect(const PdfRect& viewRect);
    // The selected field's name tag: inside the field along its top edge, as wide as the
    // measured text allows within the pane.
    static PdfRect labelRect(const PdfRect& viewRect, double measuredTextWidth, double paneWidth);
    // x, y, width and height each rounded to whole points, halves away from zero.
    static Rect roundedToWholePoints(const Rect& r);

    void setInputs(std::vector<VisualFormField> fields, std::optional<std::string> selectedFieldID);
    const std::vector<VisualFormField>& fields() const { return m_fields; }
    const std::optional<std::string>& selectedFieldID() const { return m_selectedFieldID; }
    const std::optional<DragState>& dragState() const { return m_drag; }

    std::vector<Outline> outlines(const PdfViewMapping& mapping) const;
    // Later fields win where fields overlap, as they are drawn on top.
    std::optional<Hit> hitField(const PdfViewMapping& mapping, PdfPoint viewPoint) const;

    // Mouse down: selects and starts a drag when a field is hit (returns its id); otherwise
    // nothing changes.
    std::optional<std::string> press(const PdfViewMapping& mapping, PdfPoint viewPoint);
    // The field id and its new page rectangle while a drag runs; nullopt without one.
    std::optional<std::pair<std::string, Rect>> drag(const PdfViewMapping& mapping,
                                                     PdfPoint viewPoint) const;
    // Like drag, then the drag ends whatever happens.
    std::optional<std::pair<std::string, Rect>> release(const PdfViewMapping& mapping,
                                                        PdfPoint viewPoint);

    // Where to scroll after an input change: the selected field the first time it is selected.
    std::optional<PdfPageLocation> scrollDestination(const PdfViewMapping& mapping);

  private:
    std::vector<VisualFormField> m_fields;
    std::optional<std::string> m_selectedFieldID;
    std::optional<std::string> m_lastSelectedFieldID;
    std::optional<DragState> m_drag;
};

} // namespace orvane::app
