/*
 * Takes a choice of completed PDFs through gathering, the template check and the preview recovery
 * in one worker job, and reports the outcome by signals. `choose` marks the flow busy and starts
 * the job. The job returns a continuation wrapped by `finish`, which clears the busy state before
 * it emits `chosen` or `failed`, or ends quietly. The job and the flow share only a cancel flag,
 * and the continuations reach the flow through a guarded pointer, so the flow may be destroyed
 * while the job still runs.
 */
#include "app/wizard/BusinessRecoveryInputsFlow.h"

#include <system_error>

#include <QPointer>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessRecoveryReview.h"
#include "app/wizard/BusinessWizardProgressReporter.h"
#include "core/common/Error.h"
#include "core/common/Text.h"

namespace orvane::app {

namespace {

// The sentence is looked up in the interface language, while the file names in `detail` are
// appended as they are. With a.pdf and b.pdf unopened and b.pdf locked, the English text ends in
// "(a.pdf, b.pdf) Locked with a password: b.pdf."
QString localizedCompatibility(const BusinessRecoveryReview::Compatibility& compatibility)
{
    QStringList arguments;
    for (const std::string& argument : compatibility.arguments) {
        arguments << toQString(argument);
    }
    const QString key = toQString(compatibility.message);
    const QString sentence = arguments.isEmpty() ? interfaceLocalized(key)
                                                 : InterfaceLocalization::format(key, arguments);
    // Locked names are a subset of the names in `detail`, so an empty detail leaves no locked
    // sentence to add.
    if (compatibility.detail.empty()) {
        return sentence;
    }
    QString text = sentence + QLatin1Char(' ') + toQString(compatibility.detail);
    if (!compatibility.lockedNames.empty()) {
        text +=
            QLatin1Char(' ') + InterfaceLocalization::format(
                                   toQString(std::string(BusinessRecoveryReview::lockedSentence)),
                                   {toQString(Text::join(compatibility.lockedNames, ", "))});
    }
    return text;
}

// A folder that cannot be deleted is passed over, and the rest are still tried.
void removeFolders(const std::vector<std::filesystem::path>& folders)
{
    for (const auto& folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace

BusinessRecoveryInputsFlow::BusinessRecoveryInputsFlow(BusinessWizardWorker& worker,
                                                       QObject* parent)
    : QObject(parent), m_worker(worker)
{
}

BusinessRecoveryInputsFlow::~BusinessRecoveryInputsFlow()
{
    // Only asks the job to stop and does not wait for it: the job holds its own reference to the
    // flag and can read it after the flow is gone.
    if (m_cancelled) {
        m_cancelled->store(true);
    }
}

void BusinessRecoveryInputsFlow::cancel()
{
    // No flag exists before the first `choose`. The flow stays busy after this call until the job
    // notices the flag and its continuation runs.
    if (m_cancelled) {
        m_cancelled->store(true);
    }
}

void BusinessRecoveryInputsFlow::choose(
    std::vector<std::filesystem::path> chosen, std::vector<PDFFormField> fields,
    std::optional<std::string> formID,
    std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue,
    std::filesystem::path temporaryFolder)
{
    if (m_busy || chosen.empty()) {
        return;
    }
    m_busy = true;
    // A fresh flag for each run, so a cancel meant for an earlier run cannot stop this one.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    emit busyChanged(true);
    QPointer<BusinessRecoveryInputsFlow> self(this);
    // What the worker hands back: the flow leaves its busy state, then `then` runs.
    const auto finish = [self](std::function<void(BusinessRecoveryInputsFlow&)> then) {
        return [self, then = std::move(then)] {
            if (self) {
                // Cleared before `then` runs, so a slot on `chosen` or `failed` can already start
                // the next choice.
                self->m_busy = false;
                emit self->busyChanged(false);
                then(*self);
            }
        };
    };
    auto reporter = std::make_shared<BusinessWizardProgressReporter>(
        [self](const std::string&, std::int64_t done, std::int64_t total) {
            if (self) {
                emit self->progressed(done, total);
            }
        },
        m_worker.mainPoster());
    // The job owns its inputs by move and never touches the flow's members, which belong to the
    // other thread.
    m_worker.start([finish, reporter, cancelled = m_cancelled, chosen = std::move(chosen),
                    fields = std::move(fields), formID = std::move(formID),
                    curatedCatalogue = std::move(curatedCatalogue),
                    temporaryFolder =
                        std::move(temporaryFolder)]() -> BusinessWizardWorker::Continuation {
        const auto shouldCancel = [&] { return cancelled->load(); };
        BusinessRecoveryReview::Gathered gathered;
        // `gather` deletes what it unpacked before it throws, so there are no folders to remove on
        // this path.
        try {
            gathered = BusinessRecoveryReview::gather(chosen, temporaryFolder);
        } catch (const std::exception& error) {
            const QString message = toQString(error.what());
            return finish(
                [message](BusinessRecoveryInputsFlow& flow) { emit flow.failed(message); });
        }
        if (gathered.pdfURLs.empty() || shouldCancel()) {
            removeFolders(gathered.temporaryRoots);
            return finish([](BusinessRecoveryInputsFlow&) {});
        }
        const auto progress = [&](std::int64_t done, std::int64_t total) {
            reporter->update({}, done, total);
        };
        auto choice = std::make_shared<BusinessRecoveryChoice>();
        // A cancelled check may have judged only some of the PDFs. The flag is never set back, so
        // the test after the preview drops such a verdict.
        const auto compatibility = BusinessRecoveryReview::evaluateRecoveryCompatibility(
            fields, gathered.pdfURLs, shouldCancel, progress);
        choice->matchesTemplate = compatibility.matchesTemplate;
        choice->compatibilityMessage = localizedCompatibility(compatibility);
        if (choice->matchesTemplate && !shouldCancel()) {
            try {
                // Stands in when no catalogue was given, since `preview` takes a reference.
                static const CuratedFormSemanticsCatalog none;
                choice->recovery =
                    std::make_shared<const BatchRecoveryResult>(BusinessRecoveryReview::preview(
                        gathered.pdfURLs, formID, curatedCatalogue ? *curatedCatalogue : none,
                        shouldCancel, {}));
            } catch (const Error& error) {
                // An unreadable PDF does not fail the choice: `chosen` is still emitted, with this
                // message and no recovery.
                choice->previewError = toQString(error.what());
            }
        }
        if (shouldCancel()) {
            removeFolders(gathered.temporaryRoots);
            return finish([](BusinessRecoveryInputsFlow&) {});
        }
        choice->pdfURLs = std::move(gathered.pdfURLs);
        // From here the unpacked folders belong to whoever receives the choice. They must outlive
        // its use of `pdfURLs`, which may point into them.
        choice->temporaryRoots = std::move(gathered.temporaryRoots);
        return finish([choice](BusinessRecoveryInputsFlow& flow) { emit flow.chosen(*choice); });
    });
}

} // namespace orvane::app
