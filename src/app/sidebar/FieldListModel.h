#pragma once

#include "app/sidebar/FieldRowPresentation.h"

#include <QAbstractListModel>
#include <QRect>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
class FormWorkspaceStore;
}

namespace orvane::app {

// The rows of the field list: one per visible field, keyed by the field's position in the store
// (ids may repeat). A refresh inserts, removes and updates only the rows that changed, so a
// keystroke on a long form touches one row.
class FieldListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role {
        FieldIndexRole = Qt::UserRole + 1,
        FieldIDRole,
        IsSelectedRole,
        // True for the one row the editor opens under: the first field with the selected id.
        HasEditorRole,
    };

    explicit FieldListModel(const FormWorkspaceStore& store, QObject* parent = nullptr);

    // `visible` lists store positions in ascending order. `fieldsReplaced` says the store's list
    // is another one (a form was opened or closed), so positions of old rows mean nothing.
    void refresh(const std::vector<std::size_t>& visible, bool fieldsReplaced);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    std::size_t fieldIndexAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    // Built again only when the row's value, issues or selection changed.
    const FieldRowPresentation& presentation(int row) const;
    bool isSelectedRow(int row) const;
    // The row of the store's selected field (its first occurrence), if the list shows it.
    std::optional<int> editorRow() const;

    // Whether the list must scroll to show a row: yes without a frame or visible area, else only
    // when the frame misses the visible area shrunk by 10 points at top and bottom.
    static bool shouldScrollToRow(const std::optional<QRect>& rowFrame, const QRect& visibleRect);
    static constexpr int visibleInset = 10;

  private:
    std::string signature(std::size_t fieldIndex) const;
    std::optional<std::size_t> selectedFieldIndex() const;

    const FormWorkspaceStore& m_store;
    std::vector<std::size_t> m_rows;
    std::vector<std::string> m_signatures;
    // Parallel to m_rows; an empty slot is built on first use.
    mutable std::vector<std::optional<FieldRowPresentation>> m_presentations;
};

} // namespace orvane::app
