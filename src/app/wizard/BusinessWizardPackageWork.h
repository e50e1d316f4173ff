#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/wizard/BusinessWizardCancellation.h"
#include "app/wizard/BusinessWizardProgressReporter.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/business/BusinessPackageManifest.h"
#include "core/business/BusinessWizardTask.h"
#include "core/common/SharedList.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/docx/DocxFormTemplate.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/visualfields/VisualFormField.h"

namespace orvane {
class WebsiteExportRecoveryStore;
}

namespace orvane::app {

// Everything a run's package work needs, copied on the GUI thread when the run starts, so later
// changes of the wizard cannot reach a run under way.
struct BusinessWizardRunSnapshot {
    BusinessWizardTask task = BusinessWizardTask::generate;
    // The PDF template's bytes; none for a DOCX template.
    std::optional<std::string> templateBytes;
    bool useVisualFields = false;
    std::vector<BatchFieldMapping> mappings;
    std::optional<std::string> formID;
    // Shared read-only with the wizard: a DOCX template is large and never changed once loaded.
    std::shared_ptr<const DocxFormTemplate> docxTemplate;
    std::vector<VisualFormField> confirmedVisualFields;
    // Shared read-only with the wizard's session.
    std::shared_ptr<const BatchDataTable> table;
    SharedList<std::filesystem::path> recoveryURLs;
    // The window's scan of the template: its fields (recovery's canonical fields as well) and
    // where their widgets sit. A run writes by them instead of scanning the template again.
    std::vector<PDFFormField> fields;
    PDFFormWidgetIndex widgets;
    // The window's catalogue, which the run scans the completed PDFs with; none binds nothing.
    std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue;
    std::vector<std::string> selectedColumns;
    std::map<std::string, std::string> displayNames;
    std::string templateFingerprint = "sha256:unknown";
    BusinessDataLayout inputDataLayout = BusinessDataLayout::multipleRecordsPerFile;
    BusinessDataLayout recoveryOutputLayout = BusinessDataLayout::multipleRecordsPerFile;
    bool includeRecoveryUTF8BOM = false;
    std::optional<BusinessPackageExtensions> packageExtensions;
    std::string templateFileName = "template.pdf";
    std::filesystem::path outputFile;

    std::int64_t recordTotal() const;
};

// What the package work hands back: the result sentence, the verified package and, after a
// recovery, the recovered data.
struct BusinessWizardPackageOutcome {
    std::string sentence;
    std::string packageBytes;
    std::shared_ptr<const BatchRecoveryResult> recovery;
};

namespace BusinessWizardPackageWork {

// The wizard's own errors of the run, domain "OrvaneDesk".
inline constexpr const char* errorDomain = "OrvaneDesk";
inline constexpr int templateUnreadableCode = 1;
inline constexpr int completedPDFUnreadableCode = 2;

// The template fingerprint of the file at `templateURL`, "sha256:unknown" without one or when it
// cannot be read.
std::string templateFingerprint(const std::optional<std::filesystem::path>& templateURL);

// Builds the business package of one run on the calling (worker) thread: generation into a
// working folder of the store (removed on every way out) or recovery of the completed PDFs, then
// the verified archive. Throws BusinessWizardCancelledError when the flag is noticed, else the
// engine's, the archive's or the store's error.
BusinessWizardPackageOutcome build(const BusinessWizardRunSnapshot& snapshot,
                                   WebsiteExportRecoveryStore& store,
                                   const BusinessWizardCancellation& cancellation,
                                   const BusinessWizardProgressReporter& reporter);

} // namespace BusinessWizardPackageWork

} // namespace orvane::app
