#pragma once

#include "core/semantics/CuratedFormSemanticKind.h"

// The semantic counts that generation and recovery results both carry.
namespace orvane::batch::detail {

template <typename Result> void countSemanticKind(CuratedFormSemanticKind kind, Result& result)
{
    ++result.semanticFieldCount;
    switch (kind) {
    case CuratedFormSemanticKind::amount:
        ++result.amountFieldCount;
        break;
    case CuratedFormSemanticKind::box:
        ++result.boxFieldCount;
        break;
    case CuratedFormSemanticKind::lineItem:
        ++result.lineItemFieldCount;
        break;
    case CuratedFormSemanticKind::checkboxGroup:
        ++result.checkboxGroupFieldCount;
        break;
    default:
        break;
    }
}

} // namespace orvane::batch::detail
