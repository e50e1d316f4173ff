/*
 * Assembles the forms workspace and keeps it in step with its sources. Changes in the window
 * model, the Personal source and the Business workspace arrive at render(), which reads their
 * state afresh, passes it to the bars and panes, and finally lets showSheets() open a dialog if
 * one is due. User actions travel the other way, through callbacks that call the model or the
 * Personal source. The dialogs and alerts opened here share one flag, m_presentingSheet, so that
 * they appear one at a time. Photos are decoded on a worker and return to the window's thread as
 * bytes.
 */
#include "app/workspace/FormsWorkspaceView.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/docx/DocxFormLoader.h"
#include "app/govforms/GovernmentFormsPresenter.h"
#include "core/common/Error.h"
#include "core/common/Paths.h"
#include "core/common/TemporaryRoot.h"
#include "core/pdf/PdfDocument.h"
#include "core/visualfields/VisualPhotoFormEngine.h"

#include "app/common/ApplicationEvents.h"
#include "app/common/BackgroundWork.h"
#include "app/common/ContentUnavailableView.h"
#include "app/common/FormsWebsiteOutputWriter.h"
#include "app/common/InterfaceText.h"
#include "app/visualfields/VisualFieldsWorkspaceView.h"
#include "app/wizard/BusinessWizardView.h"
#include "app/workspace/BusinessWorkspace.h"
#include "app/workspace/FormLoadSummaryDialog.h"
#include "app/workspace/FormsHomeCover.h"
#include "app/workspace/PdfFormView.h"
#include "app/workspace/WorkspaceBars.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

// A plain frame line is drawn in the WindowText colour, so the softer Mid colour is copied into
// that role.
QFrame* divider(QWidget* parent, QFrame::Shape shape)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Mid));
    line->setPalette(p);
    return line;
}

// A pane or sheet with nothing to show yet.
QWidget* unavailable(std::string_view symbol, std::string_view title, std::string_view detail,
                     QWidget* parent)
{
    // An empty detail selects the constructor that takes none. The title is passed on as given,
    // while the detail is translated here.
    if (detail.empty()) {
        return new ContentUnavailableView(toQString(title), toQString(symbol), parent);
    }
    return new ContentUnavailableView(toQString(title), toQString(symbol), interfaceText(detail),
                                      parent);
}

// A photo canvas on its way from the worker: the one-page PDF travels as bytes and is parsed again
// on the window's thread, so no PDF object crosses threads.
struct PhotoCanvasBytes {
    std::filesystem::path sourceURL;
    std::string sourceName;
    VisualPhotoPixelSize pixelSize;
    Rect pageBounds;
    std::string pdf;
    std::vector<VisualPhotoQualityWarning> warnings;
};

// Decodes the photo on a worker. Exactly one callback runs, unless the window is gone by then.
void loadPhotoCanvas(QObject* receiver, const std::filesystem::path& file,
                     std::function<void(std::shared_ptr<const VisualPhotoFormCanvas>)> loaded,
                     std::function<void(std::string)> failed)
{
    // The work function captures nothing but the path, by value, so the worker touches no widget
    // and no member of the view.
    BackgroundWork::run(
        receiver,
        [file] {
            // The canvas and its parsed document are created and destroyed within the worker; just
            // the copied parts and the serialised PDF leave it.
            VisualPhotoFormCanvas canvas = VisualPhotoFormEngine::loadPhoto(file);
            return PhotoCanvasBytes{canvas.sourceURL,  canvas.sourceName,       canvas.pixelSize,
                                    canvas.pageBounds, canvas.document.bytes(), canvas.warnings};
        },
        [loaded = std::move(loaded),
         failed = std::move(failed)](BackgroundWork::Result<PhotoCanvasBytes> result) {
            // The error is checked first, because `value` is dereferenced below on the assumption
            // that a result without an error carries one.
            if (result.error) {
                failed(result.error->what());
                return;
            }
            PhotoCanvasBytes& canvas = *result.value;
            // Parsing the bytes a second time can fail as well, and that failure is reported
            // through the same callback as a failed decode.
            try {
                loaded(std::make_shared<const VisualPhotoFormCanvas>(VisualPhotoFormCanvas{
                    std::move(canvas.sourceURL), std::move(canvas.sourceName), canvas.pixelSize,
                    canvas.pageBounds, PdfDocument::fromBytes(canvas.pdf),
                    std::move(canvas.warnings)}));
            } catch (const Error& e) {
                failed(e.what());
            }
        });
}

} // namespace

// Takes ownership of the source and the panels. The order of construction matters: the model must
// exist before render() reads it, the open action before the toolbar that receives it, and every
// bar and pane before the render() at the end.
FormsWorkspaceView::FormsWorkspaceView(std::unique_ptr<PersonalFormSource> personal,
                                       std::unique_ptr<WindowPanels> panels, QWidget* parent)
    : QWidget(parent), m_personal(std::move(personal)), m_panels(std::move(panels))
{
    setObjectName(QStringLiteral("forms-workspace"));
    // The model receives its three loaders as functions: the first goes through the Personal
    // source, the second is the DOCX loader, and the third decodes a photo on a worker.
    m_model = std::make_unique<WorkspaceWindowModel>(
        [this](const std::filesystem::path& file, std::function<void(FormLoadSummary)> loaded,
               std::function<void(std::string)> failed) {
            m_personal->load(file, std::move(loaded), std::move(failed));
        },
        &loadDocxFormInBackground,
        [this](const std::filesystem::path& file,
               std::function<void(std::shared_ptr<const VisualPhotoFormCanvas>)> loaded,
               std::function<void(std::string)> failed) {
            loadPhotoCanvas(this, file, std::move(loaded), std::move(failed));
        });
    // The model does not say what changed, so render() runs without flags and refreshes the pages
    // too.
    m_model->onChange = [this] { render(); };
    m_model->onPhotoStatus = [this](const std::string& status) { m_personal->showStatus(status); };
    // The Personal source reports what changed, which lets render() leave the pages alone when,
    // for example, only the status line did.
    connect(m_personal.get(), &PersonalFormSource::changed, this,
            [this](FormWorkspaceChanges changes, const std::vector<int>& valuePages) {
                render(changes, valuePages);
            });

    m_openForm = new QAction(symbolIcon("folder"), interfaceText("1 Open"), this);
    m_openForm->setObjectName(QStringLiteral("open-form-action"));
    // Ctrl+O belongs to the application's "Open Form..." command, which reaches the window as
    // the open-form notification; the toolbar shows the same key.
    m_openForm->setToolTip(interfaceText("Open Form...") + QStringLiteral(" (") +
                           QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText) +
                           QStringLiteral(")"));
    connect(m_openForm, &QAction::triggered, this, [this] { openForm(); });
    // The application command, the toolbar action and the placeholder's button all end in
    // openForm(), so its checks cover every one of them.
    connect(&ApplicationEvents::shared(), &ApplicationEvents::openFormRequested, this,
            [this] { openForm(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);

    m_homeCover = new FormsHomeCover(
        [this] { m_model->enterPersonal(); },
        [this] { m_model->enterBusiness(ProfessionalBatchTask::generate); },
        [this] { m_model->enterBusiness(ProfessionalBatchTask::recover); }, m_pages);
    // Added first, so the cover has index 0 and the workspace, added at the end, index 1. render()
    // selects the pages by these numbers.
    m_pages->addWidget(m_homeCover);

    auto* workspace = new QWidget(m_pages);
    auto* stack = new QVBoxLayout(workspace);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Both bars receive the same set of actions, so a command means the same thing whichever bar
    // it comes from.
    WorkspaceBarActions actions{
        [this] { m_model->showHome(); },
        [this](WorkspaceMode mode) { m_model->switchMode(mode); },
        [this] { m_model->showVisualFieldsWorkspace(); },
        [this](const ToolbarMenuEntry& entry) {
            // The handler is set from outside and may be empty, so it is checked on each call and
            // not just once while the bars are built.
            if (onMenuEntry) {
                onMenuEntry(entry);
            }
        },
    };
    m_modeBar = new WorkspaceModeBar(actions, workspace);
    stack->addWidget(m_modeBar);
    stack->addWidget(divider(workspace, QFrame::HLine));
    m_toolbar = new StepToolbar(m_openForm, actions, workspace);
    m_toolbar->setAutoFillBackground(true);
    stack->addWidget(m_toolbar);
    // Downloaded forms enter through the model, one function for PDF and one for DOCX, each
    // passing `done` along so that the presenter can hear the outcome. It is created after the
    // toolbar because it attaches to that bar's download menu.
    auto* governmentForms = new GovernmentFormsPresenter(
        this, *m_panels, TemporaryRoot::defaultBase(XdgFolders::fromEnvironment()),
        [this](const std::filesystem::path& file, const std::string& title,
               GovernmentFormsPresenter::Done done) {
            m_model->openDownloadedPDF(file, title, std::move(done));
        },
        [this](const std::filesystem::path& file, const std::string& title,
               GovernmentFormsPresenter::Done done) {
            m_model->openDownloadedDocx(file, title, std::move(done));
        },
        [this] { m_model->dismissLoadSummary(); });
    governmentForms->attachMenu(m_toolbar->downloadFormsMenu());
    // Kept as a member because render() hides it together with the toolbar; the other dividers
    // stay visible.
    m_toolbarDivider = divider(workspace, QFrame::HLine);
    stack->addWidget(m_toolbarDivider);

    m_body = new QStackedWidget(workspace);
    m_body->addWidget(personalBody(m_body));
    // Holds index 1, the Business position, until attachBusiness() puts the real view there. Index
    // 0 is the Personal body, and render() relies on both numbers.
    m_body->addWidget(
        unavailable("tablecells.badge.ellipsis", interfaceKey("Business Batch"),
                    interfaceKey("Generate many filled forms from CSV, TSV, TXT, XLSX, PDF, or "
                                 "DOCX templates."),
                    m_body));
    stack->addWidget(m_body, 1);
    stack->addWidget(divider(workspace, QFrame::HLine));
    m_statusBar = new WorkspaceStatusBar(workspace);
    stack->addWidget(m_statusBar);
    m_pages->addWidget(workspace);

    // The first pass sets every enabled state, page and visibility from the starting state, so the
    // constructor does not have to repeat those rules.
    render();
}

// The Personal workspace's two panes: the page view (with the placeholder and the busy panel
// over it) and the field pane the window fills in.
QWidget* FormsWorkspaceView::personalBody(QWidget* parent)
{
    auto* personalBody = new QWidget(parent);
    auto* panes = new QHBoxLayout(personalBody);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);

    auto* pdfPaneHost = new QWidget(personalBody);
    pdfPaneHost->setObjectName(QStringLiteral("pdf-pane"));
    pdfPaneHost->setMinimumWidth(static_cast<int>(WorkspaceWindowModel::minimumPaneWidth));
    // The page view, the placeholder and the busy panel share cell 0, 0, so they overlap at full
    // size and render() decides by visibility which one is seen.
    auto* pdfCell = new QGridLayout(pdfPaneHost);
    pdfCell->setContentsMargins(0, 0, 0, 0);
    m_pageView = new PdfFormView(pdfPaneHost);
    pdfCell->addWidget(m_pageView, 0, 0);
    m_placeholder = new OpenFormPlaceholder([this] { openForm(); }, pdfPaneHost);
    // Fills its background because the page view lies underneath and would otherwise show through.
    m_placeholder->setAutoFillBackground(true);
    pdfCell->addWidget(m_placeholder, 0, 0);
    m_busy = new QWidget(pdfPaneHost);
    m_busy->setObjectName(QStringLiteral("open-form-busy"));
    auto* busyColumn = new QVBoxLayout(m_busy);
    busyColumn->addStretch(1);
    auto* busyText = new QLabel(interfaceText("Opening form…"), m_busy);
    busyText->setAlignment(Qt::AlignCenter);
    busyColumn->addWidget(busyText);
    auto* busyBar = new QProgressBar(m_busy);
    // A range from 0 to 0 makes the bar show endless activity, which fits loaders that report just
    // success or failure.
    busyBar->setRange(0, 0);
    busyBar->setMaximumWidth(240);
    busyColumn->addWidget(busyBar, 0, Qt::AlignHCenter);
    busyColumn->addStretch(1);
    m_busy->setAutoFillBackground(true);
    pdfCell->addWidget(m_busy, 0, 0);
    // Both panes have a stretch of 1, so width beyond their shared minimum is divided evenly
    // between them.
    panes->addWidget(pdfPaneHost, 1);
    panes->addWidget(divider(personalBody, QFrame::VLine));

    m_fieldPane = new QWidget(personalBody);
    m_fieldPane->setObjectName(QStringLiteral("field-pane"));
    m_fieldPane->setMinimumWidth(static_cast<int>(WorkspaceWindowModel::minimumPaneWidth));
    m_fieldPaneLayout = new QVBoxLayout(m_fieldPane);
    m_fieldPaneLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldPaneLayout->addWidget(unavailable("doc.text", interfaceKey("Fields"), {}, m_fieldPane));
    panes->addWidget(m_fieldPane, 1);
    return personalBody;
}

FormsWorkspaceView::~FormsWorkspaceView()
{
    // The model reports into widgets that are going away.
    m_model->onChange = nullptr;
}

// Gathers a snapshot of plain values for WorkspaceBarsState::make(), which derives from it what
// the bars show. Everything is read again on each render, so no copy here can fall out of date.
WorkspaceBarsInputs FormsWorkspaceView::barsInputs() const
{
    WorkspaceBarsInputs in;
    in.mode = m_model->mode();
    in.businessTask = m_model->businessTask();
    in.businessRunInProgress = m_model->isBusinessRunInProgress();
    in.loading = m_model->isLoading();
    in.hasDocument = m_personal->document() != nullptr;
    in.fieldCount = static_cast<std::int64_t>(m_personal->fields().size());
    in.filledCount = m_personal->filledCount();
    in.requiredUnfilledCount = m_personal->requiredUnfilledCount();
    in.confirmedVisualFieldCount = m_personal->confirmedVisualFieldCount();
    in.validationIssueCount = static_cast<std::int64_t>(m_personal->validationIssues().size());
    // Inputs whose source may be absent keep their defaults: this one without a diagnostic, the
    // template entries below without a Business workspace, and the profiles without a function to
    // ask.
    if (const auto diagnostic = m_personal->pdfDiagnostic()) {
        in.canUseVisualFields = diagnostic->canUseVisualFields();
    }
    in.formID = m_personal->formID();
    in.isAutosaved = m_personal->isAutosaved();
    in.statusMessage = m_personal->statusMessage();
    if (m_business) {
        in.hasBusinessDocument = m_business->hasTemplate();
        in.businessSourceName = m_business->templateName();
    }
    if (savedProfiles) {
        in.profiles = savedProfiles();
    }
    return in;
}

// Swaps the notice at index 1 for the Business view, keeping the position that render() relies on.
// It expects to run once, since it deletes whatever widget it finds at that index.
void FormsWorkspaceView::attachBusiness(BusinessWorkspace* business)
{
    QWidget* placeholder = m_body->widget(1);
    // Removing a widget from the stack does not delete it, and it keeps its parent, hence the
    // deleteLater() that follows.
    m_body->removeWidget(placeholder);
    placeholder->deleteLater();
    m_business = business;
    m_body->insertWidget(1, business->view());
    connect(business, &BusinessWorkspace::changed, this, [this] { render(); });
    // Shows the new workspace's template and state at once, without waiting for its first change
    // report.
    render();
}

void FormsWorkspaceView::openForm()
{
    // The action's state is checked here because the application command and the placeholder's
    // button call this method directly and would otherwise ignore a disabled action.
    // m_choosingFile stops a second file chooser while the first is open.
    if (!m_openForm->isEnabled() || m_choosingFile) {
        return;
    }
    // Runs before the file chooser appears, so it takes effect even when the user then cancels.
    m_model->prepareOpenForm();
    // Set before the panel is asked. If the answer came back at once and the flag were set
    // afterwards, it would stay true and block every later attempt.
    m_choosingFile = true;
    // The answer may arrive after the view is gone; the guarded pointer is null by then and the
    // handler returns.
    QPointer<FormsWorkspaceView> self(this);
    m_panels->chooseFormFile(window(), [self](std::optional<std::filesystem::path> file) {
        if (!self) {
            return;
        }
        // Cleared for a cancelled choice as well, where `file` is empty and nothing is opened.
        self->m_choosingFile = false;
        if (file) {
            self->m_model->openFile(*file);
        }
    });
}

// Brings the bars, panes and sheets in line with the current state. The bars are refreshed on each
// call, the pages only when `changes` concerns them, and `valuePages` is passed straight to the
// page view. showSheets() runs last, so a dialog opens over a window that is already up to date.
void FormsWorkspaceView::render(FormWorkspaceChanges changes, const std::vector<int>& valuePages)
{
    using Change = FormWorkspaceChange;
    const auto state = WorkspaceBarsState::make(barsInputs());
    // This also governs openForm(), which asks the action whether it is enabled.
    m_openForm->setEnabled(state.isOpenEnabled);
    m_pages->setCurrentIndex(m_model->isShowingHome() ? 0 : 1);
    m_modeBar->apply(m_model->mode(), state);
    m_toolbar->apply(state);
    // The Business wizard has its own header: no empty band above it.
    m_toolbar->setVisible(state.hasToolbar);
    m_toolbarDivider->setVisible(state.hasToolbar);
    m_statusBar->apply(state);
    m_body->setCurrentIndex(m_model->mode() == WorkspaceMode::personal ? 0 : 1);

    const PdfDocument* document = m_personal->document();
    // The pages show the document, its fields, their issues and the selection; other changes
    // (the status line, autosave, mappings) leave them alone. No flags: anything may have changed.
    const bool pagesChanged =
        changes.isEmpty() || changes.contains(Change::document) ||
        changes.contains(Change::documentContent) || changes.contains(Change::fields) ||
        changes.contains(Change::issues) || changes.contains(Change::selection);
    // For example, a report with just the status flag skips this block, while one that combines
    // status and fields enters it.
    if (pagesChanged) {
        // The document and widgets are handed over by address and belong to the Personal source,
        // so the view needs fresh inputs whenever the document changes. The callback sends a
        // selection made on the page back to that source.
        m_pageView->setInputs({document, &m_personal->widgets(), m_personal->fields(),
                               m_personal->validationIssues(), m_personal->selectedFieldID(), true,
                               [this](const std::string& id) { m_personal->selectField(id); }},
                              valuePages);
    }
    // With no document and no loading the placeholder shows. While loading, the busy panel shows
    // instead, even over a document that is already open. Otherwise the page view is left
    // uncovered.
    m_placeholder->setVisible(document == nullptr && !m_model->isLoading());
    m_busy->setVisible(m_model->isLoading());
    if (m_model->isLoading()) {
        // Widgets in the same grid cell are stacked in order, so the busy panel is lifted above
        // the page view each time it is needed.
        m_busy->raise();
    }
    // Called on every render, so a requested sheet opens with the next change that arrives.
    // m_presentingSheet keeps further renders from opening it twice.
    showSheets();
}

// Chooses the document to edit: the Business template in professional mode, otherwise the open
// photo, otherwise the open PDF. Each branch also supplies the callback that takes the edited
// fields back to where they came from. With no document, the model is told to drop the request and
// no editor opens.
void FormsWorkspaceView::showVisualFieldsWorkspace()
{
    VisualFieldsWorkspaceModel::Inputs inputs;
    if (m_model->mode() == WorkspaceMode::professional) {
        // The Business PDF template; its fields stay with the template and are never stored as
        // a reusable layout.
        auto document = m_business ? m_business->visualFieldsDocument() : nullptr;
        // In professional mode there is no fallback to a Personal document: without a template the
        // request ends here.
        if (!document) {
            m_model->dismissVisualFieldsWorkspace();
            return;
        }
        inputs.document = std::move(document);
        const auto name = m_business->templateName();
        inputs.sourceName = name.empty() ? std::string("Business PDF Template") : name;
        inputs.initialFields = m_business->visualFields();
        // The Business workspace is held through a guarded pointer, so if it is destroyed while
        // the editor is open, edits are dropped and no dead object is called. Only the fields are
        // used; the other arguments are ignored.
        inputs.onFieldsChanged =
            [business = QPointer<BusinessWorkspace>(m_business)](
                std::vector<VisualFormField> fields, std::optional<std::string>, bool,
                const std::vector<VisualTextObservation>*) -> std::optional<std::string> {
            if (business) {
                business->setVisualFields(std::move(fields));
            }
            return std::nullopt;
        };
    } else if (const auto& canvas = m_model->photoCanvas()) {
        // An open photo takes precedence over the open PDF.
        inputs.document = std::shared_ptr<const PdfDocument>(canvas, &canvas->document);
        inputs.sourceName = canvas->sourceName;
        inputs.initialFields = m_model->photoFields();
        inputs.supportsTemplatePersistence = true;
        inputs.isPhotoCanvas = true;
        // Edits are stored in the model, whose photoFields() supplies the starting fields the next
        // time the editor opens.
        inputs.onFieldsChanged =
            [this](std::vector<VisualFormField> fields, std::optional<std::string>, bool,
                   const std::vector<VisualTextObservation>*) -> std::optional<std::string> {
            m_model->setPhotoFields(std::move(fields));
            return std::nullopt;
        };
    } else if (auto document = m_personal->sharedDocument()) {
        // Shared ownership keeps this document alive while the editor is open, even if the
        // Personal source moves on to another one.
        inputs.document = std::move(document);
        const auto& url = m_personal->sourceURL();
        // A document without a source path has no file name to show, so a general name is used.
        inputs.sourceName = url ? url->filename().string() : std::string("Open Form");
        inputs.initialFields = m_personal->effectiveVisualFields();
        inputs.supportsTemplatePersistence = true;
        // The only branch that passes on the status, the persistence choice and the page text as
        // well, and that hands the source's answer back to the editor.
        inputs.onFieldsChanged = [this](std::vector<VisualFormField> fields,
                                        std::optional<std::string> status, bool persistTemplate,
                                        const std::vector<VisualTextObservation>* pageText) {
            return m_personal->replaceVisualFields(std::move(fields), status, persistTemplate,
                                                   pageText);
        };
    } else {
        // Nothing to edit: no sheet.
        m_model->dismissVisualFieldsWorkspace();
        return;
    }
    // Set only once an editor is certain to open. The early returns above must leave it false, or
    // no later sheet could appear.
    m_presentingSheet = true;
    auto* editor = new VisualFieldsWorkspaceView(std::move(inputs), *m_panels,
                                                 FormsWebsiteOutputWriter::shared(), this);
    // open() returns at once, so the dialog lives on the heap and deletes itself when it closes.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::finished, this, [this](int) {
        // Cleared before the model is told, because the model's change report may lead straight
        // back to showSheets(), which does nothing while the flag is set. The other handlers below
        // keep the same order.
        m_presentingSheet = false;
        m_model->dismissVisualFieldsWorkspace();
    });
    editor->open();
}

// Opens at most one sheet or alert per call. The model's sheet comes first, then a pending
// template offer, then an error message; the last two are considered only when the model asks for
// no sheet. While something is already showing, the call has no effect.
void FormsWorkspaceView::showSheets()
{
    if (m_presentingSheet) {
        return;
    }
    switch (m_model->sheetToShow()) {
    case WorkspaceWindowModel::Sheet::loadSummary: {
        m_presentingSheet = true;
        // The summary is dereferenced without a check, so the model must hold one whenever it asks
        // for this sheet.
        auto* dialog = new FormLoadSummaryDialog(*m_model->loadSummary(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this](int result) {
            m_presentingSheet = false;
            // A dedicated result code means that the user wants to go on to the visual fields;
            // every other way of closing the dialog counts as done.
            if (result == FormLoadSummaryDialog::visualFieldsResult) {
                m_model->loadSummaryVisualFields();
            } else {
                m_model->loadSummaryDone();
            }
        });
        dialog->open();
        return;
    }
    case WorkspaceWindowModel::Sheet::visualFieldsWorkspace:
        showVisualFieldsWorkspace();
        return;
    case WorkspaceWindowModel::Sheet::docxWorkspace: {
        // Needs both a loaded template and the factory, which is set from outside. If either is
        // absent, a simple notice is shown further down instead.
        if (m_model->docxTemplate() && makeDocxSheet) {
            m_presentingSheet = true;
            // The factory must return a dialog allocated with new, because it is set to delete
            // itself on closing.
            QDialog* sheet = makeDocxSheet(m_model->docxTemplate(), this);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            connect(sheet, &QDialog::finished, this, [this](int) {
                m_presentingSheet = false;
                m_model->dismissDocxWorkspace();
            });
            sheet->open();
            return;
        }
        m_presentingSheet = true;
        const bool docx = m_model->sheetToShow() == WorkspaceWindowModel::Sheet::docxWorkspace;
        auto* dialog = new QDialog(this);
        dialog->setObjectName(docx ? QStringLiteral("docx-workspace")
                                   : QStringLiteral("visual-fields-workspace"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setWindowTitle(interfaceText(docx ? "DOCX Forms" : "Visual Fields"));
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(unavailable(docx ? "doc.text" : "rectangle.dashed.and.paperclip",
                                      docx ? "DOCX Forms" : "Visual Fields",
                                      interfaceKey("This workspace is not available yet."),
                                      dialog));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        // The Close button has the reject role, so it ends the dialog through reject() and
        // finished, the same path that the Escape key takes.
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(buttons);
        dialog->resize(420, 300);
        connect(dialog, &QDialog::finished, this, [this, docx](int) {
            m_presentingSheet = false;
            if (docx) {
                m_model->dismissDocxWorkspace();
            } else {
                m_model->dismissVisualFieldsWorkspace();
            }
        });
        dialog->open();
        return;
    }
    case WorkspaceWindowModel::Sheet::none:
        break;
    }
    // Reached only when the model asks for no sheet, since the other cases return.
    if (const auto offer = m_personal->pendingVisualTemplateOffer()) {
        m_presentingSheet = true;
        // The arguments fill the %@ marks in order, so an offer with 12 fields ends, in the
        // untranslated text, with "Template fields: 12".
        const QString message =
            interfaceFormat("%@\n\nTemplate fields: %@",
                            {toQString(offer->summary), QString::number(offer->fieldCount)});
        QPointer<FormsWorkspaceView> self(this);
        m_panels->askApplyVisualTemplate(window(), message, [self](bool apply) {
            if (!self) {
                return;
            }
            self->m_presentingSheet = false;
            // Every way of closing the alert leaves no offer behind.
            if (apply) {
                self->m_personal->applyPendingVisualTemplate();
            }
            // Asked again after applying: an offer still pending at this point, whether it was
            // refused or applying left it in place, is dismissed so that the same alert does not
            // return on the next render.
            if (self->m_personal->pendingVisualTemplateOffer()) {
                self->m_personal->dismissPendingVisualTemplate();
            }
            // Gives whatever waited behind the alert, such as an error message, its turn to
            // appear.
            self->render();
        });
        return;
    }
    if (const auto& error = m_model->errorMessage()) {
        m_presentingSheet = true;
        // Converted to its own string first, so the alert's text does not depend on the model
        // keeping the message.
        const QString message = interfaceText(*error);
        QPointer<FormsWorkspaceView> self(this);
        m_panels->showError(window(), message, [self] {
            if (self) {
                // As with the sheets, the flag goes down before the model is told, so a following
                // sheet or alert is not held back.
                self->m_presentingSheet = false;
                self->m_model->dismissError();
            }
        });
    }
}

} // namespace orvane::app
