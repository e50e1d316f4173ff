/*
 * Lays out the editor of one field and ties its input widget to the FieldEditorModel it owns. The
 * constructor builds the sections and picks one input for the field's kind; after that, refresh()
 * asks the model for a new presentation and updates the widgets from it. User changes travel the
 * other way, from widget signals into the model, and the connections are arranged so that values
 * written by refresh() do not come back as edits. Leaving a text input is noticed by eventFilter()
 * or, at the end, by close(), with m_isClosing keeping the two from both reporting it.
 */
#include "app/sidebar/ExpandedFieldEditor.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/SymbolIcon.h"
#include "app/sidebar/SidebarStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

QLabel* captionLabel(const QString& text, double size, SidebarTint tint, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(SidebarStyle::font(size));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    SidebarStyle::setTint(label, tint);
    return label;
}

// A symbol and a wrapping text side by side; the symbol in its own colour when one is given.
QWidget* symbolLine(const SidebarText& line, double size, QWidget* parent,
                    std::optional<SidebarTint> symbolTint = std::nullopt)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* icon = new QLabel(row);
    // With a tint, the symbol is drawn in that colour as resolved for this row; without one, the
    // shared sidebar icon is used as it comes.
    icon->setPixmap(symbolTint ? SymbolIcon::tintedPixmap(line.symbol, 12,
                                                          SidebarStyle::color(*symbolTint, row))
                               : SidebarStyle::icon(line.symbol).pixmap(12, 12));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(captionLabel(line.text, size, line.tint, row), 1);
    return row;
}

} // namespace

// The model must not be null, because build() asks it for a presentation before the constructor
// returns.
ExpandedFieldEditor::ExpandedFieldEditor(std::unique_ptr<FieldEditorModel> model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("field-editor"));
    build();
}

ExpandedFieldEditor::~ExpandedFieldEditor()
{
    // Puts the editor in the state in which focusLeft() returns without emitting a signal or
    // calling the model.
    m_isClosing = true;
}

QWidget* ExpandedFieldEditor::sectionHeader(const QString& title, const QString& symbol)
{
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* icon = new QLabel(header);
    icon->setPixmap(SidebarStyle::icon(symbol).pixmap(12, 12));
    layout->addWidget(icon);
    auto* label = new QLabel(interfaceLocalized(title), header);
    label->setFont(SidebarStyle::font(SidebarStyle::captionSize, QFont::DemiBold));
    SidebarStyle::setTint(label, SidebarTint::secondary);
    layout->addWidget(label);
    layout->addStretch(1);
    return header;
}

void ExpandedFieldEditor::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(12);

    // The guidance, validation and profile sections each get a box of their own. Hiding a box
    // takes its section out of the layout, spacing included, and a section can be emptied and
    // refilled without disturbing its neighbours.
    m_guidanceBox = new QWidget(this);
    m_guidance = new QVBoxLayout(m_guidanceBox);
    m_guidance->setContentsMargins(0, 0, 0, 0);
    m_guidance->setSpacing(5);
    layout->addWidget(m_guidanceBox);

    layout->addWidget(sectionHeader(QStringLiteral("Value"), QStringLiteral("square.and.pencil")));

    // This first presentation settles which input is created. m_kind is not assigned again later,
    // so refresh() changes the input's content but does not swap a text box for a checkbox, for
    // instance.
    const auto first = m_model->present(false);
    m_kind = first.editorKind;
    addValueEditor(*layout, first);

    m_validationBox = new QWidget(this);
    m_validation = new QVBoxLayout(m_validationBox);
    m_validation->setContentsMargins(0, 0, 0, 0);
    m_validation->setSpacing(6);
    layout->addWidget(m_validationBox);

    m_profileBox = new QWidget(this);
    m_profile = new QVBoxLayout(m_profileBox);
    m_profile->setContentsMargins(0, 0, 0, 0);
    m_profile->setSpacing(7);
    layout->addWidget(m_profileBox);

    // Guidance does not follow the value, so it is laid out once.
    if (first.guidance) {
        addGuidance(*first.guidance);
    }
    m_guidanceBox->setVisible(first.guidance.has_value());
    m_validationBox->setVisible(false);
    m_profileBox->setVisible(false);
    // Comes last because it works on the input and the section layouts created above. It fills in
    // validation and profile, and passing false hides the input hint, which would otherwise start
    // out visible.
    refresh(false);
}

// The input that fits the field's kind, filled with its value.
void ExpandedFieldEditor::addValueEditor(QVBoxLayout& layout, const FieldEditorPresentation& first)
{
    // Each branch sets just the member pointers of its own input. The others stay null, and
    // refresh(), valueInput() and eventFilter() use that to tell which input exists.
    switch (m_kind) {
    case FieldValueEditorKind::readOnly:
        m_readOnly = captionLabel(first.readOnlyText, SidebarStyle::captionSize,
                                  SidebarTint::secondary, this);
        m_readOnly->setObjectName(QStringLiteral("field-read-only"));
        layout.addWidget(m_readOnly);
        break;
    case FieldValueEditorKind::multiLineText:
    case FieldValueEditorKind::singleLineText: {
        m_hint = new QLabel(this);
        m_hint->setObjectName(QStringLiteral("field-input-location-hint"));
        m_hint->setText(QStringLiteral("↓  ") + interfaceLocalized("Type in this box"));
        m_hint->setFont(SidebarStyle::font(SidebarStyle::captionSize, QFont::DemiBold));
        m_hint->setContentsMargins(10, 6, 10, 6);
        m_hint->setStyleSheet(QStringLiteral("QLabel { color: white; border-radius: 6px; "
                                             "background: palette(highlight); }"));
        layout.addWidget(m_hint, 0, Qt::AlignRight);
        if (m_kind == FieldValueEditorKind::multiLineText) {
            m_textEdit = new QPlainTextEdit(this);
            m_textEdit->setObjectName(QStringLiteral("field-value-input"));
            m_textEdit->setFont(SidebarStyle::font(13));
            // At least 96 points; the editor grows with the room it is given.
            m_textEdit->setMinimumHeight(96);
            // The text is set before textChanged is connected, so filling in the initial value is
            // not reported as an edit.
            m_textEdit->setPlainText(first.value);
            m_textEdit->installEventFilter(this);
            // Mouse presses in a QPlainTextEdit arrive at its viewport, while focus events arrive
            // at the edit itself, so both need the filter.
            m_textEdit->viewport()->installEventFilter(this);
            connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this] {
                // QPlainTextEdit has no signal limited to user edits: textChanged also fires for
                // setPlainText(). The flag that refresh() raises filters out its own writes.
                if (!m_isUpdating) {
                    m_model->textChanged(m_textEdit->toPlainText());
                }
            });
            layout.addWidget(m_textEdit);
        } else {
            m_lineEdit = new QLineEdit(this);
            m_lineEdit->setObjectName(QStringLiteral("field-value-input"));
            m_lineEdit->setPlaceholderText(first.entryPrompt);
            m_lineEdit->setText(first.value);
            m_lineEdit->installEventFilter(this);
            // textEdited fires for the user's changes only, never for setText.
            connect(m_lineEdit, &QLineEdit::textEdited, this,
                    [this](const QString& text) { m_model->textChanged(text); });
            layout.addWidget(m_lineEdit);
        }
        break;
    }
    case FieldValueEditorKind::toggle:
        m_toggle = new QCheckBox(first.toggleLabel, this);
        m_toggle->setObjectName(QStringLiteral("field-value-input"));
        m_toggle->setChecked(first.toggleIsOn);
        // clicked fires for user action and not for setChecked(), so refresh() can set the state
        // without a guard.
        connect(m_toggle, &QCheckBox::clicked, this, [this](bool isOn) { m_model->toggled(isOn); });
        layout.addWidget(m_toggle);
        break;
    case FieldValueEditorKind::choice: {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(interfaceLocalized("Value"), row));
        m_choice = new QComboBox(row);
        m_choice->setObjectName(QStringLiteral("field-value-input"));
        m_choice->addItems(first.choiceEntries);
        // A missing index becomes -1, which makes the combo box show no entry. That happens when
        // the stored value matches none of the options.
        m_choice->setCurrentIndex(first.choiceIndex.value_or(-1));
        // activated is emitted when the user picks an entry, even the current one, and not by
        // setCurrentIndex(), so a refresh does not write to the store.
        connect(m_choice, &QComboBox::activated, this,
                [this](int index) { m_model->choiceChosen(index); });
        rowLayout->addWidget(m_choice, 1);
        layout.addWidget(row);
        break;
    }
    }
}

void ExpandedFieldEditor::addGuidance(const FieldGuidancePresentation& guidance)
{
    m_guidance->addWidget(sectionHeader(guidance.header, QStringLiteral("lightbulb")));
    m_guidance->addWidget(
        captionLabel(guidance.detail, SidebarStyle::captionSize, SidebarTint::primary, this));
    // The format hint, example and condition are independent of each other, and an absent one adds
    // no row or gap.
    if (guidance.formatHint) {
        m_guidance->addWidget(
            symbolLine({*guidance.formatHint, SidebarTint::secondary, QStringLiteral("textformat")},
                       SidebarStyle::caption2Size, this));
    }
    if (guidance.example) {
        m_guidance->addWidget(captionLabel(*guidance.example, SidebarStyle::caption2Size,
                                           SidebarTint::secondary, this));
    }
    if (guidance.condition) {
        m_guidance->addWidget(captionLabel(*guidance.condition, SidebarStyle::caption2Size,
                                           SidebarTint::secondary, this));
    }
}

void ExpandedFieldEditor::clearSection(QVBoxLayout* section)
{
    // Taking the item out of the layout makes this code its owner, so both the item and its widget
    // are deleted. The widgets go at once and not through deleteLater(), so old and new rows are
    // not laid out together.
    while (QLayoutItem* item = section->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void ExpandedFieldEditor::refresh(bool showsInputHint)
{
    const auto editor = m_model->present(showsInputHint);
    // Collects whether any section changed, so that layoutChanged is emitted at most once per
    // refresh and after all of them are up to date.
    bool sizeMayChange = false;

    // Raised around the writes to the inputs, so the textChanged handler of the multi-line input
    // does not send them back to the model.
    m_isUpdating = true;
    if (m_readOnly) {
        m_readOnly->setText(editor.readOnlyText);
    }
    // isVisibleTo() tells whether the hint would show if the editor were shown. isVisible() would
    // be false for as long as the editor is off screen, and the comparison would then report a
    // change that did not happen.
    if (m_hint && m_hint->isVisibleTo(this) != editor.showsInputHint) {
        m_hint->setVisible(editor.showsInputHint);
        sizeMayChange = true;
    }
    // Only a value that differs from what the input shows is written back into it, so the
    // store's echo of a keystroke leaves the caret alone.
    if (m_lineEdit && m_lineEdit->text() != editor.value) {
        m_lineEdit->setText(editor.value);
    }
    if (m_textEdit && m_textEdit->toPlainText() != editor.value) {
        m_textEdit->setPlainText(editor.value);
    }
    if (m_toggle) {
        m_toggle->setChecked(editor.toggleIsOn);
        m_toggle->setText(editor.toggleLabel);
    }
    if (m_choice) {
        m_choice->setCurrentIndex(editor.choiceIndex.value_or(-1));
    }
    m_isUpdating = false;

    // The lines drawn last are kept for comparison, so typing that leaves the messages as they are
    // neither rebuilds the rows nor asks for a new layout.
    if (editor.validationLines != m_shownIssues) {
        m_shownIssues = editor.validationLines;
        clearSection(m_validation);
        if (!m_shownIssues.empty()) {
            m_validation->addWidget(sectionHeader(interfaceKey(QStringLiteral("Validation")),
                                                  QStringLiteral("exclamationmark.triangle")));
            for (const auto& line : m_shownIssues) {
                m_validation->addWidget(symbolLine(line, SidebarStyle::captionSize, this));
            }
        }
        m_validationBox->setVisible(!m_shownIssues.empty());
        sizeMayChange = true;
    }

    // Folds the parts that affect the profile section into one string for comparison. The unit
    // separator keeps neighbouring parts apart: the label "Email" without confirmation or a
    // selected profile gives "Email", separator, "0", separator. The symbol and its tint are left
    // out because the model derives both from the confirmation flag.
    const QString profileKey =
        editor.profile
            ? editor.profile->label + QLatin1Char('\x1f') +
                  QString::number(editor.profile->requiresSensitiveConfirmation) +
                  QLatin1Char('\x1f') + editor.profile->selectedProfileLine.value_or(QString())
            : QString();
    // m_hasProfile starts out false and the key empty, so the first refresh of a field without a
    // profile match builds nothing and leaves the box hidden.
    if (profileKey != m_profileKey || editor.profile.has_value() != m_hasProfile) {
        m_profileKey = profileKey;
        m_hasProfile = editor.profile.has_value();
        clearSection(m_profile);
        if (editor.profile) {
            const auto& profile = *editor.profile;
            m_profile->addWidget(sectionHeader(interfaceKey(QStringLiteral("Profile")),
                                               QStringLiteral("person.text.rectangle")));
            m_profile->addWidget(symbolLine({profile.label, SidebarTint::primary, profile.symbol},
                                            SidebarStyle::captionSize, this, profile.symbolTint));
            if (profile.selectedProfileLine) {
                m_profile->addWidget(captionLabel(*profile.selectedProfileLine,
                                                  SidebarStyle::captionSize, SidebarTint::secondary,
                                                  this));
            }
        }
        m_profileBox->setVisible(m_hasProfile);
        sizeMayChange = true;
    }
    // Emitted after the sections are rebuilt and their boxes shown or hidden, so a listener that
    // measures the editor sees the final content.
    if (sizeMayChange) {
        emit layoutChanged();
    }
}

void ExpandedFieldEditor::focusValueEditor()
{
    switch (m_model->focusOnShow()) {
    case FieldEditorFocus::none:
        return;
    case FieldEditorFocus::clear:
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
        return;
    case FieldEditorFocus::focusTextInput: {
        // The input could be deleted before the timer fires, so the lambda holds a QPointer, which
        // turns null in that case. Passing this as the context also drops the call if the editor
        // itself is gone.
        QPointer<QWidget> input = valueInput();
        QTimer::singleShot(0, this, [input] {
            if (input) {
                input->setFocus(Qt::OtherFocusReason);
            }
        });
        return;
    }
    }
}

// At most one of these pointers is set, so the order of the checks does not matter. A read-only
// field has no input, and the last return then gives null.
QWidget* ExpandedFieldEditor::valueInput() const
{
    if (m_lineEdit) {
        return m_lineEdit;
    }
    if (m_textEdit) {
        return m_textEdit;
    }
    if (m_toggle) {
        return m_toggle;
    }
    return m_choice;
}

void ExpandedFieldEditor::close()
{
    if (m_isClosing) {
        return;
    }
    QWidget* input = m_lineEdit ? static_cast<QWidget*>(m_lineEdit) : m_textEdit;
    // Read before anything else changes. Toggles and combo boxes leave input null here, so closing
    // them does not trigger validation.
    const bool hadFocus = input && input->hasFocus();
    // Set before the model is called, so a focus-out event that arrives while the editor is being
    // taken down is ignored by focusLeft() and the field is not validated twice. A second close()
    // returns at the top for the same reason.
    m_isClosing = true;
    if (hadFocus) {
        // Calls the model directly, because this class's own focusLeft() now returns early. As a
        // result, inputHintDismissed is not emitted on this path.
        m_model->focusLeft();
    }
}

void ExpandedFieldEditor::focusLeft()
{
    if (m_isClosing) {
        return;
    }
    emit inputHintDismissed();
    m_model->focusLeft();
}

bool ExpandedFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Fields without a text input have null pointers here, and no watched object compares equal to
    // null, so their events pass straight through.
    const QObject* textViewport = m_textEdit ? m_textEdit->viewport() : nullptr;
    const bool isTextInput =
        watched == m_lineEdit || watched == m_textEdit || (textViewport && watched == textViewport);
    if (isTextInput) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press counts as the user having found the box, even if the input already had the
            // focus and no focus event follows.
            emit inputHintDismissed();
        } else if (event->type() == QEvent::FocusOut && watched != textViewport) {
            // Switching windows or opening a menu does not leave the field.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                focusLeft();
            }
        }
    }
    // The event is observed and passed on, not consumed, so the input still places its caret and
    // handles the focus change itself.
    return QWidget::eventFilter(watched, event);
}

void ExpandedFieldEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = SidebarStyle::color(SidebarTint::accent, this);
    // A 5.5 percent tint of the accent colour is laid over whatever the parent has painted, which
    // marks the editor's area while leaving the text readable.
    fill.setAlphaF(0.055f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

} // namespace orvane::app
