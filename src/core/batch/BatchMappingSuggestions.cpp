/*
 * Proposes which data column fills which form field, for PDF, visual and Word fields, and then
 * reports columns left unused and mappings a person should confirm. Each overload scores the
 * admissible columns for one field at a time and lets pickColumn take the best. A set of used
 * column indexes is shared across the fields, so a column fills at most one field and earlier
 * fields win contests. For PDF fields, columns tagged for a field or named exactly after one are
 * settled before any scoring, so that likeness cannot give them to another field.
 */
#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/batch/detail/MappingScores.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/docx/DocxFormEngine.h"
#include "core/semantics/FieldSemanticMapper.h"

namespace orvane {

namespace BatchFormEngine {

namespace {

using namespace batch::detail;

// Tested against normalized headers and anchored at both ends, so the whole header has to be a
// generic tick word, with an optional "is" before it and digits after it. "ischecked" and "yes2"
// match, "checknumber" does not.
const Regex& checkboxColumnPattern()
{
    static const Regex pattern(
        R"(^(?:is)?(?:check|checked|checkbox|selected|selection|yesno|yes|no)(?:\d+)?$)");
    return pattern;
}

// The header is an index into the caller's list of headers, not its text, so two columns with
// equal names stay distinct.
struct Candidate {
    std::size_t header;
    double score;
};

// The field takes its best column; when another field already took that column it gets none,
// and its lower candidates are not tried.
std::optional<Candidate> pickColumn(std::vector<Candidate> candidates,
                                    std::unordered_set<std::size_t>& used)
{
    if (candidates.empty()) {
        return std::nullopt;
    }
    // The stable sort keeps header order among equal scores: with 0.9 for columns 2 and 5, column
    // 2 is taken.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const Candidate& best = candidates.front();
    if (used.contains(best.header)) {
        return std::nullopt;
    }
    // Changes the caller's set, and only on success. A field that loses its best column leaves the
    // set as it was.
    used.insert(best.header);
    return best;
}

// Used for visual and Word fields, while PDF mappings stay in field order. Fields with equal names
// keep their relative order.
void sortByDisplayName(std::vector<BatchFieldMapping>& mappings)
{
    std::stable_sort(mappings.begin(), mappings.end(),
                     [](const BatchFieldMapping& a, const BatchFieldMapping& b) {
                         return Text::less(a.displayName, b.displayName);
                     });
}

// Returns a reference into the map or the field, so both must outlive its use.
const std::string& shownName(const std::map<std::string, std::string>& shownNames,
                             const DocxFormField& field)
{
    const auto found = shownNames.find(field.id);
    return found == shownNames.end() ? field.displayName : found->second;
}

} // namespace

namespace {

// The field a column is named after exactly.
struct NameOwner {
    // Index into the span of fields, compared with the loop index when columns are scored.
    std::size_t field = 0;
    // Named as the label printed beside the box rather than as the field's own name.
    bool byPrintedLabel = false;
};

// The field each column is named after exactly, as the field reads (its display name, or that
// name without line label and closing note) or as the label printed beside its box: such a
// column is that field's and no other's. The first field of that name in field order owns it.
std::vector<std::optional<NameOwner>>
exactNameOwners(std::span<const PDFFormField> fields,
                std::span<const std::string> normalizedHeaders, const std::vector<bool>& excluded,
                const std::map<std::string, std::string>& printedLabels)
{
    std::unordered_map<std::string, NameOwner> fieldByName;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const PDFFormField& field = fields[f];
        // Such fields never receive a suggestion. If they owned a name, they would bar the column
        // from other fields and leave it unfilled.
        if (field.isReadOnly || requiresExplicitMapping(field)) {
            continue;
        }
        // try_emplace keeps an existing entry, so the first field that claims a name holds it, and
        // a field whose two names normalize alike is entered once.
        for (const std::string& name :
             {normalized(field.displayName), normalized(readableName(field.displayName))}) {
            if (!name.empty()) {
                fieldByName.try_emplace(name, NameOwner{f, false});
            }
        }
    }
    // A printed label counts after every field's own names: a label line can stand beside
    // several boxes, and a box named so by its tooltip keeps the column.
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const PDFFormField& field = fields[f];
        const auto label = printedLabels.find(field.id);
        if (label == printedLabels.end() || field.isReadOnly || requiresExplicitMapping(field)) {
            continue;
        }
        if (std::string name = normalized(readableName(label->second)); !name.empty()) {
            fieldByName.try_emplace(std::move(name), NameOwner{f, true});
        }
    }
    // Runs parallel to the headers. An empty entry means that no field is named so, or that the
    // column was excluded.
    std::vector<std::optional<NameOwner>> owners(normalizedHeaders.size());
    for (std::size_t i = 0; i < normalizedHeaders.size(); ++i) {
        if (excluded[i]) {
            continue;
        }
        // Two headers that normalize alike both get the same owner. That field can take only one
        // of them, and the other stays barred from the remaining fields.
        if (const auto found = fieldByName.find(normalizedHeaders[i]); found != fieldByName.end()) {
            owners[i] = found->second;
        }
    }
    return owners;
}

// Columns that repeat an earlier column's name with a number the import added ("SSN", then
// "SSN 2"): the number tells nothing of the box, so such a column is never proposed by likeness,
// where "SSN 2" would read as "middle 2 digits".
std::vector<bool> repeatedColumns(std::span<const std::string> headers)
{
    std::unordered_set<std::string> seen;
    std::vector<bool> repeated(headers.size(), false);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string header = Text::trimmedOfWhiteSpaceAndLineBreaks(headers[i]);
        const auto space = header.rfind(' ');
        // Splits at the last space: "SSN 2" gives the number "2" and the base "SSN". A header
        // without a space, or with nothing before it, cannot be a repeat.
        if (space != std::string::npos && space > 0 && space + 1 < header.size()) {
            const std::string_view number = std::string_view(header).substr(space + 1);
            const bool isNumber = std::all_of(number.begin(), number.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
            repeated[i] = isNumber && seen.contains(normalized(header.substr(0, space)));
        }
        // Entered after the check and under the full name, so a column is not compared with
        // itself, and a later "SSN 2 2" counts as a repeat of "SSN 2".
        seen.insert(normalized(header));
    }
    return repeated;
}

} // namespace

// Works in order of certainty. Columns tagged for a field are bound first, then exact names get an
// owner, and only then are the fields walked and the remaining columns scored. The vectors over
// headers all share the header index, so they must keep the same length and order.
std::vector<BatchFieldMapping> suggestMappings(std::span<const PDFFormField> fields,
                                               std::span<const std::string> headers,
                                               const BatchMappingContext& context)
{
    const bool byFieldName = context.fieldNamesIdentifyColumns();
    // A template without a form id still gets the w9 rules, while any other known id switches them
    // off. They also need a table whose field names can be relied on.
    const bool w9Rows = byFieldName && (!context.formID || *context.formID == "w9");
    const auto& schema = ProfileFieldSchema::defaultFields();
    std::unordered_map<std::string, std::string> profileMatches;
    for (const FieldSemanticMatch& match : FieldSemanticMapper::suggestMappings(fields, schema)) {
        // emplace keeps the first match listed for a field and ignores later ones.
        profileMatches.emplace(match.fieldID, match.profileFieldID);
    }
    const DefinitionsByID definitions = defaultDefinitionsByID();
    std::vector<std::string> normalizedHeaders;
    std::vector<bool> reserved;
    for (const std::string& header : headers) {
        normalizedHeaders.push_back(normalized(header));
        reserved.push_back(isReservedTemplateColumn(header));
    }

    // A column recovery named after one field is that field's, and no other field's: tagged with
    // its id, or a radio button's named after its option.
    std::unordered_map<std::string_view, std::size_t> columnByTag;
    // Marks every column claimed by a tag, including those that did not end up in columnByTag.
    std::vector<bool> tagged(headers.size(), false);
    const auto options =
        byFieldName ? radioOptionNames(fields) : std::unordered_map<std::string, std::string>{};
    for (const PDFFormField& field : fields) {
        const auto option = options.find(field.id);
        // Stays empty for a field without a radio option, and the comparison below then skips the
        // option test.
        const std::string optionColumn =
            option != options.end() ? canonicalKey(optionColumnName(field, option->second)) : "";
        // With a table made for another form the loop does not run at all, so no column is tagged
        // and every field goes through scoring.
        for (std::size_t i = 0; byFieldName && i < headers.size(); ++i) {
            // An option name cannot claim a column that is already tagged, but a field id can. Two
            // fields may thus point to one column, which the used set settles later.
            if (!reserved[i] && (isTaggedWith(headers[i], field.id) ||
                                 (!optionColumn.empty() && !tagged[i] &&
                                  canonicalKey(headers[i]) == optionColumn))) {
                // The field keeps the first column tagged for it. Further ones are still marked,
                // so they are offered to no field.
                columnByTag.try_emplace(field.id, i);
                tagged[i] = true;
            }
        }
    }

    // Tagged columns are already decided and reserved ones are not data for a field, so neither
    // may get a name owner.
    std::vector<bool> taggedOrReserved(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        taggedOrReserved[i] = reserved[i] || tagged[i];
    }
    const auto owners =
        exactNameOwners(fields, normalizedHeaders, taggedOrReserved, context.printedLabels);
    const std::vector<bool> repeated = repeatedColumns(headers);

    std::vector<BatchFieldMapping> mappings;
    std::unordered_set<std::size_t> used;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const PDFFormField& field = fields[f];
        if (field.isReadOnly || requiresExplicitMapping(field)) {
            continue;
        }
        if (const auto own = columnByTag.find(field.id); own != columnByTag.end()) {
            // If an earlier field already took the tagged column, this field gets no mapping.
            // Either way it does not go on to scoring.
            if (used.insert(own->second).second) {
                mappings.push_back({field.id, field.fieldName, field.displayName,
                                    headers[own->second], 1.0, field.semanticKind});
            }
            continue;
        }
        std::optional<std::string> profileFieldID;
        if (const auto found = profileMatches.find(field.id); found != profileMatches.end()) {
            profileFieldID = found->second;
        }
        std::set<std::string> w9Candidates;
        std::string display;
        std::string name;
        std::string leaf;
        std::string readable;
        // These names serve only the admission test for buttons. For other kinds they stay empty
        // and unread.
        if (field.kind.isButtonLike()) {
            if (w9Rows) {
                w9Candidates = w9BatchColumnCandidates(field);
            }
            display = normalized(field.displayName);
            readable = normalized(readableName(field.displayName));
            // Left empty when field names do not identify columns, which is why the test below
            // checks name and leaf for emptiness before comparing.
            if (byFieldName) {
                name = normalized(field.fieldName);
                leaf = normalized(fieldNameLeaf(field.fieldName));
            }
        }
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const bool owned = owners[i] && owners[i]->field == f;
            // A repeated column is open only to the field named exactly so: "SSN 2" can go to a
            // field called "SSN 2", but not to one that merely resembles it.
            if (reserved[i] || tagged[i] || (repeated[i] && !owned)) {
                continue;
            }
            if (field.kind.isButtonLike()) {
                const std::string& h = normalizedHeaders[i];
                // A button needs more than a good score. The header must name it, be one of the
                // generic tick words or be among its w9 candidates, otherwise the column is not
                // scored.
                const bool admitted = owned || h == display || h == readable ||
                                      (!name.empty() && h == name) ||
                                      (!leaf.empty() && h == leaf) ||
                                      checkboxColumnPattern().search(h) || w9Candidates.contains(h);
                if (!admitted) {
                    continue;
                }
            }
            double score =
                mappingScore(field, headers[i], profileFieldID, definitions, byFieldName, w9Rows);
            if (owned && owners[i]->byPrintedLabel) {
                // Named as the label printed beside the box, as good as its own name.
                score = std::max(score, 1.0);
            }
            if (score > 0) {
                candidates.push_back({i, score});
            }
        }
        // A column named exactly after another field counts as taken by it.
        std::unordered_set<std::size_t> taken = used;
        // Blocking these columns instead of dropping them from the candidates matters. If a field
        // scores 0.9 on a column owned by another and 0.7 on a free one, it gets nothing rather
        // than the weaker guess.
        for (std::size_t i = 0; i < headers.size(); ++i) {
            if (owners[i] && owners[i]->field != f) {
                taken.insert(i);
            }
        }
        if (const auto best = pickColumn(std::move(candidates), taken)) {
            // pickColumn recorded the choice in taken, which is rebuilt for each field, so it has
            // to be entered in used as well.
            used.insert(best->header);
            mappings.push_back({field.id, field.fieldName, field.displayName, headers[best->header],
                                best->score, field.semanticKind});
        }
    }
    return mappings;
}

// Visual fields have only a label to go by, so it serves as both field name and display name, with
// no profile field and an empty set of definitions. Unconfirmed fields are passed over and take no
// column.
std::vector<BatchFieldMapping> suggestMappings(std::span<const VisualFormField> fields,
                                               std::span<const std::string> headers)
{
    const DefinitionsByID noDefinitions;
    const std::vector<bool> repeated = repeatedColumns(headers);
    std::vector<BatchFieldMapping> mappings;
    std::unordered_set<std::size_t> used;
    for (const VisualFormField& field : fields) {
        if (!field.isConfirmed) {
            continue;
        }
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            if (repeated[i] && normalized(headers[i]) != normalized(field.label)) {
                continue;
            }
            const double score =
                mappingScore(field.label, field.label, headers[i], std::nullopt, noDefinitions);
            if (score > 0) {
                candidates.push_back({i, score});
            }
        }
        // Here the shared set is passed directly, so pickColumn's own entry persists. No column is
        // held for a later field of that exact name, and contests go by field order.
        if (const auto best = pickColumn(std::move(candidates), used)) {
            mappings.push_back({field.id, field.label, field.label, headers[best->header],
                                best->score, std::nullopt});
        }
    }
    sortByDisplayName(mappings);
    return mappings;
}

std::vector<BatchFieldMapping> suggestMappings(std::span<const DocxFormField> fields,
                                               std::span<const std::string> headers)
{
    // Copied into a vector because both engine calls below take the fields in that form.
    const std::vector<DocxFormField> list(fields.begin(), fields.end());
    const auto profileFieldIDs = DocxFormEngine::suggestProfileMappings(list);
    const auto shownNames = DocxFormEngine::displayNamesByID(list);
    const DefinitionsByID definitions = defaultDefinitionsByID();
    const std::vector<bool> repeated = repeatedColumns(headers);
    std::vector<BatchFieldMapping> mappings;
    std::unordered_set<std::size_t> used;
    for (const DocxFormField& field : fields) {
        std::optional<std::string> profileFieldID;
        if (const auto found = profileFieldIDs.find(field.id); found != profileFieldIDs.end()) {
            profileFieldID = found->second;
        }
        const std::string ownName = normalized(shownName(shownNames, field));
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            // A repeated column is accepted under either name of the field, the shown one or its
            // own display name.
            if (repeated[i] && normalized(headers[i]) != ownName &&
                normalized(headers[i]) != normalized(field.displayName)) {
                continue;
            }
            // Scored by the field's own display name, while the resulting mapping carries the
            // shown name.
            const double score = mappingScore(field.displayName, field.displayName, headers[i],
                                              profileFieldID, definitions);
            if (score > 0) {
                candidates.push_back({i, score});
            }
        }
        if (const auto best = pickColumn(std::move(candidates), used)) {
            const std::string& name = shownName(shownNames, field);
            mappings.push_back(
                {field.id, name, name, headers[best->header], best->score, std::nullopt});
        }
    }
    sortByDisplayName(mappings);
    return mappings;
}

// Compares by canonical key, so spellings with the same key count as one column. The result keeps
// the original header text and order.
std::vector<std::string> columnsFillingNothing(std::span<const std::string> headers,
                                               std::span<const BatchFieldMapping> mappings)
{
    std::unordered_set<std::string> read;
    for (const BatchFieldMapping& mapping : mappings) {
        // A mapping without a source column reads nothing and must not mark any header as used.
        if (!mapping.sourceColumn.empty()) {
            read.insert(canonicalKey(mapping.sourceColumn));
        }
    }
    std::vector<std::string> unused;
    for (const std::string& header : headers) {
        if (!isReservedTemplateColumn(header) && !read.contains(canonicalKey(header))) {
            unused.push_back(header);
        }
    }
    return unused;
}

namespace {

// A column recovery named after a radio button's option: "<display name> [<option>]".
bool isOptionOf(const BatchFieldMapping& mapping)
{
    const std::string_view column = mapping.sourceColumn;
    const auto open = column.rfind(" [");
    // The last check demands text between the brackets. "Status []" has 9 characters with the
    // space at 6, so 6 + 3 reaches the end and it is refused, while "Status [A]" has 10 and
    // passes.
    if (!column.ends_with(']') || open == std::string_view::npos || open + 3 >= column.size()) {
        return false;
    }
    const std::string prefix = normalized(column.substr(0, open));
    // Without the emptiness check, a column with no usable text before the bracket would match a
    // mapping whose name is empty. The option text itself is not compared.
    return !prefix.empty() &&
           (prefix == normalized(mapping.displayName) || prefix == normalized(mapping.fieldName));
}

} // namespace

// Picks the mappings that score high although the column is not named after the field, where a
// wrong match would look convincing. The input order is kept.
std::vector<BatchFieldMapping>
mappingsRequiringConfirmation(std::span<const BatchFieldMapping> mappings)
{
    std::vector<BatchFieldMapping> result;
    for (const BatchFieldMapping& mapping : mappings) {
        // A score of exactly 0.8 is still examined. Weaker mappings are left out of this list, so
        // their absence does not mean that they are certain.
        if (mapping.sourceColumn.empty() || mapping.score < 0.8) {
            continue;
        }
        const std::string column = normalized(mapping.sourceColumn);
        // One matching name is enough to drop the mapping from the list: its id, full field name,
        // leaf, display name, readable name, recovery tag or radio option.
        const bool namedAfterField =
            column == normalized(mapping.fieldID) || column == normalized(mapping.fieldName) ||
            column == normalized(fieldNameLeaf(mapping.fieldName)) ||
            column == normalized(mapping.displayName) ||
            column == normalized(readableName(mapping.displayName)) ||
            isTaggedWith(mapping.sourceColumn, mapping.fieldID) || isOptionOf(mapping);
        if (!namedAfterField) {
            result.push_back(mapping);
        }
    }
    return result;
}

} // namespace BatchFormEngine

} // namespace orvane
