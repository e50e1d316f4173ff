#include "core/documents/detail/FormScanServices.h"

namespace orvane::detail {

std::optional<std::string> identifyForm(const PdfDocument& /*document*/)
{
    return std::nullopt;
}

std::optional<std::string> pageText(const PdfDocument& /*document*/, std::int64_t /*pageIndex*/)
{
    return std::nullopt;
}

} // namespace orvane::detail
