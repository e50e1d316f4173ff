/*
 * Turns a loaded Word form into editable rows addressed by position and carries their values
 * through profile filling to export. The constructor works out titles, profile matches and
 * sensitivity once; later calls combine those tables with the current values. Applying a profile
 * replaces the whole field list and keeps the matches it did not write as proposals until they are
 * accepted. Sensitivity, reveals and proposals go by row index, titles and profile matches by
 * field id, so the order of the fields has to stay fixed. An export call sets either a new status
 * or an error message.
 */
#include "app/docx/DocxFormSheetModel.h"

#include <algorithm>
#include <array>

#include "core/common/Error.h"
#include "core/common/FilledValue.h"
#include "core/common/Text.h"
#include "core/docx/DocxFormEngine.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::app {

namespace {

constexpr std::string_view filledSuffix = "-filled.docx";

// Works on decoded scalars, not bytes: in UTF-8 the bytes 0x80 to 0x9F also occur inside ordinary
// letters ("À" is C3 80), and replacing them there would break the text. Each control character
// becomes one dash, so "A", tab, "B" gives "A-B".
std::string withoutControlCharacters(std::string_view text)
{
    std::u32string scalars = Text::scalars(text);
    for (char32_t& c : scalars) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            c = U'-';
        }
    }
    return Text::fromScalars(scalars);
}

// Whole characters (graphemes) only, so a name never ends in half a letter.
std::string prefixWithinBytes(std::string_view text, std::size_t maximumBytes)
{
    std::string out;
    for (const std::string& grapheme : Text::graphemes(text)) {
        // The size is tested before appending, so the limit itself can be reached but not passed.
        // With a limit of 138 and 137 bytes collected, a two-byte "é" would make 139 and is left
        // out.
        if (out.size() + grapheme.size() > maximumBytes) {
            // Stopping here, rather than skipping to a shorter character further on, keeps the
            // result a true prefix. If the first character is already too long, the result is
            // empty.
            break;
        }
        out += grapheme;
    }
    return out;
}

} // namespace

// The template must not be null. m_template is declared before m_fields and is therefore
// initialized first; swapping the two declarations would make m_fields read through a pointer that
// is not set yet.
DocxFormSheetModel::DocxFormSheetModel(std::shared_ptr<const DocxFormTemplate> docxTemplate)
    : m_template(std::move(docxTemplate)), m_fields(m_template->fields)
{
    m_displayNames = DocxFormEngine::displayNamesByID(m_fields);
    // Names never change in the sheet, so neither do the profile matches.
    m_profileFieldIDs = DocxFormEngine::suggestProfileMappings(*m_template, m_fields);
    const auto& mappings = m_profileFieldIDs;
    // Runs parallel to m_fields, one flag per row. A field without a profile match, or whose match
    // has no definition in the schema, counts as not sensitive.
    m_sensitive.reserve(m_fields.size());
    for (const DocxFormField& field : m_fields) {
        bool sensitive = false;
        if (const auto mapped = mappings.find(field.id); mapped != mappings.end()) {
            const auto definition = ProfileFieldSchema::definition(mapped->second);
            sensitive = definition && definition->isSensitive();
        }
        m_sensitive.push_back(sensitive);
    }
    m_status = {"Loaded " + std::to_string(m_fields.size()) + " DOCX fields.", false};
}

std::string DocxFormSheetModel::fileName() const
{
    return m_template->sourceURL.filename().string();
}

// Falls back to the field's own name when the table has no entry for its id. An index past the
// last row throws std::out_of_range, as in the other accessors that use at().
std::string DocxFormSheetModel::displayName(std::size_t index) const
{
    const DocxFormField& field = m_fields.at(index);
    const auto found = m_displayNames.find(field.id);
    return found == m_displayNames.end() ? field.displayName : found->second;
}

// Each field adds to one group at most, picked by its kind. Two text controls, one check box and
// one underline give 4 fields, 3 content controls, 0 placeholders and 1 table or underline.
DocxFormSheetModel::Counts DocxFormSheetModel::counts() const
{
    Counts counts;
    counts.fields = static_cast<std::int64_t>(m_fields.size());
    for (const DocxFormField& field : m_fields) {
        switch (field.kind) {
        case DocxFormFieldKind::contentControlText:
        case DocxFormFieldKind::contentControlCheckbox:
        case DocxFormFieldKind::contentControlDate:
        case DocxFormFieldKind::contentControlDropdown:
            ++counts.contentControls;
            break;
        case DocxFormFieldKind::placeholder:
            ++counts.placeholders;
            break;
        case DocxFormFieldKind::tableBlank:
        case DocxFormFieldKind::underline:
            ++counts.tablesOrUnderlines;
            break;
        }
    }
    return counts;
}

std::int64_t DocxFormSheetModel::filledCount() const
{
    return std::count_if(m_fields.begin(), m_fields.end(), [](const DocxFormField& field) {
        return FilledValue::isFilled(field.value);
    });
}

// A pending proposal is left alone here. proposal() compares it with the current value, so typing
// the same text hides the offer and changing the text again brings it back.
void DocxFormSheetModel::setValue(std::size_t index, std::string value)
{
    m_fields.at(index).value = std::move(value);
}

bool DocxFormSheetModel::isChecked(std::size_t index) const
{
    return checkboxValue(m_fields.at(index).value);
}

// "Yes" is one of the words checkboxValue() accepts after lowercasing, so a box ticked here reads
// back as ticked.
void DocxFormSheetModel::setChecked(std::size_t index, bool checked)
{
    m_fields.at(index).value = checked ? "Yes" : std::string(FilledValue::offValue);
}

bool DocxFormSheetModel::isSensitive(std::size_t index) const
{
    return m_sensitive.at(index);
}

bool DocxFormSheetModel::isMasked(std::size_t index) const
{
    return isSensitive(index) && !m_revealed.contains(index);
}

void DocxFormSheetModel::setRevealed(std::size_t index, bool revealed)
{
    if (revealed) {
        m_revealed.insert(index);
    } else {
        m_revealed.erase(index);
    }
}

bool DocxFormSheetModel::canApplyProfile(bool hasSelectedProfile) const
{
    return hasSelectedProfile && !m_fields.empty();
}

// An empty profile value does not count as a match, because applying it would put nothing
// sensitive into the form.
bool DocxFormSheetModel::hasSensitiveMatches(const FormProfileValueSet& values) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_sensitive[i]) {
            continue;
        }
        const auto mapped = m_profileFieldIDs.find(m_fields[i].id);
        if (mapped == m_profileFieldIDs.end()) {
            continue;
        }
        const auto value = values.values.find(mapped->second);
        if (value != values.values.end() && !value->second.empty()) {
            return true;
        }
    }
    return false;
}

void DocxFormSheetModel::applyProfile(const FormProfileValueSet& values, bool includeSensitive)
{
    FormProfileValueSet applied = values;
    // The filter goes by the profile field's own definition, not by the rows, and works on a copy
    // because the caller's values are const. Entries the schema does not know are kept.
    if (!includeSensitive) {
        std::erase_if(applied.values, [](const auto& entry) {
            const auto definition = ProfileFieldSchema::definition(entry.first);
            return definition && definition->isSensitive();
        });
    }
    DocxFormEngine::DocxProfileFill fill =
        DocxFormEngine::profileFill(*m_template, m_fields, applied);
    // m_sensitive and m_revealed are not rebuilt after this, so the returned fields must have the
    // same number and order as before; otherwise masking would apply to the wrong rows.
    m_fields = std::move(fill.fields);
    // Offers from an earlier profile are dropped, so the sheet does not mix proposals from two
    // profiles.
    m_proposals.clear();
    for (DocxFormEngine::DocxProfileProposal& proposed : fill.proposals) {
        // Proposals arrive by field id and are stored by row index. One whose id matches no field
        // is dropped, and if two name the same field, emplace keeps the first.
        const auto field = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto& one) {
            return one.id == proposed.fieldID;
        });
        if (field != m_fields.end()) {
            m_proposals.emplace(static_cast<std::size_t>(field - m_fields.begin()),
                                std::move(proposed.value));
        }
    }
    m_status = {
        std::string(m_proposals.empty() ? appliedProfileStatus : appliedWithProposalsStatus), true};
}

std::optional<std::string> DocxFormSheetModel::proposal(std::size_t index) const
{
    const auto found = m_proposals.find(index);
    // An offer equal to what the field already holds is hidden, since accepting it would change
    // nothing.
    if (found == m_proposals.end() || found->second == m_fields.at(index).value) {
        return std::nullopt;
    }
    return found->second;
}

void DocxFormSheetModel::acceptProposal(std::size_t index)
{
    // proposal() returns a copy, so the value stays valid when the stored entry is erased. Without
    // a visible offer the call does nothing.
    if (const auto value = proposal(index)) {
        m_fields.at(index).value = *value;
        m_proposals.erase(index);
    }
}

std::vector<DocxFormSheetModel::UnfillablePlace> DocxFormSheetModel::unfillablePlaces() const
{
    std::vector<UnfillablePlace> places;
    for (const DocxUnfillablePlace& place : m_template->unfillable) {
        switch (place.reason) {
        case DocxUnfillablePlace::Reason::cellsWithoutBlank:
            places.push_back({place.name, cellsWithoutBlankReason});
            break;
        }
    }
    return places;
}

std::string DocxFormSheetModel::proposedExportName() const
{
    // The stem is cut, not the suffix, so the extension survives. The suffix takes 12 of the 150
    // bytes: a stem of 200 ASCII letters is cut to 138, while "Lease" simply becomes
    // "Lease-filled.docx".
    const std::string stem = withoutControlCharacters(m_template->sourceURL.stem().string());
    return prefixWithinBytes(stem, maximumFileNameBytes - filledSuffix.size()) +
           std::string(filledSuffix);
}

void DocxFormSheetModel::exportTo(const std::filesystem::path& destination,
                                  const FormOutputWriting& writer)
{
    std::error_code ignored;
    // Compares the files themselves rather than the spelling of the paths, so a link to the
    // template is caught too. For a destination that does not exist yet the call reports an error
    // and returns false, and the export goes on.
    if (std::filesystem::equivalent(destination, m_template->sourceURL, ignored)) {
        m_errorMessage = std::string(replacesTemplateMessage);
        return;
    }
    DocxFormEngine::DocxFilledDocument filled;
    try {
        // The document is built completely before the writer is called, so a failure while filling
        // leaves the destination untouched. Only Error is turned into a message; other exceptions
        // pass to the caller.
        filled = DocxFormEngine::filledDocx(*m_template, m_fields);
        writer.write(filled.data, destination, FormOutputOperation::docxSingle);
    } catch (const Error& error) {
        m_errorMessage = error.what();
        return;
    }
    // The export is there, but it may not hold every value, or a bound control's data may keep
    // its earlier value: the status names those fields.
    const auto namesOf = [&](const std::vector<std::string>& ids) {
        // Walks the fields rather than the ids, so the names come out in row order and with their
        // unique titles. Ids that match no field are ignored.
        std::string names;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (std::find(ids.begin(), ids.end(), m_fields[i].id) != ids.end()) {
                names += (names.empty() ? "" : ", ") + displayName(i);
            }
        }
        return names;
    };
    const std::string unplaced = namesOf(filled.unplacedFieldIDs);
    const std::string unbound = namesOf(filled.unboundFieldIDs);
    // Four outcomes, chosen by which name lists are empty. In the combined status the arguments
    // must stay in this order, because its first "%@" stands for the unplaced names and its second
    // for the unbound ones.
    if (unplaced.empty() && unbound.empty()) {
        m_status = {std::string(exportedStatus), true};
    } else if (unbound.empty()) {
        m_status = {std::string(exportedWithUnplacedStatus), true, {unplaced}};
    } else if (unplaced.empty()) {
        m_status = {std::string(exportedWithUnboundStatus), true, {unbound}};
    } else {
        m_status = {std::string(exportedWithUnplacedAndUnboundStatus), true, {unplaced, unbound}};
    }
}

bool DocxFormSheetModel::checkboxValue(std::string_view value)
{
    static constexpr std::array<std::string_view, 7> truthWords{"yes", "y",       "true", "1",
                                                                "on",  "checked", "x"};
    // The whole trimmed word has to match, in either case: " X" followed by a line break is true,
    // while "yes please", "Off" and an empty value are false.
    const std::string word = Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(value));
    return std::find(truthWords.begin(), truthWords.end(), word) != truthWords.end();
}

std::string_view DocxFormSheetModel::iconName(DocxFormFieldKind kind)
{
    switch (kind) {
    case DocxFormFieldKind::contentControlText:
        return "keyboard";
    case DocxFormFieldKind::contentControlCheckbox:
        return "checkmark.square";
    case DocxFormFieldKind::contentControlDate:
        return "calendar";
    case DocxFormFieldKind::contentControlDropdown:
        return "list.bullet.rectangle";
    case DocxFormFieldKind::placeholder:
        return "curlybraces";
    case DocxFormFieldKind::tableBlank:
        return "tablecells";
    case DocxFormFieldKind::underline:
        return "textformat.abc.dottedunderline";
    }
    // Reached only by a value outside the listed kinds. With no default label, a compiler can
    // still warn when a new kind lacks its icon.
    return "keyboard";
}

} // namespace orvane::app
