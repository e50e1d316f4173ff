#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QListView;

namespace orvane::app {

class FieldListModel;
struct FieldRowPresentation;

// Draws one field row (kind symbol, name, badges, page, value and up to two issue lines). The
// row of the selected field is taller by the inline editor's height, which sits in the lower part
// as the view's index widget.
class FieldRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    FieldRowDelegate(const FieldListModel& model, QListView& view, QObject* parent = nullptr);

    // The height of the editor under the selected row, asked for at its width (none open: 0).
    std::function<int(int width)> editorHeight;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of the row itself, without the editor.
    int rowHeight(const FieldRowPresentation& row) const;
    // The part of a row's rectangle that a tap selects the field from.
    QRect headerRect(const QRect& itemRect, const FieldRowPresentation& row) const;
    void editorSizeChanged(const QModelIndex& index) { emit sizeHintChanged(index); }

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 7;
    static constexpr int editorBottomSpace = 8;

  private:
    const FieldListModel& m_model;
    QListView& m_view;
};

} // namespace orvane::app
