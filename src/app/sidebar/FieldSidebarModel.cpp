/*
 * Works out from the workspace store what the field sidebar shows: its overall state, the
 * positions of the listed fields, and the footer's texts and buttons. The overloads taking a store
 * pass its fields, issues and selection, with the remembered search text and scope, to a static
 * filter that works on plain data. Results are computed anew on each call and not kept, so
 * positions are good only until the store's fields change. The observe functions remember the last
 * value they were given and touch scope or hint only when a different one arrives.
 */
#include "app/sidebar/FieldSidebarModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/common/Text.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <algorithm>
#include <unordered_set>

namespace orvane::app {

namespace {

QString digits(std::int64_t count)
{
    return QString::number(count);
}

// Lower-cases the haystack alone, so the caller must pass a needle that is already lower-cased.
bool contains(const std::string& haystack, std::string_view loweredNeedle)
{
    return Text::lowercased(haystack).find(loweredNeedle) != std::string::npos;
}

} // namespace

std::string_view FieldListScopes::rawValue(FieldListScope scope)
{
    switch (scope) {
    case FieldListScope::currentField:
        return "currentField";
    case FieldListScope::needsAttention:
        return "needsAttention";
    case FieldListScope::allFields:
        return "allFields";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it falls back to
    // the model's initial scope.
    return "currentField";
}

std::string_view FieldListScopes::title(FieldListScope scope)
{
    switch (scope) {
    case FieldListScope::currentField:
        return interfaceKey("Current field");
    case FieldListScope::needsAttention:
        return interfaceKey("Needs attention");
    case FieldListScope::allFields:
        return interfaceKey("All fields");
    }
    return interfaceKey("Current field");
}

// Search and scope must both let a field through, so the search can hide even the selected field.
// With fields A, B and C, an issue on C and A selected, needsAttention gives positions 0 and 2; a
// search that matches C alone leaves just 2.
std::vector<std::size_t>
FieldSidebarModel::visibleFieldIndices(std::span<const PDFFormField> fields,
                                       std::span<const ValidationIssue> issues,
                                       std::string_view searchText, FieldListScope scope,
                                       const std::optional<std::string>& selectedFieldID)
{
    const std::string needle = Text::lowercased(searchText);
    // Holds views of the issues' ids rather than copies, which is enough because the set ends with
    // this call. Several issues on one field become one entry.
    std::unordered_set<std::string_view> attention;
    if (scope == FieldListScope::needsAttention) {
        for (const auto& issue : issues) {
            attention.insert(issue.fieldID);
        }
    }
    // False for every field when nothing is selected, so the currentField scope then lists
    // nothing.
    const auto isSelected = [&](const PDFFormField& field) {
        return selectedFieldID && field.id == *selectedFieldID;
    };

    std::vector<std::size_t> visible;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const auto& field = fields[index];
        if (!needle.empty() && !contains(field.displayName, needle) &&
            !contains(field.fieldName, needle) && !contains(field.value, needle)) {
            continue;
        }
        // Inside this switch, continue moves the loop to the next field, while break leaves only
        // the switch and reaches the push_back below.
        switch (scope) {
        case FieldListScope::currentField:
            if (!isSelected(field)) {
                continue;
            }
            break;
        case FieldListScope::needsAttention:
            if (!attention.contains(field.id) && !isSelected(field)) {
                continue;
            }
            break;
        case FieldListScope::allFields:
            break;
        }
        visible.push_back(index);
    }
    return visible;
}

// The document is tested before the fields, so a store without one reports noFormOpen and not
// noInteractiveFields. A single interactive field is enough for the working column, however many
// visual fields are confirmed.
FieldSidebarState FieldSidebarModel::state(const FormWorkspaceStore& store)
{
    if (!store.document()) {
        return FieldSidebarState::noFormOpen;
    }
    if (store.fields().empty()) {
        return store.confirmedVisualFieldCount() >= 1 ? FieldSidebarState::visualFieldsReady
                                                      : FieldSidebarState::noInteractiveFields;
    }
    return FieldSidebarState::workingColumn;
}

std::vector<std::size_t>
FieldSidebarModel::visibleFieldIndices(const FormWorkspaceStore& store) const
{
    return visibleFieldIndices(store.fields(), store.validationIssues(), m_searchText, m_scope,
                               store.selectedFieldID());
}

bool FieldSidebarModel::showsReadyState(const FormWorkspaceStore& store) const
{
    return showsReadyState(visibleFieldIndices(store));
}

// An empty list counts as ready only without a search, since a search may hide fields that still
// have issues. The filter also keeps the selected field, so a listed selection prevents the ready
// state even when no issue is left.
bool FieldSidebarModel::showsReadyState(std::span<const std::size_t> visible) const
{
    return m_scope == FieldListScope::needsAttention && m_searchText.empty() && visible.empty();
}

const PDFFormField* FieldSidebarModel::selectedField(const FormWorkspaceStore& store)
{
    return store.field(store.selectedFieldID());
}

std::optional<std::size_t> FieldSidebarModel::selectedFieldPosition(const FormWorkspaceStore& store)
{
    const auto& selected = store.selectedFieldID();
    if (!selected) {
        return std::nullopt;
    }
    const auto& fields = store.fields();
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const PDFFormField& field) {
        return field.id == *selected;
    });
    if (found == fields.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - fields.begin()) + 1;
}

FieldSidebarFooter FieldSidebarModel::footer(const FormWorkspaceStore& store) const
{
    FieldSidebarFooter footer;
    footer.canClearAll = !store.fields().empty();
    footer.canSelectPrevious = store.canSelectPreviousField();
    footer.canSelectNext = store.canSelectNextField();

    const PDFFormField* field = selectedField(store);
    const auto position = selectedFieldPosition(store);
    // A missing selection, or an id that no field carries, leaves the status absent but keeps the
    // button flags set above.
    if (!field || !position) {
        return footer;
    }
    FieldSidebarFooter::Status status;
    status.position = InterfaceLocalization::format(
        "PDF field %@ of %@",
        {digits(static_cast<std::int64_t>(*position)), digits(store.totalCount())});
    status.requirement = field->isRequired
                             ? SidebarText{interfaceLocalized("Required"), SidebarTint::red}
                             : SidebarText{interfaceLocalized("Optional"), SidebarTint::secondary};
    // The first match wins: 2 errors with 3 unfilled required fields show the error text with 2,
    // and the 3 appears only once the errors are gone. The green text needs both counts at zero
    // and a full validation that has run.
    if (store.errorCount() >= 1) {
        status.formState = {InterfaceLocalization::format("Form checks needing attention: %@",
                                                          {digits(store.errorCount())}),
                            SidebarTint::red};
    } else if (store.requiredUnfilledCount() >= 1) {
        status.formState = {InterfaceLocalization::format("%@ required remaining",
                                                          {digits(store.requiredUnfilledCount())}),
                            SidebarTint::secondary};
    } else if (store.hasRunFullValidation()) {
        status.formState = {interfaceLocalized("Required fields complete"), SidebarTint::green};
    } else {
        status.formState = {interfaceLocalized("Fill fields, then review"), SidebarTint::secondary};
    }
    footer.status = status;
    return footer;
}

// Detail text and export button follow the same filled count, so they agree: 4 confirmed and 0
// filled fields give the hint to enter values and a disabled export.
VisualFieldsReadyPresentation FieldSidebarModel::visualFieldsReady(const FormWorkspaceStore& store)
{
    VisualFieldsReadyPresentation ready;
    ready.confirmedLine =
        InterfaceLocalization::format("Confirmed overlay fields saved for this PDF: %@.",
                                      {digits(store.confirmedVisualFieldCount())});
    const auto filled = store.filledVisualFieldCount();
    ready.detailLine =
        filled > 0
            ? InterfaceLocalization::format(
                  "Visual field values included in the flattened export: %@.", {digits(filled)})
            : interfaceLocalized("Open Visual Fields to enter values, then review and export.");
    ready.canExport = filled > 0;
    return ready;
}

std::optional<QString> FieldSidebarModel::suggestedAction(const FormWorkspaceStore& store)
{
    if (!store.pdfDiagnostic()) {
        return std::nullopt;
    }
    return interfaceLocalized(toQString(store.pdfDiagnostic()->suggestedAction));
}

// Tests for a different id, not a higher one. Repeating the same id leaves a scope the user has
// chosen since untouched.
bool FieldSidebarModel::observeReviewNavigationID(std::int64_t id)
{
    if (id == m_reviewNavigationID) {
        return false;
    }
    m_reviewNavigationID = id;
    m_scope = FieldListScope::needsAttention;
    return true;
}

// Call this before selectionChanged() when a file is opened; otherwise the new form's first
// selection is compared with the field recorded for the old one.
bool FieldSidebarModel::observeSourcePath(const std::optional<std::filesystem::path>& path)
{
    if (path == m_sourcePath) {
        return false;
    }
    m_sourcePath = path;
    m_showsInputHint = true;
    m_initialInputHintFieldID.reset();
    return true;
}

// Selecting A, nothing, then A again keeps the hint; selecting B hides it, and going back to A
// does not bring it back.
void FieldSidebarModel::selectionChanged(const std::optional<std::string>& fieldID)
{
    if (!fieldID) {
        return;
    }
    if (!m_initialInputHintFieldID) {
        m_initialInputHintFieldID = fieldID;
    } else if (*m_initialInputHintFieldID != *fieldID) {
        m_showsInputHint = false;
    }
}

} // namespace orvane::app
