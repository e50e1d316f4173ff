#include "core/exchange/detail/ProfileSemantics.h"

namespace orvane::detail {

// Without the profile schema and the semantic mapper no field is bound to a profile field; the
// keyword test still finds sensitive fields.
std::optional<std::string> defaultProfileFieldLabel(std::string_view)
{
    return std::nullopt;
}

std::vector<std::string> semanticallySensitiveFieldIDs(std::span<const PDFFormField>)
{
    return {};
}

} // namespace orvane::detail
