/*
 * Checks the table of supported US government forms and the matching that turns a box's label into
 * a profile field. A row carries a title, guidance items and profile hints, each hint tying
 * keywords to a profile field id. hintSearchOrder sorts a row's hints by their longest keyword,
 * and profileFieldID answers with the field whose matching keyword is longest. Several tests
 * therefore fix the order of hints and not just their presence.
 */
#include "core/validation/USGovernmentFormSupport.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Severity = ValidationIssue::Severity;

TEST(USGovernmentFormSupport, FindsRowsByExactId)
{
    // `formID` is optional so that the table can also hold a form without an id, which must find
    // nothing.
    struct Case {
        std::string_view name;
        std::optional<std::string> formID;
        std::optional<std::string> expectedTitle;
    };
    const std::vector<Case> cases = {
        {"schedule C", "scheduleC", "Schedule C"},
        {"lower-case schedule c", "schedulec", std::nullopt},
        {"upper-case W9", "W9", std::nullopt},
        {"no id", std::nullopt, std::nullopt},
        {"supported without form rules", "2290", "2290"},
        {"benefits row", "va1010ez", "VA 10-10EZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto found = USGovernmentFormSupport::definition(c.formID);
        // Once this holds, a found row implies an expected title, so both optionals can be read
        // below.
        ASSERT_EQ(found.has_value(), c.expectedTitle.has_value());
        if (found) {
            EXPECT_EQ(found->title, *c.expectedTitle);
        }
    }

    const auto& ids = USGovernmentFormSupport::supportedIDs();
    EXPECT_EQ(ids.size(), 33u);
    // Rows and ids are counted separately: a repeated id would shrink the set of ids but not the
    // list of rows.
    EXPECT_EQ(USGovernmentFormSupport::all().size(), 33u);
    for (const auto* id : {"i90", "va21526ez", "ds5504", "w8bene", "1099int"}) {
        EXPECT_TRUE(ids.contains(id)) << id;
    }
    EXPECT_EQ(USGovernmentFormSupport::all().front().id, "w4");
    EXPECT_EQ(USGovernmentFormSupport::all().back().id, "ds64");
}

// Both rows get identity and signature items, with the form id as prefix of each item's id. The
// middle one differs: W-9 warns about numeric entries, DS-11 about eligibility status.
TEST(USGovernmentFormSupport, GuidanceDependsOnTheRowKind)
{
    const auto w9 = *USGovernmentFormSupport::definition("w9");
    EXPECT_EQ(w9.guidance,
              (std::vector<FormAssistantGuidanceItem>{
                  {"w9-identity", "Identity fields",
                   "Review name, address, taxpayer ID, and contact fields.", Severity::info},
                  {"w9-numbers", "Numeric entries",
                   "Check income, tax, payment, account, or amount fields before export.",
                   Severity::warning},
                  {"w9-signature", "Signature and date",
                   "Confirm required signature and date fields before sharing.", Severity::info},
              }));
    const auto ds11 = *USGovernmentFormSupport::definition("ds11");
    EXPECT_EQ(
        ds11.guidance,
        (std::vector<FormAssistantGuidanceItem>{
            {"ds11-identity", "Identity fields",
             "Review legal name, address, birth date, and contact fields.", Severity::info},
            {"ds11-status", "Eligibility status",
             "Confirm citizenship, immigration, or authorization selections.", Severity::warning},
            {"ds11-signature", "Signature and date",
             "Confirm required signature and date fields before export.", Severity::info},
        }));
}

// Keeps order and duplicates, as the tests below depend on both: one profile field can appear in
// several hints of a row.
std::vector<std::string> hintIDs(const std::vector<USGovernmentFormProfileHint>& hints)
{
    std::vector<std::string> ids;
    for (const auto& hint : hints) {
        ids.push_back(hint.profileFieldID);
    }
    return ids;
}

TEST(USGovernmentFormSupport, HintsAreFormThenCommonThenSignature)
{
    const auto w4 = *USGovernmentFormSupport::definition("w4");
    // The first eight are the form's own hints, the next six, from "full_name" to "date", are the
    // common ones, and the last two are the signature hints. Address, city, state and ZIP thus
    // occur twice, and so does "date".
    EXPECT_EQ(
        hintIDs(w4.profileHints),
        (std::vector<std::string>{"first_name", "last_name", "address_line_1", "city", "state",
                                  "zip", "ssn", "filing_status", "full_name", "address_line_1",
                                  "city", "state", "zip", "date", "signature", "date"}));
    EXPECT_EQ(w4.profileHints.back().keywords, (std::vector<std::string>{"date signed", "date"}));

    const auto i130 = *USGovernmentFormSupport::definition("i130");
    EXPECT_EQ(i130.profileHints.size(), 10u + 6u + 2u);
    // Index 6 lies within the first ten, so the alien number is one of the form's own hints.
    EXPECT_EQ(i130.profileHints[6].profileFieldID, "alien_number");
}

TEST(USGovernmentFormSupport, SearchOrderIsLongestKeywordThenId)
{
    const auto w9 = *USGovernmentFormSupport::definition("w9");
    const auto sorted = USGovernmentFormSupport::hintSearchOrder(w9);
    // Longest keywords: 26, 23, 18, three of 15, 11, 11, 10, 9, 8, 7, 6, 5, three of 4.
    EXPECT_EQ(hintIDs(sorted),
              (std::vector<std::string>{"entity_type", "ein", "business_name", "address_line_1",
                                        "full_name", "ssn", "date", "zip", "full_name", "signature",
                                        "state", "address_line_1", "zip", "state", "city", "city",
                                        "date"}));
    // Equal keys keep their row order: the common address hint ("mailing address") comes before
    // the form's own ("address") only because its longest keyword is longer.
    EXPECT_EQ(sorted[3].keywords.front(), "street address");
    EXPECT_EQ(sorted[11].keywords, (std::vector<std::string>{"address", "street"}));
    // Both city hints have a longest keyword of four letters and the same id, so neither sort key
    // separates them. The sort has to be stable to keep this one ahead of the one with "town".
    EXPECT_EQ(sorted[14].keywords, (std::vector<std::string>{"city"}));
    EXPECT_EQ(sorted[15].keywords, (std::vector<std::string>{"city", "town"}));
}

TEST(USGovernmentFormSupport, LongestMatchingKeywordNamesTheProfileField)
{
    struct Case {
        std::string_view name;
        std::string formID;
        std::string label;
        std::optional<std::string> expected;
    };
    // Keywords count as whole words: "Statename", "Weinberg" and "Trust/estate" contain "state" or
    // "ein" inside a longer word and name nothing. The label is lower-cased before matching but
    // the form id is not, so "PAYER'S TIN" is found while "W4" is not. The same word can lead
    // elsewhere on another form: a name is "full_name" for the W-4 employee and "business_name"
    // for the 1099-NEC payer.
    const std::vector<Case> cases = {
        {"w9 name line", "w9", "Name (as shown on your income tax return)", "full_name"},
        {"w9 business line", "w9", "Business name/disregarded entity name, if different from above",
         "business_name"},
        {"w9 signature", "w9", "Signature of U.S. person", "signature"},
        {"w9 date", "w9", "Date", "date"},
        {"w4 first name", "w4", "Your first name and middle initial", "first_name"},
        {"w4 last name is not the full name", "w4", "Last name", "last_name"},
        {"w4 keyword inside a word names nothing", "w4", "Statename", std::nullopt},
        {"w4 keyword as a word", "w4", "State name", "state"},
        {"w4 name alone", "w4", "Employee's name", "full_name"},
        {"1099-NEC payer", "1099nec", "Payer's name", "business_name"},
        {"label lower-cased first", "1099nec", "PAYER'S TIN", "ein"},
        {"941 quarter", "941", "Quarter", "date"},
        {"2290 vehicle", "2290", "Vehicle identification number", "business_code"},
        {"ds11 place of birth", "ds11", "Place of birth", "country"},
        {"ein inside a name names nothing", "w9", "Weinberg", std::nullopt},
        {"w9 trust or estate names no state", "w9", "3a. Trust/estate.", std::nullopt},
        {"no keyword", "w4", "Line 7", std::nullopt},
        {"form not in the table", "td1", "Last name", std::nullopt},
        {"upper-case form id", "W4", "Last name", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(USGovernmentFormSupport::profileFieldID(c.label, c.formID), c.expected);
    }
    // Stands outside the table because Case holds the form id as a plain string there and cannot
    // express a missing one.
    EXPECT_EQ(USGovernmentFormSupport::profileFieldID("Last name", std::nullopt), std::nullopt);
}

} // namespace
} // namespace orvane
