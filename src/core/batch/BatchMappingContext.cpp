#include "core/batch/BatchMappingContext.h"

namespace orvane {

bool BatchMappingContext::fieldNamesIdentifyColumns() const
{
    // A table of unknown make is taken as made for this template.
    if (!tableOrigin || (!tableOrigin->templateFingerprint && !tableOrigin->formID)) {
        return true;
    }
    const auto same = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        return a && b && !a->empty() && *a == *b;
    };
    return same(tableOrigin->templateFingerprint, templateFingerprint) ||
           same(tableOrigin->formID, formID);
}

} // namespace orvane
