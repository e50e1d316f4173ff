/*
 * Works out which form fields a page view outlines and how, which field a click means, and where
 * to scroll for a selection made elsewhere. It keeps slim copies of the fields and issues from
 * setInputs, which outlines reads, and a separate widget list from setWidgets, which hit testing
 * and scrolling read. The selected id ties them together: it colours an outline, mutes a click on
 * the same field and drives scrollDestination, which also depends on the page-click mark and the
 * id last scrolled to.
 */
#include "app/workspace/AcroFormFieldOverlayModel.h"

#include "core/documents/FieldFilling.h"

#include <algorithm>

namespace orvane::app {

// Warnings and empty required fields share one look. filled leaves the switch for the closing
// return, which also serves a value outside the enumerators.
FieldOutlineStyle AcroFormFieldOverlayModel::style(FieldOutlineState state)
{
    switch (state) {
    case FieldOutlineState::selected:
        return {OutlineColor::blue, 0.14, OutlineColor::blue, 0.95, 2.0, 0};
    case FieldOutlineState::error:
        return {OutlineColor::red, 0.09, OutlineColor::red, 0.72, 1.2, 0};
    case FieldOutlineState::warning:
    case FieldOutlineState::requiredEmpty:
        return {OutlineColor::orange, 0.08, OutlineColor::orange, 0.72, 1.2, 0};
    case FieldOutlineState::empty:
        return {OutlineColor::clear, 0, OutlineColor::secondaryLabel, 0.72, 1.2, 0};
    case FieldOutlineState::filled:
        break;
    }
    return {OutlineColor::green, 0.06, OutlineColor::green, 0.72, 1.2, 0};
}

std::vector<FieldWidgetLocation>
AcroFormFieldOverlayModel::widgetLocations(const PDFFormWidgetIndex& widgets)
{
    std::vector<FieldWidgetLocation> locations;
    locations.reserve(widgets.widgets().size());
    for (const auto& widget : widgets.widgets()) {
        locations.push_back({widget.fieldID, widget.address.pageIndex, widget.bounds});
    }
    return locations;
}

void AcroFormFieldOverlayModel::setWidgets(std::vector<FieldWidgetLocation> widgets)
{
    m_widgets = std::move(widgets);
}

// The short path matches old and new fields by index, so it needs the same fields in the same
// order. It refreshes value and emptiness alone; new bounds, ids or required flags need nullopt
// pages.
std::optional<std::vector<int>> AcroFormFieldOverlayModel::setInputs(
    std::span<const PDFFormField> fields, std::span<const ValidationIssue> issues,
    std::optional<std::string> selectedFieldID, const std::optional<std::vector<int>>& valuePages)
{
    m_selectedFieldID = std::move(selectedFieldID);
    setIssues(issues);
    if (!valuePages || fields.size() != m_fields.size()) {
        takeEveryField(fields);
        return std::nullopt;
    }
    std::vector<int> pages = *valuePages;
    // The binary search below needs sorted pages, and duplicates go from the returned list: 3, 1,
    // 3 becomes 1, 3.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // No value changed, as when only the selection moved. The empty list says so, while nullopt
    // would mean every page.
    if (pages.empty()) {
        return pages;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (std::binary_search(pages.begin(), pages.end(), static_cast<int>(fields[i].pageIndex))) {
            m_fields[i].value = fields[i].value;
            m_fields[i].isEmpty = !FieldFilling::isFilled(fields[i]);
        }
    }
    return pages;
}

void AcroFormFieldOverlayModel::takeEveryField(std::span<const PDFFormField> fields)
{
    m_fields.clear();
    m_fields.reserve(fields.size());
    for (const auto& f : fields) {
        m_fields.push_back(
            {f.id, f.pageIndex, f.bounds, f.isRequired, !FieldFilling::isFilled(f), f.value});
    }
}

void AcroFormFieldOverlayModel::setIssues(std::span<const ValidationIssue> issues)
{
    // Only field id and severity are compared, as nothing else of an issue affects an outline. A
    // reworded message keeps the map; the same issues in another order rebuild it.
    const bool same = issues.size() == m_issues.size() &&
                      std::equal(issues.begin(), issues.end(), m_issues.begin(),
                                 [](const auto& a, const auto& b) {
                                     return a.fieldID == b.fieldID && a.severity == b.severity;
                                 });
    if (same) {
        return;
    }
    m_issues.clear();
    m_highestSeverity.clear();
    for (const auto& issue : issues) {
        m_issues.push_back({issue.fieldID, issue.severity});
        auto [it, inserted] = m_highestSeverity.try_emplace(issue.fieldID, issue.severity);
        // Keeps the worst severity per field, which relies on the enumerators rising with
        // seriousness: a warning followed by an error ends as error.
        if (!inserted && issue.severity > it->second) {
            it->second = issue.severity;
        }
    }
}

// Each outline's fieldID is a view into m_fields, so the result must not be used after a setInputs
// call that takes every field anew, nor after this model is gone.
std::vector<FieldOutline> AcroFormFieldOverlayModel::outlines(const PdfViewMapping& mapping) const
{
    std::vector<FieldOutline> result;
    const PdfRect pane = mapping.viewBounds();
    for (const auto& field : m_fields) {
        const auto rect = mapping.toView(field.pageIndex, field.bounds);
        if (!rect || !intersects(*rect, pane)) {
            continue;
        }
        // Info issues colour nothing: such a field reads like one without issues.
        const auto found = m_highestSeverity.find(field.id);
        const auto severity =
            found == m_highestSeverity.end() ? ValidationIssue::Severity::info : found->second;
        FieldOutlineState state = FieldOutlineState::filled;
        if (m_selectedFieldID == field.id) {
            state = FieldOutlineState::selected;
        } else if (severity == ValidationIssue::Severity::error) {
            state = FieldOutlineState::error;
        } else if (severity == ValidationIssue::Severity::warning) {
            state = FieldOutlineState::warning;
        } else if (field.isEmpty) {
            state = field.isRequired ? FieldOutlineState::requiredEmpty : FieldOutlineState::empty;
        }
        // A negative inset enlarges: with outlineGrowth 1, a 100 by 20 rectangle becomes 102 by
        // 22.
        result.push_back({field.id, insetBy(*rect, -outlineGrowth, -outlineGrowth), state});
    }
    return result;
}

std::optional<std::string>
AcroFormFieldOverlayModel::fieldIDAt(const PdfPageLocation& location) const
{
    for (const auto& widget : m_widgets) {
        if (widget.pageIndex != location.pageIndex) {
            continue;
        }
        const Rect& b = widget.bounds;
        const PdfPoint p = location.point;
        // All four edges count as inside, so on a border shared by two widgets the earlier one
        // answers.
        if (p.x >= b.minX() && p.x <= b.maxX() && p.y >= b.minY() && p.y <= b.maxY()) {
            return widget.fieldID;
        }
    }
    return std::nullopt;
}

std::optional<std::string>
AcroFormFieldOverlayModel::fieldToReportForClick(const PdfViewMapping& mapping,
                                                 PdfPoint viewPoint) const
{
    const auto location = mapping.pageLocation(viewPoint, true);
    if (!location) {
        return std::nullopt;
    }
    auto id = fieldIDAt(*location);
    if (!id || id == m_selectedFieldID) {
        return std::nullopt;
    }
    return id;
}

bool AcroFormFieldOverlayModel::consumeSelectionFromPage(const std::string& fieldID)
{
    // The mark works once: a match clears it, while a mark for another field stays in place.
    if (m_pageInitiatedSelectionID != fieldID) {
        return false;
    }
    m_pageInitiatedSelectionID.reset();
    return true;
}

std::optional<FieldWidgetLocation>
AcroFormFieldOverlayModel::findWidget(const std::string& fieldID) const
{
    const auto it = std::find_if(m_widgets.begin(), m_widgets.end(),
                                 [&](const auto& w) { return w.fieldID == fieldID; });
    if (it == m_widgets.end()) {
        return std::nullopt;
    }
    return *it;
}

bool AcroFormFieldOverlayModel::isWidgetVisible(const FieldWidgetLocation& widget,
                                                const PdfViewMapping& mapping) const
{
    const auto rect = mapping.toView(widget.pageIndex, widget.bounds);
    // With an inset of 12, a pane from 0 to 600 counts only from 12 to 588, so a widget showing
    // just 10 units at the edge is not visible.
    return rect &&
           intersects(*rect, insetBy(mapping.viewBounds(), visibilityInset, visibilityInset));
}

std::optional<PdfPageLocation>
AcroFormFieldOverlayModel::scrollDestination(const PdfViewMapping& mapping)
{
    if (mapping.pageCount() == 0 || !m_selectedFieldID) {
        return std::nullopt;
    }
    const std::string id = *m_selectedFieldID;
    if (consumeSelectionFromPage(id) || m_lastScrolledFieldID == id) {
        return std::nullopt;
    }
    const auto widget = findWidget(id);
    if (!widget) {
        return std::nullopt;
    }
    // Recorded before the visibility test, so a widget already in sight counts as handled and is
    // not chased when the user scrolls it away. A field without a widget returns above unrecorded
    // and is tried again on the next call.
    m_lastScrolledFieldID = id;
    if (isWidgetVisible(*widget, mapping)) {
        return std::nullopt;
    }
    return PdfPageLocation{widget->pageIndex,
                           {widget->bounds.minX(), widget->bounds.maxY() + scrollHeadroom}};
}

} // namespace orvane::app
