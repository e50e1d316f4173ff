#pragma once

#include "app/common/FieldOutlineStyle.h"
#include "app/common/pageview/PdfViewMapping.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/validation/ValidationIssue.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {
class PdfDocument;
}

namespace orvane::app {

// The state an outline tells at a glance; the first that applies wins.
enum class FieldOutlineState { selected, error, warning, requiredEmpty, empty, filled };

// A widget annotation on a page with the id the scanner gave its field.
struct FieldWidgetLocation {
    std::string fieldID;
    int pageIndex = 0;
    Rect bounds;

    bool operator==(const FieldWidgetLocation&) const = default;
};

// One outline to draw: the field, its view rectangle (already grown) and its state.
struct FieldOutline {
    std::string_view fieldID;
    PdfRect rect;
    FieldOutlineState state = FieldOutlineState::empty;
};

// The logic of the workspace's page view: outline states, the field under a click, and when a
// selection made elsewhere scrolls its widget into sight. It never changes a field: a click only
// names the field to select.
class AcroFormFieldOverlayModel {
  public:
    static constexpr double outlineGrowth = 1;
    static constexpr double cornerRadius = 3;
    // A widget counts as visible when it meets the pane shrunk by this much on every side.
    static constexpr double visibilityInset = 12;
    // A scrolled-to widget's top edge lands this many page points below the pane's top.
    static constexpr double scrollHeadroom = 24;

    static FieldOutlineStyle style(FieldOutlineState state);
    // Every widget the scan indexed, with its record's id, pages and /Annots in order.
    static std::vector<FieldWidgetLocation> widgetLocations(const PDFFormWidgetIndex& widgets);
    void setWidgets(std::vector<FieldWidgetLocation> widgets);
    // Takes what the outlines need. `valuePages` are the pages whose values changed (the
    // workspace store knows them from its writes): nothing is compared, only the fields on those
    // pages are read again, and those pages are returned, sorted. nullopt pages (another form) or
    // another number of fields takes every field anew and returns nullopt: every page may look
    // different. This runs on every keystroke.
    std::optional<std::vector<int>> setInputs(std::span<const PDFFormField> fields,
                                              std::span<const ValidationIssue> issues,
                                              std::optional<std::string> selectedFieldID,
                                              const std::optional<std::vector<int>>& valuePages);

    std::size_t fieldCount() const { return m_fields.size(); }
    const std::optional<std::string>& selectedFieldID() const { return m_selectedFieldID; }

    // The outlines of the fields whose rectangles meet the pane, in field order.
    std::vector<FieldOutline> outlines(const PdfViewMapping& mapping) const;

    // The field whose widget contains the point; the earlier widget wins where they overlap.
    std::optional<std::string> fieldIDAt(const PdfPageLocation& location) const;
    // The field a click at this view point should select: under the point (nearest page) and
    // not the field already selected.
    std::optional<std::string> fieldToReportForClick(const PdfViewMapping& mapping,
                                                     PdfPoint viewPoint) const;

    // A click reported this field: when the store selects it, the view must not scroll.
    void noteSelectionFromPage(const std::string& fieldID) { m_pageInitiatedSelectionID = fieldID; }
    // The first widget of the field, nullopt when no widget has that id.
    std::optional<FieldWidgetLocation> findWidget(const std::string& fieldID) const;
    bool isWidgetVisible(const FieldWidgetLocation& widget, const PdfViewMapping& mapping) const;

    // Runs after every input change: where to scroll for the current selection, if anywhere.
    // Scrolls at most once per change of selection and never for a selection a click started.
    std::optional<PdfPageLocation> scrollDestination(const PdfViewMapping& mapping);

  private:
    bool consumeSelectionFromPage(const std::string& fieldID);

    // What an outline needs of a field.
    struct OutlinedField {
        std::string id;
        std::int64_t pageIndex = 0;
        Rect bounds;
        bool isRequired = false;
        bool isEmpty = true;
        std::string value;
    };
    struct IssueMark {
        std::string fieldID;
        ValidationIssue::Severity severity = ValidationIssue::Severity::info;
    };

    void setIssues(std::span<const ValidationIssue> issues);
    void takeEveryField(std::span<const PDFFormField> fields);

    std::vector<FieldWidgetLocation> m_widgets;
    std::vector<OutlinedField> m_fields;
    std::vector<IssueMark> m_issues;
    std::unordered_map<std::string, ValidationIssue::Severity> m_highestSeverity;
    std::optional<std::string> m_selectedFieldID;
    std::optional<std::string> m_pageInitiatedSelectionID;
    std::optional<std::string> m_lastScrolledFieldID;
};

} // namespace orvane::app
