/*
 * Keeps domain and code beside the sentence, which std::runtime_error holds.
 */
#include "core/common/Error.h"

#include <utility>

namespace orvane {

Error::Error(std::string domain, int code, const std::string& sentence)
    : std::runtime_error(sentence), m_domain(std::move(domain)), m_code(code)
{
}

} // namespace orvane
