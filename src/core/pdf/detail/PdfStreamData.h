#pragma once

// Internal to the PDF layer: a stream's data decoded into memory up to a limit, for readers that
// must not hold what a small stream can inflate to.

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <string>

namespace orvane::pdf::detail {

struct StreamData {
    // False when the data passed the limit: `into` then holds what came before.
    bool isWithinLimit = true;
    // Decoded, or as stored where qpdf does not decode its filters (images, mostly).
    bool isDecoded = false;
    // False when the data is damaged: `into` then holds what decoded before the damage.
    bool isWhole = true;
};

// Appends the stream's data to `into`, which may grow to `limit` bytes. Data that does not decode
// cleanly gives what decoded before the damage, as poppler would read it.
StreamData appendStreamData(QPDFObjectHandle stream, std::string& into, std::size_t limit);

} // namespace orvane::pdf::detail
