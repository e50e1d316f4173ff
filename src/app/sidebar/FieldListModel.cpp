/*
 * Keeps the list's rows as store positions in step with the form store, and tells the attached
 * view exactly which rows came, went or changed. Three parallel vectors carry the state: the
 * positions, a signature of what each row last showed, and a lazily built presentation. After a
 * change in the store or the filter, refresh() aligns the vectors with the new positions and drops
 * presentations whose signature differs; data() and presentation() then serve the view. Selection
 * is read from the store at each call, whereas presentations stay cached until a refresh notices a
 * difference.
 */
#include "app/sidebar/FieldListModel.h"

#include "app/common/QtConversions.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <algorithm>
#include <map>

namespace orvane::app {

// The list starts empty and gets its rows from the first refresh(). The store is held by
// reference, so it must outlive the model.
FieldListModel::FieldListModel(const FormWorkspaceStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store)
{
}

// Ids may repeat, so the search stops at the first match. The result is empty when nothing is
// selected and also when the selected id is not in the current list.
std::optional<std::size_t> FieldListModel::selectedFieldIndex() const
{
    const auto& selected = m_store.selectedFieldID();
    if (!selected) {
        return std::nullopt;
    }
    const auto& fields = m_store.fields();
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const PDFFormField& field) {
        return field.id == *selected;
    });
    if (found == fields.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - fields.begin());
}

// Joins value, selection flag and issue ids with a separator character; with | standing for it, a
// selected field of value 42 and one issue a gives 42|1|a. refresh() compares these strings to
// decide what to rebuild, so anything new that a row draws from changing state must be added here,
// or its cached presentation would go stale.
std::string FieldListModel::signature(std::size_t fieldIndex) const
{
    const auto& field = m_store.fields().at(fieldIndex);
    std::string text = field.value;
    text += '\x1f';
    text += m_store.selectedFieldID() == field.id ? '1' : '0';
    for (const auto& issue : m_store.issues(field.id)) {
        text += '\x1f';
        text += issue.id;
    }
    return text;
}

void FieldListModel::refresh(const std::vector<std::size_t>& visible, bool fieldsReplaced)
{
    // Old positions refer to another list here, so comparing them with the new ones would pair
    // unrelated fields. A full reset replaces all three vectors between the begin and end calls.
    if (fieldsReplaced) {
        beginResetModel();
        m_rows = visible;
        m_signatures.clear();
        m_presentations.assign(m_rows.size(), std::nullopt);
        for (const auto index : m_rows) {
            m_signatures.push_back(signature(index));
        }
        endResetModel();
        return;
    }

    // Both lists are ascending store positions, so one merge walk finds every removal and
    // insertion; runs are reported together.
    std::size_t next = 0;
    // For example, rows 0, 2, 5 and visible 0, 3, 5: 0 matches, 2 is below 3 and is removed, 3 is
    // below 5 and is inserted, and 5 matches. An unsorted list would break these comparisons.
    int row = 0;
    while (static_cast<std::size_t>(row) < m_rows.size() || next < visible.size()) {
        const bool hasOld = static_cast<std::size_t>(row) < m_rows.size();
        const bool hasNew = next < visible.size();
        if (hasOld && hasNew && m_rows[static_cast<std::size_t>(row)] == visible[next]) {
            ++row;
            ++next;
        } else if (hasOld && (!hasNew || m_rows[static_cast<std::size_t>(row)] < visible[next])) {
            // Extends the run over each following old row that sorts before the next visible
            // position, or to the end when no visible position is left. The row counter stays put
            // afterwards, because the next surviving row slides into its place.
            int last = row;
            while (static_cast<std::size_t>(last + 1) < m_rows.size() &&
                   (!hasNew || m_rows[static_cast<std::size_t>(last + 1)] < visible[next])) {
                ++last;
            }
            // Qt wants the announcement before the data changes, with an inclusive last row; erase
            // takes an exclusive end, hence the + 1. The three vectors must lose the same range to
            // stay parallel.
            beginRemoveRows({}, row, last);
            m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
            m_signatures.erase(m_signatures.begin() + row, m_signatures.begin() + last + 1);
            m_presentations.erase(m_presentations.begin() + row,
                                  m_presentations.begin() + last + 1);
            endRemoveRows();
        } else {
            // Collects the new positions that belong before the current old row, or all remaining
            // ones once the old rows are used up. Both counters then step past the inserted run.
            std::size_t end = next;
            while (end < visible.size() &&
                   (!hasOld || visible[end] < m_rows[static_cast<std::size_t>(row)])) {
                ++end;
            }
            const int count = static_cast<int>(end - next);
            beginInsertRows({}, row, row + count - 1);
            m_rows.insert(m_rows.begin() + row, visible.begin() + static_cast<long>(next),
                          visible.begin() + static_cast<long>(end));
            std::vector<std::string> added;
            for (std::size_t index = next; index < end; ++index) {
                added.push_back(signature(visible[index]));
            }
            m_signatures.insert(m_signatures.begin() + row, added.begin(), added.end());
            m_presentations.insert(m_presentations.begin() + row, static_cast<std::size_t>(count),
                                   std::nullopt);
            endInsertRows();
            row += count;
            next = end;
        }
    }

    // Rows inserted above already carry a current signature, so this pass reports only surviving
    // rows whose content changed. The cached presentation is dropped before the signal, since a
    // view may ask for the row again while handling it.
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        std::string current = signature(m_rows[index]);
        if (current != m_signatures[index]) {
            m_signatures[index] = std::move(current);
            m_presentations[index].reset();
            const QModelIndex changed = this->index(static_cast<int>(index));
            emit dataChanged(changed, changed);
        }
    }
}

int FieldListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FieldListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const std::size_t fieldIndex = m_rows[static_cast<std::size_t>(index.row())];
    const auto& field = m_store.fields().at(fieldIndex);
    switch (role) {
    case Qt::DisplayRole:
        return presentation(index.row()).name;
    case Qt::AccessibleTextRole:
        return presentation(index.row()).name;
    case FieldIndexRole:
        return QVariant::fromValue(static_cast<qulonglong>(fieldIndex));
    case FieldIDRole:
        return toQString(field.id);
    case IsSelectedRole:
        return isSelectedRow(index.row());
    // An empty editorRow() equals no row number, so the answer is false for each row when the
    // selected field is not listed.
    case HasEditorRole:
        return editorRow() == index.row();
    default:
        return {};
    }
}

// Fills the cache slot on first request, which is why the vector is mutable. The returned
// reference points into that vector, so it must not be kept across a refresh().
const FieldRowPresentation& FieldListModel::presentation(int row) const
{
    auto& slot = m_presentations.at(static_cast<std::size_t>(row));
    if (!slot) {
        const auto& field = m_store.fields().at(fieldIndexAt(row));
        const auto issues = m_store.issues(field.id);
        slot = FieldRowPresentation::make(field, issues);
    }
    return *slot;
}

// Compares ids rather than positions, so rows that share the selected id all count as selected,
// while editorRow() names at most one of them.
bool FieldListModel::isSelectedRow(int row) const
{
    return m_store.selectedFieldID() == m_store.fields().at(fieldIndexAt(row)).id;
}

std::optional<int> FieldListModel::editorRow() const
{
    const auto selected = selectedFieldIndex();
    if (!selected) {
        return std::nullopt;
    }
    // The binary search relies on the rows being ascending. lower_bound yields the first row not
    // below the position, so the equality test is needed to tell a listed field from one that is
    // filtered out.
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), *selected);
    if (found == m_rows.end() || *found != *selected) {
        return std::nullopt;
    }
    return static_cast<int>(found - m_rows.begin());
}

bool FieldListModel::shouldScrollToRow(const std::optional<QRect>& rowFrame,
                                       const QRect& visibleRect)
{
    if (!rowFrame || visibleRect.isEmpty()) {
        return true;
    }
    // With a visible area of y 0 to 99 the band runs from 10 to 89. A row starting at 92 misses it
    // and needs a scroll; one starting at 85 overlaps it and does not, even if its lower part is
    // cut off.
    const QRect band = visibleRect.adjusted(0, visibleInset, 0, -visibleInset);
    return !rowFrame->intersects(band);
}

} // namespace orvane::app
