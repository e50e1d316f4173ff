/*
 * Takes a request from the wizard through its checks to a started run. run() refuses a request
 * that has no task, is blocked or has a changed template, then gets a folder, forced or from the
 * panel, and runInto() repeats the template check, calls the host's check and hands the model a
 * snapshot. The model reports back through onChanged, which becomes the changed and errorRaised
 * signals. Refusals take that same route: they are set as the model's error message rather than
 * thrown.
 */
#include "app/wizard/BusinessWizardRunController.h"

#include <QPointer>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessWizardOutputFile.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "core/common/Error.h"

namespace orvane::app {

namespace {

std::string localize(const std::string& key, const std::vector<std::string>& args)
{
    QStringList arguments;
    for (const std::string& argument : args) {
        arguments << toQString(argument);
    }
    const QString text = args.empty() ? InterfaceLocalization::string(toQString(key))
                                      : InterfaceLocalization::format(toQString(key), arguments);
    return toStdString(text);
}

} // namespace

BusinessWizardRunController::BusinessWizardRunController(
    std::shared_ptr<WebsiteExportRecoveryStore> store, const FormOutputWriting& writer,
    QObject* parent)
    : QObject(parent), m_worker(BusinessWizardWorker::threadPool())
{
    BusinessWizardRun::Environment environment;
    environment.store = std::move(store);
    // Only the address is kept, so the writer must outlive this controller and its run.
    environment.writer = &writer;
    // A call that arrives after this controller (and so its worker) is gone is dropped.
    environment.background = m_worker->backgroundPoster();
    environment.main = m_worker->mainPoster();
    environment.localize = &localize;
    m_model = std::make_unique<BusinessWizardRun>(std::move(environment));
    // The state is told first, so whoever shows the failure sees the run already settled.
    m_model->onChanged = [this] {
        emit changed();
        // The sentence is copied and cleared before it is sent, so a further change made by a slot
        // doesn't raise the same one twice.
        if (const auto message = m_model->state().errorMessage) {
            m_model->setErrorMessage(std::nullopt);
            emit errorRaised(toQString(*message));
        }
    };
}

BusinessWizardRunController::~BusinessWizardRunController() = default;

bool BusinessWizardRunController::isTemplateChanged(const BusinessWizardRunRequest& request)
{
    // A request without this callback counts as unchanged.
    if (!request.templateChangedOnDisk) {
        return false;
    }
    const auto sentence = request.templateChangedOnDisk();
    if (sentence) {
        m_model->setErrorMessage(*sentence);
    }
    return sentence.has_value();
}

void BusinessWizardRunController::run(const BusinessWizardRunRequest& request)
{
    // The dereferences of the task below and in runInto() rely on this check.
    if (!request.task) {
        return;
    }
    if (const auto blocked = BusinessWizardRun::blockingError(
            *request.task, request.hasPDFTemplateWithFields, request.hasUsableTemplate,
            request.isGenerateReviewReady)) {
        // The alert looks the sentence up when it shows it.
        m_model->setErrorMessage(localize(*blocked, {}));
        return;
    }
    if (isTemplateChanged(request)) {
        return;
    }
    // A forced folder skips the panel, so it works even when no folder chooser is set.
    if (request.forcedOutputDirectory) {
        runInto(request, *request.forcedOutputDirectory);
        return;
    }
    if (!m_chooseFolder) {
        return;
    }
    // The panel answers later, when this object may be gone and the caller's request out of scope:
    // hence the guarded pointer and the copied request. A cancelled panel gives no folder and ends
    // quietly.
    QPointer<BusinessWizardRunController> self(this);
    m_chooseFolder(interfaceLocalized(QStringLiteral("Choose an output folder")),
                   [self, request](std::optional<std::filesystem::path> folder) {
                       if (self && folder) {
                           self->runInto(request, *folder);
                       }
                   });
}

void BusinessWizardRunController::runInto(const BusinessWizardRunRequest& request,
                                          const std::filesystem::path& folder)
{
    // Checked here rather than in run(), because another run may have started while the panel was
    // open.
    if (m_model->state().isRunning) {
        return;
    }
    // Asked again: the file may have changed while the folder panel was open.
    if (isTemplateChanged(request)) {
        return;
    }
    if (request.validateBeforeRun) {
        try {
            request.validateBeforeRun();
        } catch (const std::exception& error) {
            m_model->setErrorMessage(error.what());
            return;
        }
    }
    BusinessWizardRunSnapshot snapshot =
        request.snapshot ? request.snapshot() : BusinessWizardRunSnapshot{};
    // Task and output file are set after the snapshot is made, so they replace whatever the
    // callback put there.
    snapshot.task = *request.task;
    snapshot.outputFile = BusinessWizardOutputFile::availableOutputURL(
        folder, *request.task == BusinessWizardTask::recover
                    ? BusinessWizardOutputFile::recoveredDataName
                    : BusinessWizardOutputFile::generatedFormsName);
    m_model->start(std::move(snapshot));
}

void BusinessWizardRunController::runAgain(const BusinessWizardRunRequest& request)
{
    // The old result goes first and stays gone even if the new run is blocked or its folder panel
    // cancelled.
    m_model->clearResult();
    run(request);
}

void BusinessWizardRunController::resumePreparedExport(const WebsiteRecoverableExport& record)
{
    if (m_model->state().isRunning || !m_chooseFolder) {
        return;
    }
    QPointer<BusinessWizardRunController> self(this);
    m_chooseFolder(
        interfaceLocalized(QStringLiteral("Choose an output folder for the prepared package")),
        [self, record](std::optional<std::filesystem::path> folder) {
            if (self && folder) {
                self->m_model->resumePreparedExport(record, *folder);
            }
        });
}

} // namespace orvane::app
