#pragma once

#include <string>
#include <string_view>
#include <vector>

// One reading of what a box's label says: whose box it is and what kind of value it asks for.
// The profile fill, its proposals, Save Profile from Form and validation all ask it, so a box is
// judged the same way on every road. Stateless; safe on any thread.
namespace orvane::BoxLabel {

// A field name's words, split where the case changes and at underscores, dots, brackets and
// digits: "spousesLastName" gives "spouses Last Name", "Veterans_Last_Name[0]" gives "Veterans
// Last Name 0". Machine names run words together; split, they are read as any label.
std::string splitFieldName(std::string_view fieldName);

// The box's own label: its tooltip (display name), unless that is no label ("undefined", "Field
// 12") or only the scanner's "Field …" echo of the field name; then the words of the last part of
// the field name. A tooltip that repeats the field name ("First Name") is still a label.
std::string ownLabel(std::string_view displayName, std::string_view fieldName);

// Everything printed or named about one box. Any part may be empty.
struct Texts {
    std::string_view displayName = {};
    std::string_view fieldName = {};
    // The line printed over the box or before it (PDFFieldContext::printedLabel).
    std::string_view printedLabel = {};
    // What is printed on the box's own row between the box before it and the box
    // (PDFFieldContext::printedRow): "Spouse's signature … Date" for the spouse's date.
    std::string_view printedRow = {};
    // The heading of the box's part of the page (PDFFieldContext::section).
    std::string_view section = {};
};

// A label's words without the clause that says where its value is written: "Name(s) as it
// appears on the bank account" asks for a name, "Name as shown on your return" too; what follows
// "as it appears on" names no kind of the box.
void dropWhereShown(std::vector<std::string>& words);

// Whether a printed line is the tail of another line's sentence: it starts with a small letter
// ("following seven boxes.", "entity's name on line 2.)"). Such a line labels no box.
bool continuesAnotherLine(std::string_view line);

// Whether a label asks for one or more people's values in one box ("Name(s)", "Owner(s)"): what
// it holds may be more than the person's own.
bool namesSeveral(std::string_view label);

// Whether any of the texts names another party than the person a profile describes (see
// LabelWords::namesAnotherPerson): the tooltip, the field name split into words, the line
// printed over the box, the text on its row before it and its section's heading.
bool namesAnotherParty(const Texts& texts);

// Whether a label names the social security number itself: "SSN", "Social security number",
// "Social Security No." do; "Social security benefits" and "Social Security Administration" name
// an amount and an agency.
bool namesSocialSecurityNumber(std::string_view label);

// How a box asking for a bare date ("Date", "Date (mm/dd/yyyy)") is known to be the person's own
// signing date.
enum class BareDate {
    // The label names more than a date ("Date of birth", "Trade Date"): not a bare date.
    notBare,
    // Its row or the line over it names the person's own signature ("Your signature … Date").
    ownSigning,
    // Something else is printed where its signature would be named ("Trade Date" over a cell,
    // "Settlement"): another date than the signing one.
    otherDate,
    // Nothing printed tells which date it is.
    unknown,
};
BareDate bareDate(const Texts& texts);

} // namespace orvane::BoxLabel
