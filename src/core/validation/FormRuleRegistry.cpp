#include "core/validation/FormRuleRegistry.h"

#include <vector>

namespace orvane::FormRuleRegistry {

std::span<const FormRuleRegistration> registrations()
{
    // Form ids in registration order; forms without an entry get the generic rules only.
    static const std::vector<FormRuleRegistration> table = {};
    return table;
}

} // namespace orvane::FormRuleRegistry
