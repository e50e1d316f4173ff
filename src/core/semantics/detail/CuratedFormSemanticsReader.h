#pragma once

#include <optional>
#include <string_view>

#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane::semantics::detail {

// Decodes the catalogue without building a Json tree (through simdjson, or while nlohmann's parser
// reads the text where simdjson refuses it): the same catalogue as
// `JsonText::parse(text).get<CuratedFormSemanticsCatalog>()`, and none for every text where that
// throws. With `onlyFormID`, the catalogue keeps only the first template of that form id (if
// any); the others are still checked, and a bad one still spoils the whole.
std::optional<CuratedFormSemanticsCatalog>
readCatalogue(std::string_view text, std::optional<std::string_view> onlyFormID = std::nullopt);

} // namespace orvane::semantics::detail
