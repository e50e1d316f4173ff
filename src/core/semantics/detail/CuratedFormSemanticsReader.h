#pragma once

#include <optional>
#include <string_view>

#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane::semantics::detail {

// Decodes the catalogue while nlohmann's parser reads the text, without building a Json tree:
// the same catalogue as `JsonText::parse(text).get<CuratedFormSemanticsCatalog>()`, and none for
// every text where that throws.
std::optional<CuratedFormSemanticsCatalog> readCatalogue(std::string_view text);

} // namespace orvane::semantics::detail
