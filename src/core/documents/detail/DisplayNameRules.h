#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/documents/PDFFormField.h"

namespace orvane::documents::detail {

// The display-name rules for a form already identified (none when nothing named it).
std::vector<PDFFormField> enhanceDisplayNames(std::vector<PDFFormField> fields,
                                              const std::optional<std::string>& formID);

} // namespace orvane::documents::detail
