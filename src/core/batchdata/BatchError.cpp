/*
 * Joins the shared domain and code 1 with the caller's sentence.
 */
#include "core/batchdata/BatchError.h"

namespace orvane {

Error batchError(const std::string& sentence)
{
    return Error(std::string(batchErrorDomain), 1, sentence);
}

} // namespace orvane
