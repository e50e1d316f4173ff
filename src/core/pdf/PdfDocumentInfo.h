#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class PdfDocument;

// Writing the trailer's document information dictionary (/Info). Reading is PdfCatalog's.
namespace PdfDocumentInfo {

// The document written again with the given entries (keys without slashes, such as "Title"):
// a text sets the entry as a text string, nullopt removes it; other entries stay. Encryption is
// kept. Throws Error locked while locked, cannotSerialize when writing fails.
std::string withEntries(const PdfDocument& document,
                        const std::map<std::string, std::optional<std::string>>& entries);

// The keys of the catalog (without slashes, ascending) as read from the bytes with the library's
// recovery of damaged files turned off, so that a file whose cross-reference data is wrong is
// not silently repaired; nullopt when the bytes do not open that way. Passwords are not tried.
std::optional<std::vector<std::string>> catalogKeysWithoutRecovery(const std::string& bytes);

} // namespace PdfDocumentInfo
} // namespace orvane
