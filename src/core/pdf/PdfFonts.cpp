/*
 * Passes the warm-up on to the drawing code, keeping no state.
 */
#include "core/pdf/PdfFonts.h"

#include "core/pdf/detail/drawing/PdfDrawing.h"

namespace orvane::PdfFonts {

void warmUp()
{
    pdf::detail::warmUpTextFonts();
}

} // namespace orvane::PdfFonts
