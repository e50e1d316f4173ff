#pragma once

#include "app/common/pageview/PdfPageView.h"
#include "app/workspace/AcroFormFieldOverlayModel.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::app {

// What the workspace hands the form's page view on every change. The lists are read during
// setInputs only.
struct PdfFormViewInputs {
    const PdfDocument* document = nullptr;
    // The document's widgets as the scan found them; read when the document changes.
    const PDFFormWidgetIndex* widgets = nullptr;
    std::span<const PDFFormField> fields;
    std::span<const ValidationIssue> issues;
    std::optional<std::string> selectedFieldID;
    bool fitToPane = true;
    // Called with the id of a field clicked on the page; the workspace selects it in the store.
    std::function<void(const std::string&)> onSelectField;
};

// The workspace's page view: outlines every field by its state and keeps the page and the
// store's selection in step. It never edits a field; values reach the pages through the store,
// whose writes the view re-renders page by page.
class PdfFormView : public PdfPageView {
    Q_OBJECT

  public:
    // The click is reported a moment later, after the press has been handled.
    static constexpr int clickReportDelayMs = 80;

    explicit PdfFormView(QWidget* parent = nullptr);

    // Cheap when nothing relevant changed: the document is compared by identity, and only the
    // pages whose field values changed are rendered again. valuePages: the pages the store wrote
    // since the last inputs (it names the pages of its writes); those are drawn again and no
    // field is compared. Another document takes every field and page anew.
    void setInputs(const PdfFormViewInputs& inputs, const std::vector<int>& valuePages);

    const AcroFormFieldOverlayModel& model() const { return m_model; }

  protected:
    void paintOverlay(QPainter& painter, const PdfViewMapping& mapping) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    AcroFormFieldOverlayModel m_model;
    std::function<void(const std::string&)> m_onSelectField;
};

} // namespace orvane::app
