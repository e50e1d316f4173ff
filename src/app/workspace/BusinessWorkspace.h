#pragma once

#include "core/common/Paths.h"
#include "core/common/TemporaryRoot.h"
#include "core/docx/DocxFormTemplate.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

class QWidget;

namespace orvane::app {

class BusinessWizardPanels;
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
                      std::unique_ptr<BusinessWizardPanels> panels, const XdgFolders& folders,
                      QWidget* parent);
    ~BusinessWorkspace() override;

    BusinessWizardView* view() const { return m_view; }
    BusinessWizardSession& session() { return *m_session; }
    bool hasTemplate() const;
    // The template's file name; empty without one.
    std::string templateName() const;

    // The open panel for one PDF or DOCX file, then the chosen file's road.
    void openTemplate();
    // DOCX files go to the DOCX engine, anything else to the Business store (off the GUI thread).
    void openTemplateFile(const std::filesystem::path& file);

  signals:
    void changed();

  private:
    void pushInputs();

    std::unique_ptr<FormWorkspaceStoreBridge> m_store;
    WorkspaceWindowModel& m_window;
    std::unique_ptr<BusinessWizardSession> m_session;
    std::shared_ptr<const DocxFormTemplate> m_docx;
    std::unique_ptr<TemporaryRoot> m_temporaryRoot;
    BusinessWizardView* m_view = nullptr;
    BusinessWizardPanels* m_panels = nullptr;
};

} // namespace orvane::app
