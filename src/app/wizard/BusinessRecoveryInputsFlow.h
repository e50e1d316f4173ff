#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "app/wizard/BusinessWizardWorker.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/common/SharedList.h"
#include "core/documents/PDFFormField.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane::app {

// The outcome of one successful choice of completed PDFs, to store in the wizard's session
// (after its previous temporary folders are deleted).
struct BusinessRecoveryChoice {
    SharedList<std::filesystem::path> pdfURLs;
    std::vector<std::filesystem::path> temporaryRoots;
    bool matchesTemplate = false;
    // Already in the interface language.
    QString compatibilityMessage;
    // The preview; none when the check failed or a PDF could not be read for it. Shared
    // read-only with the wizard's session: thousands of rows are never copied on the GUI thread.
    std::shared_ptr<const BatchRecoveryResult> recovery;
    // "Could not read <name>." for the wizard's alert.
    std::optional<QString> previewError;
};

// "Select Completed PDFs": gathers the chosen PDFs, folders and ZIP archives, checks them against
// the template and prepares the preview recovery, on a worker with progress and Cancel so that
// thousands of PDFs never freeze the window. The order and the results are those of doing it all
// at once.
class BusinessRecoveryInputsFlow : public QObject {
    Q_OBJECT

  public:
    // The work runs on `worker`, which outlives the flow.
    explicit BusinessRecoveryInputsFlow(BusinessWizardWorker& worker, QObject* parent = nullptr);
    ~BusinessRecoveryInputsFlow() override;

    bool isBusy() const { return m_busy; }
    // Starts unless busy. `temporaryFolder` receives the folders of unpacked archives.
    void choose(std::vector<std::filesystem::path> chosen, std::vector<PDFFormField> fields,
                std::optional<std::string> formID,
                std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue,
                std::filesystem::path temporaryFolder);
    // The choice is dropped and its unpacked folders deleted; nothing else changes.
    void cancel();

  signals:
    void busyChanged(bool busy);
    void progressed(qint64 done, qint64 total);
    // An empty selection of PDFs is neither chosen nor failed.
    void chosen(const orvane::app::BusinessRecoveryChoice& choice);
    void failed(const QString& message);

  private:
    BusinessWizardWorker& m_worker;
    bool m_busy = false;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace orvane::app
