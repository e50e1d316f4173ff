// Visual Fields, layout templates and batch mappings in the store.

#include "core/workspace/FormWorkspaceStore.h"

#include "core/common/Text.h"
#include "core/workspace/detail/ChangeScope.h"
#include "core/workspace/detail/StoreSentences.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace orvane {

namespace {

// Holds the visual fields, layout templates and batch mappings of the open form. Replacing or
// applying them follows one order: set the member, mark the change, persist the autosave, then set
// the status. Replacing visual fields can also store the confirmed ones as a template, after a
// quality check has filtered them. A template match found on load waits apart from m_visualFields
// until it is applied, dismissed or displaced by new fields, and meanwhile effectiveVisualFields
// can already show its fields.
std::string countOf(std::size_t count, std::string_view word)
{
    return workspace::detail::plural(static_cast<std::int64_t>(count), word);
}

} // namespace

// Visual Fields

std::vector<VisualFormField>
FormWorkspaceStore::reusableRestoredVisualFields(const std::vector<VisualFormField>& fields)
{
    // All or nothing: a single confirmed field keeps the whole list, unconfirmed ones included.
    // Five fields with none confirmed give an empty list, which lets adopt offer a template
    // instead. An empty input stays empty.
    const bool anyConfirmed = std::any_of(fields.begin(), fields.end(),
                                          [](const auto& field) { return field.isConfirmed; });
    return anyConfirmed ? fields : std::vector<VisualFormField>{};
}

// Works only from its arguments, so the caller decides what counts as restored and active. A list
// of three fields, two from OCR and one confirmed, begins "restored=3 restoredOCR=2
// restoredConfirmed=1".
std::string FormWorkspaceStore::visualFieldsDebugSummary(
    const std::vector<VisualFormField>& restoredFields,
    const std::vector<VisualFormField>& activeFields,
    const std::optional<VisualFieldTemplateMatch>& templateMatch,
    const std::optional<std::filesystem::path>& snapshotURL)
{
    // Packs total, OCR and confirmed counts into one string such as "3|2|1", which part below
    // takes apart again; the two must agree on the order and the separator.
    const auto counts = [](const std::vector<VisualFormField>& fields) {
        const auto ocr = std::count_if(fields.begin(), fields.end(), [](const auto& field) {
            return field.source == VisualFormFieldSource::ocr;
        });
        const auto confirmed = std::count_if(fields.begin(), fields.end(),
                                             [](const auto& field) { return field.isConfirmed; });
        return std::to_string(fields.size()) + "|" + std::to_string(ocr) + "|" +
               std::to_string(confirmed);
    };
    const auto part = [&counts](std::string_view prefix, const std::vector<VisualFormField>& list) {
        const auto text = counts(list);
        // For "3|2|1" the bars are at 1 and 3, so the pieces are "3", then one character from
        // position 2, "2", and the rest from position 4, "1".
        const auto first = text.find('|');
        const auto second = text.find('|', first + 1);
        return std::string(prefix) + "=" + text.substr(0, first) + " " + std::string(prefix) +
               "OCR=" + text.substr(first + 1, second - first - 1) + " " + std::string(prefix) +
               "Confirmed=" + text.substr(second + 1);
    };
    std::string summary = part("restored", restoredFields) + " " + part("active", activeFields);
    if (templateMatch) {
        // Four values joined by colons: template id, number of fields, match reason and score.
        summary += " template=" + templateMatch->templateValue.id + ":" +
                   std::to_string(templateMatch->templateValue.fields.size()) + ":" +
                   std::string(VisualFieldTemplateMatchReasons::rawValue(templateMatch->reason)) +
                   ":" + std::to_string(templateMatch->score);
    } else {
        summary += " template=none";
    }
    summary += " snapshot=" + (snapshotURL ? snapshotURL->string() : std::string("none"));
    return summary;
}

// Returns the confirmed fields that score high enough. An empty result has two meanings, told
// apart by detectionUnavailable: false when no field qualified or no document is open, true when
// the check itself could not be made.
std::vector<VisualFormField> FormWorkspaceStore::qualityCheckedVisualTemplateFields(
    const std::vector<VisualFormField>& fields, const std::vector<VisualTextObservation>* pageText,
    bool& detectionUnavailable) const
{
    detectionUnavailable = false;
    std::vector<VisualFormField> confirmed;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(confirmed),
                 [](const auto& field) { return field.isConfirmed; });
    // Comes before the services are asked, so having nothing to check is not reported as missing
    // detection.
    if (confirmed.empty() || !m_document) {
        return {};
    }
    // A missing service and a service that returns no reports end up the same: both leave reports
    // empty.
    const auto reports =
        m_collaborators.visualFieldServices
            ? m_collaborators.visualFieldServices->qualityReports(*m_document, confirmed, pageText)
            : std::nullopt;
    if (!reports) {
        detectionUnavailable = true;
        return {};
    }
    // Ids are unique within a form; should two share one, the first report decides for both.
    std::unordered_map<std::string, std::int64_t> scores;
    for (const auto& report : *reports) {
        scores.try_emplace(report.fieldID, report.score);
    }
    std::vector<VisualFormField> passed;
    for (const auto& field : confirmed) {
        const auto score = scores.find(field.id);
        // A confirmed field without a report is dropped like one that scores too low; a score
        // equal to the minimum passes.
        if (score != scores.end() && score->second >= minimumTemplateFieldScore) {
            passed.push_back(field);
        }
    }
    return passed;
}

// Returns a sentence for the user when no template was saved, and nullopt on success. Nullopt also
// covers having no source file or no fields, where there is nothing to save and so no failure to
// report.
std::optional<std::string>
FormWorkspaceStore::persistVisualTemplate(const std::vector<VisualFormField>& fields,
                                          const std::vector<VisualTextObservation>* pageText)
{
    if (!m_sourceURL || fields.empty()) {
        return std::nullopt;
    }
    bool detectionUnavailable = false;
    auto passed = qualityCheckedVisualTemplateFields(fields, pageText, detectionUnavailable);
    if (detectionUnavailable) {
        return "Visual field template was not saved because Visual Fields detection is not "
               "available.";
    }
    if (passed.empty()) {
        return "Visual field template was not saved because no confirmed fields passed quality "
               "checks.";
    }
    const std::string sourceName = m_sourceURL->filename().string();
    const auto now = m_collaborators.now();
    VisualFieldTemplate layout;
    // The id is derived from the file name and the form id, the same two values prepare passes
    // when it looks for a matching template.
    layout.id = VisualFieldTemplateStore::templateID(sourceName, m_formID);
    layout.sourceFileName = sourceName;
    layout.formID = m_formID;
    layout.fields = std::move(passed);
    layout.createdAt = now;
    layout.updatedAt = now;
    try {
        const auto result = m_collaborators.visualTemplateStore.save(layout);
        if (result.unreadableFileMovedTo) {
            // Goes through a member because the return value is reserved for failures, and this
            // notice belongs to a save that succeeded. replaceVisualFields appends it to the
            // status and clears it.
            m_templateNotice = "The unreadable template file was kept as " +
                               result.unreadableFileMovedTo->filename().string() + ".";
        }
    } catch (const Error&) {
        return "Visual field template could not be saved.";
    }
    return std::nullopt;
}

// The fields are replaced and autosaved even if the template is refused; the returned sentence
// concerns the template alone. Without a status from the caller, a count of the saved fields is
// used.
std::optional<std::string> FormWorkspaceStore::replaceVisualFields(
    std::vector<VisualFormField> fields, const std::optional<std::string>& status,
    bool persistTemplate, const std::vector<VisualTextObservation>* pageText)
{
    ChangeScope scope(*this);
    m_visualFields = std::move(fields);
    // Left in place, the match would still be shown by effectiveVisualFields whenever the new list
    // is empty.
    m_pendingVisualTemplateMatch.reset();
    m_visualFieldsDebugSummary = visualFieldsDebugSummary(
        m_visualFields, m_visualFields, std::nullopt,
        m_sourceURL ? std::optional(m_collaborators.autosaveStore.snapshotURL(*m_sourceURL))
                    : std::nullopt);
    markChanged(FormWorkspaceChange::visualFields);
    // Cleared before the template save, so the status cannot repeat a notice from an earlier call.
    m_templateNotice.reset();
    std::optional<std::string> templateFailure;
    if (persistTemplate) {
        templateFailure = persistVisualTemplate(m_visualFields, pageText);
    }
    persistAutosave();
    // A refused or failed template save keeps its sentence rather than the caller's success text.
    std::string text = templateFailure ? *templateFailure
                       : status        ? *status
                                : "Saved " + countOf(m_visualFields.size(), "visual field") + ".";
    if (m_templateNotice) {
        text += " " + *m_templateNotice;
        m_templateNotice.reset();
    }
    setStatus(std::move(text));
    return templateFailure;
}

void FormWorkspaceStore::applyPendingVisualTemplate()
{
    if (!m_pendingVisualTemplateMatch) {
        return;
    }
    ChangeScope scope(*this);
    // Takes the match out and empties the member in one step; the local copy stays usable for the
    // fields, the summary and the status below.
    const auto match = *std::exchange(m_pendingVisualTemplateMatch, std::nullopt);
    m_visualFields = match.templateValue.fields;
    m_visualFieldsDebugSummary =
        "templateApplied fields=" + std::to_string(m_visualFields.size()) +
        " source=" + match.templateValue.sourceFileName +
        " reason=" + std::string(VisualFieldTemplateMatchReasons::rawValue(match.reason));
    markChanged(FormWorkspaceChange::visualFields);
    persistAutosave();
    setStatus("Applied " + countOf(match.templateValue.fields.size(), "visual field") +
              " from template.");
}

// Drops the offer in memory only: nothing is autosaved here and m_visualFields stays as it is. A
// later load looks for a match afresh, so the same template can be offered again.
void FormWorkspaceStore::dismissPendingVisualTemplate()
{
    ChangeScope scope(*this);
    if (m_pendingVisualTemplateMatch) {
        m_pendingVisualTemplateMatch.reset();
        markChanged(FormWorkspaceChange::visualFields);
    }
    setStatus("Visual field template was left unapplied.");
}

// The store's own fields come first, and the pending template's are shown only while there are
// none. The result is a reference into a member, so it must not be kept across a call that
// replaces the fields or clears the match.
const std::vector<VisualFormField>& FormWorkspaceStore::effectiveVisualFields() const
{
    if (m_pendingVisualTemplateMatch && m_visualFields.empty()) {
        return m_pendingVisualTemplateMatch->templateValue.fields;
    }
    return m_visualFields;
}

void FormWorkspaceStore::replaceBatchMappings(std::vector<BatchFieldMapping> mappings,
                                              const std::optional<std::string>& status)
{
    ChangeScope scope(*this);
    m_batchMappings = std::move(mappings);
    markChanged(FormWorkspaceChange::batchMappings);
    persistAutosave();
    // Counts the member, since the parameter has been moved from. An empty list is accepted and
    // clears the earlier mappings.
    setStatus(status ? *status : "Saved " + countOf(m_batchMappings.size(), "batch mapping") + ".");
}

} // namespace orvane
