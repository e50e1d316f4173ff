/*
 * Builds the manager dialog and keeps its widgets in step with the model. User input goes to the
 * model, the model emits changed(), and refresh() writes the resulting state back into the
 * widgets. Two things keep this from looping: the text and type inputs use signals that only user
 * actions raise, and m_refreshing silences the list while refresh() alters it. Actions that can
 * fail leave a message in the model, and showErrorIfAny() is called after them to present it.
 */
#include "app/profiles/ProfileManagerSheet.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"
#include "app/common/WindowPanels.h"
#include "core/profiles/FormProfileStore.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::app {

namespace {

// Has no parent yet; the layout it is added to gives it one.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* secondaryCaption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: palette(placeholder-text); font-size: 11px;"));
    return label;
}

} // namespace

// The model is constructed first and has already loaded the selected profile by the time the
// widgets are built. The build functions fill the member pointers that refresh() uses without
// checking, so they must run before it.
ProfileManagerSheet::ProfileManagerSheet(FormProfileStoreBridge& profiles,
                                         std::vector<PDFFormField> currentFields,
                                         WindowPanels& panels, QWidget* parent)
    : QDialog(parent), m_model(profiles, std::move(currentFields)), m_panels(panels)
{
    setObjectName(QStringLiteral("profileManagerSheet"));
    setWindowTitle(interfaceLocalized(QStringLiteral("Profile Manager")));
    setWindowModality(Qt::WindowModal);
    setFixedSize(920, 640);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(divider());
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(buildList());
    split->addWidget(buildEditor());
    // Extra width goes to the editor at index 1; the list pane has a fixed width.
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    root->addWidget(split, 1);
    root->addWidget(divider());
    root->addWidget(buildFooter());

    connect(&m_model, &ProfileManagerModel::changed, this, &ProfileManagerSheet::refresh);
    // The model's first changed() was emitted inside its own constructor, before the connection
    // above existed, so the widgets need this first fill.
    refresh();
    // The profile selected on opening is told about once the sheet is up.
    QMetaObject::invokeMethod(this, &ProfileManagerSheet::showErrorIfAny, Qt::QueuedConnection);
}

QWidget* ProfileManagerSheet::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::icon(QStringLiteral("person.text.rectangle")).pixmap(20, 20));
    row->addWidget(icon);
    auto* title = new QLabel(interfaceLocalized(QStringLiteral("Profile Manager")));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    row->addWidget(title);
    row->addStretch(1);
    auto* done = new QPushButton(interfaceLocalized(QStringLiteral("Done")));
    done->setObjectName(QStringLiteral("profileManagerDone"));
    // Return pressed in a line edit triggers this button. The other push buttons turn autoDefault
    // off, because an autoDefault button would take over as the default while it has the focus.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    return header;
}

QWidget* ProfileManagerSheet::buildList()
{
    auto* pane = new QWidget;
    pane->setFixedWidth(250);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = secondaryCaption(interfaceLocalized(QStringLiteral("Profiles")));
    QFont font = caption->font();
    font.setWeight(QFont::DemiBold);
    caption->setFont(font);
    caption->setContentsMargins(12, 12, 12, 4);
    column->addWidget(caption);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("profileList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // refresh() clears the list and sets its selection, which raises this signal too. Without
        // the check, rebuilding the list would be passed to the store as the user selecting
        // nothing.
        if (m_refreshing) {
            return;
        }
        const auto selected = m_list->selectedItems();
        // The profile id travels in Qt::UserRole, since names need not be unique. An empty
        // selection is passed on as no profile.
        m_model.selectProfile(selected.isEmpty()
                                  ? std::nullopt
                                  : std::optional<std::string>(toStdString(
                                        selected.first()->data(Qt::UserRole).toString())));
        // A profile whose sensitive values the keyring would not give says so at once.
        showErrorIfAny();
    });
    column->addWidget(m_list, 1);
    return pane;
}

// One value of the profile: its label, its editor and, for a sensitive value, the reveal button.
QHBoxLayout* ProfileManagerSheet::valueRow(const ProfileFieldDefinition& definition)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    const bool sensitive = definition.isSensitive();
    auto* label = new QLabel(toQString(definition.label));
    label->setFixedWidth(150);
    if (sensitive) {
        label->setStyleSheet(QStringLiteral("color: #e8710a;"));
    }
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::icon(sensitive ? QStringLiteral("lock.fill")
                                               : QStringLiteral("text.badge.checkmark"))
                        .pixmap(14, 14));
    icon->setFixedWidth(20);
    row->addWidget(icon);
    row->addWidget(label);
    ValueEditor editor;
    editor.edit = new QLineEdit;
    editor.edit->setObjectName(QStringLiteral("profileValue_") + toQString(definition.id));
    editor.edit->setPlaceholderText(toQString(definition.label));
    // Copied for the lambdas, which outlive the reference to the definition.
    const std::string id = definition.id;
    // textEdited fires for typing but not for setText(), so values written by refresh() do not
    // come back as edits.
    connect(editor.edit, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { m_model.setFieldValue(id, text); });
    row->addWidget(editor.edit, 1);
    // Only these rows get a reveal button; in the others the pointer stays null, and refresh()
    // tests for that. The field starts masked, matching a model in which nothing is revealed.
    if (sensitive) {
        editor.edit->setEchoMode(QLineEdit::Password);
        editor.reveal = new QToolButton;
        editor.reveal->setObjectName(QStringLiteral("reveal_") + toQString(definition.id));
        editor.reveal->setCheckable(true);
        editor.reveal->setIcon(SymbolIcon::icon(QStringLiteral("eye")));
        editor.reveal->setToolTip(interfaceLocalized(QStringLiteral("Show")));
        // Unlike textEdited, toggled also fires when refresh() calls setChecked(); the note there
        // tells why that ends.
        connect(editor.reveal, &QToolButton::toggled, this,
                [this, id](bool on) { m_model.setRevealed(id, on); });
        row->addWidget(editor.reveal);
    }
    // Ids must be unique across the schema groups: a second row with the same id would replace
    // this entry, and the first row would no longer be refreshed.
    m_editors[id] = editor;
    return row;
}

// Stacks three parts: name and type, the scrolling schema fields in collapsible groups, and the
// summary of the selected profile. The schema rows are created once and only their contents change
// later, while the summary rows are rebuilt on each refresh.
QWidget* ProfileManagerSheet::buildEditor()
{
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(6);
    auto* title = new QLabel(interfaceLocalized(QStringLiteral("Save Current Form")));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    titleBlock->addWidget(title);
    titleBlock->addWidget(secondaryCaption(interfaceLocalized(
        QStringLiteral("Matched fields from the open form can become a reusable local profile."))));
    column->addLayout(titleBlock);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setPlaceholderText(interfaceLocalized(QStringLiteral("Profile name")));
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setProfileName(text); });
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(new QLabel(interfaceLocalized(QStringLiteral("Type"))));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("profileType"));
    m_type->setFixedWidth(160);
    // The enum value is kept as item data, so reading the choice back and finding it in refresh()
    // do not depend on the order of the entries.
    for (const auto type : FormProfileTypes::allCases) {
        m_type->addItem(toQString(FormProfileTypes::title(type)), static_cast<int>(type));
    }
    // activated is raised by the user's choice only, so setCurrentIndex() in refresh() does not
    // write the type back to the model.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        m_model.setProfileType(static_cast<FormProfileType>(m_type->itemData(index).toInt()));
    });
    nameRow->addWidget(m_type);
    column->addLayout(nameRow);

    auto* fieldsBox = new QGroupBox(interfaceLocalized(QStringLiteral("Profile Fields")));
    fieldsBox->setObjectName(QStringLiteral("profileFields"));
    auto* fieldsLayout = new QVBoxLayout(fieldsBox);
    auto* scroll = new QScrollArea;
    // With the selected profile's box below, this is what the fixed sheet leaves; more would
    // make the two overlap.
    scroll->setMinimumHeight(180);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* groupsWidget = new QWidget;
    auto* groups = new QVBoxLayout(groupsWidget);
    groups->setContentsMargins(10, 10, 10, 10);
    groups->setSpacing(12);
    for (const auto& group : ProfileFieldSchema::groups()) {
        auto* disclosure = new QToolButton;
        disclosure->setText(toQString(group.title));
        disclosure->setCheckable(true);
        disclosure->setChecked(false);
        disclosure->setArrowType(Qt::RightArrow);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setAutoRaise(true);
        groups->addWidget(disclosure);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 8, 0, 0);
        rows->setSpacing(8);
        for (const auto& definition : ProfileFieldSchema::definitions(group)) {
            rows->addLayout(valueRow(definition));
        }
        // Starts hidden to agree with the unchecked button and its right-pointing arrow; the
        // toggled handler only runs on a change and would not set this first state.
        content->setVisible(false);
        connect(disclosure, &QToolButton::toggled, content, [disclosure, content](bool open) {
            disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            content->setVisible(open);
        });
        groups->addWidget(content);
    }
    // The line and the button share one container, so refresh() can show or hide them together.
    m_mergeArea = new QWidget;
    auto* mergeLayout = new QVBoxLayout(m_mergeArea);
    mergeLayout->setContentsMargins(0, 0, 0, 0);
    mergeLayout->addWidget(divider());
    auto* merge = new QPushButton(SymbolIcon::icon(QStringLiteral("arrow.triangle.merge")),
                                  interfaceLocalized(QStringLiteral("Merge Captured Values")));
    merge->setObjectName(QStringLiteral("mergeCapturedValues"));
    merge->setAutoDefault(false);
    connect(merge, &QPushButton::clicked, this, [this] { m_model.mergeCapturedValues(); });
    mergeLayout->addWidget(merge, 0, Qt::AlignLeft);
    groups->addWidget(m_mergeArea);
    // Takes up the spare height, so collapsed groups stay together at the top instead of spreading
    // out.
    groups->addStretch(1);
    scroll->setWidget(groupsWidget);
    fieldsLayout->addWidget(scroll);
    column->addWidget(fieldsBox, 1);

    m_summary = new QGroupBox(interfaceLocalized(QStringLiteral("Selected Profile")));
    m_summary->setObjectName(QStringLiteral("selectedProfileSummary"));
    auto* summaryLayout = new QVBoxLayout(m_summary);
    // Up to eight rows and the name: they scroll within a bounded box instead of pushing over
    // the field editor.
    auto* summaryScroll = new QScrollArea;
    summaryScroll->setWidgetResizable(true);
    summaryScroll->setFrameShape(QFrame::NoFrame);
    summaryScroll->setMaximumHeight(140);
    auto* summaryContent = new QWidget;
    // Stays empty here; refresh() fills it and owns the clearing of its rows.
    m_summaryRows = new QVBoxLayout(summaryContent);
    m_summaryRows->setContentsMargins(0, 0, 0, 0);
    m_summaryRows->setSpacing(8);
    summaryScroll->setWidget(summaryContent);
    summaryLayout->addWidget(summaryScroll);
    column->addWidget(m_summary);
    return pane;
}

QWidget* ProfileManagerSheet::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 14, 14, 14);
    m_status = secondaryCaption(QString());
    m_status->setObjectName(QStringLiteral("profileStatus"));
    row->addWidget(m_status);
    row->addStretch(1);
    m_delete = new QPushButton(SymbolIcon::icon(QStringLiteral("trash")),
                               interfaceLocalized(QStringLiteral("Delete")));
    m_delete->setObjectName(QStringLiteral("deleteProfile"));
    m_delete->setAutoDefault(false);
    // deleteSelected() reports an orvane Error through the model's message instead of throwing it,
    // so the message has to be checked right after the call. Saving below works the same way.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_model.deleteSelected();
        showErrorIfAny();
    });
    row->addWidget(m_delete);
    m_save = new QPushButton(SymbolIcon::icon(QStringLiteral("square.and.arrow.down")),
                             interfaceLocalized(QStringLiteral("Save Current as Profile")));
    m_save->setObjectName(QStringLiteral("saveProfile"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_model.saveProfile();
        showErrorIfAny();
    });
    row->addWidget(m_save);
    return footer;
}

// Writes the whole model state into the widgets, whatever the change was. It runs on each
// changed(), including once per typed character in a value field, so widgets are touched only
// where a needless write would disturb the user.
void ProfileManagerSheet::refresh()
{
    // Must be set before the list is touched and stay set until the selection has been restored.
    m_refreshing = true;
    const FormProfileStore& store = m_model.store();
    // The list is rebuilt only when its rows changed: a click reaches here from inside the list's
    // own selection signal.
    QStringList rows;
    // Builds one comparison string per profile from the id and the visible text, for example "p1",
    // "Work" and "Personal · 3 fields · 1 sensitive" joined by line breaks. A rename or a changed
    // field count alters it. The id is part of it because two profiles can look the same.
    for (const auto& profile : store.profiles()) {
        rows << toQString(profile.id) + QLatin1Char('\n') + toQString(profile.name) +
                    QLatin1Char('\n') + ProfileManagerModel::rowSubtitle(profile);
    }
    // The strings stored with the items at the last rebuild tell what the list currently shows.
    QStringList shown;
    for (int index = 0; index < m_list->count(); ++index) {
        shown << m_list->item(index)->data(Qt::UserRole + 1).toString();
    }
    if (rows != shown) {
        m_list->clear();
        for (std::size_t index = 0; index < store.profiles().size(); ++index) {
            const FormProfile& profile = store.profiles()[index];
            auto* item = new QListWidgetItem(toQString(profile.name) + QLatin1Char('\n') +
                                             ProfileManagerModel::rowSubtitle(profile));
            item->setData(Qt::UserRole, toQString(profile.id));
            // rows was filled by walking the same profiles in the same order, so the index fits
            // both.
            item->setData(Qt::UserRole + 1, rows[static_cast<qsizetype>(index)]);
            m_list->addItem(item);
        }
    }
    // Runs even when the rows are unchanged, since the selection can move without them. With no
    // selected profile the empty optional equals no id, and each item ends up deselected.
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem* item = m_list->item(index);
        const bool selected =
            store.selectedProfileID() == toStdString(item->data(Qt::UserRole).toString());
        if (item->isSelected() != selected) {
            item->setSelected(selected);
        }
    }
    // Calling setText() with equal text would still move the cursor to the end, which would
    // disturb typing in the middle of a name. The value editors below are compared for the same
    // reason.
    if (m_name->text() != m_model.profileName()) {
        m_name->setText(m_model.profileName());
    }
    // A type without an entry gives index -1, which leaves the box with no choice shown.
    m_type->setCurrentIndex(m_type->findData(static_cast<int>(m_model.profileType())));
    for (auto& [id, editor] : m_editors) {
        const QString value = m_model.fieldValue(id);
        if (editor.edit->text() != value) {
            editor.edit->setText(value);
        }
        if (editor.reveal) {
            const bool revealed = m_model.isRevealed(id);
            // When the state differs, this raises toggled, which calls setRevealed() and runs
            // refresh() again inside this loop. It ends there because the value written back is
            // the one just read from the model. The inner run leaves m_refreshing false, so the
            // list has to be handled before this loop.
            editor.reveal->setChecked(revealed);
            editor.edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
        }
    }
    // Depends on whether the open form yields drafts, not on the selected profile.
    m_mergeArea->setVisible(m_model.canMerge());

    // takeAt() hands over the item but not its widget, and deleting a layout does not delete the
    // widgets placed in it. Each nested row is therefore emptied first, then the item itself goes.
    // For a stretch or a nested layout, widget() is null and deleting it does nothing.
    while (QLayoutItem* item = m_summaryRows->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    // The summary comes from the stored profile, so unsaved edits do not appear in it. Without a
    // selection the box is hidden, leaving its height to the fields above.
    if (const FormProfile* selected = store.selectedProfile()) {
        auto* name = new QLabel(toQString(selected->name));
        QFont font = name->font();
        font.setWeight(QFont::DemiBold);
        name->setFont(font);
        m_summaryRows->addWidget(name);
        for (const auto& summary : m_model.selectedProfileSummary()) {
            auto* row = new QHBoxLayout;
            auto* label = new QLabel(summary.label);
            label->setStyleSheet(QStringLiteral("font-size: 11px;"));
            row->addWidget(label);
            row->addStretch(1);
            row->addWidget(secondaryCaption(summary.value));
            m_summaryRows->addLayout(row);
        }
        m_summary->setVisible(true);
    } else {
        m_summary->setVisible(false);
    }
    m_status->setText(toQString(store.statusMessage()));
    m_delete->setEnabled(m_model.canDelete());
    // One schema field with text other than spaces is enough; the profile name plays no part.
    m_save->setEnabled(m_model.canSave());
    m_refreshing = false;
}

// Does nothing when no message is waiting, so it can be called after any action.
void ProfileManagerSheet::showErrorIfAny()
{
    if (!m_model.errorMessage()) {
        return;
    }
    // The model holds the message untranslated; it is translated here, when shown.
    const auto alert = WindowPanels::Alert::notice(
        WindowPanels::Alert::Kind::warning, interfaceLocalized(QStringLiteral("Profile Error")),
        interfaceLocalized(*m_model.errorMessage()), QStringLiteral("profile-error-alert"));
    // The answer may arrive after the sheet is gone, which the QPointer detects. The message stays
    // set until the answer, and dismissing it keeps the next call from showing it again.
    m_panels.ask(this, alert, [self = QPointer(this)](std::optional<std::size_t>) {
        if (self) {
            self->m_model.dismissError();
        }
    });
}

} // namespace orvane::app
