#pragma once

#include "app/workspace/FormLoadSummary.h"
#include "app/workspace/OpenFormRouting.h"
#include "app/workspace/WorkspaceMode.h"
#include "core/docx/DocxFormTemplate.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualPhotoFormEngine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

// The presentation state of the main window's content and the rules that change it: home cover
// or workspace, the mode, the one error slot, the pending load summary and the opening of forms.
// Plain C++: the window renders it and forwards the user's actions.
class WorkspaceWindowModel {
  public:
    // The sheets this model asks for; the window shows one at a time.
    enum class Sheet { none, docxWorkspace, visualFieldsWorkspace, loadSummary };

    // Loads a PDF into the Personal store, possibly on a worker: `done` is called later on the
    // window's thread with the summary of the opened form, or with the failure's sentence (the
    // store then still holds its previous form).
    using PdfLoader = std::function<void(const std::filesystem::path& file,
                                         std::function<void(FormLoadSummary)> loaded,
                                         std::function<void(std::string)> failed)>;

    // Reads a Word form, possibly on a worker, with the same promise as the PDF loader; the
    // Personal store is never touched.
    using DocxLoader =
        std::function<void(const std::filesystem::path& file,
                           std::function<void(std::shared_ptr<const DocxFormTemplate>)> loaded,
                           std::function<void(std::string)> failed)>;

    // Opens a photo or scan as a one-page canvas, possibly on a worker, the same way.
    using PhotoLoader =
        std::function<void(const std::filesystem::path& file,
                           std::function<void(std::shared_ptr<const VisualPhotoFormCanvas>)> loaded,
                           std::function<void(std::string)> failed)>;

    static constexpr double minimumPaneWidth = 360;

    explicit WorkspaceWindowModel(PdfLoader loadPdf, DocxLoader loadDocx = {},
                                  PhotoLoader loadPhoto = {});

    WorkspaceMode mode() const { return m_mode; }
    bool isShowingHome() const { return m_showingHome; }
    ProfessionalBatchTask businessTask() const { return m_businessTask; }
    bool isBusinessRunInProgress() const { return m_businessRunInProgress; }
    bool blocksWorkspaceNavigation() const
    {
        return m_mode == WorkspaceMode::professional && m_businessRunInProgress;
    }
    bool isLoading() const { return m_isLoading; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const std::optional<FormLoadSummary>& loadSummary() const { return m_loadSummary; }
    bool isShowingDocxWorkspace() const { return m_showingDocxWorkspace; }
    // The most recently opened Word form, kept until the next one replaces it.
    const std::shared_ptr<const DocxFormTemplate>& docxTemplate() const { return m_docxTemplate; }
    bool isShowingVisualFieldsWorkspace() const { return m_showingVisualFieldsWorkspace; }
    // The first sheet to show now, in the window's fixed order.
    Sheet sheetToShow() const;
    // The photo the Visual Fields editor works on instead of the open PDF, and its fields.
    const std::shared_ptr<const VisualPhotoFormCanvas>& photoCanvas() const
    {
        return m_photoCanvas;
    }
    const std::vector<VisualFormField>& photoFields() const { return m_photoFields; }
    void setPhotoFields(std::vector<VisualFormField> fields);
    // The status line after a photo opened: its quality warnings, one a line, or the sentence
    // that it opened.
    static std::string photoStatus(const VisualPhotoFormCanvas& canvas);

    // Home cover actions and the mode bar.
    void enterPersonal();
    void enterBusiness(ProfessionalBatchTask task);
    void showHome();
    void switchMode(WorkspaceMode mode);
    void setBusinessRunInProgress(bool running);
    // The Business wizard's chosen task, for the status bar.
    void setBusinessTask(ProfessionalBatchTask task);

    // "Open Form...": leaves the cover for the Personal workspace, then the open panel may run.
    void prepareOpenForm();
    // Routes a chosen file; nothing happens while another form is still loading.
    void openFile(const std::filesystem::path& file);
    // An official form fetched from the catalogue: the load summary names it by its title, and a
    // failure goes to `done` (which words the alert) instead of the window's error alert.
    void openDownloadedPDF(const std::filesystem::path& file, std::string title,
                           std::function<void(std::optional<std::string>)> done);
    void openDownloadedDocx(const std::filesystem::path& file, std::string title,
                            std::function<void(std::optional<std::string>)> done);

    // Load summary actions: each clears the summary first.
    void loadSummaryVisualFields();
    void loadSummaryDone();
    // Drops the summary without acting on it (a new official form was confirmed or cancelled).
    void dismissLoadSummary();
    void showVisualFieldsWorkspace();
    void dismissDocxWorkspace();
    void dismissVisualFieldsWorkspace();
    void dismissError();
    void showError(std::string sentence);

    // Both panes share the offered width evenly beside a 1-point divider, never below 360.
    static double paneWidth(double offeredWidth);

    // Called after every change the window must render.
    std::function<void()> onChange;
    // Asked before a PDF takes the open Personal form's place; calls `answered` once, with
    // whether the form may go (at once, or after the user's answer). None: the form goes.
    std::function<void(std::function<void(bool mayLeave)> answered)> confirmLeavingForm;
    // A photo opened: the Personal store's status line shows this, its Visual Fields untouched.
    std::function<void(const std::string&)> onPhotoStatus;

  private:
    void changed();
    // Calls `answered` once with whether the open Personal form may go.
    void leaveForm(std::function<void(bool mayLeave)> answered);
    void openPDF(const std::filesystem::path& file);
    void openDownloadedPDFNow(const std::filesystem::path& file, std::string title,
                              std::function<void(std::optional<std::string>)> done);
    void openDocx(const std::filesystem::path& file, std::string sourceName,
                  std::function<void(std::optional<std::string>)> done);
    void openPhoto(const std::filesystem::path& file);

    PdfLoader m_loadPdf;
    DocxLoader m_loadDocx;
    PhotoLoader m_loadPhoto;
    std::shared_ptr<const VisualPhotoFormCanvas> m_photoCanvas;
    std::vector<VisualFormField> m_photoFields;
    WorkspaceMode m_mode = WorkspaceMode::personal;
    bool m_showingHome = true;
    ProfessionalBatchTask m_businessTask = ProfessionalBatchTask::generate;
    bool m_businessRunInProgress = false;
    bool m_isLoading = false;
    std::optional<std::string> m_errorMessage;
    std::optional<FormLoadSummary> m_loadSummary;
    bool m_showingDocxWorkspace = false;
    std::shared_ptr<const DocxFormTemplate> m_docxTemplate;
    bool m_showingVisualFieldsWorkspace = false;
};

} // namespace orvane::app
