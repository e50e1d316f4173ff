/*
 * Takes one export from the request to a written file, and builds the names, panel texts and
 * review sheet it needs. requestExport validates and reviews: with warnings it waits for the
 * sheet, otherwise it goes on to the save panel. continueExportReview rejoins that road through
 * performPendingExport, and exportTo then handles the chosen kind. A flattened PDF is drawn in the
 * background and written when its result returns; the other kinds are written within the call. The
 * steps share the pending action and warnings, the sheet flag, and the token and cancel flag of
 * the running drawing.
 */
#include "app/workspace/ExportFlow.h"

#include "app/common/BackgroundWork.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/assistant/FormAssistantTemplateRules.h"
#include "core/common/Error.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

namespace ExportActions {

QString title(ExportAction action)
{
    switch (action) {
    case ExportAction::editablePDF:
        return interfaceKey(QStringLiteral("Editable PDF"));
    case ExportAction::flattenedPDF:
        return interfaceKey(QStringLiteral("Flattened PDF"));
    case ExportAction::fdf:
        return interfaceKey(QStringLiteral("FDF"));
    case ExportAction::xfdf:
        return interfaceKey(QStringLiteral("XFDF"));
    case ExportAction::csv:
        return interfaceKey(QStringLiteral("Field Data CSV"));
    case ExportAction::json:
        return interfaceKey(QStringLiteral("Field Data JSON"));
    }
    return {};
}

// The four data formats are reviewed in one mode, so FDF and CSV of the same form raise the same
// warnings. A new action lands in fieldData too unless it gets its own case.
FormExportMode exportMode(ExportAction action)
{
    switch (action) {
    case ExportAction::editablePDF:
        return FormExportMode::editablePDF;
    case ExportAction::flattenedPDF:
        return FormExportMode::flattenedPDF;
    default:
        return FormExportMode::fieldData;
    }
}

// A flattened export goes by cleanPDF here, which is also the answer for a value outside the
// enumerators.
FormOutputOperation outputOperation(ExportAction action)
{
    switch (action) {
    case ExportAction::editablePDF:
        return FormOutputOperation::editablePDF;
    case ExportAction::flattenedPDF:
        return FormOutputOperation::cleanPDF;
    case ExportAction::fdf:
        return FormOutputOperation::fdf;
    case ExportAction::xfdf:
        return FormOutputOperation::xfdf;
    case ExportAction::csv:
        return FormOutputOperation::fieldDataCSV;
    case ExportAction::json:
        return FormOutputOperation::fieldDataJSON;
    }
    return FormOutputOperation::cleanPDF;
}

} // namespace ExportActions

namespace ExportFileNames {

// The fallback covers a form without a source file and a path that names no file, such as one
// ending in a slash.
QString baseName(const std::optional<std::filesystem::path>& source)
{
    if (!source || source->filename().empty()) {
        return QStringLiteral("Filled Form");
    }
    // stem() drops only the last extension: "a.b.pdf" keeps "a.b".
    return toQString(source->stem().string());
}

// For a source Order.v2.pdf, a CSV export proposes Order.v2-field-data.csv. The added suffix also
// keeps an exported PDF's proposed name different from the source's.
QString proposedName(ExportAction action, const std::optional<std::filesystem::path>& source)
{
    const QString base = baseName(source);
    switch (action) {
    case ExportAction::editablePDF:
        return base + QStringLiteral("-editable.pdf");
    case ExportAction::flattenedPDF:
        return base + QStringLiteral("-flattened.pdf");
    case ExportAction::fdf:
        return base + QStringLiteral("-fields.fdf");
    case ExportAction::xfdf:
        return base + QStringLiteral("-fields.xfdf");
    case ExportAction::csv:
        return base + QStringLiteral("-field-data.csv");
    case ExportAction::json:
        return base + QStringLiteral("-field-data.json");
    }
    return base;
}

} // namespace ExportFileNames

namespace {

WindowPanels::SaveRequest saveRequest(ExportAction action,
                                      const std::optional<std::filesystem::path>& source)
{
    WindowPanels::SaveRequest request;
    request.objectName = QStringLiteral("export-save-panel");
    request.proposedName = ExportFileNames::proposedName(action, source);
    switch (action) {
    case ExportAction::editablePDF:
        request.message =
            interfaceLocalized(QStringLiteral("Export an editable PDF with form fields preserved"));
        request.nameFilters = {interfaceLocalized(QStringLiteral("PDF Documents")) +
                               QStringLiteral(" (*.pdf)")};
        break;
    case ExportAction::flattenedPDF:
        // Shown in English in every language.
        request.message = QStringLiteral("Export a clean flattened PDF");
        request.nameFilters = {interfaceLocalized(QStringLiteral("PDF Documents")) +
                               QStringLiteral(" (*.pdf)")};
        break;
    case ExportAction::fdf:
        request.message = interfaceLocalized(QStringLiteral("Export form field data"));
        request.nameFilters = {QStringLiteral("FDF (*.fdf)")};
        break;
    case ExportAction::xfdf:
        request.message = interfaceLocalized(QStringLiteral("Export form field data"));
        // The filter accepts .xml besides .xfdf, while the proposed name always ends in .xfdf.
        request.nameFilters = {QStringLiteral("XFDF (*.xfdf *.xml)")};
        break;
    case ExportAction::csv:
        request.message = interfaceLocalized(QStringLiteral("Export form field data"));
        request.nameFilters = {QStringLiteral("CSV (*.csv)")};
        break;
    case ExportAction::json:
        request.message = interfaceLocalized(QStringLiteral("Export form field data"));
        request.nameFilters = {QStringLiteral("JSON (*.json)")};
        break;
    }
    return request;
}

// The English text doubles as the row's id, so the id does not change with the interface language.
ExportReviewRow placeholder(const char* text, const char* icon)
{
    ExportReviewRow row;
    row.kind = ExportReviewRow::Kind::placeholder;
    row.id = text;
    row.text = interfaceLocalized(toQString(text));
    row.iconName = toQString(icon);
    return row;
}

} // namespace

QString ExportReviewContent::iconName(ValidationIssue::Severity severity)
{
    switch (severity) {
    case ValidationIssue::Severity::info:
        return QStringLiteral("info.circle");
    case ValidationIssue::Severity::warning:
        return QStringLiteral("exclamationmark.triangle");
    case ValidationIssue::Severity::error:
        return QStringLiteral("xmark.octagon");
    }
    return {};
}

// Builds the three review sections in a fixed order, each with at least one row, and adds the
// checklist only when there is guidance. With no warnings, issues or guidance the result is three
// sections of one placeholder each.
ExportReviewContent
ExportReviewContent::make(const std::vector<FormExportReviewWarning>& warnings,
                          const std::vector<ValidationIssue>& issues,
                          const std::vector<FormAssistantGuidanceItem>& guidance,
                          const QString& actionTitle)
{
    struct SectionSpec {
        FormExportReviewSection section;
        const char* placeholderText;
        const char* placeholderIcon;
    };
    // The array's order is the order of the sections. A warning or issue whose section is not
    // listed here would appear nowhere.
    static constexpr std::array sectionLayouts{
        SectionSpec{FormExportReviewSection::mustFix, interfaceKey("No blocking issues"),
                    "checkmark.seal"},
        SectionSpec{FormExportReviewSection::review, interfaceKey("No warnings to review"),
                    "checkmark.circle"},
        SectionSpec{FormExportReviewSection::ok, interfaceKey("Ready checks passed"),
                    "checkmark.circle.fill"},
    };

    ExportReviewContent content;
    // The export's name stays in English inside the translated text.
    content.continueTitle =
        InterfaceLocalization::format(QStringLiteral("Continue %@"), {actionTitle});
    for (const auto& layout : sectionLayouts) {
        ExportReviewSection section;
        section.title =
            interfaceLocalized(toQString(FormExportReviewSections::title(layout.section)));
        for (const auto& warning : warnings) {
            if (warning.reviewSection() != layout.section) {
                continue;
            }
            // Rows are filled by position, so these values must follow the order of
            // ExportReviewRow's members. The empty last value means there is no field to locate.
            section.rows.push_back({ExportReviewRow::Kind::warning,
                                    warning.id,
                                    toQString(warning.message),
                                    {},
                                    iconName(warning.severity),
                                    warning.severity,
                                    {}});
        }
        // Issues come after the warnings within a section and carry their field's id, which is
        // what locateField takes.
        for (const auto& issue : issues) {
            if (reviewSection(issue) != layout.section) {
                continue;
            }
            section.rows.push_back(
                {ExportReviewRow::Kind::issue, issue.id,
                 interfaceLocalized(toQString(issue.message)),
                 InterfaceLocalization::format(QStringLiteral("Locate field: %@"),
                                               {toQString(issue.fieldID)}),
                 iconName(issue.severity), issue.severity, issue.fieldID});
        }
        if (section.rows.empty()) {
            section.rows.push_back(placeholder(layout.placeholderText, layout.placeholderIcon));
        }
        content.sections.push_back(std::move(section));
    }
    if (!guidance.empty()) {
        ExportReviewSection checklist;
        checklist.title = interfaceLocalized(QStringLiteral("Form Checklist"));
        for (const auto& item : guidance) {
            checklist.rows.push_back({ExportReviewRow::Kind::checklist,
                                      item.id,
                                      toQString(item.title),
                                      interfaceLocalized(toQString(item.detail)),
                                      iconName(item.severity),
                                      item.severity,
                                      {}});
        }
        content.sections.push_back(std::move(checklist));
    }
    return content;
}

ExportFlow::ExportFlow(FormWorkspaceStore& store, WindowPanels& panel,
                       const FormOutputWriting& writer, QObject* parent)
    : QObject(parent), m_store(store), m_panel(panel), m_writer(writer)
{
}

// The warnings are those stored by the request, while the issues are read from the store at the
// time of this call. Without a pending action the title falls back to the plain word Export.
ExportReviewContent ExportFlow::exportReviewContent() const
{
    const QString actionTitle = m_pendingAction ? ExportActions::title(*m_pendingAction)
                                                : interfaceKey(QStringLiteral("Export"));
    return ExportReviewContent::make(m_pendingWarnings, m_store.validationIssues(),
                                     FormAssistantTemplateRules::guidance(m_store.formID()),
                                     actionTitle);
}

void ExportFlow::requestExport(ExportAction action)
{
    // Every request validates in full, also when the user then cancels.
    m_store.validateAll();
    // Must follow validateAll, because the review reads the issues which that call leaves in the
    // store.
    auto warnings = FormExportReviewEngine::review(
        m_store.document() != nullptr, m_store.fields(), m_store.validationIssues(),
        ExportActions::exportMode(action), m_store.pdfDiagnostic());
    // Action and warnings are in place before exportReviewShown, since a listener that fills the
    // sheet through exportReviewContent needs both.
    m_pendingAction = action;
    if (!warnings.empty()) {
        m_pendingWarnings = std::move(warnings);
        m_showingReviewSheet = true;
        emit exportReviewShown();
        return;
    }
    performPendingExport();
}

// Both roads meet here: a request without warnings, and Continue on the sheet. The action is used
// up, so a second call in a row does nothing.
void ExportFlow::performPendingExport()
{
    if (!m_pendingAction) {
        return;
    }
    // Consumed before the panel, so a cancelled panel leaves nothing pending.
    const ExportAction action = *m_pendingAction;
    m_pendingAction.reset();
    exportThroughPanel(action);
}

void ExportFlow::exportThroughPanel(ExportAction action)
{
    // The panel may answer after this flow is gone, hence the QPointer. An answer without a file
    // writes nothing.
    m_panel.chooseToSave(
        m_panelParent, saveRequest(action, m_store.sourceURL()),
        [self = QPointer(this), action](std::optional<std::filesystem::path> file) {
            if (self && file) {
                self->exportTo(action, *file);
            }
        });
}

// Errors of the direct writers, and of preparing a flattened export, reach the catch below. Once
// the drawing has started this call returns, so later errors are raised by the drawing's
// completion handler instead.
void ExportFlow::exportTo(ExportAction action, const std::filesystem::path& destination)
{
    try {
        switch (action) {
        case ExportAction::editablePDF:
            m_store.exportEditablePDF(destination, m_writer);
            break;
        case ExportAction::flattenedPDF:
            exportFlattenedInBackground(destination);
            break;
        case ExportAction::fdf:
            m_store.exportFDF(destination, m_writer);
            break;
        case ExportAction::xfdf:
            m_store.exportXFDF(destination, m_writer);
            break;
        case ExportAction::csv:
            m_store.exportFieldDataCSV(destination, m_writer);
            break;
        case ExportAction::json:
            m_store.exportFieldDataJSON(destination, m_writer);
            break;
        }
    } catch (const Error& error) {
        emit errorRaised(interfaceLocalized(toQString(error.what())));
    }
}

void ExportFlow::exportFlattenedInBackground(const std::filesystem::path& destination)
{
    // Throws on the window's thread without a form; the drawing works on its own copies.
    auto work = m_store.prepareFlattenedExport();
    // Taken only after the preparation succeeded, so a request that throws leaves a running
    // drawing alone. The token tells drawings apart: if 2 starts while 1 runs, the result of 1
    // finds m_running at 2 and is dropped. Zero means none is running.
    const std::uint64_t token = ++m_lastToken;
    m_running = token;
    // Cancel stops the drawing itself, not only the wait for it; an export overtaken stops too.
    if (m_cancelRunning) {
        m_cancelRunning->store(true);
    }
    // Each drawing gets a flag of its own, as resetting the old one could revive the drawing just
    // told to stop. The work shares ownership, so the flag outlives its replacement here.
    m_cancelRunning = std::make_shared<std::atomic<bool>>(false);
    const std::optional<std::filesystem::path> document = m_store.sourceURL();
    emit exportStarted();
    BackgroundWork::run(
        this,
        [work = std::move(work), cancelled = m_cancelRunning] {
            return FormWorkspaceStore::runFlattenedExport(
                work, [cancelled] { return cancelled->load(); });
        },
        [this, token, document,
         destination](BackgroundWork::Result<FormWorkspaceStore::FlattenedExport> outcome) {
            // Catches a cancelled drawing as well, as cancelExport sets m_running to 0. Neither
            // case signals here: cancelExport already did, and an overtaken export leaves the
            // signal to its successor.
            if (token != m_running) {
                return;
            }
            // Reset before the signal, so a listener that calls cancelExport finds nothing to
            // cancel. The signal in turn precedes the checks below, so the end is reported
            // whatever the outcome.
            m_running = 0;
            emit exportFinished();
            // Another form opened meanwhile: the drawing shows a form no longer open.
            if (document != m_store.sourceURL()) {
                return;
            }
            if (outcome.error || !outcome.value) {
                const std::string message =
                    outcome.error ? std::string(outcome.error->what()) : std::string();
                emit errorRaised(interfaceLocalized(toQString(message)));
                return;
            }
            try {
                // The destination is first used here, so a drawing that was cancelled, overtaken
                // or failed touches no file there.
                m_store.finishFlattenedExport(*outcome.value, destination, m_writer);
            } catch (const Error& error) {
                emit errorRaised(interfaceLocalized(toQString(error.what())));
            }
        });
}

// Does not wait for the drawing to stop: the end is reported at once, and zeroing m_running makes
// a late result be ignored. m_cancelRunning is set whenever m_running is not 0, so it needs no
// null check.
void ExportFlow::cancelExport()
{
    if (m_running != 0) {
        m_running = 0;
        m_cancelRunning->store(true);
        emit exportFinished();
    }
}

// Signals only when a sheet is open, and clears the flag first, so a listener that calls back here
// causes no second signal.
void ExportFlow::closeReviewSheet()
{
    if (m_showingReviewSheet) {
        m_showingReviewSheet = false;
        emit exportReviewClosed();
    }
}

// The action and warnings go first, so nothing is left to export by the time the sheet's closing
// is signalled.
void ExportFlow::cancelExportReview()
{
    m_pendingAction.reset();
    m_pendingWarnings.clear();
    closeReviewSheet();
}

// Unlike cancelling, this keeps the action for performPendingExport, and the sheet closes before
// the save panel opens.
void ExportFlow::continueExportReview()
{
    m_pendingWarnings.clear();
    closeReviewSheet();
    performPendingExport();
}

// The selection is made before the closing signal, so a listener that returns to the form can
// already rely on it.
void ExportFlow::locateField(const std::string& fieldID)
{
    m_store.selectField(fieldID);
    closeReviewSheet();
}

} // namespace orvane::app
