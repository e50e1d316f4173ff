/*
 * Builds the errors of field-data exchange through one shared helper, and recognizes them again
 * with is(). The functions return the Error without throwing it, so the caller has to write the
 * throw.
 */
#include "core/exchange/PDFFieldDataExchangeError.h"

namespace orvane::PDFFieldDataExchangeErrors {

namespace {

Error make(PDFFieldDataExchangeError kind, const std::string& sentence)
{
    return Error(std::string(domain), static_cast<int>(kind), sentence);
}

} // namespace

Error invalidDocument(const std::string& sentence)
{
    return make(PDFFieldDataExchangeError::invalidDocument, sentence);
}

Error templateMismatch(const std::string& expected, const std::string& actual)
{
    return make(PDFFieldDataExchangeError::templateMismatch,
                "The exchange file belongs to a different template (expected " + expected +
                    ", received " + actual + ").");
}

Error malformed(const std::string& sentence)
{
    return make(PDFFieldDataExchangeError::malformed, sentence);
}

Error unsupportedFormat()
{
    return make(PDFFieldDataExchangeError::unsupportedFormat,
                "The field exchange format is not supported.");
}

// Both parts must match: a code of 3 means malformed only within this domain, since small numbers
// can recur in others.
bool is(const Error& error, PDFFieldDataExchangeError kind)
{
    return error.domain() == domain && error.code() == static_cast<int>(kind);
}

} // namespace orvane::PDFFieldDataExchangeErrors
