#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "app/wizard/BusinessWizardRun.h"
#include "app/wizard/BusinessWizardWorker.h"

namespace orvane::app {

// What the wizard knows when its primary button asks for a run.
struct BusinessWizardRunRequest {
    std::optional<BusinessWizardTask> task;
    bool hasPDFTemplateWithFields = false;
    bool hasUsableTemplate = false;
    bool isGenerateReviewReady = false;
    std::optional<std::filesystem::path> forcedOutputDirectory;
    // The host's last check; throws orvane::Error to keep the run from starting.
    std::function<void()> validateBeforeRun;
    // The sentence that keeps a run from filling a template whose file changed since it was
    // mapped; none lets it start.
    std::function<std::optional<std::string>()> templateChangedOnDisk;
    // Copies what the run needs, on the GUI thread; the output file is filled in afterwards.
    std::function<BusinessWizardRunSnapshot()> snapshot;
};

// Puts a BusinessWizardRun on Qt: its workers on the global thread pool, its results back on this
// object's (the GUI) thread, and the wizard's folder panel.
class BusinessWizardRunController : public QObject {
    Q_OBJECT

  public:
    // Asks for a folder with the message and answers once the panel closes (none when it was
    // cancelled); no nested event loop runs meanwhile. Without one, only a forced folder runs.
    using Chosen = std::function<void(std::optional<std::filesystem::path>)>;
    using ChooseFolder = std::function<void(const QString& message, Chosen done)>;

    BusinessWizardRunController(std::shared_ptr<WebsiteExportRecoveryStore> store,
                                const FormOutputWriting& writer, QObject* parent = nullptr);
    ~BusinessWizardRunController() override;

    BusinessWizardRun& model() { return *m_model; }
    const BusinessWizardRun::State& state() const { return m_model->state(); }
    void setChooseFolder(ChooseFolder chooseFolder) { m_chooseFolder = std::move(chooseFolder); }

    // Checks, asks for the output folder and starts the run; never throws.
    void run(const BusinessWizardRunRequest& request);
    // Clears the last result, then run().
    void runAgain(const BusinessWizardRunRequest& request);
    // Asks for a folder and exports the prepared package into it.
    void resumePreparedExport(const WebsiteRecoverableExport& record);

  signals:
    void changed();
    // A failure sentence for the wizard's alert; the model's copy is cleared when it is sent.
    void errorRaised(const QString& message);

  private:
    void runInto(const BusinessWizardRunRequest& request, const std::filesystem::path& folder);
    // Shows the sentence of a template changed on disk; true when there is one.
    bool isTemplateChanged(const BusinessWizardRunRequest& request);

    // Outlives the run, whose posting functions call it; calls posted after both are gone are
    // dropped.
    std::unique_ptr<BusinessWizardWorker> m_worker;
    std::unique_ptr<BusinessWizardRun> m_model;
    ChooseFolder m_chooseFolder;
};

} // namespace orvane::app
