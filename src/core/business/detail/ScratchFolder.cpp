/*
 * Creates a uniquely named folder on construction and deletes it with its contents on destruction,
 * unless keep was called first.
 */
#include "core/business/detail/ScratchFolder.h"

#include <string>
#include <system_error>

#include "core/common/FileIO.h"
#include "core/common/Uuid.h"

namespace orvane::business::detail {

ScratchFolder::ScratchFolder(const std::filesystem::path& base, std::string_view prefix)
    : m_path(base / (std::string(prefix) + Uuid::generate()))
{
    FileIO::ensureFolder(m_path);
}

ScratchFolder::~ScratchFolder()
{
    if (!m_kept) {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::filesystem::path ScratchFolder::keep()
{
    m_kept = true;
    return m_path;
}

} // namespace orvane::business::detail
