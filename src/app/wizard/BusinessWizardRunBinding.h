#pragma once

#include "app/wizard/BusinessDryRunValidation.h"
#include "app/wizard/BusinessWizardRunController.h"
#include "app/wizard/BusinessWizardWidgets.h"
#include "core/common/Subscription.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {
class FormOutputWriting;
class WebsiteExportRecoveryStore;
} // namespace orvane

namespace orvane::app {

class BusinessBatchHelpSheet;
class BusinessDryRunPanel;
class BusinessDryRunReviewStatus;
class BusinessRecoveryInputsFlow;
class BusinessRecoveryReviewPanel;
class BusinessWizardFrameModel;
class BusinessWizardView;
struct BusinessRecoveryChoice;

// Plugs the wizard's later steps into its frame: the run step and its run, the dry run under the
// data and review steps, the completed PDFs of the recover task with their review, and the help
// sheet. It sets the frame's later-step hooks and keeps the frame's view state in step with the
// run, so the footer, the header's "Resume Export" and the host see one state. Lives as long as
// the view it is made for (its child).
class BusinessWizardRunBinding : public QObject {
    Q_OBJECT

  public:
    BusinessWizardRunBinding(BusinessWizardView& view,
                             std::shared_ptr<WebsiteExportRecoveryStore> store,
                             const FormOutputWriting& writer);
    ~BusinessWizardRunBinding() override;

    BusinessWizardRunController& run() { return *m_run; }
    // What the run step's primary button asks for now.
    BusinessWizardRunRequest request();
    // The dry run of the current mapping; none unless the task is generate and a table is there.
    std::optional<BusinessDryRunInput> dryRunInput() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void adoptRunState();
    void refreshValidation();
    void chooseRecoveryPDFs();
    void checkRecoveryInputs(std::vector<std::filesystem::path> chosen);
    void adoptRecoveryChoice(const BusinessRecoveryChoice& choice);
    void schedulePanels();
    void refreshPanels();

    BusinessWizardView& m_view;
    BusinessWizardFrameModel& m_frame;
    BusinessWizardRunController* m_run = nullptr;
    std::unique_ptr<BusinessDryRunScheduler> m_dryRun;
    // The token of the newest dry run; the rows of one whose data was cleared meanwhile are
    // dropped.
    std::string m_dryRunToken;
    BusinessRecoveryInputsFlow* m_recoveryInputs = nullptr;
    BusinessRecoveryReviewPanel* m_recoveryReview = nullptr;
    BusinessDryRunPanel* m_dataValidation = nullptr;
    BusinessDryRunReviewStatus* m_reviewValidation = nullptr;
    QPointer<BusinessBatchHelpSheet> m_helpSheet;
    BusinessWizardWidgets::RedrawPace m_panelsPace{[this] { refreshPanels(); }};
    // What the dry run's panels were drawn from.
    struct ShownValidation {
        std::string token;
        bool isValidating = false;
        const BatchRowResult* rows = nullptr;
        std::size_t rowCount = 0;
        std::int64_t tableRowCount = 0;
        std::set<std::string> unfilledFieldIDs;
        bool operator==(const ShownValidation&) const = default;
    };
    std::optional<ShownValidation> m_shownValidation;
    bool m_recoveryCancelled = false;
    // A run cancelled by quitting ends with the window gone: its notice would outlive it.
    bool m_cancelledByQuit = false;
    Subscription m_subscription;
};

} // namespace orvane::app
