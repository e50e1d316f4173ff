#pragma once

#include "app/sidebar/SidebarPresentation.h"
#include "core/documents/PDFFormField.h"
#include "core/validation/ValidationIssue.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {
class FormWorkspaceStore;
}

namespace orvane::app {

enum class FieldListScope { currentField, needsAttention, allFields };

namespace FieldListScopes {
inline constexpr std::array<FieldListScope, 3> allCases{
    FieldListScope::currentField, FieldListScope::needsAttention, FieldListScope::allFields};
std::string_view rawValue(FieldListScope scope);
// The English title, the key of the localised one.
std::string_view title(FieldListScope scope);
} // namespace FieldListScopes

// What the sidebar shows below its header.
enum class FieldSidebarState { noFormOpen, noInteractiveFields, visualFieldsReady, workingColumn };

// The footer under the field list.
struct FieldSidebarFooter {
    bool canClearAll = false;
    bool canSelectPrevious = false;
    bool canSelectNext = false;
    // The status line, present only while a field is selected.
    struct Status {
        QString position;
        SidebarText requirement;
        SidebarText formState;
        bool operator==(const Status&) const = default;
    };
    std::optional<Status> status;
};

// The Visual-Fields-ready state's texts.
struct VisualFieldsReadyPresentation {
    QString confirmedLine;
    QString detailLine;
    bool canExport = false;
};

// The presentation state of the field sidebar and the decisions made from the workspace store:
// which state to show, which fields the list holds, the footer, and the input-location hint's
// cycle. Reads the store; never writes it. No widgets: tested without a display.
class FieldSidebarModel {
  public:
    // The fields the list shows, as positions in `fields` (store order). The search is
    // lower-cased but not trimmed and matches display name, field name or value; the scope then
    // keeps the selected field (every field carrying its id), the fields with an issue of any
    // severity plus the selected one, or everything.
    static std::vector<std::size_t>
    visibleFieldIndices(std::span<const PDFFormField> fields,
                        std::span<const ValidationIssue> issues, std::string_view searchText,
                        FieldListScope scope, const std::optional<std::string>& selectedFieldID);

    static FieldSidebarState state(const FormWorkspaceStore& store);

    std::vector<std::size_t> visibleFieldIndices(const FormWorkspaceStore& store) const;
    bool showsReadyState(const FormWorkspaceStore& store) const;
    bool showsReadyState(std::span<const std::size_t> visible) const;
    FieldSidebarFooter footer(const FormWorkspaceStore& store) const;
    static VisualFieldsReadyPresentation visualFieldsReady(const FormWorkspaceStore& store);
    // The diagnostic's suggested next step, localised; none without a diagnostic.
    static std::optional<QString> suggestedAction(const FormWorkspaceStore& store);
    // The first field with the selected id, and its 1-based position among all fields.
    static const PDFFormField* selectedField(const FormWorkspaceStore& store);
    static std::optional<std::size_t> selectedFieldPosition(const FormWorkspaceStore& store);

    const std::string& searchText() const { return m_searchText; }
    void setSearchText(std::string text) { m_searchText = std::move(text); }
    FieldListScope scope() const { return m_scope; }
    void setScope(FieldListScope scope) { m_scope = scope; }

    // Runs after the window's review: the list narrows to the fields needing attention.
    void reviewRan() { m_scope = FieldListScope::needsAttention; }
    // Every change of the window's review counter (starting from 0) narrows the list too.
    // Returns whether the scope was switched.
    bool observeReviewNavigationID(std::int64_t id);
    // The hint comes back for every other file (or none). Returns whether the path changed.
    bool observeSourcePath(const std::optional<std::filesystem::path>& path);
    // The list's reaction to a new selection: the first selection since the reset is recorded,
    // a later different one hides the hint.
    void selectionChanged(const std::optional<std::string>& fieldID);

    bool showsInputHint() const { return m_showsInputHint; }
    void hideInputHint() { m_showsInputHint = false; }
    const std::optional<std::string>& initialInputHintFieldID() const
    {
        return m_initialInputHintFieldID;
    }

    bool showingFormChecklist() const { return m_showingFormChecklist; }
    void setShowingFormChecklist(bool showing) { m_showingFormChecklist = showing; }
    const std::set<std::string>& selectedAssistantSuggestionIDs() const
    {
        return m_selectedAssistantSuggestionIDs;
    }
    std::set<std::string>& selectedAssistantSuggestionIDs()
    {
        return m_selectedAssistantSuggestionIDs;
    }

  private:
    std::string m_searchText;
    FieldListScope m_scope = FieldListScope::currentField;
    bool m_showsInputHint = true;
    std::optional<std::string> m_initialInputHintFieldID;
    bool m_showingFormChecklist = false;
    std::set<std::string> m_selectedAssistantSuggestionIDs;
    std::int64_t m_reviewNavigationID = 0;
    std::optional<std::filesystem::path> m_sourcePath;
};

} // namespace orvane::app
