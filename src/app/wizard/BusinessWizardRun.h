#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessWizardCancellation.h"
#include "app/wizard/BusinessWizardPackageWork.h"
#include "app/wizard/BusinessWizardProgressReporter.h"
#include "core/business/WebsiteExportRecoveryStore.h"

namespace orvane {
class FormOutputWriting;
}

namespace orvane::app {

// The run of the wizard's last step and the repeated export of a prepared package, without
// widgets. The package work, staging, reading a prepared package and every write into the user's
// folder run through `background`; their results come back through `main` (the GUI thread), where
// every state change happens. Errors never escape: they end in `errorMessage`.
class BusinessWizardRun {
  public:
    using Post = std::function<void(std::function<void()>)>;
    using PackageWork = std::function<BusinessWizardPackageOutcome(
        const BusinessWizardRunSnapshot&, const BusinessWizardCancellation&,
        const BusinessWizardProgressReporter&)>;
    // Looks a text up in the interface language and fills its "%@" placeholders.
    using Localize =
        std::function<std::string(const std::string& key, const std::vector<std::string>& args)>;
    using Clock = std::chrono::system_clock;

    struct Environment {
        // Shared with the workers, which may still be staging when the wizard goes away.
        std::shared_ptr<WebsiteExportRecoveryStore> store;
        // The application's output writer; outlives every run.
        const FormOutputWriting* writer = nullptr;
        // Defaults to BusinessWizardPackageWork::build over `store`.
        PackageWork packageWork;
        Post background;
        Post main;
        // Defaults to English with the placeholders filled.
        Localize localize;
        std::function<Clock::time_point()> now;
    };

    struct State {
        bool isRunning = false;
        bool isCancelling = false;
        // A prepared package is being exported again; there is nothing to cancel.
        bool isRepeatedExport = false;
        std::string runPhase;
        std::int64_t runCompleted = 0;
        std::int64_t runTotal = 0;
        std::optional<std::string> resultMessage;
        std::optional<std::filesystem::path> completedPackageURL;
        bool didCompleteRun = false;
        std::optional<std::string> errorMessage;
        std::vector<WebsiteRecoverableExport> recoverableExports;
        std::optional<WebsiteRecoverableExport> pendingExport;
    };

    static constexpr const char* cancelledSentence =
        interfaceKey("Cancelled. No incomplete package was kept.");
    static constexpr const char* readyAgainSuffix =
        " The completed package is ready to export again.";

    explicit BusinessWizardRun(Environment environment);
    ~BusinessWizardRun();
    BusinessWizardRun(const BusinessWizardRun&) = delete;
    BusinessWizardRun& operator=(const BusinessWizardRun&) = delete;

    const State& state() const { return m_state; }

    // Called after every change of the state.
    std::function<void()> onChanged;
    // Told true once when a run begins and false once when it ends (never for a repeated export).
    std::function<void(bool)> onRunStateChanged;
    // Told where a run (not a repeated export) delivered its package.
    std::function<void(const std::filesystem::path&)> onPackageCompleted;
    // The recovered data of a successful run, none after a generation run.
    std::function<void(const std::shared_ptr<const BatchRecoveryResult>&)> onRunSucceeded;

    // The sentence that keeps a run from starting: a recovery needs a PDF template with fields;
    // a generation needs a usable template and a reviewed batch. None when it may start.
    static std::optional<std::string> blockingError(BusinessWizardTask task,
                                                    bool hasPDFTemplateWithFields,
                                                    bool hasUsableTemplate,
                                                    bool isGenerateReviewReady);

    // Starts the run of a snapshot whose output file is chosen. Returns at once.
    void start(BusinessWizardRunSnapshot snapshot);
    // Asks the current run to stop at its next check; does nothing while idle.
    void cancelRun();
    // Forgets the last result ("Run Again" and the frame's reset).
    void clearResult();
    // Forgets the last result and the pending package (the frame's reset).
    void reset();
    void setErrorMessage(std::optional<std::string> message);
    // Purges expired packages and lists the store's packages again.
    void reloadRecoverableExports();
    // Exports a prepared package again into `folder`; does nothing while running.
    void resumePreparedExport(const WebsiteRecoverableExport& record,
                              const std::filesystem::path& folder);
    // "Discard": removes the pending package from the store.
    void discardPendingExport();

  private:
    void changed();
    // reloadRecoverableExports without the notice, for a change that notifies once at its end.
    void listRecoverableExports();
    // Hands a call to the GUI thread; dropped there once the model is gone.
    Post toMain() const;
    struct Delivered {
        std::string sentence;
        std::filesystem::path outputFile;
        std::shared_ptr<const BatchRecoveryResult> recovery;
        // Read after the staged copy was dropped, off the GUI thread.
        std::vector<WebsiteRecoverableExport> recoverableExports;
    };
    void stageAndDeliver(std::shared_ptr<const BusinessWizardPackageOutcome> outcome,
                         std::shared_ptr<const BusinessWizardRunSnapshot> snapshot);
    void finishRun(std::optional<Delivered> delivered, std::string failure, bool cancelled);
    void endRun();
    std::string localize(const std::string& key, const std::vector<std::string>& args = {}) const;

    Environment m_env;
    State m_state;
    std::shared_ptr<BusinessWizardCancellation> m_activeCancellation;
    // Calls posted back after the model is gone find it expired and do nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orvane::app
