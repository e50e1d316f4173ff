/*
 * Builds the dialog for filling a Word form and keeps it in step with its model, which holds the
 * values, the masking, the proposals and the status. User input goes from a widget into the model,
 * and the widgets are then brought up to date from there: refreshRows covers the editors, refresh
 * the status line, the count and the buttons. Questions, the save panel and error notices answer
 * through callbacks, so each of those checks that the sheet still exists before it touches it.
 */
#include "app/docx/DocxFormSheet.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"
#include "app/common/WindowPanels.h"
#include "core/docx/DocxFormField.h"
#include "core/profiles/FormProfileStore.h"

namespace orvane::app {

namespace {

// Has no parent yet; the layout it is added to hands it to the surrounding widget. The same goes
// for the other widgets built here without a parent.
QFrame* divider(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Scales the label's own font instead of setting a fixed size, so captions follow the application
// font: 10 points become 8.5.
QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// Returns the label it was given, so it can wrap a construction in one expression. Using a palette
// role rather than a colour keeps the text right when the palette changes.
QLabel* secondary(QLabel* label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* symbol(std::string_view name, int size)
{
    auto* label = new QLabel;
    label->setPixmap(SymbolIcon::icon(toQString(name)).pixmap(size, size));
    return label;
}

} // namespace

DocxFormSheet::DocxFormSheet(std::shared_ptr<const DocxFormTemplate> docxTemplate,
                             FormProfileStore& profiles, WindowPanels& panels,
                             const FormOutputWriting& writer, QWidget* parent)
    : QDialog(parent), m_model(std::move(docxTemplate)), m_profiles(profiles), m_panels(panels),
      m_writer(writer)
{
    setObjectName(QStringLiteral("docx-form-sheet"));
    setWindowTitle(interfaceText("DOCX Form"));
    setWindowModality(Qt::WindowModal);
    // The inspector takes 280 of the 860 pixels, which leaves the field list 580 less the divider,
    // above its minimum of 520.
    setFixedSize(860, 580);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(divider(QFrame::HLine));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildFieldList(), 1);
    body->addWidget(divider(QFrame::VLine));
    body->addWidget(buildInspector());
    root->addLayout(body, 1);
    root->addWidget(divider(QFrame::HLine));
    root->addWidget(buildFooter());
    // Both calls have to wait until every part is built, because they use widgets from the header,
    // the list and the footer. Running refreshRows here also masks sensitive values before the
    // sheet is first shown.
    refreshRows();
    refresh();
}

QWidget* DocxFormSheet::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    row->addWidget(symbol("doc.badge.gearshape", 22));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(interfaceText("DOCX Form"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    titles->addWidget(title);
    auto* fileName = secondary(caption(toQString(m_model.fileName())));
    fileName->setObjectName(QStringLiteral("docx-file-name"));
    titles->addWidget(fileName);
    row->addLayout(titles);
    row->addStretch(1);

    m_applyProfile =
        new QPushButton(SymbolIcon::icon(QStringLiteral("person.crop.rectangle.stack")),
                        interfaceText("Apply Profile"));
    m_applyProfile->setObjectName(QStringLiteral("docx-apply-profile"));
    // Push buttons in a dialog are auto-default, so Return could press this one when it has the
    // focus. Turning that off here and on the other secondary buttons leaves Return to the export
    // button.
    m_applyProfile->setAutoDefault(false);
    connect(m_applyProfile, &QPushButton::clicked, this, [this] { applyProfile(); });
    row->addWidget(m_applyProfile);

    m_export = new QPushButton(SymbolIcon::icon(QStringLiteral("square.and.arrow.down")),
                               interfaceText("Export DOCX"));
    m_export->setObjectName(QStringLiteral("docx-export"));
    // As the default button, this is also what Return presses from within a field's line edit, as
    // long as it is enabled.
    m_export->setDefault(true);
    connect(m_export, &QPushButton::clicked, this, [this] { exportDocx(); });
    row->addWidget(m_export);

    auto* done = new QPushButton(interfaceText("Done"));
    done->setObjectName(QStringLiteral("docx-done"));
    done->setAutoDefault(false);
    // Done closes the sheet without exporting; only the export button writes a file.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    return header;
}

QWidget* DocxFormSheet::buildFieldList()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("docx-field-list"));
    scroll->setMinimumWidth(520);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(14, 8, 14, 8);
    rows->setSpacing(0);
    // Sized once before any row is built, so that m_rows[i] belongs to field i and the reference
    // buildRow takes is not moved by a growing vector. Pointers a row does not set stay null.
    m_rows.resize(m_model.fields().size());
    for (std::size_t i = 0; i < m_model.fields().size(); ++i) {
        if (i > 0) {
            rows->addWidget(divider(QFrame::HLine));
        }
        rows->addWidget(buildRow(i));
    }
    // Controls offered no field are listed, each with why, so that none is left out silently.
    for (const DocxFormSheetModel::UnfillablePlace& place : m_model.unfillablePlaces()) {
        rows->addWidget(divider(QFrame::HLine));
        rows->addWidget(buildUnfillableRow(place));
    }
    // A form that has only unfillable places still lists those, so the message appears only when
    // both lists are empty.
    if (m_model.fields().empty() && m_model.unfillablePlaces().empty()) {
        auto* empty =
            secondary(new QLabel(interfaceText("No fillable fields were found in this DOCX "
                                               "form.")));
        empty->setObjectName(QStringLiteral("docx-no-fields"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        // The stretch lets the message fill the pane and sit in its centre; in the other branch an
        // empty stretch pushes the rows to the top.
        rows->addWidget(empty, 1);
    } else {
        rows->addStretch(1);
    }
    // The content gets its layout and rows before it is handed over, since QScrollArea expects the
    // layout to be in place by then.
    scroll->setWidget(content);
    return scroll;
}

QWidget* DocxFormSheet::buildUnfillableRow(const DocxFormSheetModel::UnfillablePlace& place)
{
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(QStringLiteral("docx-unfillable"));
    auto* titleRow = new QHBoxLayout(rowWidget);
    titleRow->setContentsMargins(0, 6, 0, 6);
    titleRow->setSpacing(6);
    auto* icon = symbol("tablecells", 16);
    icon->setFixedWidth(18);
    // Aligned to the top so the icon stays beside the name when the reason below wraps onto
    // several lines.
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The place's name is shown as it stands, whereas the reason is looked up as interface text.
    auto* title = secondary(new QLabel(toQString(place.name)));
    QFont titleFont = title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto* reason = secondary(new QLabel(interfaceText(place.reason)));
    QFont reasonFont = reason->font();
    reasonFont.setPixelSize(10);
    reason->setFont(reasonFont);
    reason->setWordWrap(true);
    titles->addWidget(reason);
    titleRow->addLayout(titles, 1);
    return rowWidget;
}

// Builds one field's row and records its controls in m_rows[index]. The handlers capture the index
// and go through the model each time, so they hold no reference to the field itself.
QWidget* DocxFormSheet::buildRow(std::size_t index)
{
    const DocxFormField& field = m_model.fields()[index];
    const QString name = toQString(m_model.displayName(index));
    // The index makes the object names unique within the sheet, for example docx-field-0 and
    // docx-reveal-0 for the first field.
    const QString suffix = QString::number(index);

    auto* rowWidget = new QWidget;
    auto* column = new QVBoxLayout(rowWidget);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* icon = symbol(DocxFormSheetModel::iconName(field.kind), 16);
    icon->setFixedWidth(18);
    titleRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(name);
    QFont titleFont = title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto* kind = secondary(new QLabel(toQString(DocxFormFieldKinds::rawValue(field.kind))));
    QFont kindFont = kind->font();
    kindFont.setPixelSize(10);
    kind->setFont(kindFont);
    titles->addWidget(kind);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    Row& row = m_rows[index];
    // A checkbox row ends early and has no line edit, reveal button or proposal button. Those
    // pointers stay null, which is why refreshRows tests each control before using it.
    if (field.kind == DocxFormFieldKind::contentControlCheckbox) {
        row.check = new QCheckBox;
        row.check->setObjectName(QStringLiteral("docx-field-") + suffix);
        row.check->setAccessibleName(name);
        // Set before the signal is connected, so showing the initial state does not write it back
        // to the model.
        row.check->setChecked(m_model.isChecked(index));
        connect(row.check, &QCheckBox::toggled, this, [this, index](bool on) {
            m_model.setChecked(index, on);
            refresh();
        });
        column->addWidget(row.check);
        title->setBuddy(row.check);
        return rowWidget;
    }
    auto* editorRow = new QHBoxLayout;
    editorRow->setSpacing(6);
    row.edit = new QLineEdit(toQString(field.value));
    row.edit->setObjectName(QStringLiteral("docx-field-") + suffix);
    row.edit->setPlaceholderText(name);
    row.edit->setAccessibleName(name);
    // textEdited fires for the user's typing but not for setText, so refreshRows can replace the
    // text without the change coming back here as an edit.
    connect(row.edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        m_model.setValue(index, toStdString(text));
        // The editor already shows what was typed, so only the status, the count and the buttons
        // need an update.
        refresh();
    });
    editorRow->addWidget(row.edit, 1);
    title->setBuddy(row.edit);
    if (m_model.isSensitive(index)) {
        row.reveal = new QToolButton;
        row.reveal->setObjectName(QStringLiteral("docx-reveal-") + suffix);
        row.reveal->setCheckable(true);
        row.reveal->setIcon(SymbolIcon::icon(QStringLiteral("eye")));
        row.reveal->setToolTip(interfaceText("Show"));
        row.reveal->setAccessibleName(interfaceText("Show"));
        // Revealing changes how the value is displayed, not the value, so the rows are refreshed
        // and the status and count are left alone.
        connect(row.reveal, &QToolButton::toggled, this, [this, index](bool on) {
            m_model.setRevealed(index, on);
            refreshRows();
        });
        editorRow->addWidget(row.reveal);
    }
    // A profile value the profile only proposes for this field, taken with a click.
    row.useProposal = new QPushButton(interfaceText("Use Proposed Value"));
    row.useProposal->setObjectName(QStringLiteral("docx-use-proposal-") + suffix);
    row.useProposal->setAutoDefault(false);
    // Starts hidden; refreshRows shows it whenever the model has a proposal for the field.
    row.useProposal->setVisible(false);
    connect(row.useProposal, &QPushButton::clicked, this, [this, index] {
        // Taking a proposal changes the model without going through the line edit, so the row has
        // to be redrawn from the model as well as the status and count.
        m_model.acceptProposal(index);
        refreshRows();
        refresh();
    });
    editorRow->addWidget(row.useProposal);
    column->addLayout(editorRow);
    return rowWidget;
}

QWidget* DocxFormSheet::buildInspector()
{
    auto* inspector = new QWidget;
    inspector->setFixedWidth(280);
    auto* column = new QVBoxLayout(inspector);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    auto* detected = new QGroupBox(interfaceText("Detected"));
    auto* lines = new QVBoxLayout(detected);
    lines->setSpacing(8);
    // Read once while the sheet is built: these numbers describe the form as detected and do not
    // follow later edits.
    const DocxFormSheetModel::Counts counts = m_model.counts();
    // Adds one line to the group, with the label on the left and the number pushed to the right.
    // The id becomes the number's object name.
    const auto statLine = [&](std::string_view label, std::int64_t value, const char* id) {
        auto* line = new QHBoxLayout;
        line->addWidget(caption(interfaceText(label)));
        line->addStretch(1);
        auto* number = secondary(caption(QString::number(value)));
        number->setObjectName(QLatin1String(id));
        line->addWidget(number);
        lines->addLayout(line);
    };
    statLine(interfaceKey("Fields"), counts.fields, "docx-stat-fields");
    statLine(interfaceKey("Content Controls"), counts.contentControls,
             "docx-stat-content-controls");
    statLine(interfaceKey("Placeholders"), counts.placeholders, "docx-stat-placeholders");
    statLine(interfaceKey("Tables / Underlines"), counts.tablesOrUnderlines,
             "docx-stat-tables-underlines");
    column->addWidget(detected);

    auto* note = secondary(caption(interfaceText(
        "DOCX export only updates word/document.xml field text. Styles, sections, margins, "
        "images, and floating objects are preserved from the original package.")));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    return inspector;
}

// Both labels start empty and get their text from refresh.
QWidget* DocxFormSheet::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 14, 14, 14);
    m_status = secondary(caption({}));
    m_status->setObjectName(QStringLiteral("docx-status"));
    // A status that names the values an export lacks runs long: it wraps rather than losing them.
    m_status->setWordWrap(true);
    row->addWidget(m_status, 1);
    m_filledCount = secondary(caption({}));
    m_filledCount->setObjectName(QStringLiteral("docx-filled-count"));
    row->addWidget(m_filledCount);
    return footer;
}

// Fills the form from the selected profile, either at once or after a question. Values without a
// sensitive match go straight in; otherwise nothing changes until an answer arrives.
void DocxFormSheet::applyProfile()
{
    const FormProfile* profile = m_profiles.selectedProfile();
    if (!profile) {
        return;
    }
    // Collected before the question and moved into its callback, so the answer applies the set the
    // question was about, even if another profile is selected meanwhile.
    FormProfileValueSet values = m_profiles.valueSet(*profile);
    if (!m_model.hasSensitiveMatches(values)) {
        // With no sensitive match there is nothing to include, so false leaves no field out.
        applyProfileValues(values, false);
        return;
    }
    // The form road's question: sensitive values need an explicit click; Return applies only
    // the safe ones and Escape nothing.
    enum class Choice { cancel, applySafeFields, includeSensitiveFields };
    WindowPanels::Alert alert;
    alert.kind = WindowPanels::Alert::Kind::question;
    alert.title = interfaceLocalized(QStringLiteral("Load profile values?"));
    alert.message = InterfaceLocalization::format(
        QStringLiteral("%@ includes sensitive matches such as tax, bank, or identity fields. "
                       "Confirm before filling this form."),
        {toQString(profile->name)});
    alert.objectName = QStringLiteral("docx-profile-apply-alert");
    alert.buttons = {
        {interfaceLocalized(QStringLiteral("Cancel")), WindowPanels::Alert::Role::reject},
        {interfaceLocalized(QStringLiteral("Apply Safe Fields")),
         WindowPanels::Alert::Role::accept},
        {interfaceLocalized(QStringLiteral("Include Sensitive Fields")),
         WindowPanels::Alert::Role::accept},
    };
    // Runs parallel to the buttons above: the answer is an index into both. A change of order has
    // to be made in both lists and in the escape and default indexes below.
    const std::vector<Choice> choices{Choice::cancel, Choice::applySafeFields,
                                      Choice::includeSensitiveFields};
    alert.escapeButton = 0;
    alert.defaultButton = 1;
    // The answer may come after the sheet is closed and destroyed; the QPointer is null by then.
    m_panels.ask(this, alert,
                 [self = QPointer(this), choices,
                  values = std::move(values)](std::optional<std::size_t> button) {
                     // A missing answer, an index past the list and Cancel all leave the form as
                     // it is. The tests run in this order so that the index is read only when
                     // there is one, and used only when it is in range.
                     if (!self || !button || *button >= choices.size() ||
                         choices[*button] == Choice::cancel) {
                         return;
                     }
                     // Button 2 passes true and button 1 passes false.
                     self->applyProfileValues(values,
                                              choices[*button] == Choice::includeSensitiveFields);
                 });
}

// The shared end of both paths through applyProfile. The model changes many values at once behind
// the editors, so the rows are refreshed along with the status.
void DocxFormSheet::applyProfileValues(const FormProfileValueSet& values, bool includeSensitive)
{
    m_model.applyProfile(values, includeSensitive);
    refreshRows();
    refresh();
}

void DocxFormSheet::exportDocx()
{
    // Checked again here in addition to the button's enabled state, so that a call by any other
    // route does nothing either.
    if (!m_model.canExport()) {
        return;
    }
    WindowPanels::SaveRequest request;
    request.message = interfaceText("Export filled DOCX");
    request.proposedName = toQString(m_model.proposedExportName());
    request.nameFilters = {interfaceText("Word Documents") + QStringLiteral(" (*.docx)")};
    request.objectName = QStringLiteral("docx-save-panel");
    // The export itself runs in the callback, once a file is chosen; without one, the model and
    // the status stay untouched.
    m_panels.chooseToSave(this, request,
                          [self = QPointer(this)](std::optional<std::filesystem::path> file) {
                              if (!self || !file) {
                                  return;
                              }
                              // The outcome is read back from the model rather than returned.
                              // Refreshing first puts the new status in the sheet before an error
                              // notice opens over it.
                              self->m_model.exportTo(*file, self->m_writer);
                              self->refresh();
                              self->showError();
                          });
}

// Copies the model's state into the row widgets. It must not trigger the handlers that write to
// the model, or one refresh would set off further changes and refreshes.
void DocxFormSheet::refreshRows()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const QString value = toQString(m_model.fields()[i].value);
        if (row.check) {
            // setChecked emits toggled when the state changes, which would write the value back
            // and call refresh for every such row.
            const QSignalBlocker blocker(row.check);
            row.check->setChecked(m_model.isChecked(i));
        }
        if (row.edit) {
            // setText moves the cursor to the end and drops the undo history, so text that already
            // matches is left alone.
            if (row.edit->text() != value) {
                row.edit->setText(value);
            }
            // Masking only changes how the line edit displays its text; the text itself remains
            // the real value.
            row.edit->setEchoMode(m_model.isMasked(i) ? QLineEdit::Password : QLineEdit::Normal);
        }
        if (row.useProposal) {
            const auto proposal = m_model.proposal(i);
            row.useProposal->setVisible(proposal.has_value());
            // A sensitive proposal stays masked like the field itself.
            row.useProposal->setToolTip(!proposal             ? QString()
                                        : m_model.isMasked(i) ? interfaceText("Use Proposed Value")
                                                              : InterfaceLocalization::format(
                                                                    QStringLiteral("Proposed: %@"),
                                                                    {toQString(*proposal)}));
        }
        if (row.reveal) {
            // Without the blocker, toggled would call setRevealed and then this method again from
            // within its own loop.
            const QSignalBlocker blocker(row.reveal);
            // The button is pressed in exactly when the value is readable, and its tool tip names
            // what the next click does.
            row.reveal->setChecked(!m_model.isMasked(i));
            row.reveal->setToolTip(interfaceText(m_model.isMasked(i) ? "Show" : "Hide"));
        }
    }
}

// Updates what depends on the form as a whole. Handlers call it after the model has changed, since
// the text and the enabled states are read from it here.
void DocxFormSheet::refresh()
{
    const DocxFormSheetModel::Status& status = m_model.status();
    QStringList arguments;
    for (const std::string& argument : status.arguments) {
        arguments.push_back(toQString(argument));
    }
    // A status takes one of three forms: text not meant for translation is shown unchanged, a
    // plain sentence is looked up, and a sentence with arguments is used as a format they are
    // filled into.
    m_status->setText(!status.isLocalized ? toQString(status.english)
                      : arguments.isEmpty()
                          ? interfaceText(status.english)
                          : InterfaceLocalization::format(toQString(status.english), arguments));
    // With 3 of 12 fields filled this reads "3 / 12 filled" in English.
    m_filledCount->setText(InterfaceLocalization::format(
        QStringLiteral("%@ / %@ filled"),
        {QString::number(m_model.filledCount()), QString::number(m_model.fields().size())}));
    m_applyProfile->setEnabled(m_model.canApplyProfile(m_profiles.selectedProfile() != nullptr));
    m_export->setEnabled(m_model.canExport());
}

// Does nothing unless the model holds an error message, so it can be called after every export,
// successful or not.
void DocxFormSheet::showError()
{
    const auto& message = m_model.errorMessage();
    if (!message) {
        return;
    }
    const auto alert = WindowPanels::Alert::notice(
        WindowPanels::Alert::Kind::warning, interfaceText("DOCX Form Error"),
        interfaceText(*message), QStringLiteral("docx-form-error"));
    // The error is dismissed in the model only once the notice has been answered, and only if the
    // sheet is still there.
    m_panels.ask(this, alert, [self = QPointer(this)](std::optional<std::size_t>) {
        if (self) {
            self->m_model.dismissError();
        }
    });
}

} // namespace orvane::app
