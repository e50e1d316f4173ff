#pragma once

#include <string>
#include <string_view>

#include "core/common/Error.h"

namespace orvane {

// The failures of field-data exchange. Each is thrown as an orvane::Error of `domain` whose code
// is the case's value and whose sentence is the description below.
enum class PDFFieldDataExchangeError {
    invalidDocument = 1,
    templateMismatch = 2,
    malformed = 3,
    unsupportedFormat = 4,
};

namespace PDFFieldDataExchangeErrors {

constexpr std::string_view domain = "OrvaneAIForms.PDFFieldDataExchange";

Error invalidDocument(const std::string& sentence);
// "The exchange file belongs to a different template (expected …, received …)."
Error templateMismatch(const std::string& expected, const std::string& actual);
Error malformed(const std::string& sentence);
// "The field exchange format is not supported."
Error unsupportedFormat();

bool is(const Error& error, PDFFieldDataExchangeError kind);

} // namespace PDFFieldDataExchangeErrors

} // namespace orvane
