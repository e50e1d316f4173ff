#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/Error.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::workspace::detail {

// The store's error of this code, with its sentence.
Error storeError(FormWorkspaceStoreError error);

// "1 field", "3 fields".
std::string plural(std::int64_t count, std::string_view word, std::string_view pluralEnding = "s");

} // namespace orvane::workspace::detail
