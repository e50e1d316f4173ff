#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/common/Json.h"
#include "core/documents/PDFFormField.h"

namespace orvane {

class PdfDocument;

// Text read beside a field's own name: its display name, its field name and the text of its
// page. Every field of a page carries the same page text; it is not the widget's neighbourhood.
struct PDFFieldContext {
    std::string fieldID;
    std::int64_t pageIndex = 0;
    std::string text;
    // The heading of the part of the page the field sits in: the nearest short line of page text
    // above it that labels no box (a box just below it or just to its right), and the numbered
    // part ("Section 2: ...", "Part III") above it with a note in parentheses under that, one per
    // line. A short line over a box whose own label it does not repeat ("Emergency Contact" over
    // "Name") heads the block that box begins too, and comes first when it is the nearer. Empty
    // when none.
    std::string section;
    // The line of page text that labels the box: the nearest one just above it, or else the
    // nearest one just before it on its row; for a box to tick without a tooltip, the caption
    // printed just after it. Empty when none.
    std::string printedLabel;
    // The piece of text printed on the box's own row just before it, and the one before a
    // signature's box that stands just before that (or, where nothing is printed there, that
    // box's own label): "Spouse's signature Date" for a spouse's signing date whose own label is
    // "Date". Empty when nothing is.
    std::string printedRow = {};

    bool operator==(const PDFFieldContext&) const = default;
};

void to_json(Json& json, const PDFFieldContext& context);

namespace PDFFieldContextExtractor {

// The limit the workspace uses.
constexpr std::int64_t workspaceCharactersPerPage = 4000;

// Keyed by field id; a repeated id keeps the later field's context. Each page with fields is read
// and cut once, to its first `maxCharactersPerPage` user-perceived characters (a negative limit
// counts as 0); a page that is missing or has no text contributes the empty string, so the
// context ends in the space after the field name. Pages without fields are never read.
std::map<std::string, PDFFieldContext> contexts(const PdfDocument& document,
                                                std::span<const PDFFormField> fields,
                                                std::int64_t maxCharactersPerPage);

} // namespace PDFFieldContextExtractor

} // namespace orvane

template <> struct std::hash<orvane::PDFFieldContext> {
    std::size_t operator()(const orvane::PDFFieldContext& context) const noexcept;
};
