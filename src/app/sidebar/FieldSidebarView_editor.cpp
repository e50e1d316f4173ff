/*
 * Keeps the inline field editor in the list in step with the store's selected field. syncEditor
 * compares the model's editor row and the selection with the editor that is open, then closes,
 * builds or refreshes it. The editor sits below a spacer as tall as the normal row, both inside
 * one index widget, while the delegate learns through editorHeight how much room the row needs.
 * The editor members are set and cleared together, because closing or laying out the editor can
 * call back into this class.
 */
#include "app/sidebar/FieldSidebarView.h"

#include "app/sidebar/ExpandedFieldEditor.h"
#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/FieldRowDelegate.h"

#include <QListView>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane::app {

// Measures the target by letting scrollTo jump there, then animates the bar over the same
// distance.
void FieldSidebarView::scrollToEditorRow()
{
    QScrollBar* bar = m_listView->verticalScrollBar();
    const int from = bar->value();
    m_listView->scrollTo(m_editorIndex, QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    if (from == to) {
        return;
    }
    // The jump served to find the end value, so the list goes back to where it was before the
    // animation starts.
    bar->setValue(from);
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FieldSidebarView::closeEditor()
{
    if (!m_editor) {
        return;
    }
    // Leaving the editor may validate the field, and the store's notification comes back here
    // before this returns: the members are cleared first so that redraw starts afresh.
    const QPointer<ExpandedFieldEditor> editor = m_editor;
    const QPointer<QWidget> entry = m_editorEntry;
    const QPersistentModelIndex index = m_editorIndex;
    m_editor = nullptr;
    m_editorEntry = nullptr;
    m_editorSpacer = nullptr;
    m_editorIndex = QPersistentModelIndex();
    editor->close();
    // The view deletes a widget it still holds for this row; one it has let go of, for instance
    // after the row was removed, is deleted here unless it is already gone.
    if (index.isValid() && m_listView->indexWidget(index) == entry) {
        m_listView->setIndexWidget(index, nullptr);
    } else if (entry) {
        entry->deleteLater();
    }
}

void FieldSidebarView::syncEditor()
{
    const auto row = m_listModel->editorRow();
    const PDFFormField* selected = FieldSidebarModel::selectedField(m_store);
    if (!row || !selected) {
        closeEditor();
        return;
    }
    const QModelIndex index = m_listModel->index(*row);
    // The same field can turn up in another row, so the index is checked as well as the ID.
    if (m_editor && (m_editor->fieldID() != selected->id || m_editorIndex != index)) {
        closeEditor();
    }
    if (!m_editor) {
        auto* entry = new QWidget();
        entry->setObjectName(QStringLiteral("field-entry"));
        auto* layout = new QVBoxLayout(entry);
        layout->setContentsMargins(0, 0, 0, FieldRowDelegate::editorBottomSpace);
        layout->setSpacing(0);
        m_editorSpacer = new QWidget(entry);
        m_editorSpacer->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_editorSpacer);
        auto model =
            std::make_unique<FieldEditorModel>(*selected, m_store, m_editing, m_profileStore);
        auto* editor = new ExpandedFieldEditor(std::move(model), entry);
        layout->addWidget(editor);
        connect(editor, &ExpandedFieldEditor::inputHintDismissed, this, [this] {
            m_model.hideInputHint();
            if (m_editor) {
                m_editor->refresh(false);
            }
        });
        connect(editor, &ExpandedFieldEditor::layoutChanged, this, [this] {
            if (m_editorIndex.isValid()) {
                updateEditorSpacer();
                m_delegate->editorSizeChanged(m_editorIndex);
            }
        });
        // The members are set before the widget enters the list, since updateEditorSpacer,
        // editorHeight and the layoutChanged handler read them.
        m_editor = editor;
        m_editorEntry = entry;
        m_editorIndex = index;
        updateEditorSpacer();
        m_listView->setIndexWidget(index, entry);
        m_editor->refresh(m_model.showsInputHint());
        m_delegate->editorSizeChanged(index);
        m_editor->focusValueEditor();
        return;
    }
    updateEditorSpacer();
    m_editor->refresh(m_model.showsInputHint());
}

void FieldSidebarView::updateEditorSpacer()
{
    // Keeps the editor clear of the row content the delegate paints above it.
    if (m_editorSpacer && m_editorIndex.isValid()) {
        m_editorSpacer->setFixedHeight(
            m_delegate->rowHeight(m_listModel->presentation(m_editorIndex.row())));
    }
}

int FieldSidebarView::editorHeight(int width) const
{
    if (!m_editor) {
        return 0;
    }
    return m_editor->hasHeightForWidth() ? m_editor->heightForWidth(width)
                                         : m_editor->sizeHint().height();
}

} // namespace orvane::app
