#pragma once

namespace orvane::test {

// Built with AddressSanitizer or ThreadSanitizer: every allocation records its stack and every
// access is checked, so work that allocates much (qpdf's parsing, poppler's drawing) runs several
// times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

} // namespace orvane::test
