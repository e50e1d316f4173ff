#include "core/documents/FormFileAccessScope.h"

#include <utility>

namespace orvane {

namespace {

// The platform's start and stop of per-file access. There are no such grants on Linux: nothing is
// started, so nothing is ever stopped.
bool startAccessing(const std::filesystem::path&)
{
    return false;
}

void stopAccessing(const std::filesystem::path&) {}

} // namespace

FormFileAccessScope::FormFileAccessScope(std::filesystem::path url)
    : m_url(std::move(url)), m_started(startAccessing(m_url))
{
}

FormFileAccessScope::~FormFileAccessScope()
{
    if (m_started) {
        stopAccessing(m_url);
    }
}

} // namespace orvane
