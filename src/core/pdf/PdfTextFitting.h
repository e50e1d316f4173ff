#pragma once

#include "core/pdf/PdfDrawingProblem.h"
#include "core/pdf/PdfFieldWriter.h"

#include <memory>
#include <optional>
#include <string_view>

namespace orvane {

class PdfDocument;

// The boxes of a document's text fields, read once, for telling on any thread whether a value
// would be drawn whole in a widget: every character with a font, and the whole value inside the
// box at the smallest size the drawing allows. The drawing itself decides, so the answer is what
// writing the value would show.
class PdfTextFitting {
  public:
    // A locked document gives no boxes.
    explicit PdfTextFitting(const PdfDocument& document);

    // What drawing the value into the text widget would not show; nullopt when it shows whole or
    // there is no text widget with a usable box at the address.
    std::optional<PdfDrawingProblem> check(PdfFieldWriter::PdfWidgetAddress widget,
                                           std::string_view value) const;

  private:
    struct Boxes;
    // Shared read-only by copies.
    std::shared_ptr<const Boxes> m_boxes;
};

} // namespace orvane
