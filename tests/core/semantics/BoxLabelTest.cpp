/*
 * Checks how the texts around a form field are read: the words of a field name, the label of a
 * box, whose box it is and what kind of value it asks for. Most tests run a table of cases through
 * one BoxLabel function, and SCOPED_TRACE names the row that fails while the rest still run. Rows
 * fill BoxLabel::Texts by position, tooltip and field name first, so trailing texts can be left
 * out but a gap in the middle needs "".
 */
#include "core/semantics/BoxLabel.h"
#include "core/semantics/LabelWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(BoxLabel, FieldNamesAreReadAsWords)
{
    struct Case {
        std::string name;
        std::string words;
    };
    // Underscores, dots and brackets turn into single spaces, and a word also ends between letters
    // and digits and before a capital that starts a new word. In SSNNumber the run of capitals
    // gives up its last N to the next word, and f1_01 becomes "f 1 01" with its leading zero kept.
    const std::vector<Case> cases{
        {"spousesLastName", "spouses Last Name"},
        {"Veterans_Last_Name[0]", "Veterans Last Name 0"},
        {"topmostSubform[0].Page1[0].f1_01[0]", "topmost Subform 0 Page 1 0 f 1 01 0"},
        {"SSNNumber", "SSN Number"},
        {"Line7a", "Line 7 a"},
        {"First Name", "First Name"},
        {"", ""},
        {"__", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoxLabel::splitFieldName(c.name), c.words);
    }
}

// The scanner's "Field …" echo of a field name is no tooltip; a tooltip that repeats the name is
// a label all the same.
TEST(BoxLabel, TheOwnLabelIsTheTooltipOrTheFieldNamesWords)
{
    struct Case {
        std::string displayName;
        std::string fieldName;
        std::string label;
    };
    // The second row needs more than splitFieldName, which would keep the form prefix and the
    // index as words. In the fifth row only "12" follows "Field", yet it counts as an echo of
    // Text12 and the name's words win.
    const std::vector<Case> cases{
        {"Field First Name", "First Name", "First Name"},
        {"Field First Name", "form1[0].FirstName[0]", "First Name"},
        {"Last name.", "spousesLastName", "Last name."},
        {"undefined", "spousesLastName", "spouses Last Name"},
        {"Field 12", "Text12", "Text 12"},
        // A tooltip that begins with "Field" and is more than the name stays.
        {"Field office phone", "phone", "Field office phone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayName + " / " + c.fieldName);
        EXPECT_EQ(BoxLabel::ownLabel(c.displayName, c.fieldName), c.label);
    }
}

TEST(BoxLabel, AnotherPartyIsNamedAnywhereAroundTheBox)
{
    struct Case {
        std::string what;
        BoxLabel::Texts texts;
        bool another;
    };
    // The party may stand in the field name alone or in a later text while the tooltip says only
    // Date or State. A word such as Employer is not enough by itself: EmployerIdentificationNumber
    // names a number, not another party's box.
    const std::vector<Case> cases{
        {"field name only", {"Last name.", "spousesLastName"}, true},
        {"row before the box", {"Date", "Date_2", "", "Spouse's signature Date"}, true},
        {"preparer's row", {"Date", "Date_3", "", "Preparer's signature Date"}, true},
        {"facility's section", {"State", "state", "", "", "Facility information"}, true},
        {"own section", {"State", "state", "", "", "Home address"}, false},
        {"buyer's line", {"Date", "d1", "Buyer's signature"}, true},
        {"own signing row", {"Date", "Date", "", "Your signature Date"}, false},
        {"own name", {"Last name.", "lastName"}, false},
        {"employer's number names no employer", {"EIN", "EmployerIdentificationNumber"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BoxLabel::namesAnotherParty(c.texts), c.another);
    }
}

TEST(BoxLabel, OnlyTheNumberIsTheSocialSecurityNumber)
{
    struct Case {
        std::string label;
        bool names;
    };
    // Neither a plain search nor a whole-word match would pass: Assn contains the letters ssn and
    // is refused, while oldssn is accepted. A match at the end is not enough either, since the
    // count of children ends in the same phrase.
    const std::vector<Case> cases{
        {"Your social security number", true},
        {"SSN", true},
        {"Social Security No.", true},
        {"Veteran's Social Security", true},
        {"oldssn XXX", true},
        {"Social_Security 0", true},
        {"6a Social security benefits", false},
        {"Social Security Administration office", false},
        {"Assn. dues", false},
        {"Security deposit", false},
        {"Num QC Ssn 4 a", false},
        {"Number of children with a social security number", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BoxLabel::namesSocialSecurityNumber(c.label), c.names);
    }
}

TEST(BoxLabel, ABareDateIsTheSigningDateOnlyBesideASignature)
{
    using enum BoxLabel::BareDate;
    struct Case {
        std::string what;
        BoxLabel::Texts texts;
        BoxLabel::BareDate expected;
    };
    // A format such as (mm/dd/yyyy) leaves the date bare, so the trade row gives otherDate and not
    // notBare. With no printed text beyond the word Date the answer is unknown.
    const std::vector<Case> cases{
        {"signing row", {"Date", "Date", "", "Your signature Date"}, ownSigning},
        {"signature line over it", {"Date", "d", "Signature of applicant"}, ownSigning},
        {"column heading", {"Date (mm/dd/yyyy)", "trade1", "Trade Date"}, otherDate},
        {"nothing printed", {"Date", "Date_2"}, unknown},
        {"only the word printed", {"Date", "d", "Date", "Date"}, unknown},
        {"named date", {"Date of birth", "dob"}, notBare},
        {"no date at all", {"Last name", "last"}, notBare},
        {"field name echo", {"Field Date", "Date", "", "Taxpayer signature"}, ownSigning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BoxLabel::bareDate(c.texts), c.expected);
    }
}

TEST(BoxLabel, WhereAValueIsShownIsNoPartOfItsKind)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"Name(s) as it appears on the bank account", {"name", "s"}},
        {"Name as shown on your income tax return", {"name"}},
        {"Names as they appear on the card", {"names"}},
        {"Same as above", {"same", "as", "above"}},
        {"Account number", {"account", "number"}},
    };
    for (const auto& [label, kind] : cases) {
        SCOPED_TRACE(label);
        // dropWhereShown shortens this list in place, so it can't be const. The "(s)" of a label
        // arrives here as a separate word, s.
        auto words = LabelWords::words(label);
        BoxLabel::dropWhereShown(words);
        EXPECT_EQ(words, kind);
    }
    EXPECT_TRUE(BoxLabel::namesSeveral("Name(s) as it appears on the bank account"));
    EXPECT_TRUE(BoxLabel::namesSeveral("Owner(s)"));
    EXPECT_FALSE(BoxLabel::namesSeveral("Name (s) see instructions"));
    EXPECT_FALSE(BoxLabel::namesSeveral("Your name"));
}

TEST(BoxLabel, TheTailOfAnotherLinesSentenceIsNoLabel)
{
    // A lower-case first letter marks the tail, even after a leading space. A digit, a capital or
    // an opening bracket starts a label of its own.
    EXPECT_TRUE(BoxLabel::continuesAnotherLine("following seven boxes."));
    EXPECT_TRUE(BoxLabel::continuesAnotherLine(" entity’s name on line 2.)"));
    EXPECT_FALSE(BoxLabel::continuesAnotherLine("1 Name of entity/individual."));
    EXPECT_FALSE(BoxLabel::continuesAnotherLine("Social security number"));
    EXPECT_FALSE(BoxLabel::continuesAnotherLine("(Complete this section)"));
}

} // namespace
} // namespace orvane
