#pragma once

#include "app/common/pageview/PdfPageView.h"
#include "app/visualfields/VisualPDFFieldOverlayModel.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

// What the Visual Fields editor hands its preview on every change.
struct VisualPDFPreviewInputs {
    const PdfDocument* document = nullptr;
    std::vector<VisualFormField> fields;
    std::optional<std::string> selectedFieldID;
    std::function<void(const std::string&)> onSelect;
    // Field id, rectangle in page points (whole points), and whether the drag has ended.
    std::function<void(const std::string&, const Rect&, bool)> onUpdateBounds;
};

// The Visual Fields editor's page view: the same pages with the editor's overlay fields on top,
// which the user selects, moves and resizes with the mouse. The preview reports and never
// changes a field; the editor's new list comes back through setInputs.
class VisualPDFPreview : public PdfPageView {
    Q_OBJECT

  public:
    explicit VisualPDFPreview(QWidget* parent = nullptr);

    void setInputs(VisualPDFPreviewInputs inputs);
    const VisualPDFFieldOverlayModel& model() const { return m_model; }

  protected:
    void paintOverlay(QPainter& painter, const PdfViewMapping& mapping) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    VisualPDFFieldOverlayModel m_model;
    std::function<void(const std::string&)> m_onSelect;
    std::function<void(const std::string&, const Rect&, bool)> m_onUpdateBounds;
};

} // namespace orvane::app
