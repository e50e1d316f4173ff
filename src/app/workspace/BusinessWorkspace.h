#pragma once

#include "core/common/Paths.h"
#include "core/common/TemporaryRoot.h"
#include "core/docx/DocxFormTemplate.h"
#include "core/visualfields/VisualFormField.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace orvane {
class PdfDocument;
}

namespace orvane::app {

class WindowPanels;
class BusinessWizardSession;
class BusinessWizardView;
class FormWorkspaceStoreBridge;
class WorkspaceWindowModel;

// The Business mode of the window: the Business template's store, a DOCX template, the wizard's
// one session and the wizard itself, wired to the window model (task, run state, errors).
class BusinessWorkspace : public QObject {
    Q_OBJECT

  public:
    BusinessWorkspace(std::unique_ptr<FormWorkspaceStoreBridge> store, WorkspaceWindowModel& window,
                      std::unique_ptr<WindowPanels> panels, const XdgFolders& folders,
                      QWidget* parent);
    ~BusinessWorkspace() override;

    BusinessWizardView* view() const { return m_view; }
    BusinessWizardSession& session() { return *m_session; }
    bool hasTemplate() const;
    // The template's file name; empty without one.
    std::string templateName() const;
    // The PDF template the Visual Fields editor works on; none with a DOCX template or none.
    std::shared_ptr<const PdfDocument> visualFieldsDocument() const;
    // The template's Visual Fields: the PDF template's own when it opens, then the editor's.
    const std::vector<VisualFormField>& visualFields() const { return m_visualFields; }
    void setVisualFields(std::vector<VisualFormField> fields);

    // The open panel for one PDF or DOCX file, then the chosen file's road.
    void openTemplate();
    // DOCX files go to the DOCX engine, anything else to the Business store (off the GUI thread).
    // Asks first when the open template has changes only in memory (see confirmLeavingTemplate).
    void openTemplateFile(const std::filesystem::path& file);

    // Asked before another template takes the open one's place; calls `answered` once with
    // whether it may go. None: it goes.
    std::function<void(std::function<void(bool mayLeave)> answered)> confirmLeavingTemplate;

  signals:
    void changed();

  private:
    void pushInputs();
    void replaceTemplate(const std::filesystem::path& file,
                         std::shared_ptr<const DocxFormTemplate> docx,
                         std::optional<std::string> docxFingerprint);

    std::unique_ptr<FormWorkspaceStoreBridge> m_store;
    WorkspaceWindowModel& m_window;
    std::unique_ptr<BusinessWizardSession> m_session;
    std::shared_ptr<const DocxFormTemplate> m_docx;
    // "sha256:…" of the bytes each template was opened from; the PDF's is made once per
    // document.
    std::optional<std::string> m_docxFingerprint;
    std::weak_ptr<const PdfDocument> m_fingerprintedDocument;
    std::optional<std::string> m_documentFingerprint;
    std::vector<VisualFormField> m_visualFields;
    std::unique_ptr<TemporaryRoot> m_temporaryRoot;
    BusinessWizardView* m_view = nullptr;
    WindowPanels* m_panels = nullptr;
};

} // namespace orvane::app
