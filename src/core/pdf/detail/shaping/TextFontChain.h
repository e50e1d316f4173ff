#pragma once

// Internal to the text shaping: the fonts fontconfig sorts for one style, loaded once per process.

#include "core/pdf/detail/shaping/TextShaping.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::pdf::detail {

// A font candidate of a sorted fontconfig list: its file, face and the characters it covers.
struct Candidate {
    std::string path;
    unsigned index = 0;
    FcCharSet* characters = nullptr;
};

// The fonts of one style in fontconfig's order, and which of them draws each character.
class FontChain {
  public:
    explicit FontChain(const TextFont& font);
    ~FontChain();
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    // The face drawing text that finds no font: the first of the list.
    const FontFace* primary() const;

    // The first face of the list with a glyph for the character, or null.
    const FontFace* faceFor(char32_t character) const;

    // The first face of the list with a glyph for every character, or null.
    const FontFace* faceForAll(std::u32string_view characters) const;

  private:
    static const FontFace* unknownFace();

    FcFontSet* m_set = nullptr;
    std::vector<Candidate> m_candidates;
    mutable std::once_flag m_primaryOnce;
    mutable const FontFace* m_primary = nullptr;
    // Below U+3000 (alphabets, Indic and Southeast Asian scripts, punctuation).
    mutable std::array<std::atomic<const FontFace*>, 0x3000> m_commonFaces;
    mutable std::shared_mutex m_cacheMutex;
    mutable std::unordered_map<char32_t, const FontFace*> m_cache;
};

// The chain of the font's families and style, made once per process and kept.
const FontChain& fontChainFor(const TextFont& font);

} // namespace orvane::pdf::detail
