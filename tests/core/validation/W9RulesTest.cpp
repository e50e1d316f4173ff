/*
 * Runs the W-9 rules over short lists of form fields built in memory and compares what they report
 * with the expected findings. Small builders make fields that carry the official form's machine
 * names and no label, while other cases rely on label text, so both ways of recognising a field
 * are covered. The groups on names, classification, address and tax numbers run the whole rule
 * list, so each of their cases also shows that the other rules stay silent. The EIN keyword and
 * Part II groups run a single rule by itself.
 */
#include "core/validation/W9Rules.h"

#include "FormRuleTestSupport.h"

namespace orvane {
namespace {

using namespace formrules;

// Both prefixes are plain character pointers, so callers wrap them in std::string before appending
// a leaf; adding a literal directly would not compile.
constexpr auto page1 = "topmostSubform[0].Page1[0].";
constexpr auto boxes = "topmostSubform[0].Page1[0].Boxes3a-b_ReadOrder[0].";

// A field known by its machine name alone, as on the official form.
PDFFormField named(std::string id, std::string path, std::string value = "",
                   Kind kind = Kind::text())
{
    // The empty third argument is the label, which leaves a rule nothing but the path to recognise
    // the field by.
    return field(std::move(id), std::move(path), "", std::move(value), std::move(kind));
}

PDFFormField line1(std::string value)
{
    return named("line1", std::string(page1) + "f1_01[0]", std::move(value));
}

PDFFormField line2(std::string value)
{
    return named("line2", std::string(page1) + "f1_02[0]", std::move(value));
}

TEST(W9Rules, FindsFieldsByTheLastPartOfTheirName)
{
    // A leaf is the part after the last dot, lower-cased and with its index kept, so a path ending
    // in F1_01[0] gives f1_01[0]. A name without dots is its own leaf, and an empty name gives an
    // empty leaf.
    const auto leafOf = [](std::string name) {
        return W9Rules::w9Leaf(named("x", std::move(name)));
    };
    EXPECT_EQ(leafOf("topmostSubform[0].Page1[0].F1_01[0]"), "f1_01[0]");
    EXPECT_EQ(leafOf("f1_01"), "f1_01");
    EXPECT_EQ(leafOf(""), "");

    // hasW9Leaf drops the field's index and ignores its case, so list entries are written bare and
    // in lower case. What remains must match in full: f1_010 begins with f1_01 but is a different
    // field.
    static constexpr std::array<std::string_view, 1> line1Leaf = {"f1_01"};
    EXPECT_TRUE(W9Rules::hasW9Leaf(named("x", "f1_01"), line1Leaf));
    EXPECT_TRUE(W9Rules::hasW9Leaf(named("x", "topmostSubform[0].Page1[0].F1_01[3]"), line1Leaf));
    EXPECT_FALSE(W9Rules::hasW9Leaf(named("x", "topmostSubform[0].Page1[0].f1_010[0]"), line1Leaf));

    // The classification boxes share the leaf c1_1 and differ only in their index, so
    // hasW9LeafWithIndex has to compare it: [5] matches, [4] does not. The same entry finds
    // nothing through hasW9Leaf, which holds the bare c1_1 against c1_1[5].
    static constexpr std::array<std::string_view, 1> llcBox = {"c1_1[5]"};
    EXPECT_TRUE(W9Rules::hasW9LeafWithIndex(named("x", std::string(boxes) + "c1_1[5]"), llcBox));
    EXPECT_FALSE(W9Rules::hasW9LeafWithIndex(named("x", std::string(boxes) + "c1_1[4]"), llcBox));
    EXPECT_FALSE(W9Rules::hasW9Leaf(named("x", std::string(boxes) + "c1_1[5]"), llcBox));

    // Both fields end in f1_07[0]. Only the one inside the Address_ReadOrder group counts, so here
    // the path above the leaf decides.
    EXPECT_TRUE(W9Rules::isW9AddressField(
        named("x", "topmostSubform[0].Page1[0].Address_ReadOrder[0].f1_07[0]")));
    EXPECT_FALSE(W9Rules::isW9AddressField(named("x", "topmostSubform[0].Page1[0].f1_07[0]")));
}

TEST(W9Rules, Line1AndLine2Names)
{
    const Found nameRequired{"line1", Severity::error, "W-9 Line 1: Name is required"};
    const Found sameName{"line2", Severity::warning,
                         "W-9 Line 2: Business name should differ from Line 1 name"};
    runCases(W9Rules::all(),
             {
                 {"line 1 spaces only", {line1("  \t")}, {nameRequired}},
                 {"line 1 holding a line break counts as filled", {line1("\n")}, {}},
                 {"line 1 by label",
                  {field("line1", "Name", "Line 1 Name (as shown on your income tax return)")},
                  {nameRequired}},
                 {"a line 10 label counts as line 1",
                  {field("line1", "Other", "Line 10 other")},
                  {nameRequired}},
                 {"line 2 repeats line 1 apart from case and spaces",
                  {line1("Acme LLC"), line2("  ACME llc ")},
                  {sameName}},
                 {"line 2 differs", {line1("Ada Lovelace"), line2("Acme LLC")}, {}},
                 {"line 2 empty", {line1("Acme"), line2("")}, {}},
                 {"line 1 empty, line 2 filled", {line1(""), line2("Acme")}, {nameRequired}},
             });
}

// Builds all seven boxes c1_1[0] to c1_1[6] in index order, with "Yes" for the selected indexes
// and "Off" for the others. Index 5 is the LLC box. An empty list gives a group with nothing
// selected.
std::vector<PDFFormField> classification(std::initializer_list<int> selected)
{
    std::vector<PDFFormField> result;
    for (int index = 0; index < 7; ++index) {
        const bool on = std::find(selected.begin(), selected.end(), index) != selected.end();
        const auto leaf = "c1_1[" + std::to_string(index) + "]";
        result.push_back(
            named(leaf, std::string(boxes) + leaf, on ? "Yes" : "Off", Kind::checkbox()));
    }
    return result;
}

PDFFormField llcLetter(std::string value)
{
    return named("letter", std::string(boxes) + "f1_03[0]", std::move(value));
}

TEST(W9Rules, TaxClassificationReportsOnceOnItsFirstBox)
{
    // The on value is compared exactly: with box 2 set to "yes" and the others "Off", the group
    // still counts as unselected.
    auto lowerYes = classification({});
    lowerYes[2].value = "yes";
    auto llcWithLetter = classification({5});
    llcWithLetter.push_back(llcLetter("S"));
    // The letter field holds one space, which counts as missing, so the LLC finding is expected.
    auto llcWithoutLetter = classification({5});
    llcWithoutLetter.push_back(llcLetter(" "));
    // Group findings go to box 0 whichever boxes are selected; with 1 and 3 ticked, the error is
    // still on c1_1[0]. Only the missing LLC letter is reported elsewhere, on its own field.
    const Found none{"c1_1[0]", Severity::error, "W-9: Select a federal tax classification"};
    runCases(
        W9Rules::all(),
        {
            {"none selected", classification({}), {none}},
            {"one selected", classification({0}), {}},
            {"two selected",
             classification({1, 3}),
             {{"c1_1[0]", Severity::error, "W-9: Only one tax classification should be selected"}}},
            {"lower-case yes is not selected", lowerYes, {none}},
            {"LLC selected with its letter", llcWithLetter, {}},
            {"LLC selected without its letter: reported on the letter field",
             llcWithoutLetter,
             {{"letter", Severity::error,
               "W-9: LLC tax classification letter is required when LLC is selected"}}},
        });
}

TEST(W9Rules, EmptyAddressFieldsAreRequired)
{
    const std::string message = "W-9: Address field is required";
    // Each empty address field gets its own error and filled ones get none: with the ZIP code
    // given, only city and state are reported.
    runCases(W9Rules::all(),
             {
                 {"the official address lines",
                  {named("street", std::string(page1) + "Address_ReadOrder[0].f1_07[0]"),
                   named("city", std::string(page1) + "Address_ReadOrder[0].f1_08[0]",
                         "Springfield, IL 62701")},
                  {{"street", Severity::error, message}}},
                 {"separate city, state and ZIP fields",
                  {field("city", "City", "City"), field("state", "State", "State"),
                   field("zip", "Zip", "ZIP code", "62701")},
                  {{"city", Severity::error, message}, {"state", Severity::error, message}}},
                 {"state anywhere in the label",
                  {field("estate", "Estate", "Estate name")},
                  {{"estate", Severity::error, message}}},
             });
}

// Makes the five tax number segments in form order: f1_11 to f1_13 hold the SSN, f1_14 and f1_15
// the EIN. Callers must pass at least five values, because values[index] is not range-checked.
std::vector<PDFFormField> tinSegments(std::vector<std::string> values)
{
    const std::vector<std::string> leaves = {"f1_11", "f1_12", "f1_13", "f1_14", "f1_15"};
    std::vector<PDFFormField> result;
    for (std::size_t index = 0; index < leaves.size(); ++index) {
        result.push_back(
            named(leaves[index], std::string(page1) + leaves[index] + "[0]", values[index]));
    }
    return result;
}

TEST(W9Rules, SSNOrEIN)
{
    const Found onFirstSSN{"f1_11", Severity::error, "W-9: SSN or EIN must be provided"};
    auto einOnly = tinSegments({"", "", "", "", ""});
    // Removing the first three leaves f1_14 and f1_15, a form without SSN segments.
    einOnly.erase(einOnly.begin(), einOnly.begin() + 3);
    // A signature widget can hold no number, so it neither heads the group nor reports.
    auto widgetFirst = tinSegments({"", "", "", "", ""});
    widgetFirst.insert(widgetFirst.begin(),
                       field("sig", "SSN holder's signature", "", "", Kind::signature()));
    // One filled segment is enough to count a number as given; its length is not judged. If the
    // SSN box whose label mentions the EIN counted for both numbers, its value would raise the
    // "not both" warning. The last case lists the EIN field first and still expects the report on
    // the SSN field, so the SSN is preferred over field order.
    runCases(W9Rules::all(),
             {
                 {"all five segments empty", tinSegments({"", "", "", "", ""}), {onFirstSSN}},
                 {"one SSN segment filled", tinSegments({"", "", "6789", "", ""}), {}},
                 {"one EIN segment filled", tinSegments({"", "", "", "12", ""}), {}},
                 {"both numbers filled: the first SSN segment warns",
                  tinSegments({"123", "45", "6789", "12", "3456789"}),
                  {{"f1_11", Severity::warning, "W-9: Enter either an SSN or an EIN, not both"}}},
                 {"an SSN box whose label also names the EIN is still the SSN",
                  {field("ssn", "TIN", "Your social security number, not the EIN", "123456789"),
                   field("ein", "TIN2", "Employer identification number", "")},
                  {}},
                 {"only EIN segments: the first EIN segment reports",
                  einOnly,
                  {{"f1_14", Severity::error, "W-9: SSN or EIN must be provided"}}},
                 {"a signature widget is no segment", widgetFirst, {onFirstSSN}},
                 {"labels count as well as leaves",
                  {field("ein", "TIN", "Employer identification number"),
                   field("ssn", "SSN", "Social security number")},
                  {{"ssn", Severity::error, "W-9: SSN or EIN must be provided"}}},
             });
}

TEST(W9Rules, EINKeywordStandsAlone)
{
    const Found missing{"tin", Severity::error, "W-9: SSN or EIN must be provided"};
    // The keyword must stand as a word of its own, whatever its case: punctuation, brackets or the
    // end of the text may border it, but letters may not. Being, protein and Weinberg all contain
    // "ein" and must not turn a field into a tax number, or an empty note would be reported.
    runCases(makeRuleList(W9TINRule{}),
             {
                 {"EIN with a colon", {field("tin", "TIN", "EIN:")}, {missing}},
                 {"ein in parentheses", {field("tin", "TIN", "Number (ein)")}, {missing}},
                 {"ein as a leaf", {field("tin", "topmostSubform[0].ein[0]", "")}, {missing}},
                 {"being", {field("tin", "Note", "Number being requested")}, {}},
                 {"protein", {field("tin", "Note", "Protein Corp reference")}, {}},
                 {"Weinberg", {field("tin", "Note", "Weinberg account")}, {}},
             });
}

TEST(W9Rules, PartIISignature)
{
    // Only value and kind vary, so the typed field and the signature widget share name and label,
    // and their different outcomes come from the kind alone.
    const auto signature = [](std::string value, Kind kind) {
        return field("sig", std::string(page1) + "Signature[0]", "Signature of U.S. person",
                     std::move(value), std::move(kind));
    };
    runCases(makeRuleList(W9SignatureDateRule{}),
             {
                 {"empty typed signature",
                  {signature("", Kind::text())},
                  {{"sig", Severity::error, "W-9 Part II: Signature is required"}}},
                 {"signed", {signature("Ada Lovelace", Kind::text())}, {}},
                 {"a signature widget is never asked for a value",
                  {signature("", Kind::signature())},
                  {}},
             });
}

} // namespace
} // namespace orvane
