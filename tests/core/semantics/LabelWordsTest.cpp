/*
 * Tests the word rules for form labels: text is lower-cased and split into words, and a term
 * counts as named only when its words stand in the label whole, adjacent and in order. wordText
 * turns a string into a padded line of words, which containsWordText and namesAnotherPerson take
 * in place of the raw label. The tables hold pairs of near misses, so a looser comparison by
 * letters would fail them.
 */
#include "core/semantics/LabelWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(LabelWords, SplitsLowerCasedTextAtEveryNonWordCharacter)
{
    using Words = std::vector<std::string>;
    EXPECT_EQ(LabelWords::words("Employee's First-Name (f1_1[0])"),
              (Words{"employee", "s", "first", "name", "f1", "1", "0"}));
    EXPECT_EQ(LabelWords::words("Straße  ÉTAT/Province"), (Words{"straße", "état", "province"}));
    // Composed and decomposed forms give the same word.
    EXPECT_EQ(LabelWords::words("E\u0301tat"), LabelWords::words("\u00c9tat"));
    EXPECT_EQ(LabelWords::words(" -_- "), Words{});
    // The space at both ends lets a whole word be found as a plain piece of text: " state " lies
    // in " city state " but not in " trust estate ". Text without words gives an empty string, not
    // a lone space.
    EXPECT_EQ(LabelWords::wordText("City, state"), " city state ");
    EXPECT_EQ(LabelWords::wordText("()"), "");
}

TEST(LabelWords, ALabelNamesATermOnlyByWholeWordsInARun)
{
    struct Case {
        std::string label;
        std::string term;
        bool names;
    };
    // A term without words must be refused explicitly, since an empty string is contained in any
    // text; the rows with "" and "()" hold this. "E-mail" splits into "e" and "mail", so it does
    // not meet the single word "email".
    const std::vector<Case> cases = {
        {"State", "state", true},
        {"City, state, and ZIP code", "state", true},
        {"Trust/estate", "state", false},
        {"CityName", "name", false},
        {"City Name", "name", true},
        {"VIN", "province", false},
        {"Province", "vin", false},
        {"Statename", "state", false},
        {"Business Name", "sin", false},
        {"Applicant Social-Security Number", "social security", true},
        {"Security social", "social security", false},
        {"Email address", "e-mail", false},
        {"E-mail address", "e-mail", true},
        {"Zipcode", "zip", false},
        {"f1_1[0]", "f1_1", true},
        {"f1_01[0]", "f1_1", false},
        {"Name", "", false},
        {"Name", "()", false},
        {"", "name", false},
        {"Name", "first name", false},
        {"ÉTAT", "état", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + " / " + c.term);
        EXPECT_EQ(LabelWords::containsTerm(c.label, c.term), c.names);
        // The prepared form has to give the same answer as the direct call, so a caller may
        // compute wordText once and compare it with many terms.
        EXPECT_EQ(LabelWords::containsWordText(LabelWords::wordText(c.label),
                                               LabelWords::wordText(c.term)),
                  c.names);
    }
}

TEST(LabelWords, EitherWayRoundForShortLabels)
{
    // Here the label is the shorter side: "zip" lies within "zip code". Swapping the roles still
    // compares whole words, so "VIN" is not found in "province", and an empty side gives false in
    // both directions.
    EXPECT_TRUE(LabelWords::eitherContainsTerm("Zip", "zip code"));
    EXPECT_TRUE(LabelWords::eitherContainsTerm("Your zip code", "zip"));
    EXPECT_FALSE(LabelWords::eitherContainsTerm("VIN", "province"));
    EXPECT_FALSE(LabelWords::eitherContainsTerm("Email address", "e-mail"));
    EXPECT_FALSE(LabelWords::eitherContainsTerm("", "zip"));
    EXPECT_FALSE(LabelWords::eitherContainsTerm("zip", ""));
}

TEST(LabelWords, OtherPeopleAreNamedByWholeWords)
{
    struct Case {
        std::string label;
        bool namesAnother;
    };
    // Single words do not settle the answer. "Employer's name" is about someone else and "Employer
    // identification number" is not; the apostrophe leaves "s" as a word of its own. "Emergency
    // Contact" counts while "Contact e-mail" does not, and "Sonoma" merely begins with the letters
    // of "son".
    const std::vector<Case> cases = {
        {"Mother's Last Name", true},
        {"Parents' address", true},
        {"Spouse", true},
        {"If you checked the MFS box, enter the name of your spouse", true},
        {"Emergency Contact: Telephone", true},
        {"Employer's name and address", true},
        {"Paid Preparer Use Only", true},
        {"Requester's name and address (optional)", true},
        {"Name_Of_Attorney_Agent_Or_Veterans_Service_Organization", true},
        {"SECTION 5: REPRESENTATIVE OR COUNSEL (if applicable)", true},
        {"Part 3. Information About the Person for Whom You Are Filing", true},
        {"Provide the person's foreign address", true},
        {"SECTION 6: APPLICANT (if other than the Service Member)", true},
        {"(Complete this section ONLY if the claimant is NOT the veteran)", true},
        {"Information About the Person or Organization Filing This Petition", false},
        {"Social Security number previously assigned to the person listed in item 1", false},
        {"Employer identification number", false},
        {"Employee's first name", false},
        {"Sonoma County", false},
        {"Contact e-mail", false},
        {"See What Name and Number To Give the Requester", false},
        {"Last Name", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The function expects the output of wordText, not the label itself, so the conversion
        // belongs to the call.
        EXPECT_EQ(LabelWords::namesAnotherPerson(LabelWords::wordText(c.label)), c.namesAnother);
    }
}

} // namespace
} // namespace orvane
