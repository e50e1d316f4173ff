/*
 * Joins the Business wizard to the template it fills, either a PDF held by the store or a DOCX
 * held here. A chosen file passes openTemplateFile, which loads a DOCX and asks leave to replace,
 * and then replaceTemplate, which makes the swap. Template changes and store changes both lead to
 * pushInputs, the one place that builds the wizard's inputs; there a set m_docx takes precedence
 * over the store. In the other direction, the wizard's host callbacks carry tasks, mappings and
 * run state to the window and the store.
 */
#include "app/workspace/BusinessWorkspace.h"

#include "app/common/ApplicationEvents.h"
#include "app/common/FormsWebsiteOutputWriter.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/wizard/BusinessWizardRunBinding.h"
#include "app/wizard/BusinessWizardSession.h"
#include "app/wizard/BusinessWizardView.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "app/workspace/WorkspaceWindowModel.h"
#include "core/batch/BatchMappingTemplateStore.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/docx/DocxFormEngine.h"

#include <QPointer>
#include <QWidget>

namespace orvane::app {

namespace {

// A null result is allowed: the constructor then hands the wizard an empty folder path instead of
// failing.
std::unique_ptr<TemporaryRoot> openTemporaryRoot(const XdgFolders& folders)
{
    try {
        return std::make_unique<TemporaryRoot>(TemporaryRoot::defaultBase(folders));
    } catch (const Error&) {
        // Imports that unpack a ZIP then report the folder they could not use.
        return nullptr;
    }
}

// The extension is lowercased first, so Form.DOCX counts as well.
bool isDocx(const std::filesystem::path& file)
{
    return Text::lowercased(file.extension().string()) == ".docx";
}

} // namespace

BusinessWorkspace::BusinessWorkspace(std::unique_ptr<FormWorkspaceStoreBridge> store,
                                     WorkspaceWindowModel& window,
                                     std::unique_ptr<WindowPanels> panels,
                                     const XdgFolders& folders, QWidget* parent)
    : QObject(parent), m_store(std::move(store)), m_window(window),
      m_session(std::make_unique<BusinessWizardSession>()),
      m_temporaryRoot(openTemporaryRoot(folders))
{
    // The raw pointer is taken before panels moves into the view below. From then on the view
    // decides how long the object lives, so m_panels must not be used once the view is gone.
    m_panels = panels.get();
    std::filesystem::path temporaryFolder;
    if (m_temporaryRoot) {
        try {
            // Each workspace gets a folder of its own under the root; if that cannot be made, the
            // root itself serves.
            temporaryFolder = m_temporaryRoot->makeFolder("business-");
        } catch (const Error&) {
            temporaryFolder = m_temporaryRoot->path();
        }
    }
    BusinessWizardHost host;
    host.onOpenTemplate = [this] { openTemplate(); };
    host.onConfigureVisualFields = [this] { m_window.showVisualFieldsWorkspace(); };
    host.onMappingsChanged = [this](const std::vector<BatchFieldMapping>& mappings) {
        // During a load the store may be about to change forms, so mappings reported then are
        // dropped rather than written to it.
        if (!m_store->isLoading()) {
            m_store->store().replaceBatchMappings(mappings, "Saved batch field mapping.");
        }
    };
    host.onTaskChanged = [this](BusinessWizardTask task) {
        m_window.setBusinessTask(task == BusinessWizardTask::recover
                                     ? ProfessionalBatchTask::recover
                                     : ProfessionalBatchTask::generate);
        emit changed();
    };
    host.onRunStateChanged = [this](bool running) {
        m_window.setBusinessRunInProgress(running);
        ApplicationEvents::shared().setBusinessRunInProgress(running);
        emit changed();
    };
    m_view = new BusinessWizardView(
        *m_session, std::move(host), BusinessWizardWorker::threadPool(), std::move(panels),
        BatchMappingTemplateStore::defaultStorageURL(folders), temporaryFolder, parent);
    // The run step, dry run, recovery review and help sheet; the view owns it.
    new BusinessWizardRunBinding(
        *m_view,
        std::make_shared<WebsiteExportRecoveryStore>(folders.deskDataFolder() / "Export Jobs"),
        FormsWebsiteOutputWriter::shared());
    connect(m_store.get(), &FormWorkspaceStoreBridge::changed, this, [this] { pushInputs(); });
    // Called once by hand, as the store's present state has sent no signal here. It uses m_view,
    // so it must come after the view is made.
    pushInputs();
}

// Defaulted here because the header only forward-declares some types held in unique_ptr, and
// deleting them needs their full definitions.
BusinessWorkspace::~BusinessWorkspace() = default;

bool BusinessWorkspace::hasTemplate() const
{
    return m_docx != nullptr || m_store->document() != nullptr;
}

std::string BusinessWorkspace::templateName() const
{
    if (m_docx) {
        return m_docx->sourceURL.filename().string();
    }
    const auto& url = m_store->sourceURL();
    return url ? url->filename().string() : std::string();
}

std::shared_ptr<const PdfDocument> BusinessWorkspace::visualFieldsDocument() const
{
    return m_docx ? nullptr : m_store->sharedDocument();
}

void BusinessWorkspace::setVisualFields(std::vector<VisualFormField> fields)
{
    m_visualFields = std::move(fields);
    pushInputs();
}

void BusinessWorkspace::openTemplate()
{
    if (m_store->isLoading()) {
        return;
    }
    QPointer<BusinessWorkspace> self(this);
    m_panels->chooseToOpen(
        m_view->window(),
        {interfaceText("Open a PDF or DOCX template for Business batch workflows"),
         {interfaceText("PDF and DOCX templates") + QStringLiteral(" (*.pdf *.PDF *.docx *.DOCX)"),
          interfaceText("All files") + QStringLiteral(" (*)")},
         false,
         QStringLiteral("business-template-panel")},
        [self](std::optional<std::filesystem::path> file) {
            if (self && file) {
                self->openTemplateFile(*file);
            }
        });
}

// A DOCX is read and parsed before anyone is asked or anything replaced, so a broken file shows
// its error and leaves the open template as it was. A PDF goes on as a path, and its errors come
// from the store's load.
void BusinessWorkspace::openTemplateFile(const std::filesystem::path& file)
{
    if (m_store->isLoading()) {
        return;
    }
    std::shared_ptr<const DocxFormTemplate> docx;
    std::optional<std::string> fingerprint;
    if (isDocx(file)) {
        try {
            // Read once: the fingerprint names the very bytes the runs fill.
            const std::string bytes = FileIO::readFile(file);
            docx = std::make_shared<const DocxFormTemplate>(DocxFormEngine::load(bytes, file));
            fingerprint = BusinessPackageArchive::templateFingerprint(bytes);
        } catch (const Error& error) {
            m_window.showError(error.what());
            return;
        }
    }
    if (!confirmLeavingTemplate) {
        replaceTemplate(file, std::move(docx), std::move(fingerprint));
        return;
    }
    QPointer<BusinessWorkspace> self(this);
    confirmLeavingTemplate([self, file, docx = std::move(docx),
                            fingerprint = std::move(fingerprint)](bool mayLeave) mutable {
        // The answer may come later, when the workspace is gone or another load is under way, so
        // both are checked again. The captures are moved out, which is why the answer may be given
        // only once.
        if (self && mayLeave && !self->m_store->isLoading()) {
            self->replaceTemplate(file, std::move(docx), std::move(fingerprint));
        }
    });
}

void BusinessWorkspace::replaceTemplate(const std::filesystem::path& file,
                                        std::shared_ptr<const DocxFormTemplate> docx,
                                        std::optional<std::string> docxFingerprint)
{
    if (docx) {
        // Set before unload, so a push that unload sets off already describes the DOCX rather than
        // an empty workspace.
        m_docx = std::move(docx);
        m_docxFingerprint = std::move(docxFingerprint);
        m_visualFields.clear();
        // The store refreshes its copies, which pushes the new inputs.
        m_store->store().unload("Opened a DOCX template for Business batch generation.");
        pushInputs();
        return;
    }
    QPointer<BusinessWorkspace> self(this);
    m_store->load(
        file,
        [self](const FormLoadSummary&) {
            if (self) {
                // The DOCX gives way only once the PDF has loaded; a failed load reports its error
                // and leaves the DOCX and its fingerprint in place.
                self->m_docx.reset();
                self->m_visualFields = self->m_store->effectiveVisualFields();
                self->pushInputs();
            }
        },
        [self](const std::string& sentence) {
            if (self) {
                self->m_window.showError(sentence);
            }
        });
}

void BusinessWorkspace::pushInputs()
{
    // Every call starts from fresh inputs, so nothing of a former template lingers. With a DOCX
    // the PDF parts keep their defaults.
    BusinessWizardInputs in;
    if (!m_docx) {
        in.document = m_store->sharedDocument();
        const auto fields = m_store->fields();
        in.fields.assign(fields.begin(), fields.end());
        in.widgets = m_store->widgets();
        in.formID = m_store->formID();
        for (const auto& [id, context] : m_store->store().fieldContexts()) {
            if (!context.printedLabel.empty()) {
                in.printedLabels.emplace(id, context.printedLabel);
            }
        }
        in.curatedTemplate = m_store->store().curatedTemplate();
        in.curatedCatalogue = m_store->store().curatedCatalogue();
        in.templateURL = m_store->sourceURL();
        in.visualFields = m_visualFields;
        // Fingerprints a document once, though this runs on every store change. The weak pointer
        // does not keep a closed document alive and then locks to null, so a new document at the
        // same address is not mistaken for the old one.
        if (in.document && in.document != m_fingerprintedDocument.lock()) {
            m_fingerprintedDocument = in.document;
            m_documentFingerprint =
                BusinessPackageArchive::templateFingerprint(in.document->bytes());
        }
        // Without a document the cached fingerprint may belong to a closed one, so it is not sent.
        if (in.document) {
            in.templateFingerprint = m_documentFingerprint;
        }
    } else {
        in.templateFingerprint = m_docxFingerprint;
    }
    in.sourceName =
        in.templateURL ? in.templateURL->filename().string() : interfaceKey("Open PDF Template");
    in.docxTemplate = m_docx;
    m_view->model().setInputs(std::move(in));
    emit changed();
}

} // namespace orvane::app
