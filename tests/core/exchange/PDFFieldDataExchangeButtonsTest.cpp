/*
 * Runs button values through import, apply and export, and checks which widget ends up on. The
 * form builders make forms whose check boxes and radio groups differ in on-state names and /Opt
 * entries. A typical test then imports text through importAny, reads the error or issue from the
 * result, and passes that result to applying together with the same form. Widgets of a group share
 * one field name, so the results are compared by position in the form vector, and a change in the
 * order of a builder's fields breaks the index numbers used here.
 */
#include "core/exchange/PDFFieldDataExchange.h"

#include "ExchangeCalls.h"
#include "SampleForm.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

using test::blankedSampleForm;
using test::exportAny;
using test::fdfFile;
using test::importAny;
using test::makeField;
using test::sampleForm;
using test::sentenceThrownBy;
using test::valuesByID;
using Kind = PDFFormField::Kind;

// Two entries under one name pass in FDF when at most one of them is on, as the Off, Yes, Off case
// of the next test shows. Here "Yes" and "B" are both on and differ, so the import throws instead
// of choosing one.
TEST(PDFFieldDataExchange, FDFRadioGroupWithDifferingOnStatesIsADuplicate)
{
    const std::string fdf = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n"
                            "<< /T (choice) /V (Yes) >>\n<< /T (choice) /V (B) >>\n"
                            "] >> >>\nendobj\n";
    // The import runs inside a lambda because sentenceThrownBy has to make the call itself to
    // catch what it throws.
    EXPECT_EQ(sentenceThrownBy([&] { importAny(fdf, PDFFieldExchangeFormat::fdf, sampleForm()); }),
              "FDF contains duplicate field choice.");
}

TEST(PDFFieldDataExchange, RadioGroupKeepsOneButtonOn)
{
    // Every button starts off, so a "Yes" after applying can only have come from the imported
    // data.
    const auto fields = blankedSampleForm();
    struct Case {
        std::string name;
        std::string data;
        PDFFieldExchangeFormat format;
        std::vector<std::string> buttons; // values of the three buttons after applying
        // The expected isSafeToApply(); false also selects the checks on the error sentence below.
        bool isSafe;
    };
    // The sample form's buttons draw no on-state names, so a group value by name alone cannot
    // say which of the three is meant: an error, never a safe import that changes nothing.
    const std::vector<Case> cases = {
        {"one entry per button, by name",
         "field_name,value\nchoice,Off\nchoice,Off\nchoice,Yes\n",
         PDFFieldExchangeFormat::csv,
         {"Off", "Off", "Off"},
         false},
        {"rows by id",
         "field_id,value\n0_choice_168_580,Yes\n",
         PDFFieldExchangeFormat::csv,
         {"Off", "Off", "Yes"},
         true},
        {"FDF entries by position",
         fdfFile("<< /T (choice) /V (Off) >> << /T (choice) /V (Yes) >> "
                 "<< /T (choice) /V (Off) >>"),
         PDFFieldExchangeFormat::fdf,
         {"Off", "Yes", "Off"},
         true},
        {"FDF group value alone",
         fdfFile("<< /T (choice) /V (Yes) >>"),
         PDFFieldExchangeFormat::fdf,
         {"Off", "Off", "Off"},
         false},
    };
    // Compare the first and third case. The CSV gives three rows under one name, and their order
    // is not taken as button order: what is left is the value "Yes", which fits three buttons, so
    // it is an error. The FDF gives one entry per button, and there the second entry does turn on
    // the second button. A row by id needs no such rule, since the id names a single widget.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = importAny(c.data, c.format, fields);
        EXPECT_EQ(result.isSafeToApply(), c.isSafe);
        if (!c.isSafe) {
            EXPECT_EQ(result.issues.back().fieldName, "choice");
            EXPECT_EQ(result.firstErrorMessage(),
                      "The value \"Yes\" names no button of this radio group. Give the on-state "
                      "of one button.");
        }
        // Applying also runs for the refused results, which must hand back the form unchanged:
        // three times "Off" here.
        const auto applied = PDFFieldDataExchange::applying(result, fields);
        // Positions 3 to 5 are the three "choice" buttons, in form order.
        EXPECT_EQ((std::vector<std::string>{applied[3].value, applied[4].value, applied[5].value}),
                  c.buttons);
    }

    // A group that is on is turned off by an "Off" for the group.
    const auto form = sampleForm();
    // "Off" for a group needs no on-state to be understood, since it means the same for each
    // button. That is why it is accepted on a form where a bare "Yes" is refused.
    const auto off = PDFFieldDataExchange::applying(
        importAny(fdfFile("<< /T (choice) /V (Off) >>"), PDFFieldExchangeFormat::fdf, form), form);
    // Position 4 is the button that is on in the sample form, so it is the one that can show the
    // change.
    EXPECT_EQ(off[4].value, "Off");
}

// The sample form with on-state names as real forms draw them: the check box "1", the radio
// buttons "Single", "Married" and "Other", and a one-button group "solo" whose state is "Y".
std::vector<PDFFormField> namedStatesForm()
{
    // The positions stay those of the sample form: 2 is "agree" and 3 to 5 are the "choice"
    // buttons.
    auto fields = blankedSampleForm();
    fields[2].onStateName = "1";
    fields[3].onStateName = "Single";
    fields[4].onStateName = "Married";
    fields[5].onStateName = "Other";
    // The new group goes at the end so that the earlier positions keep their meaning; tests reach
    // it through back().
    fields.push_back(makeField("0_solo_72_540", "solo", "Solo", Kind::radio("solo"), "Off"));
    fields.back().onStateName = "Y";
    return fields;
}

// The on-state is matched exactly, case included. "Yes" and "On" are also taken as plain words for
// on, but just where one widget could be meant: "solo,Yes" works because that group has a single
// button, and "agree,Yes" works although the state of that box is "1".
TEST(PDFFieldDataExchange, ButtonValuesByNameTurnOnTheButtonTheyName)
{
    const auto fields = namedStatesForm();
    struct Case {
        std::string name;
        // One row of the form name, comma, value, newline. The loop cuts the FDF name and value
        // out of it by position, so both the comma and the closing newline have to be there.
        std::string csvRows;
        std::vector<std::string> buttons; // agree, the three choices, solo
        // Empty when no error is expected; it is compared directly with the optional that
        // firstErrorMessage() returns.
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"radio by on-state", "choice,Married\n", {"Off", "Off", "Yes", "Off", "Off"}, {}},
        {"on-state in other case is no match",
         "choice,married\n",
         {"Off", "Off", "Off", "Off", "Off"},
         "The value \"married\" names no button of this radio group. Give the on-state of one "
         "button."},
        {"Yes with one candidate", "solo,Yes\n", {"Off", "Off", "Off", "Off", "Yes"}, {}},
        {"On with one candidate", "solo,On\n", {"Off", "Off", "Off", "Off", "Yes"}, {}},
        {"own state of a one-button group", "solo,Y\n", {"Off", "Off", "Off", "Off", "Yes"}, {}},
        {"check box by on-state", "agree,1\n", {"Yes", "Off", "Off", "Off", "Off"}, {}},
        {"check box Yes though its state is 1",
         "agree,Yes\n",
         {"Yes", "Off", "Off", "Off", "Off"},
         {}},
        {"check box by a state it lacks",
         "agree,2\n",
         {"Off", "Off", "Off", "Off", "Off"},
         "The value \"2\" names no state of this check box."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto format : {PDFFieldExchangeFormat::csv, PDFFieldExchangeFormat::fdf}) {
            // For "choice,Married\n" the comma is at 6 and the size is 15. The name is the first 6
            // characters, and the value starts at 7 and is 15 - 6 - 2 = 7 characters long, the 2
            // standing for the comma and the newline.
            const auto comma = c.csvRows.find(',');
            const std::string data =
                format == PDFFieldExchangeFormat::csv
                    ? "field_name,value\n" + c.csvRows
                    : fdfFile("<< /T (" + c.csvRows.substr(0, comma) + ") /V (" +
                              c.csvRows.substr(comma + 1, c.csvRows.size() - comma - 2) + ") >>");
            const auto result = importAny(data, format, fields);
            EXPECT_EQ(result.firstErrorMessage(), c.error);
            const auto applied = PDFFieldDataExchange::applying(result, fields);
            // The order follows the comment on Case::buttons: the check box, the three choices,
            // then "solo" from the end of the vector.
            EXPECT_EQ(
                (std::vector<std::string>{applied[2].value, applied[3].value, applied[4].value,
                                          applied[5].value, applied.back().value}),
                c.buttons);
        }
    }
}

// One value that names no button is named, as a warning, and leaves its group as it was; the
// rest of the file applies. A file of which nothing would apply stays refused (above).
TEST(PDFFieldDataExchange, OneValueNamingNoButtonLeavesTheRestOfTheFile)
{
    const auto fields = namedStatesForm();
    for (const auto format : {PDFFieldExchangeFormat::csv, PDFFieldExchangeFormat::fdf}) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        // Both files hold one value that matches nothing and one that does. The FDF writes them as
        // names (/married, /1), where the test above writes strings, so the two spellings are both
        // covered.
        const std::string data =
            format == PDFFieldExchangeFormat::csv
                ? "field_name,value\nchoice,married\nagree,1\n"
                : fdfFile("<< /T (choice) /V /married >> << /T (agree) /V /1 >>");
        const auto result = importAny(data, format, fields);
        // The same "choice,married" row is an error when it is alone in the file. The valid
        // "agree" entry beside it is what lowers it to a warning.
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        // FDF adds a sentence on the fields it leaves out.
        const auto issue =
            std::find_if(result.issues.begin(), result.issues.end(),
                         [](const PDFFieldExchangeIssue& i) { return i.fieldName == "choice"; });
        // An ASSERT is needed here because the following lines dereference the iterator, which
        // must not be the end of the list.
        ASSERT_NE(issue, result.issues.end());
        EXPECT_EQ(issue->severity, PDFFieldExchangeIssue::Severity::warning);
        EXPECT_EQ(issue->message,
                  "The value \"married\" names no button of this radio group. Give the on-state "
                  "of one button.");
        // The check box is on, which shows the rest was applied, and the radio group is still all
        // off.
        const auto applied = PDFFieldDataExchange::applying(result, fields);
        EXPECT_EQ((std::vector<std::string>{applied[2].value, applied[3].value, applied[4].value,
                                            applied[5].value}),
                  (std::vector<std::string>{"Yes", "Off", "Off", "Off"}));
    }
}

// Buttons leave with their own on-state names, as other PDF tools expect them, and come back to
// the same buttons.
TEST(PDFFieldDataExchange, ButtonsTravelUnderTheirOwnOnStateNames)
{
    // Turns on "agree", whose state is "1", and the "Married" button. The model value of a button
    // that is on is "Yes" whatever its on-state is called; the state name appears when the form is
    // exported.
    auto fields = namedStatesForm();
    fields[2].value = "Yes";
    fields[4].value = "Yes";
    // The searched text runs on into the "case_number" entry on purpose. A second "choice" entry
    // for one of the buttons that are off would stand between the two and make the search fail, so
    // this also proves that the group leaves as one entry.
    EXPECT_NE(PDFFieldDataExchange::fdfData(fields).find("<< /T (agree) /V /1 >>\n"
                                                         "<< /T (choice) /V /Married >>\n"
                                                         "<< /T (case_number)"),
              std::string::npos);
    EXPECT_NE(PDFFieldDataExchange::xfdfData(fields).find(
                  "<field name=\"agree\" type=\"checkbox\"><value>1</value></field>"
                  "<field name=\"choice\" type=\"radio\"><value>Married</value></field>"
                  "<field name=\"case_number\""),
              std::string::npos);
    // The same names with every button off. It is the target of the import and, further down, the
    // form whose group leaves as "Off".
    const auto blank = namedStatesForm();
    for (const auto format : {PDFFieldExchangeFormat::fdf, PDFFieldExchangeFormat::xfdf}) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result =
            importAny(PDFFieldDataExchange::exportData(fields, format), format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        // Comparing by id shows that the very same button came back on, which a comparison by
        // field name could not tell within a group.
        EXPECT_EQ(valuesByID(PDFFieldDataExchange::applying(result, blank)), valuesByID(fields));
    }
    // A group with no button on leaves as "Off".
    EXPECT_NE(PDFFieldDataExchange::fdfData(blank).find("<< /T (choice) /V /Off >>\n<< /T (case"),
              std::string::npos);
}

// Buttons as published forms make them: a check box "Selection" of three widgets whose on-states
// differ, a radio group "Gender" whose on-states are positions with names in /Opt, and a check box
// "Colour" of two widgets named the same way.
std::vector<PDFFormField> buttonGroupsForm()
{
    std::vector<PDFFormField> fields;
    // Adds one widget that is off. Its id ends in the current number of fields, giving
    // "0_Selection_0", "0_Selection_1" and so on, so widgets that share a name still have
    // different ids.
    const auto add = [&fields](const std::string& name, PDFFormField::Kind kind,
                               const std::string& state, std::optional<std::string> option) {
        fields.push_back(makeField("0_" + name + "_" + std::to_string(fields.size()), name, name,
                                   std::move(kind), "Off"));
        fields.back().onStateName = state;
        fields.back().buttonOption = std::move(option);
    };
    // These widgets have no /Opt entry, so the on-state is the one way to name them.
    for (const std::string state : {"Book", "Card", "Both"}) {
        add("Selection", Kind::checkbox(), state, std::nullopt);
    }
    // The first element spells out std::pair because the list takes its element type from it; the
    // bare braces after it could not supply one.
    for (const auto& [state, option] : {std::pair{"0", "M"}, {"1", "F"}, {"2", "X"}}) {
        add("Gender", Kind::radio("Gender"), state, option);
    }
    // The finished order is Selection at 0 to 2, Gender at 3 to 5 and Colour at 6 to 7. The tests
    // below index and compare by it.
    for (const auto& [state, option] : {std::pair{"0", "Red"}, {"1", "Blue"}}) {
        add("Colour", Kind::checkbox(), state, option);
    }
    return fields;
}

// Keeps form order and repeats, so each widget of a group can be checked by its place even though
// the group shares one name.
std::vector<std::string> valuesOf(const std::vector<PDFFormField>& fields)
{
    std::vector<std::string> values;
    for (const auto& field : fields) {
        values.push_back(field.value);
    }
    return values;
}

// A value names one widget by its on-state or by its /Opt name, and turns on that widget alone;
// whichever way the file writes it.
TEST(PDFFieldDataExchange, ButtonGroupValuesTurnOnTheWidgetTheyName)
{
    // "Yes" for "Selection" is refused because three widgets with the states Book, Card and Both
    // could be meant. This is the counterpart to "agree,Yes" above, where a single widget made the
    // word clear.
    const auto fields = buttonGroupsForm();
    struct Case {
        std::string name;
        std::string field;
        std::string value;
        std::vector<std::string> widgets;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"check box widget by its state",
         "Selection",
         "Card",
         {"Off", "Yes", "Off", "Off", "Off", "Off", "Off", "Off"},
         {}},
        {"radio button by its /Opt name",
         "Gender",
         "F",
         {"Off", "Off", "Off", "Off", "Yes", "Off", "Off", "Off"},
         {}},
        {"radio button by its state",
         "Gender",
         "2",
         {"Off", "Off", "Off", "Off", "Off", "Yes", "Off", "Off"},
         {}},
        {"check box widget by its /Opt name",
         "Colour",
         "Blue",
         {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Yes"},
         {}},
        {"Yes names none of differing widgets",
         "Selection",
         "Yes",
         {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Off"},
         "The value \"Yes\" names no state of this check box."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value written four ways: a CSV row, an FDF string, an FDF name and XFDF text.
        // No value in this form is a state of one widget and the /Opt name of another in the same
        // group, so all four must give the same result.
        const std::vector<std::pair<PDFFieldExchangeFormat, std::string>> files = {
            {PDFFieldExchangeFormat::csv, "field_name,value\n" + c.field + "," + c.value + "\n"},
            {PDFFieldExchangeFormat::fdf,
             fdfFile("<< /T (" + c.field + ") /V (" + c.value + ") >>")},
            {PDFFieldExchangeFormat::fdf,
             fdfFile("<< /T (" + c.field + ") /V /" + c.value + " >>")},
            {PDFFieldExchangeFormat::xfdf, "<xfdf><fields><field name=\"" + c.field + "\"><value>" +
                                               c.value + "</value></field></fields></xfdf>"},
        };
        for (const auto& [format, data] : files) {
            // Traces the file text and not the format, because two of the four files are FDF and
            // would look the same in a failure.
            SCOPED_TRACE(data);
            const auto result = importAny(data, format, fields);
            EXPECT_EQ(result.firstErrorMessage(), c.error);
            EXPECT_EQ(valuesOf(PDFFieldDataExchange::applying(result, fields)), c.widgets);
        }
    }
}

// A check box of several widgets leaves as one entry, its on widget's state (its /Opt name where
// it has one, as for radio groups), as other tools expect (they apply repeated entries in turn,
// and a last "Off" would win); every format brings the same widgets back.
TEST(PDFFieldDataExchange, ButtonGroupsLeaveAsOneEntryAndComeBack)
{
    // Turns on one widget per group: "Both" at 2, "F" at 4 and "Red" at 6.
    auto fields = buttonGroupsForm();
    fields[2].value = "Yes";
    fields[4].value = "Yes";
    fields[6].value = "Yes";
    // The search begins at the opening bracket and ends at the closing one, so the file can hold
    // these three entries and no more. A state is written as a name (/Both), an /Opt entry as a
    // string, (F) and (Red); a reader can tell the two apart by that.
    EXPECT_NE(PDFFieldDataExchange::fdfData(fields).find("[\n<< /T (Selection) /V /Both >>\n"
                                                         "<< /T (Gender) /V (F) >>\n"
                                                         "<< /T (Colour) /V (Red) >>\n]"),
              std::string::npos);
    EXPECT_NE(PDFFieldDataExchange::xfdfData(fields).find(
                  "<fields><field name=\"Selection\" type=\"checkbox\"><value>Both</value></field>"
                  "<field name=\"Gender\" type=\"radio\"><value>F</value></field>"
                  "<field name=\"Colour\" type=\"checkbox\"><value>Red</value></field></fields>"),
              std::string::npos);
    const auto blank = buttonGroupsForm();
    for (const auto format : PDFFieldExchangeFormats::allCases) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = importAny(exportAny(fields, format), format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(valuesOf(PDFFieldDataExchange::applying(result, blank)), valuesOf(fields));
    }
    // None on leaves as "Off" and turns every widget off.
    EXPECT_NE(PDFFieldDataExchange::fdfData(blank).find("<< /T (Selection) /V /Off >>"),
              std::string::npos);
    // Imported into the form that has widgets on, since on a blank form an "Off" that did nothing
    // would pass unnoticed.
    const auto off =
        importAny(PDFFieldDataExchange::fdfData(blank), PDFFieldExchangeFormat::fdf, fields);
    EXPECT_EQ(valuesOf(PDFFieldDataExchange::applying(off, fields)), valuesOf(blank));
}

// A radio group as some published forms draw it: on-states "0", "1", "2" and /Opt entries "1",
// "2", "3", so "1" names one button by its state and another by its /Opt entry.
std::vector<PDFFormField> overlappingOptionsForm()
{
    auto fields = blankedSampleForm();
    // Gives position 3 the state "0" and option "1", position 4 the state "1" and option "2", and
    // position 5 the state "2" and option "3".
    for (std::size_t k = 0; k < 3; ++k) {
        fields[3 + k].onStateName = std::to_string(k);
        fields[3 + k].buttonOption = std::to_string(k + 1);
    }
    return fields;
}

TEST(PDFFieldDataExchange, OverlappingOptionsNameTheButtonByTheFormatsRule)
{
    const auto blank = overlappingOptionsForm();
    auto second = blank;
    // The second button leaves as its option "2", which is also the state of the third button. The
    // round trip below therefore fails if a reader tries states before options for strings.
    second[4].value = "Yes";
    EXPECT_NE(PDFFieldDataExchange::fdfData(second).find("<< /T (choice) /V (2) >>"),
              std::string::npos);
    EXPECT_NE(PDFFieldDataExchange::xfdfData(second).find(
                  "<field name=\"choice\" type=\"radio\"><value>2</value></field>"),
              std::string::npos);
    for (const auto format : PDFFieldExchangeFormats::allCases) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = importAny(exportAny(second, format), format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(valuesOf(PDFFieldDataExchange::applying(result, blank)), valuesOf(second));
    }

    struct Case {
        std::string name;
        std::string data;
        PDFFieldExchangeFormat format;
        std::vector<std::string> buttons;
        std::optional<std::string> error;
    };
    // How "1" is written decides what it means. The FDF name /1 is a state and picks the second
    // button; the string (1) and the XFDF text are options and pick the first. The string (0)
    // matches no option, so it falls back to the state and also picks the first. A CSV value has
    // no such mark, so two possible buttons make it an error.
    const std::vector<Case> cases = {
        {"FDF name is an on-state",
         fdfFile("<< /T (choice) /V /1 >>"),
         PDFFieldExchangeFormat::fdf,
         {"Off", "Yes", "Off"},
         {}},
        {"FDF string is an /Opt entry",
         fdfFile("<< /T (choice) /V (1) >>"),
         PDFFieldExchangeFormat::fdf,
         {"Yes", "Off", "Off"},
         {}},
        {"FDF string naming a state alone",
         fdfFile("<< /T (choice) /V (0) >>"),
         PDFFieldExchangeFormat::fdf,
         {"Yes", "Off", "Off"},
         {}},
        {"XFDF text is an /Opt entry",
         "<xfdf><fields><field name=\"choice\"><value>1</value></field></fields></xfdf>",
         PDFFieldExchangeFormat::xfdf,
         {"Yes", "Off", "Off"},
         {}},
        {"CSV cannot tell",
         "field_name,value\nchoice,1\n",
         PDFFieldExchangeFormat::csv,
         {"Off", "Off", "Off"},
         "The value \"1\" names one button of this radio group by its state and another by its "
         "export value. Give the on-state of one button."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = importAny(c.data, c.format, blank);
        EXPECT_EQ(result.firstErrorMessage(), c.error);
        const auto applied = PDFFieldDataExchange::applying(result, blank);
        EXPECT_EQ((std::vector<std::string>{applied[3].value, applied[4].value, applied[5].value}),
                  c.buttons);
    }
}

// Other tools write an empty name for a button that has no value; it turns the button off and the
// rest of the file applies.
TEST(PDFFieldDataExchange, EmptyButtonNameMeansNoValue)
{
    // The sample form is used with its values still in place: "agree" and the second "choice"
    // button are on, so being turned off is a visible change.
    const auto form = sampleForm();
    // Covers the FDF name with nothing after the slash and both XML spellings of an empty value,
    // an element pair and a self-closed tag.
    const std::vector<std::pair<PDFFieldExchangeFormat, std::string>> files = {
        {PDFFieldExchangeFormat::fdf,
         fdfFile("<< /T (agree) /V / >> << /T (choice) /V / >> << /T (city) /V (Bern) >>")},
        {PDFFieldExchangeFormat::xfdf,
         "<xfdf><fields><field name=\"agree\"><value></value></field><field name=\"choice\">"
         "<value/></field><field name=\"city\"><value>Bern</value></field></fields></xfdf>"},
    };
    for (const auto& [format, data] : files) {
        SCOPED_TRACE(data);
        const auto result = importAny(data, format, form);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        const auto applied = PDFFieldDataExchange::applying(result, form);
        // City comes first in the list; "Bern" there shows that the empty button values did not
        // hold back the text entry next to them.
        EXPECT_EQ((std::vector<std::string>{applied[1].value, applied[2].value, applied[3].value,
                                            applied[4].value, applied[5].value}),
                  (std::vector<std::string>{"Bern", "Off", "Off", "Off", "Off"}));
    }
}

} // namespace
} // namespace orvane
