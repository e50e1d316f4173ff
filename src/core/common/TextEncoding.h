#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decoding the bytes of text files that users pick. Safe on any thread.
namespace orvane::TextEncoding {

// UTF-16 to UTF-8. A byte-order mark picks the byte order and is dropped; without one the order
// whose high bytes are more often zero wins (big-endian on a tie), and bytes with no zero byte at
// all are not taken as UTF-16. None for an odd byte count or an unpaired surrogate.
std::optional<std::string> decodeUtf16(std::string_view bytes);

// UTF-8 first, then UTF-16; none when neither fits. Valid UTF-8 without a UTF-8 byte-order mark
// in which at least half of the two-byte units have a zero byte on the same side, and hardly any
// on the other, is taken as UTF-16 without a byte-order mark (such a file is also valid UTF-8,
// full of NULs); NULs inside values, one or a run of them, leave UTF-8 as it is.
// A UTF-8 byte-order mark is kept (callers that care drop U+FEFF themselves).
std::optional<std::string> decodeUtf8OrUtf16(std::string_view bytes);

} // namespace orvane::TextEncoding
