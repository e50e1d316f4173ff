/*
 * Checks how FormFieldGuidanceResolver::guidance puts together the help text, format hint, example
 * and condition for one form field. Texts from the form's curated template come first, provided
 * the field is marked as verified; gaps are filled from texts for the profile field, then for the
 * semantic kind, and with none of these there is no guidance. A condition the template does not
 * give is chosen by ordered rules over the label, the form ID and the required flag.
 */
#include "core/assistant/FormFieldGuidance.h"

#include <string>

#include <gtest/gtest.h>

#include "core/common/Json.h"

namespace orvane {
namespace {

PDFFormField field(std::string displayName, std::string fieldName = "topmostSubform[0].f1_1[0]")
{
    PDFFormField made;
    made.id = fieldName;
    made.fieldName = std::move(fieldName);
    made.displayName = std::move(displayName);
    return made;
}

// This helper and the two after it take the field by value and return the changed copy, so they
// can be nested in one table row.
PDFFormField withKind(PDFFormField made, CuratedFormSemanticKind kind)
{
    made.semanticKind = kind;
    return made;
}

PDFFormField withProfileField(PDFFormField made, std::string profileFieldID)
{
    made.semanticProfileFieldID = std::move(profileFieldID);
    return made;
}

PDFFormField required(PDFFormField made)
{
    made.isRequired = true;
    return made;
}

// The template of form "w9" whose mappings carry the given texts, as the catalogue gives it.
std::optional<CuratedFormSemanticTemplate> w9Template(Json mappings)
{
    const Json curated = {{"formID", "w9"}, {"sourceName", "fw9.pdf"}, {"mappings", mappings}};
    return curated.get<CuratedFormSemanticTemplate>();
}

// Keys in extra are merged over the base mapping, so a test lists only the texts it cares about
// and can replace a default.
Json mapping(const std::string& fieldName, Json extra)
{
    Json made = {{"fieldName", fieldName},
                 {"displayName", fieldName},
                 {"confidence", 0.95},
                 {"source", "curated"}};
    made.update(extra);
    return made;
}

PDFFormField verified(std::string displayName, std::string fieldName)
{
    PDFFormField made = field(std::move(displayName), std::move(fieldName));
    made.hasVerifiedCuratedSemantics = true;
    return made;
}

TEST(FormFieldGuidanceResolver, CuratedTextsWinAndAreTrimmed)
{
    const auto curated = w9Template(Json::array({
        mapping("w9.line1", {{"helpText", "  Enter the name on your return.\n"},
                             {"formatHint", " Letters "},
                             {"example", "   "},
                             {"condition", " Always. "}}),
        mapping("w9.city",
                {{"helpText", "   "}, {"profileFieldID", "city"}, {"condition", "If asked."}}),
        mapping("w9.spouse", {{"helpText", "Spouse's name."}, {"condition", ""}}),
    }));

    // The format hint comes out as Letters with its spaces removed, while an example of spaces
    // only counts as absent. The curated condition stands even though the field is required.
    const auto line1 =
        FormFieldGuidanceResolver::guidance(required(verified("Name", "w9.line1")), "w9", curated);
    EXPECT_EQ(line1, (FormFieldGuidance{"Enter the name on your return.", "Letters", std::nullopt,
                                        "Always.", true}));

    // A blank help text falls back to the text of profile field city, which also supplies the
    // example, yet the condition still comes from the template. The last member stays true for
    // such a mix; it is false in the fallback cases of the next test.
    const auto city =
        FormFieldGuidanceResolver::guidance(verified("City", "w9.city"), "w9", curated);
    EXPECT_EQ(city, (FormFieldGuidance{"Enter the city or town.", std::nullopt, "San Francisco",
                                       "If asked.", true}));

    // An empty condition is treated as missing, so the required flag decides between the two
    // default sentences.
    const auto spouse = verified("Spouse Name", "w9.spouse");
    EXPECT_EQ(FormFieldGuidanceResolver::guidance(spouse, "w9", curated)->condition,
              "Optional unless the official form instructions require it for your situation.");
    EXPECT_EQ(FormFieldGuidanceResolver::guidance(required(spouse), "w9", curated)->condition,
              "Required by this PDF.");

    // Without the verified flag, or without the template the form was bound to, the curated texts
    // are not consulted.
    EXPECT_EQ(FormFieldGuidanceResolver::guidance(field("Name", "w9.line1"), "w9", curated),
              std::nullopt);
    EXPECT_EQ(FormFieldGuidanceResolver::guidance(verified("Name", "w9.line1"), "w9", std::nullopt),
              std::nullopt);
}

TEST(FormFieldGuidanceResolver, FallsBackToProfileFieldThenKindTexts)
{
    struct Case {
        const char* name;
        PDFFormField field;
        std::optional<FormFieldGuidance> expected;
    };
    const std::string optional =
        "Optional unless the official form instructions require it for your situation.";
    // A profile field without texts of its own does not end the search: with kind amount the
    // amount texts apply, while kind profile gives nothing. The last row shows that the label
    // alone yields no guidance, even when it reads like a known profile field.
    const Case cases[] = {
        {"ssn, required", required(withProfileField(field("SSN"), "ssn")),
         FormFieldGuidance{"Enter the requested Social Security number.", "9 digits: XXX-XX-XXXX",
                           std::nullopt, "Required by this PDF.", false}},
        {"profile field without a row, no kind", withProfileField(field("Fax"), "fax"),
         std::nullopt},
        {"profile field without a row, kind profile",
         withKind(withProfileField(field("Fax"), "fax"), CuratedFormSemanticKind::profile),
         std::nullopt},
        {"profile field without a row, kind amount",
         withKind(withProfileField(field("Fax"), "fax"), CuratedFormSemanticKind::amount),
         FormFieldGuidance{"Enter the amount requested by this line.",
                           "Numbers only; use decimals only when the form allows them.",
                           std::nullopt, optional, false}},
        {"date kind", withKind(field("Date"), CuratedFormSemanticKind::date),
         FormFieldGuidance{"Enter the text requested by this field.", std::nullopt, std::nullopt,
                           optional, false}},
        {"internal kind", withKind(field("Total"), CuratedFormSemanticKind::internal),
         std::nullopt},
        {"nothing to go on", field("Social security number"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormFieldGuidanceResolver::guidance(c.field, "w9", std::nullopt), c.expected);
    }
}

TEST(FormFieldGuidanceResolver, ApplicabilityRulesInOrder)
{
    struct Case {
        const char* label;
        bool isRequired;
        std::optional<std::string> formID;
        std::string expected;
    };
    // The first two rows differ only in form ID, so the Head of Household rule depends on the form
    // as well as the label. The last two differ only in the required flag, and show that the
    // required sentence is chosen ahead of the signature rule.
    const Case cases[] = {
        {"Head of Household Qualifying Person's Name", false, "1040x",
         "Complete only when claiming Head of Household. Confirm eligibility using the official "
         "IRS instructions."},
        {"Head of Household Qualifying Person's Name", false, "1040",
         "Optional unless the official form instructions require it for your situation."},
        {"Middle Initial (if any)", false, std::nullopt,
         "Complete only when this item applies to your situation."},
        {"Apt. Number, If Applicable", false, "w9",
         "Complete only when this item applies to your situation."},
        {"Signature of Preparer", false, "w9",
         "Complete after reviewing the form, and only where a typed signature is accepted."},
        {"Signature of Preparer", true, "w9", "Required by this PDF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The text kind gives the field some guidance to begin with; with neither kind nor profile
        // field the result would be empty, and reading condition from it would be undefined.
        PDFFormField made = withKind(field(c.label), CuratedFormSemanticKind::text);
        made.isRequired = c.isRequired;
        EXPECT_EQ(FormFieldGuidanceResolver::guidance(made, c.formID, std::nullopt)->condition,
                  c.expected);
    }
}

} // namespace
} // namespace orvane
