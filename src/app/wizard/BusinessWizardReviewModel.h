#pragma once

#include "app/wizard/BusinessWizardText.h"
#include "core/batch/BatchFormEngine.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane::app {

class BusinessWizardFrameModel;

// The mapping review of the generate task: which data column fills which template field. Builds
// the mapping when data arrives (saved mapping template, else the batch engine's suggestions,
// whose field-name corrections wait for "Apply automatic field corrections?"), lets the user
// change each field's column, saves and loads mapping templates, and after every change copies
// the mapping into the draft, tells the host and starts a dry run. Plain C++ on the GUI thread.
class BusinessWizardReviewModel {
  public:
    explicit BusinessWizardReviewModel(BusinessWizardFrameModel& frame);

    // Derived values (recomputed on every call)
    // One unmapped entry per mappable field, in template order: every DOCX field, the PDF fields
    // that are not read-only, or the confirmed Visual Fields.
    std::vector<BatchFieldMapping> mappingDefinitions() const;
    std::set<std::string> requiredMappingIDs() const;
    std::vector<BatchFieldMapping> selectedMappings() const;
    // Fields that need a column: flagged required by the template, or left unfilled with an
    // error in the newest dry run.
    std::set<std::string> blockingFieldIDs() const;
    // Mapped below 0.8, or blocking and unmapped.
    std::vector<BatchFieldMapping> reviewAttention() const;
    std::vector<std::string> missingRequiredMappingNames() const;
    // A column that feeds several boxes of one split SSN or EIN counts once.
    std::vector<std::string> duplicateSourceColumns() const;
    // The table's named columns that no selected mapping reads, in table order.
    std::vector<std::string> unusedColumns() const;
    // "These columns fill nothing: …." naming every such column; none when each column fills a
    // field.
    std::optional<BusinessWizardText> unusedColumnsLine() const;
    // The name the review shows a field by: its display name, or where that is only a generic
    // "Field 1" (an uncurated form whose field names tell nothing; the W-9 has eight of them),
    // the label printed beside the box, or else the field's own name. Every list and message of
    // the review (required fields, split feeds, corrections) names fields this way.
    std::string shownFieldName(const std::string& fieldID) const;
    std::string shownFieldName(const BatchFieldMapping& mapping) const;
    // Whether the field is a check box or radio button and the column holds text no such box
    // takes: the review says so beside the column instead of offering it as any other.
    bool isTextColumnForButton(const std::string& fieldID, const std::string& column) const;
    // Boxes of a split SSN or EIN filled through the column of another box of the split (every
    // mapped box of it takes that one column): field id to column. PDF templates only.
    std::map<std::string, std::string> splitFedColumns() const;
    // One line per split fed by one column, for the review step.
    struct SplitFeed {
        std::string column;
        std::vector<std::string> displayNames; // every box, in part order
    };
    std::vector<SplitFeed> splitFeeds() const;
    // Entries without a column that the mapping does not fill through a split either.
    std::set<std::string> unfilledFieldIDs() const;
    std::string activeTemplateName() const;
    std::int64_t activeFieldCount() const;
    bool hasSavedMapping() const;
    bool isGenerateReviewReady() const;

    // Operations
    void applyAutomaticMappings(const BatchDataTable& table);
    // One entry per definition, each from `list` when it names the field (its column emptied
    // below 0.8); then synchronises and starts a dry run.
    void setReviewMappings(const std::vector<BatchFieldMapping>& list);
    void synchronizeMappings();
    std::string mappingSelection(const std::string& fieldID) const;
    // A column gives the score 1.0, none gives 0; then synchronises and starts a dry run.
    void setMappingSelection(const std::string& fieldID, const std::string& column);
    void applyPendingMappingCorrections();
    void rejectPendingMappingCorrections();
    // Empty without a pending correction.
    BusinessWizardText pendingMappingCorrectionMessage() const;
    bool applySavedMapping();
    void saveCurrentMapping();
    void setLargeBatchConfirmed(bool confirmed);

    // Lines the widgets show
    // The records line: "%@ records ready. %@ of %@ fields are selected for generation."
    BusinessWizardText readyLine() const;
    // The data step's line under its preview; none without mappings.
    struct ReadinessLine {
        bool needsAttention = false;
        BusinessWizardText text;
        std::string identifier;
    };
    std::optional<ReadinessLine> mappingReadiness() const;
    // The review's line under its mapping templates: the session's message, with the automatic
    // mapping's outcome counted for the mapping as it is now.
    std::optional<std::string> mappingTemplateLine() const;

  private:
    std::optional<std::string> templateFormID() const;
    std::vector<BatchFormEngine::IdentifierSplit> identifierSplits() const;
    void refreshValidation();

    BusinessWizardFrameModel& m_frame;
};

} // namespace orvane::app
