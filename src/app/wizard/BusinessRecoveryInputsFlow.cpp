#include "app/wizard/BusinessRecoveryInputsFlow.h"

#include <system_error>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessRecoveryReview.h"
#include "core/common/Error.h"

namespace orvane::app {

namespace {

QString localizedCompatibility(const BusinessRecoveryReview::Compatibility& compatibility)
{
    QStringList arguments;
    for (const std::string& argument : compatibility.arguments) {
        arguments << QString::fromStdString(argument);
    }
    const QString key = QString::fromStdString(compatibility.message);
    const QString sentence = arguments.isEmpty() ? interfaceLocalized(key)
                                                 : InterfaceLocalization::format(key, arguments);
    return compatibility.detail.empty()
               ? sentence
               : sentence + QLatin1Char(' ') + QString::fromStdString(compatibility.detail);
}

void removeFolders(const std::vector<std::filesystem::path>& folders)
{
    for (const auto& folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace

BusinessRecoveryInputsFlow::BusinessRecoveryInputsFlow(QObject* parent) : QObject(parent) {}

BusinessRecoveryInputsFlow::~BusinessRecoveryInputsFlow()
{
    if (m_cancelled) {
        m_cancelled->store(true);
    }
}

void BusinessRecoveryInputsFlow::cancel()
{
    if (m_cancelled) {
        m_cancelled->store(true);
    }
}

void BusinessRecoveryInputsFlow::choose(std::vector<std::filesystem::path> chosen,
                                        std::vector<PDFFormField> fields,
                                        std::optional<std::string> formID,
                                        std::filesystem::path temporaryFolder)
{
    if (m_busy || chosen.empty()) {
        return;
    }
    m_busy = true;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    emit busyChanged(true);
    QPointer<BusinessRecoveryInputsFlow> self(this);
    QThreadPool::globalInstance()->start([self, cancelled = m_cancelled, chosen = std::move(chosen),
                                          fields = std::move(fields), formID = std::move(formID),
                                          temporaryFolder = std::move(temporaryFolder)] {
        const auto deliver = [self](std::function<void(BusinessRecoveryInputsFlow&)> call) {
            QMetaObject::invokeMethod(
                qApp,
                [self, call = std::move(call)] {
                    if (self) {
                        call(*self);
                    }
                },
                Qt::QueuedConnection);
        };
        const auto shouldCancel = [&] { return cancelled->load(); };
        const auto finish = [&](std::function<void(BusinessRecoveryInputsFlow&)> then) {
            deliver([then = std::move(then)](BusinessRecoveryInputsFlow& flow) {
                flow.m_busy = false;
                emit flow.busyChanged(false);
                then(flow);
            });
        };
        BusinessRecoveryReview::Gathered gathered;
        try {
            gathered = BusinessRecoveryReview::gather(chosen, temporaryFolder);
        } catch (const std::exception& error) {
            const QString message = QString::fromStdString(error.what());
            finish([message](BusinessRecoveryInputsFlow& flow) { emit flow.failed(message); });
            return;
        }
        if (gathered.pdfURLs.empty() || shouldCancel()) {
            removeFolders(gathered.temporaryRoots);
            finish([](BusinessRecoveryInputsFlow&) {});
            return;
        }
        const auto total = static_cast<qint64>(gathered.pdfURLs.size());
        const auto progress = [&](std::int64_t done, std::int64_t) {
            deliver([done, total](BusinessRecoveryInputsFlow& flow) {
                emit flow.progressed(done, total);
            });
        };
        BusinessRecoveryChoice choice;
        const auto compatibility = BusinessRecoveryReview::evaluateRecoveryCompatibility(
            fields, gathered.pdfURLs, shouldCancel, progress);
        choice.matchesTemplate = compatibility.matchesTemplate;
        choice.compatibilityMessage = localizedCompatibility(compatibility);
        if (choice.matchesTemplate && !shouldCancel()) {
            try {
                choice.recovery =
                    BusinessRecoveryReview::preview(gathered.pdfURLs, formID, shouldCancel, {});
            } catch (const Error& error) {
                choice.previewError = QString::fromStdString(error.what());
            }
        }
        if (shouldCancel()) {
            removeFolders(gathered.temporaryRoots);
            finish([](BusinessRecoveryInputsFlow&) {});
            return;
        }
        choice.pdfURLs = std::move(gathered.pdfURLs);
        choice.temporaryRoots = std::move(gathered.temporaryRoots);
        finish([choice = std::move(choice)](BusinessRecoveryInputsFlow& flow) {
            emit flow.chosen(choice);
        });
    });
}

} // namespace orvane::app
