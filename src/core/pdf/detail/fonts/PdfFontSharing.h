#pragma once

// Internal to the PDF layer: the fonts a document's drawings embedded, shared per face. The
// workspace writes one edit at a time, and each drawing embeds its own subsets; once a face has
// several, they become one subset of all their glyphs, and the forms still shown are rewritten to
// its codes.

#include "core/pdf/detail/fonts/PdfFontEmbedding.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// One drawing imported into a document: its forms (each with the widget whose appearance it is),
// the resource dictionary they share, and its fonts by slot.
struct DrawnAppearanceSet {
    QPDFObjectHandle resources;
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> widgetForms;
    std::vector<FontUse> fonts;
    std::vector<EmbeddedFont> embedded;
};

// Adds a drawing to the document's sets and gives every face used by the forms still shown one
// embedded subset. Throws std::runtime_error when a font cannot be embedded.
void shareFonts(QPDF& pdf, std::vector<DrawnAppearanceSet>& sets, DrawnAppearanceSet added);

// The faces of a form whose fonts this layer embedded, by their recorded identities; nullopt when
// any font of the form is not one of this layer's.
std::optional<std::set<std::string>> ownFaceIdentities(QPDFObjectHandle form);

// Whether a form drawn now shows what an earlier form showed: the same operators, the same faces
// and the same text for every glyph code (the codes themselves belong to each form's subsets).
bool drawsTheSame(QPDFObjectHandle earlier, QPDFObjectHandle now);

} // namespace orvane::pdf::detail
