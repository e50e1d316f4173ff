#pragma once

#include "core/pdf/PdfLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class PdfDocument;

// One entry of the catalog's embedded-files name tree (/Names /EmbeddedFiles).
struct PdfEmbeddedFile {
    // The name-tree key as UTF-8; nullopt when the key is not a text string.
    std::optional<std::string> name;
    // The decoded content of the /Filespec dictionary's /EF /F stream; nullopt when it cannot be
    // decoded or decodes to more than the limit.
    std::optional<std::string> data;
    // The decoded size; for a file over the limit (no data) the size it decodes to, or the size
    // its /Params declare. Nullopt when the stream cannot be decoded.
    std::optional<std::uint64_t> byteCount{};
    bool isOverLimit = false;
    // The /Filespec dictionary's object number and generation; nullopt for a direct one.
    std::optional<std::pair<std::int64_t, std::int64_t>> filespecReference{};

    bool operator==(const PdfEmbeddedFile&) const = default;

    // The entries in tree order: each node's own /Names pairs (an unpaired last element ignored,
    // reading stopped at an element that is null), then its /Kids depth first. A pair whose
    // value has no /EF /F stream is skipped. A tree node met twice is read once. Empty for a
    // locked document or a document without the tree. Throws Error damaged when the PDF library
    // fails on the tree's objects.
    static std::vector<PdfEmbeddedFile>
    readAll(const PdfDocument& document, std::size_t maxBytes = pdf::detail::maxAttachmentBytes);
};

} // namespace orvane
