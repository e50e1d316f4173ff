#pragma once

#include <QStyledItemDelegate>

#include <cstddef>
#include <functional>
#include <optional>

class QListView;
class QVariantAnimation;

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

    // The selection moved between the fields at these positions of the form: the old row fades
    // out and the new one in, ease-in-out over 0.15 seconds.
    void animateSelection(std::optional<std::size_t> fromField, std::optional<std::size_t> toField);
    // How selected the field's row is drawn: 0 to 1, following the animation while it runs.
    double selectionAmount(std::size_t fieldIndex, bool isSelected) const;
    static constexpr int selectionAnimationMilliseconds = 150;

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 7;
    static constexpr int editorBottomSpace = 8;

  private:
    const FieldListModel& m_model;
    QListView& m_view;
    QVariantAnimation* m_selectionFade = nullptr;
    std::optional<std::size_t> m_fadingOut;
    std::optional<std::size_t> m_fadingIn;
};

} // namespace orvane::app
