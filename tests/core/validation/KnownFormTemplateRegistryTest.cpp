/*
 * Pins down the table of known form templates: its contents and order, lookup by id, the text form
 * of the categories and the JSON form of an entry. The table starts with one entry for each US
 * government form definition, in the same order, followed by ten fixed ones. Lookup returns the
 * first match, so this order decides which entry wins when an id occurs twice.
 */
#include "core/validation/KnownFormTemplateRegistry.h"

#include "core/common/Decoding.h"
#include "core/validation/USGovernmentFormSupport.h"
#include "support/ExpectError.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

constexpr std::string_view usGovernmentNotes =
    "US government form support includes identification, assistant checklist, profile mapping, "
    "generic validation, and export review.";

TEST(KnownFormTemplateRegistry, ListsTheUSGovernmentFormsThenTheTenFixedEntries)
{
    const auto& definitions = USGovernmentFormSupport::all();
    const auto& all = KnownFormTemplateRegistry::all();
    // Stops the test on a wrong size, because the loops below index `all` up to
    // `definitions.size() + 9` and would read past the end of a shorter list.
    ASSERT_EQ(all.size(), definitions.size() + 10);
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        SCOPED_TRACE(definitions[i].id);
        // Compares whole entries: id and title come from the definition, while category, support
        // flag and notes are the same for each government form.
        EXPECT_EQ(all[i], (KnownFormTemplate{definitions[i].id, definitions[i].title,
                                             KnownFormTemplateCategory::taxAndEmployment, true,
                                             std::string(usGovernmentNotes)}));
    }
    // "2290" stands here although the government part has one too, so ids are not unique in the
    // full list.
    const std::vector<std::string> fixedIDs = {
        "td1",         "2290", "invoice",     "purchaseOrder", "creditNote",
        "offerLetter", "nda",  "consentForm", "medical",       "sop"};
    for (std::size_t i = 0; i < fixedIDs.size(); ++i) {
        EXPECT_EQ(all[definitions.size() + i].id, fixedIDs[i]);
    }
    // Compares addresses, not contents: both calls must return the same object, so a caller can
    // hold on to the reference without the list being rebuilt.
    EXPECT_EQ(&all, &KnownFormTemplateRegistry::all());
}

TEST(KnownFormTemplateRegistry, FindsTheFirstEntryWithExactlyThatId)
{
    struct Case {
        std::string id;
        std::optional<KnownFormTemplate> expected;
    };
    // Ids are matched with their case, so "Invoice" misses "invoice" and "schedulec" finds
    // nothing. An empty id is an ordinary miss, not an error.
    const std::vector<Case> cases = {
        // The US government table also lists "2290" and comes first.
        {"2290", KnownFormTemplate{"2290", "2290", KnownFormTemplateCategory::taxAndEmployment,
                                   true, std::string(usGovernmentNotes)}},
        {"td1", KnownFormTemplate{"td1", "TD1", KnownFormTemplateCategory::taxAndEmployment, true,
                                  "Assistant guidance and generic validation are supported."}},
        {"invoice",
         KnownFormTemplate{"invoice", "Invoice", KnownFormTemplateCategory::businessForms, false,
                           "Industry template asset; use as schema/reference, not AcroForm "
                           "core."}},
        {"sop", KnownFormTemplate{"sop", "Statement of Purpose",
                                  KnownFormTemplateCategory::educationApplications, false,
                                  "Industry template asset; candidate for application forms."}},
        {"medical",
         KnownFormTemplate{"medical", "Medical Report", KnownFormTemplateCategory::medicalForms,
                           false,
                           "Industry template asset; not a regulated medical workflow in M0."}},
        {"Invoice", std::nullopt},
        {"schedulec", std::nullopt},
        {"", std::nullopt},
        {"unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(KnownFormTemplateRegistry::templateFor(c.id), c.expected);
    }
    const auto w9 = KnownFormTemplateRegistry::templateFor("w9");
    // An assertion rather than an expectation, since the lines after it read through the optional.
    ASSERT_TRUE(w9.has_value());
    EXPECT_EQ(w9->title, "W-9");
    EXPECT_TRUE(w9->supportedInM0);
}

TEST(KnownFormTemplateCategory, IsBuiltFromItsDisplayTextOnly)
{
    struct Case {
        std::string raw;
        std::optional<KnownFormTemplateCategory> expected;
    };
    // The match is exact: the enumerator's own name, a lower-case spelling and a trailing space
    // are each turned down instead of being normalised.
    const std::vector<Case> cases = {
        {"Tax & Employment", KnownFormTemplateCategory::taxAndEmployment},
        {"Business Forms", KnownFormTemplateCategory::businessForms},
        {"HR Forms", KnownFormTemplateCategory::humanResources},
        {"Legal Forms", KnownFormTemplateCategory::legalForms},
        {"Medical Forms", KnownFormTemplateCategory::medicalForms},
        {"Education & Applications", KnownFormTemplateCategory::educationApplications},
        {"humanResources", std::nullopt},
        {"hr forms", std::nullopt},
        {"HR Forms ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(KnownFormTemplateCategories::fromRawValue(c.raw), c.expected);
    }
    // Runs over `allCases`, so a category added there without a matching text in both directions
    // fails here even if the table above is not extended.
    for (KnownFormTemplateCategory category : KnownFormTemplateCategories::allCases) {
        EXPECT_EQ(KnownFormTemplateCategories::fromRawValue(
                      KnownFormTemplateCategories::rawValue(category)),
                  category);
    }
}

TEST(KnownFormTemplate, RoundTripsThroughJsonWithTheCategoryAsDisplayText)
{
    const KnownFormTemplate offer = *KnownFormTemplateRegistry::templateFor("offerLetter");
    const Json json = offer;
    EXPECT_EQ(json, Json::parse(R"({"id": "offerLetter", "title": "Offer Letter",
        "category": "HR Forms", "supportedInM0": false,
        "notes": "Industry template asset; candidate for DOCX forms."})"));
    EXPECT_EQ(json.get<KnownFormTemplate>(), offer);

    Json bad = json;
    // The enumerator's name is a string, so its type is right but its value is unknown. That is
    // why corrupted data is expected and not a missing key.
    bad["category"] = "humanResources";
    test::expectError([&] { (void)bad.get<KnownFormTemplate>(); }, Decoding::domain,
                      Decoding::Failure::dataCorrupted);
    // Restores the valid category first, so that the missing "notes" is the one thing wrong with
    // the object.
    bad = json;
    bad.erase("notes");
    test::expectError([&] { (void)bad.get<KnownFormTemplate>(); }, Decoding::domain,
                      Decoding::Failure::keyNotFound);
}

} // namespace
} // namespace orvane
