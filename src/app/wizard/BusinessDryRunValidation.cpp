/*
 * Checks every record of an imported table without generating anything and condenses the rows into
 * what the panels show. rows picks the check that suits the template, panel and summarize count
 * and list the problems, and reviewStatus reduces a panel to one line. Errors on fields in
 * unfilledFields are kept apart from data errors throughout. BusinessDryRunScheduler runs this in
 * the background and posts the result to the main side; a shared counter marks the newest request,
 * so older results are dropped.
 */
#include "app/wizard/BusinessDryRunValidation.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "app/wizard/BusinessWizardProgressReporter.h"
#include "core/batch/BatchFormEngine.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"

namespace orvane::app {

namespace BusinessDryRunValidation {

// The first matching case wins: DOCX fields, then visual fields only, then a PDF template, then
// the bare field list. Only the last two pass on shouldCancel and onProgress, so a superseded DOCX
// check runs to its end and the scheduler discards its result.
std::vector<BatchRowResult> rows(const BusinessDryRunInput& input, const ShouldCancel& shouldCancel,
                                 const OnProgress& onProgress)
{
    if (input.docxFields) {
        return BatchFormEngine::dryRunDocx(*input.docxFields, *input.table, input.mappings);
    }
    if (input.visualFieldsOnly) {
        std::vector<BatchRowResult> ready;
        ready.reserve(input.table->rows.size());
        // Row numbers start at 1, not 0. There is nothing to validate here, so each row is ready
        // with no issues.
        for (std::int64_t row = 1; row <= input.table->rowCount(); ++row) {
            BatchRowResult result;
            result.rowNumber = row;
            result.status = BatchRowStatus::ready;
            result.message = "Ready";
            ready.push_back(std::move(result));
        }
        return ready;
    }
    if (input.templateBytes) {
        // The block covers the check as well as the opening: an Error from either leads to the run
        // below, while other exceptions pass through to the caller.
        try {
            const auto document = PdfDocument::fromBytes(input.templateBytes);
            return BatchFormEngine::dryRun(document, input.fields, input.formID, *input.table,
                                           input.mappings, shouldCancel, onProgress);
        } catch (const Error&) {
            // A template that no longer opens is checked without its boxes.
        }
    }
    return BatchFormEngine::dryRun(input.fields, input.formID, *input.table, input.mappings,
                                   shouldCancel, onProgress);
}

// Counts errors on unfilled fields too, unlike hasDataError, so it can return rows that the panel
// does not list as errors.
std::vector<BatchRowResult> errorRows(std::span<const BatchRowResult> rows)
{
    std::vector<BatchRowResult> errors;
    for (const BatchRowResult& row : rows) {
        if (row.errorCount() > 0) {
            errors.push_back(row);
        }
    }
    return errors;
}

// An error on a field in unfilledFields is not the table's fault: correcting the source data would
// not remove it. summarize collects those field ids in mappingErrorFieldIDs.
bool isDataError(const BatchValidationIssue& issue, const std::set<std::string>& unfilledFields)
{
    return issue.severity == "error" && !unfilledFields.contains(issue.fieldID);
}

bool hasDataError(const BatchRowResult& row, const std::set<std::string>& unfilledFields)
{
    return std::ranges::any_of(row.issues, [&](const BatchValidationIssue& issue) {
        return isDataError(issue, unfilledFields);
    });
}

namespace {

// Adds one message to a row's line as a sentence of its own: the checks word some as sentences
// and others ("Name is required") as bare phrases, which ran into the next one.
void appendSentence(std::string& line, const std::string& message)
{
    if (message.empty()) {
        return;
    }
    if (!line.empty()) {
        line += ' ';
    }
    line += message;
    const char last = message.back();
    // A closing quote counts only after a sentence mark. A message ending in yes.\" stays as it
    // is, while one ending in yes\" gets a full stop. The size test keeps a lone quote from
    // reading before the start of the string.
    const bool closed =
        last == '.' || last == '!' || last == '?' ||
        (message.size() >= 2 && last == '"' &&
         std::string_view(".!?").find(message[message.size() - 2]) != std::string_view::npos);
    if (!closed) {
        line += '.';
    }
}

} // namespace

std::string errorMessage(const BatchRowResult& row, const std::set<std::string>& unfilledFields)
{
    std::string message;
    for (const BatchValidationIssue& issue : row.issues) {
        if (isDataError(issue, unfilledFields)) {
            appendSentence(message, issue.message);
        }
    }
    return message;
}

Panel panel(bool isValidating, std::span<const BatchRowResult> rows,
            const std::set<std::string>& unfilledFields)
{
    Panel result;
    // Checking wins over any rows passed along, so results of an earlier check are not shown
    // beside the progress line.
    if (isValidating) {
        result.kind = Panel::Kind::checking;
        return result;
    }
    if (rows.empty()) {
        return result;
    }
    result.rowCount = static_cast<std::int64_t>(rows.size());
    for (const BatchRowResult& row : rows) {
        // Independent of the error test below: a row with both a warning and a data error is
        // counted and listed in both places.
        if (row.warningCount() > 0) {
            ++result.warningRowCount;
            if (result.listedWarnings.size() < listedErrorRows) {
                std::string messages;
                for (const BatchValidationIssue& issue : row.issues) {
                    if (issue.severity == "warning") {
                        appendSentence(messages, issue.message);
                    }
                }
                result.listedWarnings.emplace_back(row.rowNumber, std::move(messages));
            }
        }
        if (!hasDataError(row, unfilledFields)) {
            continue;
        }
        // Counting goes on after the list is full. With 25 bad rows errorRowCount is 25,
        // listedErrors holds the first listedErrorRows of them, and the note is switched on.
        ++result.errorRowCount;
        if (result.listedErrors.size() < listedErrorRows) {
            result.listedErrors.emplace_back(row.rowNumber, errorMessage(row, unfilledFields));
        }
    }
    // Ready means no data errors; rows whose only errors are on unfilled fields still count as
    // ready here.
    result.kind = result.errorRowCount > 0 ? Panel::Kind::errors : Panel::Kind::ready;
    result.showsMoreErrorsNote = result.errorRowCount > static_cast<std::int64_t>(listedErrorRows);
    return result;
}

ReviewStatus reviewStatus(bool isValidating, std::span<const BatchRowResult> rows,
                          std::int64_t tableRowCount, const std::set<std::string>& unfilledFields)
{
    return reviewStatus(panel(isValidating, rows, unfilledFields), tableRowCount);
}

// errorRows counts rows with any error, while the panel counts data errors only. One row whose
// sole error is on an unfilled field gives errorRows 1, panel.errorRowCount 0 and that field's id
// in mappingErrorFieldIDs.
Summary summarize(std::span<const BatchRowResult> rows, std::set<std::string> unfilledFields)
{
    Summary summary;
    summary.rowCount = rows.size();
    summary.panel = panel(false, rows, unfilledFields);
    for (const BatchRowResult& row : rows) {
        if (row.errorCount() == 0) {
            continue;
        }
        ++summary.errorRows;
        for (const BatchValidationIssue& issue : row.issues) {
            if (issue.severity == "error" && unfilledFields.contains(issue.fieldID)) {
                summary.mappingErrorFieldIDs.insert(issue.fieldID);
            }
        }
    }
    // Moved last, because the panel and the loop above still read the set.
    summary.unfilledFieldIDs = std::move(unfilledFields);
    return summary;
}

ReviewStatus reviewStatus(const Panel& panel, std::int64_t tableRowCount)
{
    if (panel.kind == Panel::Kind::checking) {
        return {ReviewStatus::Kind::checking, 0};
    }
    if (panel.errorRowCount > 0) {
        return {ReviewStatus::Kind::blocked, panel.errorRowCount};
    }
    // A result that covers a different number of rows than the table has says nothing about the
    // table, so the default status is returned.
    if (panel.rowCount == tableRowCount) {
        return {ReviewStatus::Kind::passed, tableRowCount};
    }
    return {};
}

} // namespace BusinessDryRunValidation

// The token is held by a shared pointer because background tasks keep using it and may outlive the
// scheduler.
BusinessDryRunScheduler::BusinessDryRunScheduler(Post background, Post main)
    : m_background(std::move(background)), m_main(std::move(main)),
      m_token(std::make_shared<std::atomic<std::uint64_t>>(0))
{
}

BusinessDryRunScheduler::~BusinessDryRunScheduler() = default;

// Makes a running check stale without starting another. It does not call onUpdate, so listeners
// keep their last state until the next refresh.
void BusinessDryRunScheduler::invalidate()
{
    ++*m_token;
}

void BusinessDryRunScheduler::refresh(std::optional<BusinessDryRunInput> input)
{
    // Raised before anything else, so a running check is already stale when onUpdate reports the
    // new state, also when there is no input and no new run.
    const std::uint64_t token = ++*m_token;
    if (!input) {
        if (onUpdate) {
            onUpdate(false, {}, BusinessDryRunValidation::summarize({}, {}));
        }
        return;
    }
    if (onUpdate) {
        onUpdate(true, {}, {});
    }
    // The task shares ownership of the input, so it stays alive and unchanged for the whole run,
    // whatever later refreshes do.
    auto shared = std::make_shared<const BusinessDryRunInput>(std::move(*input));
    // A stale run stops at its next record; its rows would be dropped anyway.
    m_background([this, shared, token, newest = m_token, main = m_main,
                  alive = std::weak_ptr<int>(m_alive)] {
        const auto stale = [&] { return newest->load() != token; };
        // Progress gets the same two tests as the result, so a late step of an old run cannot
        // overwrite the progress of a newer one.
        const BusinessWizardProgressReporter reporter(
            [this, alive, newest, token](const std::string&, std::int64_t done,
                                         std::int64_t total) {
                if (!alive.expired() && newest->load() == token && onProgress) {
                    onProgress(done, total);
                }
            },
            main);
        const auto progress = [&](std::int64_t done, std::int64_t total) {
            reporter.update({}, done, total);
        };
        auto rows = std::make_shared<std::vector<BatchRowResult>>(
            BusinessDryRunValidation::rows(*shared, stale, progress));
        // Summarizing belongs to the background work too; the main side only receives the finished
        // values.
        auto summary = std::make_shared<BusinessDryRunValidation::Summary>(
            BusinessDryRunValidation::summarize(*rows, shared->unfilledFieldIDs));
        // Tests alive before touching onUpdate, a member of the scheduler. This relies on the
        // scheduler being destroyed on the thread that main runs tasks on. The token is compared
        // again because a refresh may have come between posting and running.
        main([this, alive, newest, token, rows, summary] {
            if (alive.expired() || newest->load() != token) {
                return;
            }
            if (onUpdate) {
                onUpdate(false, std::move(*rows), std::move(*summary));
            }
        });
    });
}

} // namespace orvane::app
