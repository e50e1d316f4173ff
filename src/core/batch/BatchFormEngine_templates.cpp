/*
 * Carries a saved template's column mappings over to the fields and headers at hand. Both
 * applyTemplate overloads, for PDF and DOCX fields, pass applySaved their own way to key a field
 * by name and to build a fresh mapping from it. applySaved then pairs each saved entry with a
 * header and a field, drops those that lack either, and returns the rest sorted by display name.
 */
#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/batch/detail/MappingScores.h"
#include "core/common/Text.h"
#include "core/docx/DocxFormEngine.h"

namespace orvane::BatchFormEngine {

namespace {

using batch::detail::normalized;

// Floor for the score of a mapping taken from a template: a saved 0.4 comes out as 0.9, while a
// saved 0.97 stays as it is.
constexpr double lowestAppliedScore = 0.9;

// The table's own spelling of a saved column, matched under canonical equivalence.
const std::string* headerFor(std::span<const std::string> headers, const std::string& column)
{
    const std::string key = batch::detail::canonicalKey(column);
    for (const std::string& header : headers) {
        if (batch::detail::canonicalKey(header) == key) {
            // Points into the caller's headers, so it is good only as long as they are; the first
            // match wins.
            return &header;
        }
    }
    return nullptr;
}

void sortByDisplayName(std::vector<BatchFieldMapping>& mappings)
{
    // Stable, so mappings whose names compare equal keep the template's order.
    std::stable_sort(mappings.begin(), mappings.end(),
                     [](const BatchFieldMapping& a, const BatchFieldMapping& b) {
                         return Text::less(a.displayName, b.displayName);
                     });
}

// Finds each saved mapping's field by id, else by a normalized name key, and keeps the first
// mapping that lands on a field: later runs index mappings by field id.
template <typename Field, typename KeyOfField, typename KeyOfSaved, typename Emit>
std::vector<BatchFieldMapping> applySaved(const BatchMappingTemplate& mappingTemplate,
                                          std::span<const Field> fields,
                                          std::span<const std::string> headers,
                                          KeyOfField keyOfField, KeyOfSaved keyOfSaved, Emit emit)
{
    std::unordered_map<std::string, const Field*> byID;
    std::unordered_map<std::string, const Field*> byKey;
    for (const Field& field : fields) {
        // emplace keeps the first entry, so of fields sharing an id or a name key the earliest one
        // is found.
        byID.emplace(batch::detail::canonicalKey(field.id), &field);
        byKey.emplace(keyOfField(field), &field);
    }
    std::vector<BatchFieldMapping> mappings;
    std::set<std::string> mappedIDs;
    for (const BatchFieldMapping& saved : mappingTemplate.mappings) {
        const std::string* header = headerFor(headers, saved.sourceColumn);
        // Skipped before a field is claimed, so a later saved mapping with a column the table does
        // have can still take that field.
        if (header == nullptr) {
            continue;
        }
        const Field* field = nullptr;
        if (const auto found = byID.find(batch::detail::canonicalKey(saved.fieldID));
            found != byID.end()) {
            field = found->second;
        } else if (const auto named = byKey.find(keyOfSaved(saved)); named != byKey.end()) {
            field = named->second;
        }
        // The null test must come first, as the insert reads the field's id. The insert also
        // claims the field: if two saved mappings reach it, one by id and one by name, the second
        // is dropped.
        if (field == nullptr || !mappedIDs.insert(field->id).second) {
            continue;
        }
        BatchFieldMapping mapping = emit(*field);
        mapping.sourceColumn = *header;
        mapping.score = std::max(saved.score, lowestAppliedScore);
        mappings.push_back(std::move(mapping));
    }
    sortByDisplayName(mappings);
    return mappings;
}

} // namespace

std::vector<BatchFieldMapping> applyTemplate(const BatchMappingTemplate& mappingTemplate,
                                             std::span<const PDFFormField> fields,
                                             std::span<const std::string> headers)
{
    return applySaved(
        mappingTemplate, fields, headers,
        [](const PDFFormField& field) { return normalized(field.fieldName); },
        [](const BatchFieldMapping& saved) { return normalized(saved.fieldName); },
        [](const PDFFormField& field) {
            // The empty column and zero score are placeholders that applySaved overwrites.
            return BatchFieldMapping{field.id, field.fieldName,   field.displayName, {},
                                     0,        field.semanticKind};
        });
}

std::vector<BatchFieldMapping> applyTemplate(const BatchMappingTemplate& mappingTemplate,
                                             std::span<const DocxFormField> fields,
                                             std::span<const std::string> headers)
{
    const auto shownNames =
        DocxFormEngine::displayNamesByID(std::vector<DocxFormField>(fields.begin(), fields.end()));
    return applySaved(
        mappingTemplate, fields, headers,
        [](const DocxFormField& field) { return normalized(field.displayName); },
        [](const BatchFieldMapping& saved) { return normalized(saved.displayName); },
        [&](const DocxFormField& field) {
            const auto shown = shownNames.find(field.id);
            // A field without an entry in shownNames falls back on its own display name; the
            // chosen name serves as both field name and display name.
            const std::string& name = shown == shownNames.end() ? field.displayName : shown->second;
            return BatchFieldMapping{field.id, name, name, {}, 0, std::nullopt};
        });
}

} // namespace orvane::BatchFormEngine
