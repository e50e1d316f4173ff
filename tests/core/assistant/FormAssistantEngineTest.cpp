/*
 * Checks how form fields are matched to saved profile values: which profile field a box is given,
 * with what confidence, reason and score, and which matches may be filled in without asking. Small
 * builders make the fields and the page text, and most tests send them through suggest(), which
 * cuts the engine's suggestions down to rows that are compared as a whole list, order included.
 * Executable fills, the confidence rule, the review verdicts and the report are checked by calling
 * the code directly. Most tests share one read-only profile; a test that needs other values copies
 * it or builds its own.
 */
#include "core/assistant/FormAssistantEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Confidence = FormAssistantSuggestionConfidence;
using Reason = FormAssistantSuggestionReason;
using Contexts = std::map<std::string, PDFFieldContext>;
using Confirmed = std::map<std::string, std::string>;

// Uses the field name as the id too, so an expected row can be written with the name alone.
PDFFormField field(std::string fieldName, std::string displayName)
{
    PDFFormField made;
    // The id must be copied before the next line moves the name away; the other way round it would
    // be taken from a moved-from string.
    made.id = fieldName;
    made.fieldName = std::move(fieldName);
    made.displayName = std::move(displayName);
    return made;
}

// Binds the field to a profile field ahead of any label matching. The 1040x test shows the effect:
// a box labelled "Mailing address" but bound to email is suggested email, not an address line.
PDFFormField curated(PDFFormField made, std::string profileFieldID)
{
    return made.withSemanticProfileFieldID(std::move(profileFieldID));
}

// The keys left out matter as much as those present: business_name, date_of_birth, alien_number
// and filing_status have no entry, so matches to them are expected with no value and low
// confidence. Adding one of them here would change the expected rows and their order in several
// tests.
const FormProfileValueSet& profile()
{
    // Built at the first call and shared from then on. It is const, so a test that wants to drop a
    // value has to take a copy first.
    static const FormProfileValueSet values{{
        {"first_name", "Jordan"},
        {"last_name", "Avery"},
        {"full_name", "Jordan Avery"},
        {"address_line_1", "1200 Market Street"},
        {"address_line_2", "Suite 4"},
        {"city", "San Francisco"},
        {"state", "CA"},
        {"zip", "94105"},
        {"ssn", "123-45-6789"},
        {"sin", "046 454 286"},
        {"employee_id", "E-77"},
        {"phone", " "}, // a value, though blank
        {"email", ""},  // no value
    }};
    return values;
}

// The part of a suggestion that the tests compare. Expected rows are filled in by position, so the
// order of the members is part of every expectation: swapping the two bools, or the two strings,
// would still compile but change what the tables say.
struct Row {
    std::string fieldID;
    std::string profileFieldID;
    Confidence confidence;
    Reason reason;
    // Compared with ==, with no tolerance, so the engine has to return the very double that a
    // literal such as 0.9 or 0.62 stands for. A score reached by sums that round differently would
    // fail.
    double score;
    bool hasProfileValue;
    bool requiresSensitiveConfirmation;
    // Being defaulted, it takes in any member added later without further work.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failed comparison would print the rows as raw bytes instead of readable text.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.fieldID << " -> " << row.profileFieldID << " "
         << FormAssistantSuggestionConfidences::rawValue(row.confidence) << " "
         << FormAssistantSuggestionReasons::rawValue(row.reason) << " " << row.score
         << (row.hasProfileValue ? " value" : " no-value")
         << (row.requiresSensitiveConfirmation ? " sensitive" : "");
}

// Row has no id, so the id is checked here instead, for each suggestion that passes through.
std::vector<Row> rows(const std::vector<FormAssistantSuggestion>& suggestions)
{
    std::vector<Row> result;
    for (const auto& s : suggestions) {
        // An EXPECT rather than an ASSERT: a wrong id is recorded and the rest are still
        // converted, and ASSERT could not be used in a function that returns a value.
        EXPECT_EQ(s.id, s.fieldID + "::" + s.profileFieldID);
        result.push_back({s.fieldID, s.profileFieldID, s.confidence, s.reason, s.score,
                          s.hasProfileValue, s.requiresSensitiveConfirmation});
    }
    return result;
}

// Leaving out the last argument means the shared profile, while passing std::nullopt means no
// profile at all; the two give different confidences. The order here also differs from the
// engine's, which takes the values right after the form id and the contexts and confirmed bindings
// last.
std::vector<Row> suggest(const std::vector<PDFFormField>& fields,
                         const std::optional<std::string>& formID, const Contexts& contexts = {},
                         const Confirmed& confirmed = {},
                         const std::optional<FormProfileValueSet>& values = profile())
{
    return rows(FormAssistantEngine::suggestProfileFills(
        fields, formID, values, ProfileFieldSchema::defaultFields(), contexts, confirmed));
}

// Builds the page text map from pairs of field id and text. The id goes in twice, as the key and
// inside the context, and must equal the id of a field in the test for the text to belong to it. A
// repeated id keeps the last text.
Contexts contexts(std::initializer_list<std::pair<std::string, std::string>> texts)
{
    Contexts made;
    for (const auto& [id, text] : texts) {
        made[id] = {id, 0, text, {}, {}};
    }
    return made;
}

// Kept as std::string so that they can be joined to a literal with +, which two plain literals do
// not allow.
const std::string td1 = "form1[0].Page1[0].";
const std::string w4 = "topmostSubform[0].Page1[0].Step1a[0].";
const std::string page1 = "topmostSubform[0].Page1[0].";

// The expected order is not the order of the input. Rows with a saved value come first, sorted by
// label: "Employee number", "Last name", "Province". Then come those without one: "Business Name",
// "Date of birth". "Notes" names nothing and gets no row.
TEST(FormAssistantEngine, TD1KeywordTableAndKnownFormAliases)
{
    const std::vector<PDFFormField> fields{
        field(td1 + "f1_1[0]", "Last name"),
        field(td1 + "f1_20[0]", "Business Name"), // "sin" is no word of it
        field(td1 + "f1_3[0]", "Date of birth"),
        field(td1 + "p3[0]", "Province"),
        field(td1 + "f1_8[0]", "Employee number"),
        field(td1 + "f1_9[0]", "Notes"),
    };
    // The profile holds no business name, so that box is only a clue.
    EXPECT_EQ(suggest(fields, "td1"), (std::vector<Row>{
                                          {td1 + "f1_8[0]", "employee_id", Confidence::high,
                                           Reason::knownFormRule, 0.9, true, true},
                                          {td1 + "f1_1[0]", "last_name", Confidence::high,
                                           Reason::knownFormRule, 1.0, true, false},
                                          {td1 + "p3[0]", "state", Confidence::high,
                                           Reason::knownFormRule, 1.0, true, false},
                                          {td1 + "f1_20[0]", "business_name", Confidence::low,
                                           Reason::knownFormRule, 0.9, false, false},
                                          {td1 + "f1_3[0]", "date_of_birth", Confidence::low,
                                           Reason::knownFormRule, 1.0, false, true},
                                      }));

    // Without a saved state the province is only a clue.
    FormProfileValueSet noState = profile();
    // Erases from the copy only, so the shared profile still has a state for the other tests.
    noState.values.erase("state");
    const auto withoutState = suggest({fields[3]}, "td1", {}, {}, noState);
    // Stops the test here if the list is empty, since the next line would then index past its end.
    // The other size assertions before an index do the same.
    ASSERT_EQ(withoutState.size(), 1u);
    EXPECT_EQ(withoutState[0].confidence, Confidence::low);

    // The false withholds consent to sensitive fills. Of the five suggestions above, employee_id
    // drops out as sensitive and business_name and date_of_birth for want of a value, which leaves
    // last_name and state in the order they were suggested.
    const auto executable = FormAssistantEngine::executableProfileFills(
        fields, "td1", profile(), false, ProfileFieldSchema::defaultFields(), {}, {});
    std::vector<std::string> filled;
    for (const auto& s : executable) {
        EXPECT_FALSE(s.requiresSensitiveConfirmation);
        filled.push_back(s.profileFieldID);
    }
    EXPECT_EQ(filled, (std::vector<std::string>{"last_name", "state"}));
}

// "Text2" says nothing about its box, so last_name for f1_02 has to come from the machine name
// together with the form id. Two boxes end up with last_name here and both keep it: one suggestion
// does not push out another for the same profile field.
TEST(FormAssistantEngine, W4MachineNamesAndLongestSupportTableKeyword)
{
    const std::vector<PDFFormField> fields{
        field(w4 + "f1_02[0]", "Text2"),
        field(w4 + "f1_10[0]", "Last name"),
        field(w4 + "f1_11[0]", "Statename"),
        field(page1 + "c1_1[0]", "Single or Married filing separately"),
        field(page1 + "f1_12[0]", "Employee's email"),
    };
    EXPECT_EQ(
        suggest(fields, "w4"),
        (std::vector<Row>{
            // The longest keyword wins: "last name" over the common "name"; "Statename" is one
            // word, naming neither.
            {w4 + "f1_10[0]", "last_name", Confidence::high, Reason::knownFormRule, 1.0, true,
             false},
            {w4 + "f1_02[0]", "last_name", Confidence::high, Reason::knownFormRule, 1.0, true,
             false},
            {page1 + "f1_12[0]", "email", Confidence::low, Reason::knownFormRule, 0.9, false,
             false},
            {page1 + "c1_1[0]", "filing_status", Confidence::low, Reason::knownFormRule, 1.0, false,
             false},
        }));
    // The same field asked about under two form ids. The machine name means last_name only on the
    // w4, so such a rule must stay tied to its form.
    EXPECT_EQ(FormAssistantEngine::templateProfileFieldID(fields[0], "w4"), "last_name");
    EXPECT_EQ(FormAssistantEngine::templateProfileFieldID(fields[0], "w9"), std::nullopt);
}

TEST(FormAssistantEngine, W9LabelsAndPageTextNearGenericNames)
{
    const std::vector<PDFFormField> fields{
        field(page1 + "f1_1[0]", "Name (as shown on your income tax return)"),
        field(page1 + "f1_2[0]", "Business name/disregarded entity name"),
        field(page1 + "f1_8[0]", "City, state, and ZIP code"),
        field(page1 + "f1_07[0]", "Line 7"),
        field(page1 + "f1_08[0]", "Line 8 alien number"),
        field("Text7", "Text7"),
        field(page1 + "f1_09[0]", "Line 9"),
    };
    // The text given to f1_1 is a decoy: that box must stay full_name and not become phone. Text7
    // carries the same words and is expected to get no row at all.
    const auto near = contexts({{page1 + "f1_07[0]", "Requester's telephone number"},
                                {page1 + "f1_08[0]", "Daytime phone"},
                                {"Text7", "Daytime phone"},
                                // The walk order decides, not the place in the text.
                                {page1 + "f1_09[0]", "E-MAIL or Telephone"},
                                {page1 + "f1_1[0]", "Daytime phone"}});
    // The combined city, state and ZIP line is none of the three alone: only a clue.
    EXPECT_EQ(suggest(fields, "w9", near), (std::vector<Row>{
                                               {page1 + "f1_1[0]", "full_name", Confidence::high,
                                                Reason::knownFormRule, 1.0, true, false},
                                               {page1 + "f1_8[0]", "state", Confidence::medium,
                                                Reason::knownFormRule, 1.0, true, false},
                                               {page1 + "f1_07[0]", "phone", Confidence::medium,
                                                Reason::pageContext, 0.62, true, false},
                                               {page1 + "f1_09[0]", "phone", Confidence::medium,
                                                Reason::pageContext, 0.62, true, false},
                                               {page1 + "f1_2[0]", "business_name", Confidence::low,
                                                Reason::knownFormRule, 1.0, false, false},
                                               // Its own label names the number: the page text
                                               // speaks only for boxes without one.
                                               {page1 + "f1_08[0]", "alien_number", Confidence::low,
                                                Reason::exactFieldName, 0.7, false, true},
                                           }));
    // Without page text the mapper's own match stands.
    const auto plain = suggest({fields[4]}, "w9");
    // The label alone gives the same profile field and reason as the run with page text, so the
    // text neither made that match nor changed it.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].profileFieldID, "alien_number");
    EXPECT_EQ(plain[0].reason, Reason::exactFieldName);
}

// Mixes four sources for a match: bindings confirmed by the caller, curated bindings, known form
// rules and plain aliases. It then follows the same fields through suggestions, executable fills
// with and without consent, and a run without a profile.
TEST(FormAssistantEngine, F1040XConfirmedAndCuratedSourcesWin)
{
    // Marked as an amount, this box must get no row in the list below.
    PDFFormField amount = field(page1 + "f1_20[0]", "Line 1 - Adjusted gross income");
    amount.semanticKind = CuratedFormSemanticKind::amount;
    const std::vector<PDFFormField> fields{
        field(page1 + "f1_01[0]", "Your first name and middle initial"),
        field(page1 + "f1_05[0]", "Home address (number and street)"),
        field(page1 + "f1_06[0]", "Apt. no."),
        field(page1 + "f1_07[0]", "City, town, or post office"),
        curated(field(page1 + "f1_04[0]", "Spouse's social security number"), "ssn"),
        curated(field(page1 + "f1_09[0]", "Mailing address"), "email"),
        field(page1 + "f1_30[0]", "Daytime phone"),
        amount,
    };
    // Only the first binding takes effect as given. The one to fax is passed over, so "Apt. no."
    // keeps the match from its label, and the one for a field that is not in the list adds no row.
    const Confirmed confirmed{
        {page1 + "f1_30[0]", "phone"}, {page1 + "f1_06[0]", "fax"}, {"no-such-field", "city"}};
    // A saved value outranks the label in the order: "Mailing address" would sort before "Your
    // first name and middle initial", yet its row comes last of the three medium ones because
    // email has no value. That row also stays medium where an unbound match without a value would
    // be low.
    EXPECT_EQ(
        suggest(fields, "1040x", {}, confirmed),
        (std::vector<Row>{
            {page1 + "f1_06[0]", "address_line_2", Confidence::high, Reason::knownFormRule, 0.9,
             true, false},
            {page1 + "f1_30[0]", "phone", Confidence::high, Reason::knownFormRule, 1.0, true,
             false},
            {page1 + "f1_05[0]", "address_line_1", Confidence::high, Reason::knownFormRule, 1.0,
             true, false},
            {page1 + "f1_04[0]", "ssn", Confidence::high, Reason::knownFormRule, 1.0, true, true},
            // Keywords inside longer labels ("… and middle initial", "… or post office") are
            // suggestions for review, of the kind the label names most specifically.
            {page1 + "f1_07[0]", "city", Confidence::medium, Reason::knownFormRule, 1.0, true,
             false},
            {page1 + "f1_01[0]", "first_name", Confidence::medium, Reason::alias, 1.0, true, false},
            {page1 + "f1_09[0]", "email", Confidence::medium, Reason::knownFormRule, 1.0, false,
             false},
        }));

    // Only the four high suggestions are candidates. City has a saved value but is medium, so it
    // is left for review.
    std::vector<std::string> safe;
    for (const auto& s : FormAssistantEngine::executableProfileFills(
             fields, "1040x", profile(), false, ProfileFieldSchema::defaultFields(), {},
             confirmed)) {
        safe.push_back(s.profileFieldID);
    }
    // The confirmed phone holds only a blank, and the SSN needs the caller's consent.
    EXPECT_EQ(safe, (std::vector<std::string>{"address_line_2", "address_line_1"}));
    // Consent adds the SSN and nothing else, 2 + 1 = 3. The blank phone is still left out, because
    // consent does not turn a blank into something to fill.
    EXPECT_EQ(FormAssistantEngine::executableProfileFills(fields, "1040x", profile(), true,
                                                          ProfileFieldSchema::defaultFields(), {},
                                                          confirmed)
                  .size(),
              3u);

    // Without a profile only curated bindings keep medium confidence.
    for (const Row& row : suggest(fields, "1040x", {}, confirmed, std::nullopt)) {
        SCOPED_TRACE(row.fieldID);
        EXPECT_FALSE(row.hasProfileValue);
        // The two boxes named here are the ones made with curated(). A confirmed binding earns no
        // such exception, so a row for f1_30 would have to be low.
        EXPECT_EQ(row.confidence,
                  row.fieldID == page1 + "f1_04[0]" || row.fieldID == page1 + "f1_09[0]"
                      ? Confidence::medium
                      : Confidence::low);
    }
}

TEST(FormAssistantEngine, PageTextFindsAliasesOfAnyLengthAnywhere)
{
    // A schema of its own: one-letter and long aliases, hits at the very start and end.
    const std::vector<ProfileFieldDefinition> schema{
        {"phone", "Phone", {"p"}, ProfileFieldSensitivity::normal},
        {"city", "City", {"Town Or City"}, ProfileFieldSensitivity::normal},
    };
    // Asks about a single box labelled "Box", without a form id, so a match can come only from the
    // text and the two aliases above. Returns the first suggestion's profile field, or nothing if
    // there is none.
    const auto suggestFor = [&](const std::string& text) -> std::optional<std::string> {
        const std::vector<PDFFormField> fields{field("form1[0].f1_3[0]", "Box")};
        const auto suggestions = FormAssistantEngine::suggestProfileFills(
            fields, std::nullopt, profile(), schema, contexts({{"form1[0].f1_3[0]", text}}), {});
        if (suggestions.empty()) {
            return std::nullopt;
        }
        return suggestions[0].profileFieldID;
    };
    EXPECT_EQ(suggestFor("xyz p"), "phone");
    EXPECT_EQ(suggestFor("p"), "phone");
    // Punctuation ends a word just as the end of the text does. In the next case the "p" runs on
    // into "pen" and so is no match.
    EXPECT_EQ(suggestFor("a p."), "phone");
    EXPECT_EQ(suggestFor("a pen"), std::nullopt); // whole words only
    // The alias is written "Town Or City" and the text is all capitals, so case must not count on
    // either side.
    EXPECT_EQ(suggestFor("TOWN OR CITY"), "city");
    // One letter short, right at the end of the text: most of an alias is not enough.
    EXPECT_EQ(suggestFor("town or cit"), std::nullopt);
    EXPECT_EQ(suggestFor(""), std::nullopt);
}

// "Address", "Zip", "apt" is the order by scalar value, where capitals come before small letters
// (A is 65, Z is 90, a is 97); an order that ignored case would put "apt" second. "Email" comes
// last despite its E because it has no saved value. The ids differ from this order on purpose of
// the check: sorting by id would put "a" first.
TEST(FormAssistantEngine, OrderIsValueThenConfidenceThenLabelByScalarValue)
{
    const std::vector<PDFFormField> fields{field("a", "apt"), field("z", "Zip"),
                                           field("d", "Address"), field("e", "Email")};
    EXPECT_EQ(suggest(fields, std::nullopt),
              (std::vector<Row>{
                  {"d", "address_line_1", Confidence::high, Reason::alias, 0.9, true, false},
                  {"z", "zip", Confidence::high, Reason::exactFieldName, 0.9, true, false},
                  {"a", "address_line_2", Confidence::high, Reason::alias, 0.9, true, false},
                  {"e", "email", Confidence::low, Reason::exactFieldName, 0.9, false, false},
              }));
    EXPECT_TRUE(suggest({}, "w9").empty());
}

// Labels name profile fields by whole words, and a profile value is text: no check box or radio
// button takes one, whatever its label says.
TEST(FormAssistantEngine, LabelsNameProfileFieldsByWholeWordsAndButtonsTakeNoText)
{
    // "estate" contains the letters "state", so a plain substring search would take this box for a
    // state. It also fails on its kind, as do the two buttons below, whose labels match a profile
    // field exactly.
    PDFFormField trust = field(page1 + "c1_1[3]", "Trust/estate");
    trust.kind = PDFFormField::Kind::checkbox();
    PDFFormField stateBox = field(page1 + "c1_9[0]", "State");
    stateBox.kind = PDFFormField::Kind::checkbox();
    PDFFormField cityRadio = field(page1 + "c1_10[0]", "City");
    cityRadio.kind = PDFFormField::Kind::radio(page1 + "c1_10");
    const std::vector<PDFFormField> fields{
        trust,
        stateBox,
        cityRadio,
        field(page1 + "f1_20[0]", "Estate or trust name"),
        field(page1 + "f1_21[0]", "Statement number"),
        field(page1 + "f1_22[0]", "VIN"),
        field(page1 + "f1_23[0]", "CityName"),
        field(page1 + "f1_24[0]", "State"),
    };
    // Runs with no form id and with three different ones, since form rules and general label
    // matching must both keep to whole words and leave buttons alone.
    for (const std::optional<std::string>& formID :
         {std::optional<std::string>(), std::optional<std::string>("w9"),
          std::optional<std::string>("td1"), std::optional<std::string>("1040")}) {
        SCOPED_TRACE(formID.value_or("no form id"));
        for (const Row& row : suggest(fields, formID)) {
            SCOPED_TRACE(row.fieldID);
            EXPECT_NE(row.fieldID, trust.id);
            EXPECT_NE(row.fieldID, stateBox.id);
            EXPECT_NE(row.fieldID, cityRadio.id);
            // Aimed at "Estate or trust name" and "Statement number", which hold "state" only
            // inside a longer word. They may be matched to something else, just not to that.
            if (row.fieldID != page1 + "f1_24[0]") {
                EXPECT_NE(row.profileFieldID, "state") << "only the State box names a state";
            }
            EXPECT_NE(row.fieldID, page1 + "f1_22[0]");
            // "CityName" is one word, so neither "City" nor "Name" is found in it.
            EXPECT_NE(row.fieldID, page1 + "f1_23[0]");
        }
    }
    // The one box whose label is the word State gets the state, on every road.
    for (const std::optional<std::string>& formID :
         {std::optional<std::string>(), std::optional<std::string>("w9")}) {
        // Relies on the State box being the last one in the list; a field added after it would be
        // tested in its place.
        const auto rows = suggest({fields.back()}, formID);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].profileFieldID, "state");
        EXPECT_EQ(rows[0].confidence, Confidence::high);
    }
    // "sin" is no word of "Business Name", so the box names the business's name, not the SIN.
    const auto business = suggest({field(td1 + "f1_5[0]", "Business Name")}, "td1");
    ASSERT_EQ(business.size(), 1u);
    EXPECT_EQ(business[0].profileFieldID, "business_name");
    // Page text near a generic name is searched by whole words too.
    const auto near = suggest({field(page1 + "f1_07[0]", "Line 7")}, "w9",
                              contexts({{page1 + "f1_07[0]", "Trust/estate telephone"}}));
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].profileFieldID, "phone");
}

// A name a whole row of boxes shares ("Address_ReadOrder") is no box's own label: it gives its
// profile field to the row's first box at most, never with high confidence, while a box whose
// own label names a profile field keeps it.
TEST(FormAssistantEngine, ANameSharedByARowGivesItsValueToOneBoxAtMost)
{
    // The shared name is a parent in the path, so it shows up in the full name of each box in the
    // row, as in "…Address_ReadOrder[0].f1_10[0]", while the labels "Field 10" to "Field 17" name
    // nothing.
    const std::string row = page1 + "Address_ReadOrder[0].";
    std::vector<PDFFormField> fields;
    for (int box = 10; box <= 17; ++box) {
        const std::string leaf = "f1_" + std::to_string(box) + "[0]";
        fields.push_back(field(row + leaf, "Field " + std::to_string(box)));
    }
    // Lies outside the row and has a label that says nothing, so it must not pick up a suggestion
    // from its neighbours.
    fields.push_back(field(page1 + "f1_04[0]", "Field 04"));
    for (const std::optional<std::string>& formID :
         {std::optional<std::string>(), std::optional<std::string>("1040"),
          std::optional<std::string>("w9")}) {
        SCOPED_TRACE(formID.value_or("no form id"));
        const auto rows = suggest(fields, formID);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].fieldID, row + "f1_10[0]");
        EXPECT_EQ(rows[0].profileFieldID, "address_line_1");
        EXPECT_EQ(rows[0].confidence, Confidence::medium);
        // Consent is given here, so sensitivity cannot be what holds the fill back: medium
        // confidence alone keeps a guess from a shared name out of the form.
        EXPECT_TRUE(FormAssistantEngine::executableProfileFills(fields, formID, profile(), true,
                                                                ProfileFieldSchema::defaultFields(),
                                                                {}, {})
                        .empty());
    }

    // Boxes of the row whose own labels name something take that, with high confidence.
    fields[2].displayName = "City";
    // Index n is box 10 + n, so the four labels go to f1_11 to f1_14.
    fields[3].displayName = "State";
    fields[4].displayName = "ZIP code";
    fields[1].displayName = "Apt. no.";
    // Keyed by field id, which leaves the order of the fills out of this check.
    std::map<std::string, std::string> given;
    for (const auto& s : FormAssistantEngine::executableProfileFills(
             fields, "1040", profile(), true, ProfileFieldSchema::defaultFields(), {}, {})) {
        given[s.fieldID] = s.profileFieldID;
    }
    // The row's first box, f1_10, is missing: it still has only the shared name to go by, and that
    // is not enough to fill it.
    EXPECT_EQ(given, (std::map<std::string, std::string>{{row + "f1_11[0]", "address_line_2"},
                                                         {row + "f1_12[0]", "city"},
                                                         {row + "f1_13[0]", "state"},
                                                         {row + "f1_14[0]", "zip"}}));
}

TEST(FormAssistantEngine, ConfidenceOfALabelMatch)
{
    struct Case {
        double score;
        Reason reason;
        bool hasValue;
        Confidence expected;
    };
    const Case cases[] = {
        {0.85, Reason::alias, true, Confidence::high},
        {0.84, Reason::alias, true, Confidence::medium},
        {0.9, Reason::alias, false, Confidence::low},
        {0.7, Reason::exactFieldName, true, Confidence::high},
        {0.7, Reason::knownFormRule, true, Confidence::high},
        {0.9, Reason::pageContext, true, Confidence::medium},
        {0.9, Reason::valueAvailable, true, Confidence::low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(FormAssistantEngine::suggestionConfidence(c.score, c.reason, c.hasValue),
                  c.expected);
    }
}

// Fixes the field to "f" with label "F" so that cases differ only in what the verdict depends on.
// The id is not passed in; it is derived from the two field ids, giving "f::ssn" below.
FormAssistantSuggestion made(std::string profileFieldID, std::string profileFieldLabel,
                             Confidence confidence, Reason reason, double score, bool hasValue,
                             bool sensitive)
{
    return {"f",
            "F",
            std::move(profileFieldID),
            std::move(profileFieldLabel),
            confidence,
            reason,
            score,
            hasValue,
            sensitive};
}

// The first case is both sensitive and without a value, and the missing value decides its title.
// The second shows what consent changes: a high SSN with a value may be applied with it and not
// without it, yet is never counted as a safe fill. For medium and low matches consent makes no
// difference.
TEST(FormAssistantEngine, ReviewVerdictsAndSafeFill)
{
    struct Case {
        FormAssistantSuggestion suggestion;
        std::string_view title;
        bool safe;
        bool autoApply;
        bool autoApplySensitive;
    };
    const Case cases[] = {
        {made("ssn", "SSN", Confidence::high, Reason::alias, 0.9, false, true), "No saved value",
         false, false, false},
        {made("ssn", "SSN", Confidence::high, Reason::alias, 0.9, true, true),
         "Needs sensitive review", false, false, true},
        {made("city", "City", Confidence::high, Reason::alias, 0.9, true, false), "Ready to apply",
         true, true, true},
        {made("city", "City", Confidence::medium, Reason::alias, 0.7, true, false),
         "Review before applying", false, false, false},
        {made("city", "City", Confidence::low, Reason::valueAvailable, 0.7, true, false),
         "Low confidence", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.suggestion.reviewDecisionTitle(), c.title);
        EXPECT_FALSE(c.suggestion.reviewDecisionDetail().empty());
        EXPECT_EQ(c.suggestion.isHighConfidenceSafeFill(), c.safe);
        EXPECT_EQ(c.suggestion.canAutoApply(false), c.autoApply);
        EXPECT_EQ(c.suggestion.canAutoApply(true), c.autoApplySensitive);
        // Goes to JSON and back, so a member lost or misread on the way shows up as an inequality.
        const Json json = c.suggestion;
        EXPECT_EQ(json.get<FormAssistantSuggestion>(), c.suggestion);
    }
    EXPECT_EQ(cases[0].suggestion.id, "f::ssn");
    Json broken = cases[0].suggestion;
    // An unknown confidence name must be refused with an Error rather than read as some default
    // level.
    broken["confidence"] = "certain";
    EXPECT_THROW(broken.get<FormAssistantSuggestion>(), Error);
}

// Six fields, each chosen for how it is counted. The checkbox at "Off" and the text of two blanks
// are not filled, the name is, and the SSN has no entry in the small profile used here.
TEST(FormAssistantEngine, ReportCountsFieldsIssuesAndSuggestions)
{
    PDFFormField box = field(page1 + "c1_1[0]", "Agree");
    box.kind = PDFFormField::Kind::checkbox();
    box.isRequired = true;
    box.value = "Off";
    PDFFormField blank = field(page1 + "f1_2[0]", "Notes");
    blank.value = "  ";
    PDFFormField name = field(page1 + "f1_3[0]", "Full name");
    name.value = "Jordan Avery";
    // "Off" counts as not filled even in a text field, and the comparison is exact: "Off " with a
    // trailing space, in the next field, does count.
    PDFFormField offText = field(page1 + "f1_4[0]", "Code");
    offText.value = "Off";
    PDFFormField offSpace = field(page1 + "f1_5[0]", "Other code");
    offSpace.value = "Off ";
    // One mark that counts twice, once as a semantic field and once as an amount field.
    offSpace.semanticKind = CuratedFormSemanticKind::amount;
    PDFFormField ssn = field(page1 + "f1_6[0]", "SSN");
    const std::vector<PDFFormField> fields{box, blank, name, offText, offSpace, ssn};
    // The info issue is counted in the total only: 1 info + 2 warnings + 1 error = 4.
    const std::vector<ValidationIssue> issues{{"a", ValidationIssue::Severity::info, "i"},
                                              {"b", ValidationIssue::Severity::warning, "w"},
                                              {"c", ValidationIssue::Severity::warning, "v"},
                                              {"d", ValidationIssue::Severity::error, "e"}};
    PDFFormDiagnosticReport scanned;
    scanned.kind = PDFFormDocumentKind::scannedPDF;
    scanned.suggestedAction = "Use Visual Fields.";

    // With the full name as its sole value, this profile allows exactly one safe suggestion, which
    // the counts further down rely on.
    FormProfileValueSet values;
    values.values = {{"full_name", "Jordan Avery"}};
    const auto report = FormAssistantEngine::makeReport(
        fields, "i9", issues, values, FormExportMode::editablePDF, true, scanned, {}, {});
    EXPECT_EQ(report.formID, "i9");
    EXPECT_EQ(report.fieldCount, 6u);
    EXPECT_EQ(report.requiredCount, 1u);
    EXPECT_EQ(report.filledCount, 2u); // the name and "Off "
    EXPECT_EQ(report.semanticFieldCount, 1u);
    EXPECT_EQ(report.amountFieldCount, 1u);
    EXPECT_EQ(report.validationIssueCount, 4u);
    EXPECT_EQ(report.validationWarningCount, 2u);
    EXPECT_EQ(report.validationErrorCount, 1u);
    EXPECT_EQ(report.guidance.size(), 3u);
    EXPECT_EQ(report.pdfDiagnostic, scanned);
    // Must be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(report.exportWarnings.empty());
    EXPECT_EQ(report.exportWarnings.back().kind, FormExportReviewWarningKind::editablePDF);
    // The diagnostic is carried in the report's own member, so it must not appear a second time
    // among the export warnings.
    for (const auto& warning : report.exportWarnings) {
        EXPECT_NE(warning.kind, FormExportReviewWarningKind::pdfDiagnostic);
    }
    // The unsaved SSN counts in none of the three.
    EXPECT_EQ(report.safeSuggestionCount(), 1u);
    EXPECT_EQ(report.highConfidenceSafeSuggestionCount(), 1u);
    EXPECT_EQ(report.sensitiveSuggestionCount(), 0u);

    const Json json = report;
    EXPECT_EQ(json.get<FormAssistantReport>(), report);
    FormAssistantReport withoutDiagnostic = report;
    // An absent diagnostic leaves its key out of the JSON altogether instead of writing null, and
    // reading such JSON must give back the empty optional.
    withoutDiagnostic.pdfDiagnostic.reset();
    const Json plain = withoutDiagnostic;
    EXPECT_FALSE(plain.contains("pdfDiagnostic"));
    EXPECT_EQ(plain.get<FormAssistantReport>(), withoutDiagnostic);

    // The other extreme: an unknown form id, no profile, no diagnostic and false for the flag. The
    // same four issues are passed in, yet the sole export warning is noDocument, so the issues add
    // none of their own here.
    const auto closed =
        FormAssistantEngine::makeReport(fields, "not-a-form", issues, std::nullopt,
                                        FormExportMode::fieldData, false, std::nullopt, {}, {});
    ASSERT_EQ(closed.exportWarnings.size(), 1u);
    EXPECT_EQ(closed.exportWarnings[0].kind, FormExportReviewWarningKind::noDocument);
    EXPECT_TRUE(closed.guidance.empty());
}

} // namespace
} // namespace orvane
