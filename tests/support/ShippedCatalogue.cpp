/*
 * Loads the catalogue on first use into a function-local static, which keeps the returned
 * reference valid until the process exits.
 */
#include "support/ShippedCatalogue.h"

#include "core/semantics/CuratedFormSemanticsStore.h"

namespace orvane::test {

std::shared_ptr<const CuratedFormSemanticsCatalog> sharedShippedCatalogue()
{
    static const auto catalogue = CuratedFormSemanticsStore::loadShared();
    return catalogue;
}

const CuratedFormSemanticsCatalog& shippedCatalogue()
{
    return *sharedShippedCatalogue();
}

} // namespace orvane::test
