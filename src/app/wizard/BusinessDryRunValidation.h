#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/DocxFormField.h"

namespace orvane::app {

// What one dry run checks, copied when it starts so later edits cannot reach it.
struct BusinessDryRunInput {
    // Shared read-only with the wizard's session; never null.
    std::shared_ptr<const BatchDataTable> table;
    std::vector<BatchFieldMapping> mappings;
    std::vector<PDFFormField> fields;
    std::optional<std::string> formID;
    // The PDF template's bytes: with them the check also measures each value in its box.
    std::shared_ptr<const std::string> templateBytes;
    // Present with a DOCX template.
    std::optional<std::vector<DocxFormField>> docxFields;
    // No PDF fields but confirmed Visual Fields: every record is ready without a check.
    bool visualFieldsOnly = false;
    // The fields the mapping leaves unfilled: their errors are the mapping's (see `panel`).
    std::set<std::string> unfilledFieldIDs;
};

// The check of every record against the mapping before a run, and what the data and review steps
// show of it. Text keys are English; the widgets look them up and fill the numbers.
namespace BusinessDryRunValidation {

using ShouldCancel = std::function<bool()>;
using OnProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The DOCX check, the Visual Fields rule or the PDF check, whichever applies first.
std::vector<BatchRowResult> rows(const BusinessDryRunInput& input,
                                 const ShouldCancel& shouldCancel = {},
                                 const OnProgress& onProgress = {});

// Rows with at least one issue of severity "error", in order.
std::vector<BatchRowResult> errorRows(std::span<const BatchRowResult> rows);
// The messages of a row's errors, each ended as a sentence, joined with one space.
std::string errorMessage(const BatchRowResult& row,
                         const std::set<std::string>& unfilledFields = {});

inline constexpr std::size_t listedErrorRows = 10;

// The data step's validation panel.
struct Panel {
    enum class Kind { hidden, checking, errors, ready };
    Kind kind = Kind::hidden;
    std::int64_t errorRowCount = 0;
    std::int64_t rowCount = 0;
    // "Row n: message" for the first ten error rows.
    std::vector<std::pair<std::int64_t, std::string>> listedErrors;
    bool showsMoreErrorsNote = false;
    // Rows with at least one warning; 0 shows no warnings line.
    std::int64_t warningRowCount = 0;
    // "Row n: warnings" for the first ten rows with warnings: the report that the warnings line
    // points to is written only by the run, so the warnings are shown here as well.
    std::vector<std::pair<std::int64_t, std::string>> listedWarnings;
};
// Errors on `unfilledFields` (fields the mapping gives no column) are the mapping's, which the
// review step shows: the data step neither counts nor lists them.
Panel panel(bool isValidating, std::span<const BatchRowResult> rows,
            const std::set<std::string>& unfilledFields = {});
// Whether an error issue is the data's own: not on a field the mapping leaves unfilled.
bool isDataError(const BatchValidationIssue& issue, const std::set<std::string>& unfilledFields);
// Whether a row holds such an error.
bool hasDataError(const BatchRowResult& row, const std::set<std::string>& unfilledFields);

// The review step's dry-run line.
struct ReviewStatus {
    enum class Kind { none, checking, blocked, passed };
    Kind kind = Kind::none;
    std::int64_t count = 0;
};
// Counts the data's own errors, as the panel does.
ReviewStatus reviewStatus(bool isValidating, std::span<const BatchRowResult> rows,
                          std::int64_t tableRowCount,
                          const std::set<std::string>& unfilledFields = {});

// What the data and review steps show of one dry run, read from its rows once, by the worker that
// made them: reading 20,000 records again on the GUI thread held the window when they arrived.
struct Summary {
    // The unfilled fields it was read for, and the wizard's validation token it was stored under:
    // a summary serves only that dry run under that mapping.
    std::set<std::string> unfilledFieldIDs;
    std::string validationToken;
    std::size_t rowCount = 0;
    Panel panel;
    // Rows with any error, the mapping's too, and the unfilled fields that have errors.
    std::size_t errorRows = 0;
    std::set<std::string> mappingErrorFieldIDs;
};
Summary summarize(std::span<const BatchRowResult> rows, std::set<std::string> unfilledFields);
// The review step's line from a finished dry run's panel, as `reviewStatus` counts it.
ReviewStatus reviewStatus(const Panel& panel, std::int64_t tableRowCount);

} // namespace BusinessDryRunValidation

// Starts a dry run on a worker for every mapping change and keeps only the newest one's rows:
// an older run is stopped early, and whatever it returns is dropped.
class BusinessDryRunScheduler {
  public:
    using Post = std::function<void(std::function<void()>)>;

    // `background` runs work off the GUI thread, `main` hands a call back to it.
    BusinessDryRunScheduler(Post background, Post main);
    ~BusinessDryRunScheduler();
    BusinessDryRunScheduler(const BusinessDryRunScheduler&) = delete;
    BusinessDryRunScheduler& operator=(const BusinessDryRunScheduler&) = delete;

    // Told true when a run starts and false with the rows of the newest run (or none at all).
    // The summary is read from the rows for the input's unfilled fields; empty while validating.
    std::function<void(bool isValidating, std::vector<BatchRowResult> rows,
                       BusinessDryRunValidation::Summary summary)>
        onUpdate;
    // Records checked so far of the newest run.
    std::function<void(std::int64_t done, std::int64_t total)> onProgress;

    // None (not the generate task, or no table) empties the rows at once.
    void refresh(std::optional<BusinessDryRunInput> input);
    // Drops a pending run's rows without starting another (imported data cleared).
    void invalidate();

  private:
    Post m_background;
    Post m_main;
    // Shared with the workers, which compare it with their own run's token.
    std::shared_ptr<std::atomic<std::uint64_t>> m_token;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orvane::app
