/*
 * Holds what the main window shows and moves it from state to state as forms load. An open request
 * is dropped or answered with a sentence while m_isLoading is set; otherwise the flag goes up, a
 * loader runs, and its callback lowers the flag and stores either a load summary or a failure.
 * Closing the summary can lead on to a sheet. Changes end in changed(), which has the window read
 * the getters again, so a new setter must call it too. The loader callbacks capture this, so the
 * model has to outlive a running load.
 */
#include "app/workspace/WorkspaceWindowModel.h"

#include "app/common/InterfaceLocalization.h"

#include <algorithm>

namespace orvane::app {

WorkspaceWindowModel::WorkspaceWindowModel(PdfLoader loadPdf, DocxLoader loadDocx,
                                           PhotoLoader loadPhoto)
    : m_loadPdf(std::move(loadPdf)), m_loadDocx(std::move(loadDocx)),
      m_loadPhoto(std::move(loadPhoto))
{
}

std::string WorkspaceWindowModel::photoStatus(const VisualPhotoFormCanvas& canvas)
{
    // The newline goes in front of every warning but the first, so two warnings give two lines
    // with no trailing break. A canvas without warnings falls through to the plain sentence.
    std::string text;
    for (const auto warning : canvas.warnings) {
        if (!text.empty()) {
            text += '\n';
        }
        text += VisualPhotoQualityWarnings::message(warning);
    }
    return text.empty() ? interfaceKey("Opened photo form for Visual Fields.") : text;
}

void WorkspaceWindowModel::setPhotoFields(std::vector<VisualFormField> fields)
{
    m_photoFields = std::move(fields);
    changed();
}

void WorkspaceWindowModel::changed()
{
    // The hook is optional, and calling an empty std::function would throw.
    if (onChange) {
        onChange();
    }
}

// Several of these flags can be set together, and the order of the tests decides which sheet wins.
// After a photo opens, both the summary and the Visual Fields flag are set, so loadSummary is
// returned; once loadSummaryDone clears the summary, the next call returns visualFieldsWorkspace.
WorkspaceWindowModel::Sheet WorkspaceWindowModel::sheetToShow() const
{
    if (m_showingDocxWorkspace) {
        return Sheet::docxWorkspace;
    }
    // A photo asks for its summary and the editor at once; the summary comes first.
    if (m_loadSummary) {
        return Sheet::loadSummary;
    }
    if (m_showingVisualFieldsWorkspace) {
        return Sheet::visualFieldsWorkspace;
    }
    return Sheet::none;
}

void WorkspaceWindowModel::enterPersonal()
{
    m_mode = WorkspaceMode::personal;
    m_showingHome = false;
    changed();
}

void WorkspaceWindowModel::setBusinessRunInProgress(bool running)
{
    m_businessRunInProgress = running;
    changed();
}

void WorkspaceWindowModel::setBusinessTask(ProfessionalBatchTask task)
{
    m_businessTask = task;
    changed();
}

// Mode, task and cover all change before the single changed(), so the window never renders
// Business with the previous task.
void WorkspaceWindowModel::enterBusiness(ProfessionalBatchTask task)
{
    m_mode = WorkspaceMode::professional;
    m_businessTask = task;
    m_showingHome = false;
    changed();
}

void WorkspaceWindowModel::showHome()
{
    // A Business run keeps the user in its workspace. Nothing has moved, so there is no changed()
    // on this way out.
    if (blocksWorkspaceNavigation()) {
        return;
    }
    m_showingHome = true;
    changed();
}

// Leaves m_showingHome alone, unlike enterPersonal and enterBusiness, so it does not take the home
// cover away by itself.
void WorkspaceWindowModel::switchMode(WorkspaceMode mode)
{
    if (blocksWorkspaceNavigation()) {
        return;
    }
    m_mode = mode;
    changed();
}

void WorkspaceWindowModel::prepareOpenForm()
{
    m_mode = WorkspaceMode::personal;
    m_showingHome = false;
    changed();
}

// Only the PDF road asks about leaving the open form: a Word form is kept in m_docxTemplate and a
// photo in m_photoCanvas, beside it.
void WorkspaceWindowModel::openFile(const std::filesystem::path& file)
{
    if (m_isLoading) {
        return;
    }
    switch (openFormRoad(file)) {
    case OpenFormRoad::docx:
        // With no `done`, openDocx puts a failure into the window's error slot.
        openDocx(file, file.filename().string(), nullptr);
        return;
    case OpenFormRoad::photo:
        openPhoto(file);
        return;
    case OpenFormRoad::pdf:
        break;
    }
    // The path is captured by value because the answer may come after openFile has returned, when
    // the caller's reference may be gone.
    leaveForm([this, file](bool mayLeave) {
        if (mayLeave) {
            openPDF(file);
        }
    });
}

// With no hook set, the answer is given before this returns, so callers must be ready for both an
// immediate and a later call.
void WorkspaceWindowModel::leaveForm(std::function<void(bool mayLeave)> answered)
{
    if (confirmLeavingForm) {
        confirmLeavingForm(std::move(answered));
    } else {
        answered(true);
    }
}

void WorkspaceWindowModel::openPDF(const std::filesystem::path& file)
{
    // Another load may have started while the user was asked.
    if (m_isLoading) {
        return;
    }
    // Raised before the loader is called: a loader that answers at once lowers the flag again, and
    // setting it afterwards would leave the model loading for good.
    m_isLoading = true;
    changed();
    m_loadPdf(
        file,
        [this](FormLoadSummary summary) {
            m_isLoading = false;
            // The next Visual Fields sheet works on the PDF again.
            m_photoCanvas.reset();
            m_photoFields.clear();
            m_loadSummary = std::move(summary);
            changed();
        },
        [this](std::string sentence) {
            m_isLoading = false;
            m_errorMessage = std::move(sentence);
            changed();
        });
}

void WorkspaceWindowModel::openPhoto(const std::filesystem::path& file)
{
    if (!m_loadPhoto) {
        return;
    }
    m_isLoading = true;
    changed();
    // A photo that cannot be opened leaves the open PDF, its Visual Fields and any earlier photo
    // as they were.
    m_loadPhoto(
        file,
        [this](std::shared_ptr<const VisualPhotoFormCanvas> canvas) {
            m_isLoading = false;
            m_photoCanvas = std::move(canvas);
            m_photoFields.clear();
            // The canvas is read through the member because the parameter has just been moved from
            // and is null.
            const std::string status = photoStatus(*m_photoCanvas);
            m_loadSummary = FormLoadSummary::photo(m_photoCanvas->sourceName, status);
            m_showingVisualFieldsWorkspace = true;
            if (onPhotoStatus) {
                onPhotoStatus(status);
            }
            changed();
        },
        [this](std::string sentence) {
            m_isLoading = false;
            m_errorMessage = std::move(sentence);
            changed();
        });
}

void WorkspaceWindowModel::openDownloadedPDF(const std::filesystem::path& file, std::string title,
                                             std::function<void(std::optional<std::string>)> done)
{
    if (m_isLoading) {
        done(std::string(interfaceKey("Another form is still opening.")));
        return;
    }
    leaveForm([this, file, title = std::move(title), done](bool mayLeave) mutable {
        if (!mayLeave) {
            // The user kept the open form: nothing failed, and nothing opened.
            done(std::nullopt);
            return;
        }
        openDownloadedPDFNow(file, std::move(title), std::move(done));
    });
}

void WorkspaceWindowModel::openDownloadedPDFNow(
    const std::filesystem::path& file, std::string title,
    std::function<void(std::optional<std::string>)> done)
{
    // The confirmation may have let another load start. Where openPDF just returns, this one must
    // answer `done`, since its caller is waiting for an outcome.
    if (m_isLoading) {
        done(std::string(interfaceKey("Another form is still opening.")));
        return;
    }
    m_isLoading = true;
    changed();
    m_loadPdf(
        file,
        [this, title = std::move(title), done](FormLoadSummary summary) {
            m_isLoading = false;
            // The catalogue title replaces the name the loader gave, so it has to be set before
            // the summary is moved into the member.
            summary.sourceName = title;
            m_photoCanvas.reset();
            m_photoFields.clear();
            m_loadSummary = std::move(summary);
            changed();
            done(std::nullopt);
        },
        [this, done](std::string sentence) {
            // The error slot stays untouched, as `done` receives the sentence and setting both
            // could alert the user twice. The flag is lowered first, so `done` may start another
            // load.
            m_isLoading = false;
            changed();
            done(std::move(sentence));
        });
}

void WorkspaceWindowModel::openDownloadedDocx(const std::filesystem::path& file, std::string title,
                                              std::function<void(std::optional<std::string>)> done)
{
    if (m_isLoading) {
        done(std::string(interfaceKey("Another form is still opening.")));
        return;
    }
    // The summary's Done then opens the DOCX workspace, so the user sees both, one after the
    // other.
    openDocx(file, std::move(title), std::move(done));
}

void WorkspaceWindowModel::openDocx(const std::filesystem::path& file, std::string sourceName,
                                    std::function<void(std::optional<std::string>)> done)
{
    if (!m_loadDocx) {
        return;
    }
    m_isLoading = true;
    changed();
    m_loadDocx(
        file,
        [this, sourceName = std::move(sourceName),
         done](std::shared_ptr<const DocxFormTemplate> loaded) {
            m_isLoading = false;
            // The field count is taken before `loaded` is moved into m_docxTemplate below; in the
            // other order this would dereference null.
            m_loadSummary =
                FormLoadSummary::docx(sourceName, static_cast<std::int64_t>(loaded->fields.size()));
            m_docxTemplate = std::move(loaded);
            changed();
            if (done) {
                done(std::nullopt);
            }
        },
        [this, done](std::string sentence) {
            // The open PDF, photo and earlier DOCX form stay as they were.
            m_isLoading = false;
            // A failure goes to exactly one place: to `done` when a caller passed one, otherwise
            // to the error slot.
            if (done) {
                changed();
                done(std::move(sentence));
                return;
            }
            m_errorMessage = std::move(sentence);
            changed();
        });
}

void WorkspaceWindowModel::loadSummaryVisualFields()
{
    m_loadSummary.reset();
    m_showingVisualFieldsWorkspace = true;
    changed();
}

void WorkspaceWindowModel::loadSummaryDone()
{
    // The kind must be read before the reset empties the summary. Done on a Word form opens its
    // workspace; on a PDF it just closes the summary; on a photo it uncovers the Visual Fields
    // sheet requested when the photo opened.
    const bool wasDocx = m_loadSummary && m_loadSummary->kind == FormLoadSummary::Kind::docx;
    m_loadSummary.reset();
    if (wasDocx) {
        m_showingDocxWorkspace = true;
    }
    changed();
}

void WorkspaceWindowModel::dismissLoadSummary()
{
    // With no summary pending there is nothing to render, so the window is not notified.
    if (m_loadSummary) {
        m_loadSummary.reset();
        changed();
    }
}

void WorkspaceWindowModel::showVisualFieldsWorkspace()
{
    m_showingVisualFieldsWorkspace = true;
    changed();
}

void WorkspaceWindowModel::dismissDocxWorkspace()
{
    m_showingDocxWorkspace = false;
    changed();
}

void WorkspaceWindowModel::dismissVisualFieldsWorkspace()
{
    // The photo and its fields stay, so showing the sheet again resumes with them until another
    // photo or a PDF is loaded.
    m_showingVisualFieldsWorkspace = false;
    changed();
}

void WorkspaceWindowModel::dismissError()
{
    m_errorMessage.reset();
    changed();
}

void WorkspaceWindowModel::showError(std::string sentence)
{
    m_errorMessage = std::move(sentence);
    changed();
}

double WorkspaceWindowModel::paneWidth(double offeredWidth)
{
    // One point is taken off for the divider before halving: 1001 gives 500 a pane. At 721 the
    // half is exactly 360, and anything narrower, such as 601 with its half of 300, is raised to
    // 360, so the two panes then exceed the offered width.
    return std::max(minimumPaneWidth, (offeredWidth - 1) / 2);
}

} // namespace orvane::app
