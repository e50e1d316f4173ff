#pragma once

#include <memory>

#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane::test {

// The catalogue shipped beside the program, read once per test process as the program reads it
// once where it starts; empty where the file is missing.
const CuratedFormSemanticsCatalog& shippedCatalogue();
std::shared_ptr<const CuratedFormSemanticsCatalog> sharedShippedCatalogue();

} // namespace orvane::test
