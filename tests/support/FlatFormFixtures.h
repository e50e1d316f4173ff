#pragma once

#include "support/PdfFixtureBuilder.h"

namespace orvane::test {

// Flat pages (no widgets) laid out as printed forms lay out their blanks, for the Visual Fields
// passes.

// The upper block of a W-9 style page: a column of instructions on the left and, past a drawn
// divider at x 452 (from y 500 to 630), a narrow column of exemption codes whose label
// ("Exemption from Foreign Account Tax / Compliance Act (FATCA) reporting / code (if any)") leaves
// no room for its blank beside it. Text is 7-point Helvetica.
PdfFixtureBuilder exemptionsColumnPage();

} // namespace orvane::test
