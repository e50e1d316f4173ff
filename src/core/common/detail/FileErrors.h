#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "core/common/Error.h"

// File failures of the core worded and coded like the common file kit's own, so that callers
// see one kind of file error whichever layer failed.
namespace orvane::detail {

constexpr const char* fileErrorDomain = "OrvaneDesk.FileIO";
constexpr int writeFailedCode = 3;
constexpr int folderFailedCode = 4;

inline Error fileSaveError(const std::filesystem::path& path, const std::error_code& reason)
{
    return Error(fileErrorDomain, writeFailedCode,
                 "The file \"" + path.string() + "\" could not be saved (" + reason.message() +
                     ").");
}

inline Error folderError(const std::filesystem::path& path, const std::error_code& reason)
{
    return Error(fileErrorDomain, folderFailedCode,
                 "The folder \"" + path.string() + "\" could not be created (" + reason.message() +
                     ").");
}

} // namespace orvane::detail
