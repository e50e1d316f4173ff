#pragma once

#include <span>
#include <string_view>

#include "core/documents/PDFFormField.h"
#include "core/exchange/PDFFieldExchangeResult.h"

namespace orvane::FieldDataReadBack {

// Reads a written field-data file back with the program's own reader for its format and checks
// that every field it carries comes back with the value it was written with. Throws
// PDFFieldDataExchangeError::malformed naming the file and the first value, or the reader's own
// sentence, that does not come back. Pure; any thread.
void check(std::string_view fileName, std::string_view data, PDFFieldExchangeFormat format,
           std::span<const PDFFormField> fields);

} // namespace orvane::FieldDataReadBack
