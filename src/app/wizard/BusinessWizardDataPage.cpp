/*
 * Lays out the wizard's data step and keeps it in line with the model's session. The constructor
 * and its build helpers create the widgets once, mostly without text; refresh() then sets texts,
 * visibility, choices and enabled states from the session, and may run any number of times. Clicks
 * and picker choices go to the model or to m_templates, and none of the handlers here redraws the
 * page, so a change shows only after the next refresh(). File choices arrive through callbacks
 * that may come after the page is gone. Copies of the last shown lists spare the page needless
 * rebuilding.
 */
#include "app/wizard/BusinessWizardDataPage.h"

#include "app/common/ContentUnavailableView.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane::app {

using namespace BusinessWizardWidgets;

namespace {

constexpr int previewCellWidth = 150;

// Both letter cases are listed because some platforms match file dialog patterns case-sensitively,
// and "DATA.CSV" would otherwise be filtered out.
QStringList dataFilters()
{
    return {interfaceText("Data tables") +
                QStringLiteral(" (*.csv *.CSV *.tsv *.TSV *.txt *.TXT *.xlsx *.XLSX *.zip *.ZIP)"),
            interfaceText("All files") + QStringLiteral(" (*)")};
}

// Deletes the child widgets and not the layout items: Qt takes a deleted widget out of its layout
// by itself, so the holder's layout remains ready to be refilled. The list of children is a
// snapshot, so deleting them does not disturb the loop.
void clearLayout(QWidget* holder)
{
    for (auto* child : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete child;
    }
}

// Refills a picker only when its choices change; refilling resizes it and lays the page out.
void setChoices(QComboBox* picker, const QStringList& titles, const QVariantList& values = {})
{
    // The count is compared first, which keeps index i inside the titles. The values must be
    // empty, for items without data, or as long as the titles, since both are read with the same
    // index.
    bool same = picker->count() == titles.size();
    for (int i = 0; same && i < picker->count(); ++i) {
        same = picker->itemText(i) == titles[i] &&
               picker->itemData(i) == (values.isEmpty() ? QVariant() : values[i]);
    }
    if (same) {
        return;
    }
    // Clearing drops the selection, and the first item added to an empty combo box becomes
    // current. Callers therefore have to set the current index after this call, whether or not it
    // refilled the picker.
    picker->clear();
    for (int i = 0; i < titles.size(); ++i) {
        picker->addItem(titles[i], values.isEmpty() ? QVariant() : values[i]);
    }
}

} // namespace

// Creates the widgets in their order from top to bottom. The model and the panels are held by
// reference and must outlive the page. Most labels and buttons stay blank until the first
// refresh().
BusinessWizardDataPage::BusinessWizardDataPage(BusinessWizardFrameModel& model,
                                               WindowPanels& panels, QWidget* parent)
    : BusinessWizardPage(parent), m_model(model), m_panels(panels), m_templates(model)
{
    auto* column = pageColumn(this, QStringLiteral("business-data-step"), 16, m_title);
    // The tutorial button sits beside the title.
    column->removeWidget(m_title);
    // removeWidget() only detaches the title from the column; the label itself lives on and is
    // placed in this row.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_title);
    m_tutorial = new QPushButton(symbol("questionmark.circle"), QString(), this);
    m_tutorial->setObjectName(QStringLiteral("business-data-import-tutorial"));
    m_tutorial->setFlat(true);
    connect(m_tutorial, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(toQString(FormsDistribution::formsTutorialURL)));
    });
    titleRow->addWidget(m_tutorial);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    m_description = wrappingLabel(this, QStringLiteral("business-data-description"));
    setSecondary(m_description);
    column->addWidget(m_description);
    m_loadWarnings = new QWidget(this);
    m_loadWarnings->setObjectName(QStringLiteral("business-data-load-warnings"));
    // refresh() adds lines through layout() without checking it, so this holder needs a layout
    // from the start. The same goes for the diagnostics content and the readiness holder.
    m_loadWarnings->setLayout(new QVBoxLayout);
    m_loadWarnings->layout()->setContentsMargins(0, 0, 0, 0);
    m_loadWarnings->layout()->setSpacing(4);
    column->addWidget(m_loadWarnings);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_downloadCSV = new QPushButton(this);
    m_downloadCSV->setObjectName(QStringLiteral("business-download-data-template"));
    connect(m_downloadCSV, &QPushButton::clicked, this, [this] { downloadCSV(); });
    buttons->addWidget(m_downloadCSV);
    m_downloadXLSX = new QPushButton(this);
    m_downloadXLSX->setObjectName(QStringLiteral("business-download-xlsx-template"));
    connect(m_downloadXLSX, &QPushButton::clicked, this, [this] { downloadXLSX(); });
    buttons->addWidget(m_downloadXLSX);
    m_import = new QPushButton(this);
    m_import->setObjectName(QStringLiteral("business-import-data"));
    // In a dialog, Enter presses the default button, which makes importing the main action of this
    // step.
    m_import->setDefault(true);
    connect(m_import, &QPushButton::clicked, this, [this] { chooseDataTable(); });
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // These helpers append to the same column, so the order of the calls is the order on the page.
    buildProgress(column);
    buildSheetPickers(column);
    buildPreview(column);
    m_diagnostics = new DisclosureGroup(this);
    m_diagnostics->setObjectName(QStringLiteral("business-import-diagnostics"));
    m_diagnostics->content()->setLayout(new QVBoxLayout);
    m_diagnostics->content()->layout()->setContentsMargins(16, 0, 0, 0);
    column->addWidget(m_diagnostics);

    m_advancedToggle = new QPushButton(this);
    m_advancedToggle->setObjectName(QStringLiteral("business-advanced-import-toggle"));
    m_advancedToggle->setFlat(true);
    // The button keeps no state of its own; refresh() reads whether the section is open from the
    // model's view and picks the title and icon to match.
    connect(m_advancedToggle, &QPushButton::clicked, this,
            [this] { m_model.data().toggleAdvancedImport(); });
    column->addWidget(m_advancedToggle, 0, Qt::AlignLeft);

    buildAdvanced(column);
    column->addStretch(1);
}

// The import's progress bar, its sentence and its Cancel.
void BusinessWizardDataPage::buildProgress(QVBoxLayout* column)
{
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("business-import-progress"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(m_progress);
    // Equal minimum and maximum of 0 turn the bar into a busy indicator, since the import reports
    // no percentage here.
    bar->setRange(0, 0);
    bar->setMaximumWidth(160);
    bar->setTextVisible(false);
    progressRow->addWidget(bar);
    m_progressText = new QLabel(m_progress);
    progressRow->addWidget(m_progressText);
    m_cancelImport = new QPushButton(m_progress);
    m_cancelImport->setObjectName(QStringLiteral("business-import-cancel"));
    connect(m_cancelImport, &QPushButton::clicked, this, [this] { m_model.data().cancelImport(); });
    progressRow->addWidget(m_cancelImport);
    progressRow->addStretch(1);
    column->addWidget(m_progress);
}

// The workbook's sheet and its header row, shown once a workbook is read.
void BusinessWizardDataPage::buildSheetPickers(QVBoxLayout* column)
{
    m_sheetRow = new QWidget(this);
    auto* sheetRow = new QHBoxLayout(m_sheetRow);
    sheetRow->setContentsMargins(0, 0, 0, 0);
    m_sheetLabel = new QLabel(m_sheetRow);
    sheetRow->addWidget(m_sheetLabel);
    m_sheet = new QComboBox(m_sheetRow);
    m_sheet->setObjectName(QStringLiteral("business-sheet-picker"));
    m_sheet->setMaximumWidth(400);
    m_sheetLabel->setBuddy(m_sheet);
    // Reads the item's data and not its title, because a hidden sheet's title carries a suffix:
    // "Costs (hidden)" has the data "Costs", and that is the name the model gets.
    connect(m_sheet, &QComboBox::activated, this, [this](int index) {
        m_model.data().selectSheet(toStdString(m_sheet->itemData(index).toString()));
    });
    sheetRow->addWidget(m_sheet, 1);
    sheetRow->addStretch(0);
    m_sheetRow->setMaximumWidth(480);
    column->addWidget(m_sheetRow);

    m_headerGroup = new DisclosureGroup(this);
    m_headerGroup->setObjectName(QStringLiteral("business-header-row-picker"));
    m_headerGroup->setMaximumWidth(480);
    auto* headerColumn = new QVBoxLayout(m_headerGroup->content());
    headerColumn->setContentsMargins(16, 0, 0, 0);
    auto* headerRow = new QHBoxLayout;
    m_headerLabel = new QLabel(m_headerGroup->content());
    headerRow->addWidget(m_headerLabel);
    m_headerRow = new QComboBox(m_headerGroup->content());
    m_headerRow->setObjectName(QStringLiteral("business-header-row-combo"));
    m_headerLabel->setBuddy(m_headerRow);
    // The data holds the row number, which is not the position in the list: with rows 1 and 3 on
    // offer, index 1 selects row 3.
    connect(m_headerRow, &QComboBox::activated, this, [this](int index) {
        m_model.data().selectHeaderRow(m_headerRow->itemData(index).toLongLong());
    });
    headerRow->addWidget(m_headerRow, 1);
    headerColumn->addLayout(headerRow);
    m_headerCaption = wrappingLabel(m_headerGroup->content());
    setCaption(m_headerCaption);
    setSecondary(m_headerCaption);
    headerColumn->addWidget(m_headerCaption);
    column->addWidget(m_headerGroup);
}

// The first rows of the table with the readiness notes and the dry run's slot below them.
void BusinessWizardDataPage::buildPreview(QVBoxLayout* column)
{
    m_preview = new QWidget(this);
    auto* previewColumn = new QVBoxLayout(m_preview);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(8);
    m_previewCaption = new QLabel(m_preview);
    setCaption(m_previewCaption);
    setSecondary(m_previewCaption);
    previewColumn->addWidget(m_previewCaption);
    // For looking only: cells can be neither edited nor selected. Long text is cut to one line
    // here, and refreshPreview() puts the full text in each cell's tooltip.
    m_previewTable = new QTableWidget(m_preview);
    m_previewTable->setObjectName(QStringLiteral("business-data-preview"));
    m_previewTable->setFixedHeight(190);
    m_previewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_previewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_previewTable->setAlternatingRowColors(true);
    m_previewTable->setWordWrap(false);
    m_previewTable->setTextElideMode(Qt::ElideRight);
    m_previewTable->verticalHeader()->setVisible(false);
    m_previewTable->horizontalHeader()->setDefaultSectionSize(previewCellWidth);
    m_previewTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The row height follows the font, with 12 pixels added for spacing: a font height of 16 gives
    // rows of 28.
    m_previewTable->verticalHeader()->setDefaultSectionSize(m_previewTable->fontMetrics().height() +
                                                            12);
    previewColumn->addWidget(m_previewTable);
    m_readiness = new QWidget(m_preview);
    m_readiness->setLayout(new QVBoxLayout);
    m_readiness->layout()->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(m_readiness);
    m_validationSlot = new QVBoxLayout;
    m_validationSlot->setContentsMargins(0, 0, 0, 0);
    previewColumn->addLayout(m_validationSlot);
    column->addWidget(m_preview);
}

// The advanced import: the data layout, clearing the data and field-value files.
void BusinessWizardDataPage::buildAdvanced(QVBoxLayout* column)
{
    m_advanced = new QWidget(this);
    m_advanced->setObjectName(QStringLiteral("business-advanced-import"));
    auto* advanced = new QVBoxLayout(m_advanced);
    advanced->setContentsMargins(4, 0, 0, 0);
    advanced->setSpacing(10);
    m_sourceTitle = new QLabel(m_advanced);
    setHeadline(m_sourceTitle);
    advanced->addWidget(m_sourceTitle);
    // The two layout buttons are checkable but share no button group. refresh() sets both checks
    // from the draft's layout, which is what keeps exactly one of them checked.
    auto* layouts = new QHBoxLayout;
    layouts->setSpacing(8);
    m_oneTable = new QPushButton(m_advanced);
    m_oneTable->setObjectName(QStringLiteral("business-data-layout-one-table"));
    m_oneTable->setCheckable(true);
    connect(m_oneTable, &QPushButton::clicked, this,
            [this] { m_model.data().setInputLayout(BusinessDataLayout::multipleRecordsPerFile); });
    layouts->addWidget(m_oneTable, 1);
    m_oneFileEach = new QPushButton(m_advanced);
    m_oneFileEach->setObjectName(QStringLiteral("business-data-layout-one-file-each"));
    m_oneFileEach->setCheckable(true);
    connect(m_oneFileEach, &QPushButton::clicked, this,
            [this] { m_model.data().setInputLayout(BusinessDataLayout::oneRecordPerFile); });
    layouts->addWidget(m_oneFileEach, 1);
    // A layout has no maximum width of its own, so the pair sits in a holder widget that can be
    // limited to 560.
    auto* layoutsHolder = new QWidget(m_advanced);
    layoutsHolder->setLayout(layouts);
    layouts->setContentsMargins(0, 0, 0, 0);
    layoutsHolder->setMaximumWidth(560);
    advanced->addWidget(layoutsHolder);
    m_layoutCaption = wrappingLabel(m_advanced);
    setCaption(m_layoutCaption);
    setSecondary(m_layoutCaption);
    advanced->addWidget(m_layoutCaption);
    m_lockCaption = wrappingLabel(m_advanced);
    setCaption(m_lockCaption);
    setSecondary(m_lockCaption);
    advanced->addWidget(m_lockCaption);
    m_clear = new QPushButton(m_advanced);
    m_clear->setObjectName(QStringLiteral("business-clear-imported-data"));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_model.data().clearImportedData(); });
    advanced->addWidget(m_clear, 0, Qt::AlignLeft);
    // Groups the divider, button and caption, so that refresh() can hide all three at once when
    // the template has no such fields.
    m_fieldValues = new QWidget(m_advanced);
    auto* fieldValues = new QVBoxLayout(m_fieldValues);
    fieldValues->setContentsMargins(0, 0, 0, 0);
    fieldValues->addWidget(divider(m_fieldValues));
    m_fieldValueButton = new QPushButton(m_fieldValues);
    m_fieldValueButton->setObjectName(QStringLiteral("business-import-field-value-files"));
    connect(m_fieldValueButton, &QPushButton::clicked, this, [this] { chooseFieldValueFiles(); });
    fieldValues->addWidget(m_fieldValueButton, 0, Qt::AlignLeft);
    m_fieldValueCaption = wrappingLabel(m_fieldValues);
    setCaption(m_fieldValueCaption);
    setSecondary(m_fieldValueCaption);
    fieldValues->addWidget(m_fieldValueCaption);
    advanced->addWidget(m_fieldValues);
    column->addWidget(m_advanced);
}

// Reads the session and writes to widgets only, setting each visible part again on every call.
// Labels and combo items are rebuilt only when their content differs from what is shown, which
// avoids flicker and repeated layout work.
void BusinessWizardDataPage::refresh()
{
    const auto& session = m_model.session();
    auto& step = m_model.data();
    m_title->setText(interfaceText("Import data"));
    m_tutorial->setToolTip(interfaceText("Open the data import tutorial"));
    m_tutorial->setAccessibleName(interfaceText("Open data import tutorial"));
    m_description->setText(text(step.descriptionLine()));
    QStringList loadWarnings;
    for (const auto& warning : step.loadWarnings()) {
        loadWarnings.push_back(interfaceLocalized(toQString(warning)));
    }
    // The translated lines are compared, so a change of language rebuilds them as well, while an
    // unchanged list keeps its labels.
    if (replaceShown(m_shownLoadWarnings, loadWarnings)) {
        clearLayout(m_loadWarnings);
        for (const auto& warning : loadWarnings) {
            m_loadWarnings->layout()->addWidget(
                statusLabel(m_loadWarnings, "exclamationmark.triangle.fill", orange(), warning));
        }
    }
    m_loadWarnings->setVisible(!loadWarnings.empty());
    m_downloadCSV->setText(interfaceText("Download CSV Template"));
    m_downloadXLSX->setText(interfaceText("Download XLSX Template"));
    // "&" is a mnemonic marker in button titles.
    m_import->setText(
        text(step.importButtonTitle()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Blocks a second import from the button while one is running; the progress row with its
    // Cancel button appears on the same condition.
    m_import->setEnabled(!session.isImporting);
    m_progress->setVisible(session.isImporting);
    m_progressText->setText(interfaceText("Importing data..."));
    m_cancelImport->setText(interfaceText("Cancel"));

    // A single sheet leaves nothing to choose, so the picker appears from two sheets on.
    m_sheetRow->setVisible(session.availableSheetNames.size() >= 2);
    m_sheetLabel->setText(interfaceText("Worksheet"));
    {
        // Refilling and selecting here are not choices by the user. The activated signal is not
        // emitted for them, and the blocker silences the picker's index signals too.
        const QSignalBlocker block(m_sheet);
        QStringList titles;
        QVariantList names;
        for (const auto& name : session.availableSheetNames) {
            // Sheets hidden in the workbook can still be chosen; they are only marked as such in
            // the title.
            const bool isHidden =
                std::ranges::find(session.hiddenSheetNames, name) != session.hiddenSheetNames.end();
            titles.push_back(isHidden
                                 ? text(BusinessWizardText{interfaceKey("%@ (hidden)"), {name}})
                                 : toQString(name));
            names.push_back(toQString(name));
        }
        setChoices(m_sheet, titles, names);
        // Set on every refresh, because a refill leaves the first item current. Without a selected
        // sheet, or when its name is not in the list, the index is -1 and the picker shows
        // nothing.
        m_sheet->setCurrentIndex(session.selectedSheetName
                                     ? m_sheet->findData(toQString(*session.selectedSheetName))
                                     : -1);
    }
    // As with the sheets, one possible header row leaves nothing to pick and the whole group is
    // hidden.
    m_headerGroup->setVisible(session.availableHeaderRows.size() >= 2);
    m_headerGroup->setTitle(interfaceText("Advanced import options"));
    m_headerLabel->setText(interfaceText("Header row"));
    m_headerCaption->setText(
        interfaceText("Choose the row containing one column name per field. Rows "
                      "above it are treated as titles or instructions."));
    {
        const QSignalBlocker block(m_headerRow);
        QStringList titles;
        QVariantList rows;
        for (const auto row : session.availableHeaderRows) {
            titles.push_back(
                text(BusinessWizardText{interfaceKey("Row %@"), {std::to_string(row)}}));
            rows.push_back(QVariant::fromValue<qlonglong>(row));
        }
        setChoices(m_headerRow, titles, rows);
        // Looks up the row number in the item data, stored above with the same type: with rows 1
        // and 3 and row 3 selected, the index becomes 1. No selected row gives -1.
        m_headerRow->setCurrentIndex(
            session.selectedHeaderRow
                ? m_headerRow->findData(QVariant::fromValue<qlonglong>(*session.selectedHeaderRow))
                : -1);
    }

    // Handles the parts that depend on a loaded table, including the case where there is none.
    refreshPreview();

    m_diagnostics->setVisible(!session.importDiagnostics.empty());
    m_diagnostics->setTitle(text(BusinessWizardText{
        interfaceKey("Import warnings (%@)"), {std::to_string(session.importDiagnostics.size())}}));
    // Rebuilds the lines only when the diagnostics differ from those last shown. Unlike the load
    // warnings, these messages are displayed as they come, without a translation step here.
    if (replaceShown(m_shownDiagnostics, session.importDiagnostics)) {
        clearLayout(m_diagnostics->content());
        for (const auto& diagnostic : session.importDiagnostics) {
            // Only the error severity gets the red icon; every other severity is drawn as an
            // orange warning.
            const bool error = diagnostic.severity == SpreadsheetDiagnosticSeverity::error;
            auto* line = statusLabel(m_diagnostics->content(),
                                     error ? "xmark.octagon.fill" : "exclamationmark.triangle.fill",
                                     error ? red() : orange(), toQString(diagnostic.message));
            setCaption(line);
            m_diagnostics->content()->layout()->addWidget(line);
        }
    }

    // Without a usable template both the toggle and the section disappear, whatever the open state
    // says. That state is only read here, so a section left open shows again once a template is
    // usable.
    const bool usable = m_model.hasUsableTemplate();
    const bool expanded = m_model.view.isAdvancedImportExpanded;
    m_advancedToggle->setVisible(usable);
    m_advancedToggle->setText(expanded ? interfaceText("Hide advanced import")
                                       : interfaceText("Advanced import"));
    m_advancedToggle->setIcon(symbol(expanded ? "chevron.up" : "slider.horizontal.3"));
    m_advanced->setVisible(usable && expanded);
    m_sourceTitle->setText(interfaceText("Import source"));
    const bool oneTable =
        session.draft.inputDataLayout == BusinessDataLayout::multipleRecordsPerFile;
    // A loaded table locks both layout buttons, shows the explanation and offers the clear button;
    // all of these must depend on the same condition, as clearing is the way out of the lock.
    const bool hasTable = session.table != nullptr;
    m_oneTable->setText(interfaceText("One data table file"));
    m_oneTable->setChecked(oneTable);
    m_oneTable->setEnabled(!hasTable);
    // Puts the checked state into words for screen readers, so it must change together with
    // setChecked().
    m_oneTable->setAccessibleDescription(oneTable ? interfaceText("Selected")
                                                  : interfaceText("Not selected"));
    m_oneFileEach->setText(interfaceText("Folder or ZIP of one-record files"));
    m_oneFileEach->setChecked(!oneTable);
    m_oneFileEach->setEnabled(!hasTable);
    m_oneFileEach->setAccessibleDescription(!oneTable ? interfaceText("Selected")
                                                      : interfaceText("Not selected"));
    m_layoutCaption->setText(text(step.layoutCaption()));
    m_lockCaption->setVisible(hasTable);
    m_lockCaption->setText(
        interfaceText("The import type is locked after data is loaded so the generated "
                      "package keeps the correct source layout. Clear imported data to "
                      "choose another type."));
    m_clear->setVisible(hasTable);
    m_clear->setText(interfaceText("Clear Imported Data"));
    m_fieldValues->setVisible(!m_model.inputs().fields.empty());
    m_fieldValueButton->setText(interfaceText("Import Field Value Files"));
    m_fieldValueCaption->setText(
        interfaceText("For exact legacy PDF fields only: choose a folder of CSV, "
                      "TSV, or TXT files using field_id, value, and optional note "
                      "columns."));
}

// Shows the table's first rows and one readiness line, or hides the block when no table is loaded.
// The cells and m_shownPreview are left alone in that case, so a table loaded later is compared
// with what the hidden widget still holds.
void BusinessWizardDataPage::refreshPreview()
{
    const auto& session = m_model.session();
    m_preview->setVisible(session.table != nullptr);
    if (!session.table) {
        // The remembered line has to be emptied together with its label; otherwise an identical
        // line for the next table would count as already shown and stay missing.
        if (replaceShown(m_shownReadiness, QStringList())) {
            clearLayout(m_readiness);
        }
        return;
    }
    const auto preview = BusinessWizardDataStepModel::preview(*session.table);
    m_previewCaption->setText(text(preview.caption));
    // The caption above is set on each call, but the cells are filled only when headers or rows
    // differ. This keeps the user's scroll position through refreshes that do not change the data.
    if (preview.headers != m_shownPreview.headers || preview.rows != m_shownPreview.rows) {
        // clear() removes items and header labels but keeps the table's dimensions, so both counts
        // are set afterwards, and before any item is placed.
        m_previewTable->clear();
        m_previewTable->setColumnCount(static_cast<int>(preview.headers.size()));
        m_previewTable->setRowCount(static_cast<int>(preview.rows.size()));
        QStringList headers;
        for (const auto& header : preview.headers) {
            headers.push_back(toQString(header));
        }
        m_previewTable->setHorizontalHeaderLabels(headers);
        for (int r = 0; r < static_cast<int>(preview.rows.size()); ++r) {
            const auto& cells = preview.rows[static_cast<std::size_t>(r)];
            // Runs over the row's own cells, so a row with 3 cells under 5 headers leaves the last
            // two columns blank.
            for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
                auto* item = new QTableWidgetItem(toQString(cells[static_cast<std::size_t>(c)]));
                item->setToolTip(item->text());
                // The table takes ownership of the item and deletes it on the next clear().
                m_previewTable->setItem(r, c, item);
            }
        }
        m_shownPreview = preview;
        // New data starts at its first row.
        m_previewTable->scrollToTop();
    }
    const auto line = m_model.review().mappingReadiness();
    QStringList readiness;
    if (line) {
        // The three entries together identify what is on screen: state, text and identifier. Going
        // from "attention" to "ready" rebuilds the label even if the text stayed the same, because
        // the icon and colour depend on the state.
        readiness = {line->needsAttention ? QStringLiteral("attention") : QStringLiteral("ready"),
                     text(line->text), toQString(line->identifier)};
    }
    // With no line the list is empty, so a label shown earlier is removed and nothing takes its
    // place. Indexes 1 and 2 are read only when a line exists and the list therefore has its three
    // entries.
    if (replaceShown(m_shownReadiness, readiness)) {
        clearLayout(m_readiness);
        if (line) {
            m_readiness->layout()->addWidget(statusLabel(
                m_readiness,
                line->needsAttention ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
                line->needsAttention ? orange() : green(), readiness[1], readiness[2]));
        }
    }
}

// Opens a file panel directly when the current layout takes files only, and otherwise a menu that
// leads to a file or a folder panel. All routes end in the same callback, which hands the path to
// the model.
void BusinessWizardDataPage::chooseDataTable()
{
    auto& step = m_model.data();
    // The panel may answer after this function has returned and even after the page was destroyed.
    // The guarded pointer turns null in that case, and the callback then does nothing, as it does
    // when no path was chosen.
    QPointer<BusinessWizardDataPage> self(this);
    const auto chosen = [self](std::optional<std::filesystem::path> url) {
        if (self && url) {
            self->m_model.data().importChosenData(*url);
        }
    };
    const QString message = text(step.openPanelMessage());
    if (!step.openPanelAllowsFolders()) {
        // The third value in the request tells files from folders: false here, true for the folder
        // entry of the menu and for the field value files.
        m_panels.chooseToOpen(
            window(), {message, dataFilters(), false, QStringLiteral("business-data-panel")},
            chosen);
        return;
    }
    // A file chooser cannot offer files and folders at once here: two actions instead.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("business-one-record-menu"));
    // popup() returns at once, so the menu has to live on the heap and outlast this function; the
    // attribute makes it delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The message and the callback are captured by value, because the locals are gone by the time
    // an entry is picked.
    menu->addAction(interfaceText("Choose Files…"), this, [this, message, chosen] {
        m_panels.chooseToOpen(window(),
                              {message,
                               {interfaceText("ZIP archives") + QStringLiteral(" (*.zip *.ZIP)"),
                                interfaceText("All files") + QStringLiteral(" (*)")},
                               false,
                               QStringLiteral("business-data-panel")},
                              chosen);
    });
    menu->addAction(interfaceText("Choose Folder…"), this, [this, message, chosen] {
        m_panels.chooseToOpen(window(), {message, {}, true, QStringLiteral("business-data-panel")},
                              chosen);
    });
    // Opens at the lower left corner of the import button: for a button 32 pixels high, the local
    // point (0, 32) is converted to screen coordinates.
    menu->popup(m_import->mapToGlobal(QPoint(0, m_import->height())));
}

// Always asks for a folder, so no file filters are passed. The guarded pointer serves the same
// purpose as in chooseDataTable().
void BusinessWizardDataPage::chooseFieldValueFiles()
{
    QPointer<BusinessWizardDataPage> self(this);
    m_panels.chooseToOpen(window(),
                          {interfaceText("Choose a folder containing legacy field value files"),
                           {},
                           true,
                           QStringLiteral("business-field-values-panel")},
                          [self](std::optional<std::filesystem::path> folder) {
                              if (self && folder) {
                                  self->m_model.data().importFieldValueFiles(*folder);
                              }
                          });
}

// Checks the template before any panel opens, so the user is not asked for a file name when there
// is nothing to write. The file is written only in the callback, once a path is known.
void BusinessWizardDataPage::downloadCSV()
{
    if (!m_templates.checkTemplateForDownload()) {
        return;
    }
    QPointer<BusinessWizardDataPage> self(this);
    // The proposed name, the filter and the default suffix must agree on "csv", so that the saved
    // file gets the extension its content needs.
    m_panels.chooseToSave(window(),
                          {interfaceText("Save a blank CSV with columns for the current template"),
                           toQString(m_templates.proposedFileName("csv")),
                           {interfaceText("CSV files") + QStringLiteral(" (*.csv)")},
                           QStringLiteral("csv"),
                           QStringLiteral("business-csv-template-panel")},
                          [self](std::optional<std::filesystem::path> url) {
                              if (self && url) {
                                  self->m_templates.saveCSV(*url);
                              }
                          });
}

// Takes the same steps as downloadCSV(): check, ask for a path, then write from the callback. A
// change to the checks or to the pointer guard in one of them belongs in the other as well.
void BusinessWizardDataPage::downloadXLSX()
{
    if (!m_templates.checkTemplateForDownload()) {
        return;
    }
    QPointer<BusinessWizardDataPage> self(this);
    m_panels.chooseToSave(window(),
                          {interfaceText("Save an XLSX template with one Data sheet"),
                           toQString(m_templates.proposedFileName("xlsx")),
                           {interfaceText("Excel workbooks") + QStringLiteral(" (*.xlsx)")},
                           QStringLiteral("xlsx"),
                           QStringLiteral("business-xlsx-template-panel")},
                          [self](std::optional<std::filesystem::path> url) {
                              // The page can be gone and the path can be missing, so both are
                              // tested before m_templates, a member of the page, is used.
                              if (self && url) {
                                  self->m_templates.saveXLSX(*url);
                              }
                          });
}

} // namespace orvane::app
