/*
 * Decides which table column fills which form field and whether the result is ready for
 * generation. Suggested, saved and confirmed mappings all pass through setReviewMappings, which
 * rebuilds the session's list in template order, copies it to the draft and asks for a new
 * validation; a single manual choice edits the list in place and then takes the same last two
 * steps. The mappings, messages and pending question live in the frame's session and view.
 * Readiness, missing fields, duplicates and unused columns are worked out from that state on each
 * call, so they need no updating of their own.
 */
#include "app/wizard/BusinessWizardReviewModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessWizardDataTemplates.h"
#include "app/wizard/BusinessWizardFrameModel.h"
#include "core/batch/BatchFormEngine.h"
#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string_view>

namespace orvane::app {

namespace {

// A mapping scored below this loses its column in setReviewMappings and, if it still has one,
// counts as needing attention. Exactly 0.8 passes.
constexpr double confidenceThreshold = 0.8;

std::string number(std::size_t count)
{
    return std::to_string(count);
}

// The automatic mapping's outcome, in English as the other mapping template messages.
std::string automaticMappingMessage(std::size_t attention)
{
    return attention > 0 ? "Automatic mapping found " + number(attention) + " fields to review."
                         : std::string("Automatic mapping is ready.");
}

// Recognises the message by its fixed beginning and end, whatever count stands between, so that
// mappingTemplateLine can replace an old count. The wording here has to change together with
// automaticMappingMessage, or the count shown goes stale.
bool isAutomaticMappingMessage(const std::string& message)
{
    return message == automaticMappingMessage(0) ||
           (message.starts_with("Automatic mapping found ") &&
            message.ends_with(" fields to review."));
}

// Gives each field the column its own data template names for it, when the table has that
// column, and takes it from any other field a suggestion gave it to.
void adoptOwnColumns(std::vector<BatchFieldMapping>& suggestions,
                     const std::vector<BatchFieldMapping>& definitions,
                     const std::map<std::string, std::string>& ownColumns,
                     const std::vector<std::string>& headers)
{
    const std::set<std::string> present(headers.begin(), headers.end());
    // Keyed by column, the reverse of ownColumns, so that a suggestion can be checked by the
    // column it took. Columns the table lacks stay out and leave the suggestions alone.
    std::map<std::string, std::string> adopted;
    for (const auto& [fieldID, column] : ownColumns) {
        if (present.contains(column)) {
            adopted.emplace(column, fieldID);
        }
    }
    // If the data template names "Name" for field A but the suggestions gave "Name" to field B,
    // B's suggestion goes here and A receives the column in the loop below.
    std::erase_if(suggestions, [&](const BatchFieldMapping& m) {
        const auto owner = adopted.find(m.sourceColumn);
        return owner != adopted.end() && owner->second != m.fieldID;
    });
    for (const auto& definition : definitions) {
        const auto own = ownColumns.find(definition.fieldID);
        if (own == ownColumns.end() || !adopted.contains(own->second)) {
            continue;
        }
        // The suggestions may leave a field out altogether; it then joins the list from its
        // definition before it takes its column.
        auto found =
            std::ranges::find(suggestions, definition.fieldID, &BatchFieldMapping::fieldID);
        if (found == suggestions.end()) {
            found = suggestions.insert(suggestions.end(), definition);
        }
        found->sourceColumn = own->second;
        // The full score carries the column past the confidence threshold in setReviewMappings.
        found->score = 1.0;
    }
}

} // namespace

BusinessWizardReviewModel::BusinessWizardReviewModel(BusinessWizardFrameModel& frame)
    : m_frame(frame)
{
}

std::optional<std::string> BusinessWizardReviewModel::templateFormID() const
{
    // A DOCX template has no recognised form.
    if (m_frame.inputs().docxTemplate) {
        return std::nullopt;
    }
    return m_frame.inputs().formID;
}

// Yields one unmapped entry for each field that can be filled, in template order, which becomes
// the order of the review list. A DOCX template comes first, then PDF fields, then confirmed
// visual fields. A PDF whose fields are all read-only gives an empty list and does not fall back
// to the visual fields.
std::vector<BatchFieldMapping> BusinessWizardReviewModel::mappingDefinitions() const
{
    const auto& in = m_frame.inputs();
    std::vector<BatchFieldMapping> definitions;
    if (in.docxTemplate) {
        for (const auto& field : in.docxTemplate->fields) {
            definitions.push_back({field.id, field.displayName, field.displayName, "", 0, {}});
        }
    } else if (!in.fields.empty()) {
        for (const auto& field : in.fields) {
            if (!field.isReadOnly) {
                definitions.push_back(
                    {field.id, field.fieldName, field.displayName, "", 0, field.semanticKind});
            }
        }
    } else {
        for (const auto& field : m_frame.confirmedVisualFields()) {
            definitions.push_back({field.id, field.label, field.label, "", 0, {}});
        }
    }
    return definitions;
}

// Visual fields carry no required flag here, so a template with only those gives an empty set.
// Read-only PDF fields are left out because mappingDefinitions offers no entry to map them with.
std::set<std::string> BusinessWizardReviewModel::requiredMappingIDs() const
{
    const auto& in = m_frame.inputs();
    std::set<std::string> ids;
    if (in.docxTemplate) {
        for (const auto& field : in.docxTemplate->fields) {
            if (field.isRequired) {
                ids.insert(field.id);
            }
        }
        return ids;
    }
    for (const auto& field : in.fields) {
        if (field.isRequired && !field.isReadOnly) {
            ids.insert(field.id);
        }
    }
    return ids;
}

// An empty source column is what marks a field as unmapped throughout this model; such entries
// stay in the session's list but not in this one.
std::vector<BatchFieldMapping> BusinessWizardReviewModel::selectedMappings() const
{
    std::vector<BatchFieldMapping> selected;
    std::ranges::copy_if(m_frame.session().mappings, std::back_inserter(selected),
                         [](const BatchFieldMapping& m) { return !m.sourceColumn.empty(); });
    return selected;
}

std::vector<std::string> BusinessWizardReviewModel::unusedColumns() const
{
    const auto& table = m_frame.session().table;
    if (!table) {
        return {};
    }
    // The selected mappings are enough here: a column that feeds a whole split is already mapped
    // to at least one of its boxes.
    return BatchFormEngine::columnsFillingNothing(table->headers, selectedMappings());
}

std::optional<BusinessWizardText> BusinessWizardReviewModel::unusedColumnsLine() const
{
    const auto unused = unusedColumns();
    if (unused.empty()) {
        return std::nullopt;
    }
    std::string names;
    for (const auto& name : unused) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return BusinessWizardText{interfaceKey("These columns fill nothing: %@."), {names}};
}

namespace {

// A line that starts with a small letter goes on from the line above it ("following seven
// boxes."): the tail of an instruction, which names no box.
bool continuesAnotherLine(const std::string& line)
{
    const std::string first = Text::prefixGraphemes(line, 1);
    // The second test rules out characters without case. "following" starts with a letter that has
    // a capital form and counts as a continuation; "7 boxes" starts with a digit that is the same
    // both ways and does not. An empty line does not count either.
    return Text::lowercased(first) == first && Text::uppercased(first) != first;
}

// "Field", "Field 1", "Field 1 2": what the display-name fallback makes of a machine name.
bool isGenericFieldName(std::string_view name)
{
    constexpr std::string_view word = "Field";
    if (!name.starts_with(word)) {
        return false;
    }
    const auto rest = name.substr(word.size());
    // An empty rest passes, so "Field" alone is generic, as is "Field 12". "Fields" and "Field 1a"
    // are not, because a letter follows.
    return std::ranges::all_of(rest, [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

} // namespace

std::string BusinessWizardReviewModel::shownFieldName(const std::string& fieldID) const
{
    const auto& mappings = m_frame.session().mappings;
    const auto entry = std::ranges::find(mappings, fieldID, &BatchFieldMapping::fieldID);
    if (entry != mappings.end()) {
        return shownFieldName(*entry);
    }
    // A field missing from the list goes through the same naming steps with its ID as display
    // name, so the ID is shown unless it looks generic and a better name is found.
    BatchFieldMapping unmapped;
    unmapped.fieldID = fieldID;
    unmapped.displayName = fieldID;
    return shownFieldName(unmapped);
}

// Tries names from the most to the least readable: a display name that is not generic, the label
// printed by the box, the mapping's field name, the PDF field's name. The generic display name is
// the last resort, so an answer is still given when nothing better is known.
std::string BusinessWizardReviewModel::shownFieldName(const BatchFieldMapping& mapping) const
{
    if (!isGenericFieldName(mapping.displayName)) {
        return mapping.displayName;
    }
    const auto& labels = m_frame.inputs().printedLabels;
    if (const auto label = labels.find(mapping.fieldID); label != labels.end()) {
        std::string shown = Text::trimmedOfWhiteSpaceAndLineBreaks(label->second);
        // A printed label such as "Surname:" is shown as "Surname". A label made only of colons
        // ends up empty and is passed over by the check below.
        while (!shown.empty() && shown.back() == ':') {
            shown.pop_back();
        }
        if (!shown.empty() && !continuesAnotherLine(shown)) {
            return shown;
        }
    }
    if (!mapping.fieldName.empty()) {
        return mapping.fieldName;
    }
    const auto& fields = m_frame.inputs().fields;
    if (const auto field = std::ranges::find(fields, mapping.fieldID, &PDFFormField::id);
        field != fields.end() && !field->fieldName.empty()) {
        return field->fieldName;
    }
    return mapping.displayName;
}

bool BusinessWizardReviewModel::isTextColumnForButton(const std::string& fieldID,
                                                      const std::string& column) const
{
    const auto& table = m_frame.session().table;
    const auto& fields = m_frame.inputs().fields;
    const auto field = std::ranges::find(fields, fieldID, &PDFFormField::id);
    // A missing table, an unmapped field or a field that is no button has nothing to compare, so
    // the answer is false. The end check has to stand before the field's kind is read.
    if (!table || column.empty() || field == fields.end() || !field->kind.isButtonLike()) {
        return false;
    }
    // The engine takes the field by its position in the whole field list, hence the distance from
    // the beginning.
    return !BatchFormEngine::columnFitsButton(*table, column, fields,
                                              static_cast<std::size_t>(field - fields.begin()));
}

std::set<std::string> BusinessWizardReviewModel::blockingFieldIDs() const
{
    // The form's rules may require a field its PDF does not flag: the dry run tells of it.
    auto ids = m_frame.mappingErrorFieldIDs();
    for (const auto& id : requiredMappingIDs()) {
        ids.insert(id);
    }
    return ids;
}

// Collects two kinds of entry: a required field with no column that its split does not feed
// either, and a mapped field whose score is too low. setReviewMappings already empties low-scored
// columns, so the second kind can only come from a list put into the session another way.
std::vector<BatchFieldMapping> BusinessWizardReviewModel::reviewAttention() const
{
    const auto required = blockingFieldIDs();
    const auto fed = splitFedColumns();
    std::vector<BatchFieldMapping> attention;
    std::ranges::copy_if(
        m_frame.session().mappings, std::back_inserter(attention), [&](const BatchFieldMapping& m) {
            return m.sourceColumn.empty() ? required.contains(m.fieldID) && !fed.contains(m.fieldID)
                                          : m.score < confidenceThreshold;
        });
    return attention;
}

// Uses the same test for unmapped required fields as reviewAttention, but gives names for display.
// They are sorted by the shown text, and two fields that share a name are both listed.
std::vector<std::string> BusinessWizardReviewModel::missingRequiredMappingNames() const
{
    const auto required = blockingFieldIDs();
    const auto fed = splitFedColumns();
    std::vector<std::string> names;
    for (const auto& m : m_frame.session().mappings) {
        if (m.sourceColumn.empty() && required.contains(m.fieldID) && !fed.contains(m.fieldID)) {
            names.push_back(shownFieldName(m));
        }
    }
    std::ranges::sort(names);
    return names;
}

// Only PDF form fields can form splits here. For DOCX and visual templates the list is empty, so
// everything built on splits finds no fed boxes.
std::vector<BatchFormEngine::IdentifierSplit> BusinessWizardReviewModel::identifierSplits() const
{
    const auto& in = m_frame.inputs();
    if (in.docxTemplate || in.fields.empty()) {
        return {};
    }
    return BatchFormEngine::identifierSplits(in.fields);
}

// Finds the unmapped boxes that get their value through another box of the same split. In a split
// of three boxes where only the first is mapped, to "Tax ID", the other two are returned with "Tax
// ID". Mapped boxes are never in the result, which lets callers add its size to the number of
// selected mappings.
std::map<std::string, std::string> BusinessWizardReviewModel::splitFedColumns() const
{
    std::map<std::string, std::string> fed;
    const auto& mappings = m_frame.session().mappings;
    for (const auto& split : identifierSplits()) {
        std::set<std::string> columns;
        for (const auto& id : split.fieldIDs) {
            const auto found = std::ranges::find(mappings, id, &BatchFieldMapping::fieldID);
            if (found != mappings.end() && !found->sourceColumn.empty()) {
                columns.insert(found->sourceColumn);
            }
        }
        // With no mapped box there is no column to share, and with two different columns it is
        // unclear which one the empty boxes belong to. Several boxes mapped to the same column
        // still count as one, since the set holds it once.
        if (columns.size() != 1) {
            continue;
        }
        for (const auto& id : split.fieldIDs) {
            const auto found = std::ranges::find(mappings, id, &BatchFieldMapping::fieldID);
            if (found != mappings.end() && found->sourceColumn.empty()) {
                fed.emplace(id, *columns.begin());
            }
        }
    }
    return fed;
}

std::vector<BusinessWizardReviewModel::SplitFeed> BusinessWizardReviewModel::splitFeeds() const
{
    const auto& mappings = m_frame.session().mappings;
    const auto fed = splitFedColumns();
    std::vector<SplitFeed> feeds;
    for (const auto& split : identifierSplits()) {
        SplitFeed feed;
        for (const auto& id : split.fieldIDs) {
            const auto found = std::ranges::find(mappings, id, &BatchFieldMapping::fieldID);
            // A split is built from the template's fields and may name a read-only box, which has
            // no mapping entry and so no name to show.
            if (found == mappings.end()) {
                continue;
            }
            if (const auto column = fed.find(id); column != fed.end()) {
                feed.column = column->second;
            }
            feed.displayNames.push_back(shownFieldName(*found));
        }
        // The column is set only by a fed box, so a split that is fully mapped, not mapped at all
        // or mapped to several columns is left out. The names of a kept split include the boxes
        // mapped directly.
        if (!feed.column.empty()) {
            feeds.push_back(std::move(feed));
        }
    }
    return feeds;
}

// Leaves out the boxes fed by their split: they look unmapped in the list but still receive a
// value.
std::set<std::string> BusinessWizardReviewModel::unfilledFieldIDs() const
{
    const auto fed = splitFedColumns();
    std::set<std::string> unfilled;
    for (const auto& m : m_frame.session().mappings) {
        if (m.sourceColumn.empty() && !fed.contains(m.fieldID)) {
            unfilled.insert(m.fieldID);
        }
    }
    return unfilled;
}

std::vector<std::string> BusinessWizardReviewModel::duplicateSourceColumns() const
{
    // The boxes of one split that take the same column are one use of it.
    std::map<std::string, std::size_t> splitOf;
    const auto splits = identifierSplits();
    for (std::size_t i = 0; i < splits.size(); ++i) {
        for (const auto& id : splits[i].fieldIDs) {
            splitOf.emplace(id, i);
        }
    }
    std::map<std::string, int> uses;
    std::set<std::pair<std::string, std::size_t>> countedSplits;
    for (const auto& m : selectedMappings()) {
        const auto split = splitOf.find(m.fieldID);
        // The insert fails when this split has already used this column, and the mapping is then
        // skipped. Three boxes of one split on "Tax ID" count as one use; a separate field on "Tax
        // ID" makes it two, and the column is reported.
        if (split != splitOf.end() &&
            !countedSplits.insert({m.sourceColumn, split->second}).second) {
            continue;
        }
        ++uses[m.sourceColumn];
    }
    std::vector<std::string> duplicates;
    for (const auto& [column, count] : uses) {
        if (count > 1) {
            duplicates.push_back(column);
        }
    }
    return duplicates; // the map keeps them in ascending order
}

// Besides being shown, this name is used both to store a saved mapping and to look one up, so a
// change in how it is formed would keep earlier saved mappings from being matched by name.
std::string BusinessWizardReviewModel::activeTemplateName() const
{
    const auto& in = m_frame.inputs();
    if (in.docxTemplate) {
        return in.docxTemplate->sourceURL.filename().string();
    }
    if (in.templateURL) {
        return in.templateURL->filename().string();
    }
    return in.sourceName;
}

// Counts the PDF's read-only fields as well, so the number can be higher than the number of
// entries in the review list.
std::int64_t BusinessWizardReviewModel::activeFieldCount() const
{
    const auto& in = m_frame.inputs();
    if (in.docxTemplate) {
        return static_cast<std::int64_t>(in.docxTemplate->fields.size());
    }
    if (!in.fields.empty()) {
        return static_cast<std::int64_t>(in.fields.size());
    }
    return static_cast<std::int64_t>(m_frame.confirmedVisualFields().size());
}

// Tells only that a stored mapping matches the template. Whether it fits the table's columns shows
// when applySavedMapping tries it.
bool BusinessWizardReviewModel::hasSavedMapping() const
{
    return m_frame.mappingTemplateStore()
        .bestTemplateMatch(templateFormID(), activeTemplateName())
        .has_value();
}

bool BusinessWizardReviewModel::isGenerateReviewReady() const
{
    const auto& session = m_frame.session();
    if (selectedMappings().empty() || !missingRequiredMappingNames().empty() ||
        !duplicateSourceColumns().empty() || session.isValidating) {
        return false;
    }
    // There must be one validation row for each table row. A cleared or partial set of results
    // therefore blocks generation until the dry run has covered the whole table.
    if (!session.table ||
        static_cast<std::int64_t>(session.validationRows.size()) != session.table->rowCount()) {
        return false;
    }
    if (m_frame.hasValidationErrors()) {
        return false;
    }
    // 1000 rows pass without a question; 1001 need the user's confirmation.
    return session.table->rowCount() <= 1000 || session.largeBatchConfirmed;
}

// Tries a saved mapping first and makes suggestions only when none applies. The session must
// already hold the table, because applySavedMapping reads it from there and not from the
// parameter.
void BusinessWizardReviewModel::applyAutomaticMappings(const BatchDataTable& table)
{
    auto& session = m_frame.session();
    // The second call can still fail when the saved mapping's columns are not in this table. The
    // automatic path then runs and replaces the message that the failed attempt left.
    if (hasSavedMapping() && applySavedMapping()) {
        // Said once, also when another template maps the same table again.
        constexpr std::string_view loaded = " Saved mapping loaded.";
        if (!session.dataSourceDescription.ends_with(loaded)) {
            session.dataSourceDescription += loaded;
        }
        m_frame.changed();
        return;
    }
    const auto& in = m_frame.inputs();
    std::vector<BatchFieldMapping> suggestions;
    if (in.docxTemplate) {
        suggestions = BatchFormEngine::suggestMappings(
            std::span<const DocxFormField>(in.docxTemplate->fields), table.headers);
    } else if (!in.fields.empty()) {
        suggestions = BatchFormEngine::suggestMappings(std::span<const PDFFormField>(in.fields),
                                                       table.headers, m_frame.mappingContext());
    } else {
        // Kept in a local so that the span passed to the engine has storage that outlives the
        // call.
        const auto visual = m_frame.confirmedVisualFields();
        suggestions = BatchFormEngine::suggestMappings(std::span<const VisualFormField>(visual),
                                                       table.headers);
    }
    // The wizard's own data templates name each field's column: a table made from one maps back
    // by those names, which correct nothing.
    const auto ownColumns = BusinessWizardDataTemplates(m_frame).columnsByFieldID();
    // Has to come before the corrections are worked out, so that they are judged on the final
    // columns and not on suggestions that are about to be replaced.
    adoptOwnColumns(suggestions, mappingDefinitions(), ownColumns, table.headers);
    auto corrections = BatchFormEngine::mappingsRequiringConfirmation(suggestions);
    std::erase_if(corrections, [&](const BatchFieldMapping& correction) {
        const auto own = ownColumns.find(correction.fieldID);
        return own != ownColumns.end() && own->second == correction.sourceColumn;
    });
    if (corrections.empty()) {
        setReviewMappings(suggestions);
    } else {
        std::set<std::string> corrected;
        for (const auto& c : corrections) {
            corrected.insert(c.fieldID);
        }
        // Until the user answers, the doubtful fields stand unmapped in the review, so no
        // unconfirmed column reaches the draft or the validation. The full suggestions wait in the
        // pending correction and are put in place if the user agrees.
        auto held = suggestions;
        for (auto& m : held) {
            if (corrected.contains(m.fieldID)) {
                m.sourceColumn.clear();
                m.score = 0;
            }
        }
        setReviewMappings(held);
        m_frame.view.pendingMappingCorrection = PendingMappingCorrection{suggestions, corrections};
    }
    // The count reads the session's list, so it has to follow setReviewMappings.
    session.mappingTemplateMessage = automaticMappingMessage(reviewAttention().size());
    m_frame.changed();
}

// Replaces the whole review list with exactly one entry for each definition. Fields the given list
// does not name come in unmapped, and entries for fields the template does not have are dropped.
void BusinessWizardReviewModel::setReviewMappings(const std::vector<BatchFieldMapping>& list)
{
    // A list naming one field twice (a saved template two of whose entries found the same
    // field) keeps the first.
    std::map<std::string, const BatchFieldMapping*> byID;
    for (const auto& m : list) {
        byID.emplace(m.fieldID, &m);
    }
    std::vector<BatchFieldMapping> review;
    for (const auto& definition : mappingDefinitions()) {
        const auto found = byID.find(definition.fieldID);
        if (found == byID.end()) {
            review.push_back(definition);
            continue;
        }
        BatchFieldMapping entry = *found->second;
        // A score of 0.7 leaves the field in the review without a column, for the user to choose;
        // the score itself is kept.
        if (entry.score < confidenceThreshold) {
            entry.sourceColumn.clear();
        }
        review.push_back(std::move(entry));
    }
    m_frame.session().mappings = std::move(review);
    // The draft and the host receive the new list before validation is asked for, so they do not
    // lag behind the mapping being checked.
    synchronizeMappings();
    refreshValidation();
}

// Must follow each change of the session's mappings, as the draft holds a copy and not a
// reference. The selected IDs are rebuilt from nothing, or a field that was just unmapped would
// stay selected.
void BusinessWizardReviewModel::synchronizeMappings()
{
    auto& session = m_frame.session();
    session.draft.mappings = session.mappings;
    session.draft.selectedFieldIDs.clear();
    for (const auto& m : selectedMappings()) {
        session.draft.selectedFieldIDs.insert(m.fieldID);
    }
    if (m_frame.host().onMappingsChanged) {
        m_frame.host().onMappingsChanged(session.mappings);
    }
    m_frame.changed();
}

void BusinessWizardReviewModel::refreshValidation()
{
    if (m_frame.laterSteps.refreshValidation) {
        m_frame.laterSteps.refreshValidation();
        return;
    }
    // Without a dry run no earlier result may pass for this mapping's.
    auto& session = m_frame.session();
    m_frame.view.validationToken = Uuid::generate();
    // Empty results no longer match the row count of a table with rows, so isGenerateReviewReady
    // turns false.
    session.validationRows.clear();
    session.isValidating = false;
    m_frame.changed();
}

// An empty answer stands for an unmapped field as well as for one that is not in the list.
std::string BusinessWizardReviewModel::mappingSelection(const std::string& fieldID) const
{
    for (const auto& m : m_frame.session().mappings) {
        if (m.fieldID == fieldID) {
            return m.sourceColumn;
        }
    }
    return {};
}

// Records the user's own choice. A chosen column gets the full score, so it does not come up for
// attention again, and an empty column unmaps the field. An unknown field changes nothing and
// starts no validation.
void BusinessWizardReviewModel::setMappingSelection(const std::string& fieldID,
                                                    const std::string& column)
{
    auto& mappings = m_frame.session().mappings;
    const auto found = std::ranges::find(mappings, fieldID, &BatchFieldMapping::fieldID);
    if (found == mappings.end()) {
        return;
    }
    found->sourceColumn = column;
    found->score = column.empty() ? 0.0 : 1.0;
    synchronizeMappings();
    refreshValidation();
}

BusinessWizardText BusinessWizardReviewModel::pendingMappingCorrectionMessage() const
{
    const auto& pending = m_frame.view.pendingMappingCorrection;
    if (!pending) {
        return {};
    }
    constexpr std::size_t listed = 6;
    std::string lines;
    for (std::size_t i = 0; i < pending->corrections.size() && i < listed; ++i) {
        const auto& c = pending->corrections[i];
        lines += (i == 0 ? "" : "\n") + c.sourceColumn + " -> " + shownFieldName(c);
    }
    std::string suffix;
    // Eight corrections give six lines and "...and 2 more."; exactly six give no suffix, and its
    // placeholder is then filled with an empty string.
    if (pending->corrections.size() > listed) {
        suffix = "\n...and " + number(pending->corrections.size() - listed) + " more.";
    }
    return {
        interfaceKey(
            "These column names appear to match form fields:\n\n%@%@\n\nOnly names and mappings "
            "will be corrected. Missing values will never be invented."),
        {lines, suffix}};
}

void BusinessWizardReviewModel::applyPendingMappingCorrections()
{
    auto& pending = m_frame.view.pendingMappingCorrection;
    if (!pending) {
        return;
    }
    // Copied because the reset below destroys the value behind the reference. The reset comes
    // first so that listeners called by setReviewMappings no longer see an open question.
    const PendingMappingCorrection answered = *pending;
    pending.reset();
    setReviewMappings(answered.suggestedMappings);
    m_frame.session().mappingTemplateMessage =
        "Applied " + number(answered.corrections.size()) + " confirmed field-name corrections.";
    m_frame.changed();
}

void BusinessWizardReviewModel::rejectPendingMappingCorrections()
{
    auto& pending = m_frame.view.pendingMappingCorrection;
    // Read before the reset, which discards the corrections. The mappings need no change, since
    // the fields in question were already left unmapped when the question was raised.
    const std::size_t count = pending ? pending->corrections.size() : 0;
    pending.reset();
    m_frame.session().mappingTemplateMessage =
        "Left " + number(count) + " suggested corrections unmapped for manual review.";
    m_frame.changed();
}

// Returns true only when the review list was replaced. On both failures with a table present the
// mappings stay as they were and the session's message gives the reason; without a table nothing
// changes at all.
bool BusinessWizardReviewModel::applySavedMapping()
{
    auto& session = m_frame.session();
    if (!session.table) {
        return false;
    }
    const auto match =
        m_frame.mappingTemplateStore().bestTemplateMatch(templateFormID(), activeTemplateName());
    if (!match) {
        session.mappingTemplateMessage = "No saved mapping matches this template.";
        m_frame.changed();
        return false;
    }
    const auto& in = m_frame.inputs();
    // A Visual Fields template has no PDF fields, so a saved template never applies to it.
    const auto result =
        in.docxTemplate
            ? BatchFormEngine::applyTemplate(
                  match->mappingTemplate, std::span<const DocxFormField>(in.docxTemplate->fields),
                  session.table->headers)
            : BatchFormEngine::applyTemplate(match->mappingTemplate,
                                             std::span<const PDFFormField>(in.fields),
                                             session.table->headers);
    if (result.empty()) {
        session.mappingTemplateMessage = "Saved mapping does not match the current data columns.";
        m_frame.changed();
        return false;
    }
    setReviewMappings(result);
    session.mappingTemplateMessage =
        "Loaded " + match->mappingTemplate.name + " (" + std::to_string(match->score) + "% match).";
    m_frame.changed();
    return true;
}

// Stores the whole list, unmapped fields included, under an ID made from the form ID and the
// template name. The saved name is the form ID when the form was recognised, else the template's
// name. If saving throws the application's Error, it is shown to the user and the session's
// message stays as it was.
void BusinessWizardReviewModel::saveCurrentMapping()
{
    auto& session = m_frame.session();
    if (session.mappings.empty()) {
        return;
    }
    const auto formID = templateFormID();
    const auto name = activeTemplateName();
    const auto now = std::chrono::system_clock::now();
    BatchMappingTemplate saved;
    saved.id = BatchMappingTemplateStore::templateID(formID, name);
    saved.name = formID.value_or(name);
    saved.formID = formID;
    saved.sourceName = name;
    saved.mappings = session.mappings;
    saved.createdAt = now;
    saved.updatedAt = now;
    try {
        const auto written = m_frame.mappingTemplateStore().save(saved);
        std::string message = "Saved mapping for " + name + ".";
        // F1: an unreadable file was kept aside, never overwritten; say where.
        if (written.unreadableFileMovedTo) {
            message += " The saved mappings file could not be read and was kept as " +
                       written.unreadableFileMovedTo->filename().string() + ".";
        }
        session.mappingTemplateMessage = std::move(message);
        m_frame.changed();
    } catch (const Error& error) {
        m_frame.showError(error.what());
    }
}

void BusinessWizardReviewModel::setLargeBatchConfirmed(bool confirmed)
{
    m_frame.session().largeBatchConfirmed = confirmed;
    m_frame.changed();
}

// With one box mapped and two more fed by its split, in a form of 12 fields, the line says 3 of
// 12. The two counts never overlap, because only unmapped boxes are fed.
BusinessWizardText BusinessWizardReviewModel::readyLine() const
{
    const auto& table = m_frame.session().table;
    // A box filled through its split's column is selected as much as the box mapped to it.
    return {interfaceKey("%@ records ready. %@ of %@ fields are selected for generation."),
            {std::to_string(table ? table->rowCount() : 0),
             number(selectedMappings().size() + splitFedColumns().size()),
             std::to_string(activeFieldCount())}};
}

std::optional<std::string> BusinessWizardReviewModel::mappingTemplateLine() const
{
    const auto& message = m_frame.session().mappingTemplateMessage;
    // Messages about saved mappings or corrections report something that happened once and pass
    // unchanged, as does the absence of a message.
    if (!message || !isAutomaticMappingMessage(*message)) {
        return message;
    }
    // Counted now, not when the mapping was made: a dry run finds fields that its rules require
    // afterwards, and the user maps and unmaps columns. With nothing mapped and nothing to review,
    // nothing is ready: the review's own line asks for a field.
    const auto attention = reviewAttention().size();
    if (attention == 0 && selectedMappings().empty()) {
        return std::nullopt;
    }
    return automaticMappingMessage(attention);
}

// Gives the first line that applies: nothing mapped, then fields needing attention, then unused
// columns, then ready. Unused columns are therefore mentioned only once no field needs attention.
// An empty review list gives no line.
std::optional<BusinessWizardReviewModel::ReadinessLine>
BusinessWizardReviewModel::mappingReadiness() const
{
    if (m_frame.session().mappings.empty()) {
        return std::nullopt;
    }
    if (selectedMappings().empty()) {
        // Nothing is mapped: the data is not ready for anything yet.
        return ReadinessLine{
            true,
            {interfaceKey("Choose at least one field to fill from this table."), {}},
            "business-auto-map-attention"};
    }
    const auto selected = number(selectedMappings().size());
    const auto attention = reviewAttention();
    if (!attention.empty() || !missingRequiredMappingNames().empty()) {
        return ReadinessLine{
            true,
            {interfaceKey("Auto-mapped %@ fields. %@ fields need attention before generating."),
             {selected, number(attention.size())}},
            "business-auto-map-attention"};
    }
    // A column the user provided and nothing reads is said before Generate, never dropped
    // silently (a date column whose box reads only as its format hint).
    if (const auto unused = unusedColumns(); !unused.empty()) {
        std::string names;
        for (const auto& name : unused) {
            names += (names.empty() ? "" : ", ") + name;
        }
        return ReadinessLine{
            true,
            {interfaceKey("Auto-mapped %@ fields. These columns fill nothing: %@."),
             {selected, names}},
            "business-unused-columns"};
    }
    // The leading value is false only in this line; the three lines above, which ask the user to
    // look at something, set it to true.
    return ReadinessLine{
        false,
        {interfaceKey("Auto-mapped %@ fields. Mapping is ready for data validation."), {selected}},
        "business-auto-map-ready"};
}

} // namespace orvane::app
