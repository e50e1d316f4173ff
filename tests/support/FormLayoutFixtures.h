#pragma once

#include "support/PdfFixtureBuilder.h"

#include <span>
#include <string>

namespace orvane::test {

// Forms without curated data, laid out as published forms lay out their boxes: a label above each
// box, a short heading above each part of the page.

// A passport application in the manner of Form DS-11: the applicant's part, then parts for both
// parents, a spouse, an emergency contact, travel plans and the signing date. Each box's tooltip is
// its label; the parents' and spouse's boxes carry the same labels as the applicant's ("Last
// Name", "Date of Birth") and differ only by their heading, except the second parent's, whose
// labels name the father. Field names are p01, p02, … in page order.
PdfFixtureBuilder passportStyleForm();

// An older W-9 revision: the SSN in three boxes of 3, 2 and 4 characters side by side, the EIN in
// two of 2 and 7 below, each box's tooltip naming the whole number and none its part. The field
// order is not the reading order: t1 (SSN's first part), t2 (EIN's first), t3 (SSN's last), t4
// (EIN's last), t5 (SSN's middle); then name, business name, address and city boxes n1 to n4.
// Without tooltips the identifier boxes are named only by the lines printed over them.
PdfFixtureBuilder olderW9StyleForm(bool identifierTooltips = true);

// A W-4 of the 2009 revision: name, one SSN box, the filing status as three check boxes
// ("Single", "Married", "Married, but withhold at higher Single rate") w1 to w3, allowances and
// the employer's lines. Each box's tooltip is its label; without `statusTooltips` the status boxes
// have none and are known only by the caption printed after each. Field names: first, last, ssn,
// address, city, allowances, additional, exempt, employer, office, ein, and w1 to w3.
PdfFixtureBuilder w4Style2009Form(bool statusTooltips = true);

// A 1040 of an older revision: the filer's and the spouse's SSN each in three boxes of 3, 2 and 4
// characters, without tooltips, named only by the line printed over them ("Your social security
// number", "Spouse's social security number"). Field names: first, last, you1 to you3, spouse1
// to spouse3.
PdfFixtureBuilder olderF1040StyleForm();

// One line of a plain one-column form, top down: a heading printed at `y`, or (with a box name) a
// box at `y` whose tooltip is `text` and over which nothing is printed.
struct PlainFormRow {
    double y = 0;
    std::string text;
    std::string boxName = {};
};
PdfFixtureBuilder plainForm(std::span<const PlainFormRow> rows);

// An HR sheet laid out plainly: the employee's first and last name, phone, e-mail and street under
// "Employee Information", then an emergency contact's name, phone and relationship under
// "Emergency Contact", which stands just above the contact's first box as a printed label would.
// Field names: first, last, phone, email, street, ec_name, ec_phone, ec_relation.
PdfFixtureBuilder hrSheetForm();

// A state e-file declaration in the manner of those a return is signed with: one page that the
// filer, the spouse and the preparer all sign. The filer's name boxes are named as their
// tooltips ("First Name"; "lastName", tooltip "Last name."), the spouse's last name only by its
// field name ("spousesLastName", tooltip "Last name."). Three signature rows print "Your
// signature", "Spouse's signature" and "Preparer's signature" before a signature box (sig1 to
// sig3, tooltip "Signature") and "Date" before a date box (Date, Date_2, Date_3, each with the
// tooltip "Date"). Below, a trade table's cells trade1 and settle1 (tooltip "Date (mm/dd/yyyy)")
// stand under the column headings "Trade Date" and "Settlement Date", and an unticked check box
// pin says "I will enter my PIN as my signature".
PdfFixtureBuilder jointSigningForm();

} // namespace orvane::test
