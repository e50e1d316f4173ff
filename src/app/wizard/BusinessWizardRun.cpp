/*
 * Carries a package from a snapshot to the user's folder as a chain of background jobs, each
 * posting its result to the main thread before the next one starts. start builds the bytes,
 * stageAndDeliver puts a copy in the recovery store and then writes and rereads the output file,
 * and finishRun turns the outcome into state and callbacks. resumePreparedExport joins the chain
 * later, taking its bytes from the store instead of building them. Jobs work on captured values
 * and shared pointers; m_state is changed only in the calls posted back or made on the main
 * thread.
 */
#include "app/wizard/BusinessWizardRun.h"

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessWizardOutputFile.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {

namespace {

// Any operation other than recovery is written as a generation package.
FormOutputOperation outputOperation(WebsiteRecoverableExport::Operation operation)
{
    return operation == WebsiteRecoverableExport::Operation::recovery
               ? FormOutputOperation::businessRecoveryPackage
               : FormOutputOperation::businessGenerationPackage;
}

// The package as it reached the user's folder, read back with every guard and checksum before
// the run may say it is done.
void checkWrittenPackage(const FormOutputWriting& writer, const std::filesystem::path& destination)
{
    // A failed read and a failed check both arrive here. The new error keeps the domain and code
    // and changes only the sentence, so for out.zip it begins "The package out.zip could not be
    // read back: ".
    try {
        BusinessPackageArchive::verifyPrepared(writer.readBack(destination));
    } catch (const Error& error) {
        throw Error(error.domain(), error.code(),
                    "The package " + destination.filename().string() +
                        " could not be read back: " + error.what());
    }
}

// What a worker hands back: a value, or the sentence of its failure.
template <typename T> struct Attempt {
    // Set only when the work returned. After a cancellation both this and the failure sentence
    // stay empty, so `cancelled` has to be looked at to tell the two apart.
    std::optional<T> value;
    std::string failure;
    bool cancelled = false;
};

// Turns the exceptions of a job into data that can be posted to the main thread. The cancellation
// is caught first, so it never carries a failure sentence.
template <typename T, typename Work> Attempt<T> attempt(Work&& work)
{
    Attempt<T> result;
    try {
        result.value = work();
    } catch (const BusinessWizardCancelledError&) {
        result.cancelled = true;
    } catch (const std::exception& error) {
        result.failure = error.what();
    }
    return result;
}

} // namespace

BusinessWizardRun::BusinessWizardRun(Environment environment) : m_env(std::move(environment))
{
    // Empty hooks get their defaults here, so the other methods call localize, now and packageWork
    // without testing them. A key without arguments is returned as it stands.
    if (!m_env.localize) {
        m_env.localize = [](const std::string& key, const std::vector<std::string>& args) {
            return args.empty() ? key : Text::format(key, args);
        };
    }
    if (!m_env.now) {
        m_env.now = [] { return Clock::now(); };
    }
    if (!m_env.packageWork) {
        // Captures the store's shared pointer rather than `this`, so a build that outlasts this
        // object still has its store.
        m_env.packageWork = [store = m_env.store](const BusinessWizardRunSnapshot& snapshot,
                                                  const BusinessWizardCancellation& cancellation,
                                                  const BusinessWizardProgressReporter& reporter) {
            return BusinessWizardPackageWork::build(snapshot, *store, cancellation, reporter);
        };
    }
}

BusinessWizardRun::~BusinessWizardRun()
{
    // A run still under way stops at its next check; its package is not kept.
    if (m_activeCancellation) {
        m_activeCancellation->cancel();
    }
}

std::string BusinessWizardRun::localize(const std::string& key,
                                        const std::vector<std::string>& args) const
{
    return m_env.localize(key, args);
}

void BusinessWizardRun::changed()
{
    if (onChanged) {
        onChanged();
    }
}

BusinessWizardRun::Post BusinessWizardRun::toMain() const
{
    // The returned function may be called on a worker; the test for expiry runs only once `main`
    // executes the wrapped call. Tested on the worker instead, the run could be destroyed between
    // the test and the call. The weak pointer does not prolong m_alive, so destroying the run is
    // what expires it.
    return [main = m_env.main, alive = std::weak_ptr<int>(m_alive)](std::function<void()> call) {
        main([alive, call = std::move(call)] {
            if (!alive.expired()) {
                call();
            }
        });
    };
}

// The first condition that fails gives the answer: a generation with neither a usable template nor
// a ready review is told only to choose a template. Recovery ignores the last two flags. The
// result is a key still to be translated, as a static function has no localize hook.
std::optional<std::string> BusinessWizardRun::blockingError(BusinessWizardTask task,
                                                            bool hasPDFTemplateWithFields,
                                                            bool hasUsableTemplate,
                                                            bool isGenerateReviewReady)
{
    if (task == BusinessWizardTask::recover) {
        if (!hasPDFTemplateWithFields) {
            return interfaceKey(
                "Recovery requires an AcroForm PDF template with interactive fields.");
        }
        return std::nullopt;
    }
    if (!hasUsableTemplate) {
        return interfaceKey("Choose a PDF or DOCX template with supported fields first.");
    }
    if (!isGenerateReviewReady) {
        return interfaceKey(
            "Correct mapping or data validation errors before generating a package.");
    }
    return std::nullopt;
}

void BusinessWizardRun::start(BusinessWizardRunSnapshot snapshot)
{
    // Set before the listener is told, so that one reading state() already finds the run under
    // way.
    m_state.isRunning = true;
    if (onRunStateChanged) {
        onRunStateChanged(true);
    }
    m_state.isCancelling = false;
    m_state.runPhase = localize(interfaceKey("Preparing..."));
    m_state.runCompleted = 0;
    // Read while the snapshot is still whole; it is moved into the shared copy further down.
    m_state.runTotal = snapshot.recordTotal();
    // The last run's outcome is not this one's: shown during this run, it read as its result.
    m_state.resultMessage.reset();
    m_state.completedPackageURL.reset();
    m_state.didCompleteRun = false;
    // A new object for each run, so a cancel meant for an earlier run cannot stop this one. The
    // worker shares it and can still read it after this pointer is dropped.
    m_activeCancellation = std::make_shared<BusinessWizardCancellation>();
    changed();

    auto reporter = std::make_shared<BusinessWizardProgressReporter>(
        [this](const std::string& phase, std::int64_t completed, std::int64_t total) {
            m_state.runPhase = phase;
            // A report with a total below 1 changes only the phase. After 40 of 120, a report of 0
            // of 0 leaves the numbers at 40 of 120.
            if (total >= 1) {
                m_state.runCompleted = completed;
                m_state.runTotal = total;
            }
            changed();
        },
        toMain());
    auto shared = std::make_shared<const BusinessWizardRunSnapshot>(std::move(snapshot));
    // The job takes copies of the hooks it needs; `this` is used only inside the posted call,
    // which toMain drops once the run is gone.
    m_env.background([this, shared, reporter, cancellation = m_activeCancellation,
                      work = m_env.packageWork, post = toMain()] {
        auto built = attempt<BusinessWizardPackageOutcome>(
            [&] { return work(*shared, *cancellation, *reporter); });
        post([this, shared, built = std::move(built)]() mutable {
            if (!built.value) {
                // Ends the run before staging, for a failure as well as for a cancellation;
                // finishRun tells them apart by the flag.
                finishRun({}, built.failure, built.cancelled);
                return;
            }
            stageAndDeliver(
                std::make_shared<const BusinessWizardPackageOutcome>(std::move(*built.value)),
                shared);
        });
    });
}

void BusinessWizardRun::stageAndDeliver(std::shared_ptr<const BusinessWizardPackageOutcome> outcome,
                                        std::shared_ptr<const BusinessWizardRunSnapshot> snapshot)
{
    const WebsiteRecoverableExport::Operation operation =
        snapshot->task == BusinessWizardTask::recover
            ? WebsiteRecoverableExport::Operation::recovery
            : WebsiteRecoverableExport::Operation::generation;
    // The clock is read here, before the job is handed over, so the worker uses one fixed time.
    m_env.background([this, outcome, snapshot, operation, store = m_env.store, now = m_env.now(),
                      post = toMain()] {
        auto staged = attempt<WebsiteRecoverableExport>(
            [&] { return store->stage(outcome->packageBytes, operation, now); });
        post([this, outcome, snapshot, operation, staged = std::move(staged)] {
            // A package that could not be staged is not written to the user's folder either, since
            // a failed write would leave no copy to export again.
            if (!staged.value) {
                finishRun({}, staged.failure, false);
                return;
            }
            // Recorded before the write begins: if the write fails, finishRun finds it and says
            // that the package can be exported again.
            m_state.pendingExport = *staged.value;
            changed();
            m_env.background([this, outcome, snapshot, operation, pending = *staged.value,
                              store = m_env.store, writer = m_env.writer, now = m_env.now(),
                              post = toMain()] {
                auto written = attempt<bool>([&] {
                    writer->write(outcome->packageBytes, snapshot->outputFile,
                                  outputOperation(operation));
                    checkWrittenPackage(*writer, snapshot->outputFile);
                    return true;
                });
                // Returning here leaves the staged copy in the store, because its removal comes
                // further down.
                if (!written.value) {
                    post([this, written = std::move(written)] {
                        finishRun({}, written.failure, false);
                    });
                    return;
                }
                // The staged copy has done its part; removing a package of hundreds of
                // megabytes takes long enough to hold the window.
                auto listed = attempt<std::vector<WebsiteRecoverableExport>>([&] {
                    // Removed before the listing, so the list does not offer the package that was
                    // just delivered.
                    store->remove(pending);
                    store->purgeExpired(now);
                    return store->recoverableExports(now);
                });
                // If the clean-up failed, its sentence is dropped and the list is empty. The
                // package is already written and checked by then, so the run still counts as done.
                Delivered delivered{
                    outcome->sentence, snapshot->outputFile, outcome->recovery,
                    std::move(listed.value).value_or(std::vector<WebsiteRecoverableExport>{})};
                post([this, delivered = std::move(delivered)]() mutable {
                    m_state.pendingExport.reset();
                    finishRun(std::move(delivered), {}, false);
                });
            });
        });
    });
}

void BusinessWizardRun::finishRun(std::optional<Delivered> delivered, std::string failure,
                                  bool cancelled)
{
    if (delivered) {
        // The result is stored before the two callbacks, so they can read it from state().
        // isRunning is still true during them, as endRun comes last.
        m_state.pendingExport.reset();
        m_state.recoverableExports = std::move(delivered->recoverableExports);
        m_state.resultMessage = delivered->sentence;
        m_state.completedPackageURL = delivered->outputFile;
        m_state.didCompleteRun = true;
        if (onRunSucceeded) {
            onRunSucceeded(delivered->recovery);
        }
        if (onPackageCompleted) {
            onPackageCompleted(delivered->outputFile);
        }
    } else if (cancelled) {
        // Only the build reports a cancellation, and it does so before staging, so the store's
        // list need not be read again.
        m_state.errorMessage = localize(cancelledSentence);
    } else {
        // The suffix starts with a space and follows the sentence directly: "Disk full." becomes
        // "Disk full. The completed package is ready to export again."
        if (m_state.pendingExport) {
            failure += readyAgainSuffix;
        }
        m_state.errorMessage = failure;
        // The variant without a notice, because endRun sends one right after.
        listRecoverableExports();
    }
    // One notice once the run has settled, so nobody sees the failure of a run still running.
    endRun();
}

void BusinessWizardRun::endRun()
{
    m_state.isRunning = false;
    m_state.isCancelling = false;
    m_activeCancellation.reset();
    if (onRunStateChanged) {
        onRunStateChanged(false);
    }
    changed();
}

// Only asks: isRunning stays true until the worker has stopped and finishRun has settled the run.
void BusinessWizardRun::cancelRun()
{
    if (!m_state.isRunning) {
        return;
    }
    m_state.isCancelling = true;
    if (m_activeCancellation) {
        m_activeCancellation->cancel();
    }
    changed();
}

// Leaves the pending package and the error sentence as they are.
void BusinessWizardRun::clearResult()
{
    m_state.resultMessage.reset();
    m_state.completedPackageURL.reset();
    m_state.didCompleteRun = false;
    changed();
}

// Forgets the pending record only in the state. The store keeps its copy, which a later listing
// can still show.
void BusinessWizardRun::reset()
{
    m_state.resultMessage.reset();
    m_state.completedPackageURL.reset();
    m_state.didCompleteRun = false;
    m_state.pendingExport.reset();
    changed();
}

void BusinessWizardRun::setErrorMessage(std::optional<std::string> message)
{
    m_state.errorMessage = std::move(message);
    changed();
}

void BusinessWizardRun::reloadRecoverableExports()
{
    listRecoverableExports();
    changed();
}

void BusinessWizardRun::listRecoverableExports()
{
    // Purged first, so that the listing does not bring back packages past their time.
    m_env.store->purgeExpired(m_env.now());
    m_state.recoverableExports = m_env.store->recoverableExports(m_env.now());
}

void BusinessWizardRun::discardPendingExport()
{
    if (!m_state.pendingExport) {
        return;
    }
    // Must come before the reset, which destroys the record that is passed here.
    m_env.store->remove(*m_state.pendingExport);
    m_state.pendingExport.reset();
    reloadRecoverableExports();
}

void BusinessWizardRun::resumePreparedExport(const WebsiteRecoverableExport& record,
                                             const std::filesystem::path& folder)
{
    if (m_state.isRunning) {
        return;
    }
    // Settled once before the job, so the write, the check and the final message all speak of the
    // same path.
    const std::filesystem::path destination =
        BusinessWizardOutputFile::availableOutputURL(folder, record.defaultFileName());
    m_state.isRunning = true;
    m_state.isRepeatedExport = true;
    m_state.runPhase = localize(interfaceKey("Exporting prepared package..."));
    changed();
    m_env.background([this, record, destination, store = m_env.store, writer = m_env.writer,
                      now = m_env.now(), post = toMain()] {
        auto exported = attempt<bool>([&] {
            const std::string bytes = store->packageData(record, now);
            // The staged copy is checked again before it reaches the user's folder.
            if (static_cast<std::int64_t>(bytes.size()) != record.byteCount) {
                throw WebsiteExportRecoveryStoreErrors::make(
                    WebsiteExportRecoveryStoreError::missingPackage);
            }
            BusinessPackageArchive::verifyPrepared(bytes);
            writer->write(bytes, destination, outputOperation(record.operation));
            checkWrittenPackage(*writer, destination);
            return true;
        });
        // As after a run: the staged copy goes here, not on the GUI thread, where removing a
        // large package (or waiting for the store's lock meanwhile) would hold the window.
        std::vector<WebsiteRecoverableExport> listed;
        // After a failure the staged copy stays, and the empty list is not adopted below, so the
        // list on show remains.
        if (exported.value) {
            auto remaining = attempt<std::vector<WebsiteRecoverableExport>>([&] {
                store->remove(record);
                store->purgeExpired(now);
                return store->recoverableExports(now);
            });
            listed = std::move(remaining.value).value_or(std::vector<WebsiteRecoverableExport>{});
        }
        post([this, record, destination, exported = std::move(exported),
              listed = std::move(listed)]() mutable {
            if (exported.value) {
                m_state.pendingExport.reset();
                m_state.completedPackageURL = destination;
                m_state.resultMessage =
                    localize(interfaceKey("Exported %@."), {destination.filename().string()});
                m_state.didCompleteRun = true;
                m_state.recoverableExports = std::move(listed);
            } else {
                // The record becomes the pending one, so it can be exported again or discarded.
                m_state.pendingExport = record;
                m_state.errorMessage = localize(
                    interfaceKey("%@ The completed package remains ready to export again."),
                    {exported.failure});
            }
            // Both outcomes clear the flags here rather than through endRun, which would tell
            // onRunStateChanged of an end whose beginning it was never told.
            m_state.isRunning = false;
            m_state.isRepeatedExport = false;
            changed();
        });
    });
}

} // namespace orvane::app
