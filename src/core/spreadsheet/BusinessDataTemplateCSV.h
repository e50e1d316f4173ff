#pragma once

#include <map>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "core/visualfields/VisualFormField.h"

// Column names for a batch template and the blank CSV that carries them. A field known to hold a
// profile value is named by its profile field id so a filled file maps back by itself.
namespace orvane::BusinessDataTemplateCSV {

std::vector<std::string> headers(const std::vector<PDFFormField>& fields);
std::vector<std::string> headers(const std::vector<VisualFormField>& visualFields);

// Fields read by shape (id and displayName), named by the profile field ids a mapper chose for
// them: the DOCX form fields with DocxFormEngine::suggestProfileMappings, which lives beside this
// folder rather than under it.
template <std::ranges::input_range Fields>
std::vector<std::string> headers(const Fields& fields,
                                 const std::map<std::string, std::string>& profileFieldIDs);

// One quoted name per field, unique (case-sensitive) and never empty.
std::vector<std::string> canonicalHeaders(const std::vector<std::string>& labels,
                                          const std::vector<std::optional<std::string>>& preferred);
// Lower-cased runs of letters and digits joined by "_"; "field" when there is none.
std::string slug(std::string_view label);

// The UTF-8 bytes of one quoted header line ending in a line feed.
std::string data(const std::vector<std::string>& headers);
std::string data(const std::vector<PDFFormField>& fields);
std::string data(const std::vector<VisualFormField>& visualFields);

template <std::ranges::input_range Fields>
std::vector<std::string> headers(const Fields& fields,
                                 const std::map<std::string, std::string>& profileFieldIDs)
{
    std::vector<std::string> labels;
    std::vector<std::optional<std::string>> preferred;
    for (const auto& field : fields) {
        labels.push_back(field.displayName);
        const auto found = profileFieldIDs.find(field.id);
        preferred.push_back(found == profileFieldIDs.end()
                                ? std::nullopt
                                : std::optional<std::string>(found->second));
    }
    return canonicalHeaders(labels, preferred);
}

} // namespace orvane::BusinessDataTemplateCSV
