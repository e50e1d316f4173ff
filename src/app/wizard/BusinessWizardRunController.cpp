#include "app/wizard/BusinessWizardRunController.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessWizardOutputFile.h"
#include "core/common/Error.h"

namespace orvane::app {

namespace {

std::string localize(const std::string& key, const std::vector<std::string>& args)
{
    QStringList arguments;
    for (const std::string& argument : args) {
        arguments << QString::fromStdString(argument);
    }
    const QString text =
        args.empty() ? InterfaceLocalization::string(QString::fromStdString(key))
                     : InterfaceLocalization::format(QString::fromStdString(key), arguments);
    return text.toStdString();
}

} // namespace

BusinessWizardRunController::BusinessWizardRunController(
    std::shared_ptr<WebsiteExportRecoveryStore> store, const FormOutputWriting& writer,
    QObject* parent)
    : QObject(parent)
{
    BusinessWizardRun::Environment environment;
    environment.store = std::move(store);
    environment.writer = &writer;
    environment.background = [](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work));
    };
    // Queued to this object: a call that arrives after it is gone is dropped by Qt.
    environment.main =
        [self = QPointer<BusinessWizardRunController>(this)](std::function<void()> call) {
            if (self) {
                QMetaObject::invokeMethod(self.data(), std::move(call), Qt::QueuedConnection);
            }
        };
    environment.localize = &localize;
    m_model = std::make_unique<BusinessWizardRun>(std::move(environment));
    // The state is told first, so whoever shows the failure sees the run already settled.
    m_model->onChanged = [this] {
        emit changed();
        if (const auto message = m_model->state().errorMessage) {
            m_model->setErrorMessage(std::nullopt);
            emit errorRaised(QString::fromStdString(*message));
        }
    };
}

BusinessWizardRunController::~BusinessWizardRunController() = default;

void BusinessWizardRunController::run(const BusinessWizardRunRequest& request)
{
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
    if (request.forcedOutputDirectory) {
        runInto(request, *request.forcedOutputDirectory);
        return;
    }
    if (!m_chooseFolder) {
        return;
    }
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
    if (m_model->state().isRunning) {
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
    snapshot.task = *request.task;
    snapshot.outputFile = BusinessWizardOutputFile::availableOutputURL(
        folder, *request.task == BusinessWizardTask::recover
                    ? BusinessWizardOutputFile::recoveredDataName
                    : BusinessWizardOutputFile::generatedFormsName);
    m_model->start(std::move(snapshot));
}

void BusinessWizardRunController::runAgain(const BusinessWizardRunRequest& request)
{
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
