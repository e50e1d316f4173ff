/*
 * Turns form fields into the column names of a batch template and writes them as one CSV line.
 * Each headers overload gathers a label per field, with a profile field id where one is known, and
 * canonicalHeaders settles the names through slug and uniqueHeader. The data overloads that take
 * fields pass through headers to the one that quotes.
 */
#include "core/spreadsheet/BusinessDataTemplateCSV.h"

#include <set>

#include "core/common/Text.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::BusinessDataTemplateCSV {
namespace {

// Adds the name it returns to used, so one set must serve a whole header line. With "city" taken
// it gives "city_2", then "city_3"; a blank candidate becomes "field".
std::string uniqueHeader(const std::string& candidate, std::set<std::string>& used)
{
    std::string name = Text::trimmedOfWhiteSpaceAndLineBreaks(candidate);
    if (name.empty()) {
        name = "field";
    }
    std::string result = name;
    for (int suffix = 2; used.contains(result); ++suffix) {
        result = name + "_" + std::to_string(suffix);
    }
    used.insert(result);
    return result;
}

} // namespace

std::string slug(std::string_view label)
{
    std::vector<std::string> runs;
    std::u32string current;
    for (char32_t scalar : Text::scalars(Text::lowercased(label))) {
        // Other characters only end the current run, so separators in a row leave no empty run:
        // "Total (EUR)" gives "total_eur".
        if (Text::isLetterOrNumber(scalar)) {
            current.push_back(scalar);
        } else if (!current.empty()) {
            runs.push_back(Text::fromScalars(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        runs.push_back(Text::fromScalars(current));
    }
    return runs.empty() ? "field" : Text::join(runs, "_");
}

std::vector<std::string> canonicalHeaders(const std::vector<std::string>& labels,
                                          const std::vector<std::optional<std::string>>& preferred)
{
    // Counted before any name is given, because an id claimed twice is used for neither field:
    // with email, email, city, only the third keeps its id and the others take slugs of their
    // labels.
    std::map<std::string, int> counts;
    for (const auto& identifier : preferred) {
        if (identifier) {
            ++counts[*identifier];
        }
    }
    std::set<std::string> used;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // preferred may be shorter than labels; fields past its end have no id.
        const auto& identifier = i < preferred.size() ? preferred[i] : std::nullopt;
        names.push_back(identifier && counts[*identifier] == 1
                            ? uniqueHeader(*identifier, used)
                            : uniqueHeader(slug(labels[i]), used));
    }
    return names;
}

std::vector<std::string> headers(const std::vector<PDFFormField>& fields)
{
    std::map<std::string, std::string> suggested;
    for (const auto& match : FieldSemanticMapper::suggestMappings(
             fields,
             std::span<const ProfileFieldDefinition>(ProfileFieldSchema::defaultFields()))) {
        suggested.emplace(match.fieldID, match.profileFieldID);
    }
    std::vector<std::string> labels;
    std::vector<std::optional<std::string>> preferred;
    for (const auto& field : fields) {
        labels.push_back(field.displayName);
        // An id stored on the field wins over a suggested one.
        if (field.semanticProfileFieldID) {
            preferred.push_back(field.semanticProfileFieldID);
        } else if (const auto found = suggested.find(field.id); found != suggested.end()) {
            preferred.push_back(found->second);
        } else {
            preferred.push_back(std::nullopt);
        }
    }
    return canonicalHeaders(labels, preferred);
}

std::vector<std::string> headers(const std::vector<VisualFormField>& visualFields)
{
    std::vector<std::string> labels;
    for (const auto& field : visualFields) {
        labels.push_back(field.label);
    }
    return canonicalHeaders(labels, std::vector<std::optional<std::string>>(labels.size()));
}

std::string data(const std::vector<std::string>& headers)
{
    std::vector<std::string> quoted;
    for (const std::string& name : headers) {
        std::string escaped;
        for (char c : name) {
            escaped += c;
            // Doubling inner quotes keeps the quoted name in one column, even with a comma in it.
            if (c == '"') {
                escaped += '"';
            }
        }
        quoted.push_back("\"" + escaped + "\"");
    }
    return Text::join(quoted, ",") + "\n";
}

std::string data(const std::vector<PDFFormField>& fields)
{
    return data(headers(fields));
}

std::string data(const std::vector<VisualFormField>& visualFields)
{
    return data(headers(visualFields));
}

} // namespace orvane::BusinessDataTemplateCSV
