/*
 * Draws one page with tax classification labels on the left and an exemption note on the right of
 * a vertical line.
 */
#include "support/FlatFormFixtures.h"

namespace orvane::test {

PdfFixtureBuilder exemptionsColumnPage()
{
    // The line at x 452 runs from y 500 to 630, past all the text rows (539 to 604), and the note
    // starts just right of it at 458.
    PdfFixtureBuilder builder;
    builder.page()
        .text(86, 604, "Individual/sole proprietor", 7)
        .text(194, 604, "C corporation", 7)
        .text(266, 604, "S corporation", 7)
        .text(338, 604, "Partnership", 7)
        .text(402, 604, "Trust/estate", 7)
        .text(86, 592, "LLC tax classification (C, S or P) . . . . . . . . . . . . . . .", 7)
        .text(86, 553, "Other (see instructions)", 7)
        .text(62, 539,
              "3b Foreign partners, owners, or beneficiaries . . . . . . . . . . . . . . . . . "
              ". . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .",
              7)
        .line(452, 500, 452, 630)
        .text(458, 574, "Exemption from Foreign Account Tax", 7)
        .text(458, 566, "Compliance Act (FATCA) reporting", 7)
        .text(458, 557, "code (if any)", 7);
    return builder;
}

} // namespace orvane::test
