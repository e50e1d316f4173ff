#pragma once

#include <string>
#include <string_view>

#include "core/common/Error.h"

namespace orvane {

constexpr std::string_view batchErrorDomain = "OrvaneAIForms.BatchFormEngine";

// Every error the batch engine raises itself: its fixed domain, code 1 and the sentence, which
// alone tells the errors apart.
Error batchError(const std::string& sentence);

} // namespace orvane
