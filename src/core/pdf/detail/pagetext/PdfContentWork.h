#pragma once

// Internal to the PDF layer: what drawing a content stream costs a reader, read from its tokens
// before any reader sees it, so that a page small in bytes but vast in work can be cut short.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::pdf::detail {

// What a content stream asks of its reader besides its own bytes.
struct ContentEvent {
    enum class Kind { draw, inlineImage, showText, selectFont };
    Kind kind;
    // Where the operator's statement starts, where the content may be cut.
    std::size_t offset;
    // The XObject's or font's resource name, without its slash, for a draw or a font selected.
    std::string_view name;
    // The data size an inline image declares (width, height, components and bits).
    std::size_t imageBytes = 0;
};

// Reads the content's operators in order and calls `onEvent` for every XObject drawn, every
// inline image, every text shown (Tj, TJ, ', ") and every font selected (Tf); saves (q) and marked
// content (BMC, BDC) nested deeper than `maximumNesting` end the reading. Returns where the content
// is to be cut: its size when nothing passed, else the start of the statement that passed a limit
// (the nesting here, or an event `onEvent` refused by returning false).
std::size_t readContentWork(std::string_view content, std::size_t maximumNesting,
                            const std::function<bool(const ContentEvent&)>& onEvent);

// The content without the path statements outside its text objects (construction, painting and
// clipping, with their operands). A path's current point is where a reader shows text that
// follows it within a text object, and where text shown outside one, or in a form drawn from
// inside one, starts; elsewhere paths move no text, as a text object starts from its own origin.
// std::nullopt where a path may move text (content that shows text outside a text object or
// draws an XObject inside one) or stop the reading (a path statement with too few numbers).
std::optional<std::string> withoutPaths(std::string_view content);

// How many character codes a CMap's entries map: a ToUnicode map's bfchar and bfrange entries,
// an encoding's cidchar, cidrange, notdefchar and notdefrange entries.
std::size_t mappedCodes(std::string_view map);

} // namespace orvane::pdf::detail
