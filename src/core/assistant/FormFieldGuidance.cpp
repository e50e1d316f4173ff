/*
 * Finds the advice shown for one form field by trying sources from the most specific to the most
 * general. The public entry point first decides whether a curated mapping may be used at all, then
 * the resolver tries that mapping's help text, the fixed text of a profile field and the fixed
 * text of a semantic kind. Whichever source answers, the result passes through one last step that
 * fills in when the field applies. The fixed tables are constant and no call changes shared state,
 * so the order of calls does not matter.
 */
#include "core/assistant/FormFieldGuidance.h"

#include <map>

#include "core/common/Text.h"
#include "core/semantics/CuratedFormSemanticsStore.h"

namespace orvane::FormFieldGuidanceResolver {

namespace {

// One row of fixed advice. The views point at string literals, which live as long as the program;
// a row built from a temporary string would dangle.
struct ProfileTexts {
    std::string_view detail;
    std::optional<std::string_view> formatHint;
    std::optional<std::string_view> example;
};

constexpr std::optional<std::string_view> none = std::nullopt;
constexpr std::string_view dateHint = "MM/DD/YYYY";

// The table is built on the first call and only read afterwards; C++ makes that first
// initialisation thread-safe. Keys are profile field IDs and must match exactly, including case.
// Identifier rows such as "ssn" give a layout but no example value.
const std::map<std::string, ProfileTexts, std::less<>>& profileTexts()
{
    static const std::map<std::string, ProfileTexts, std::less<>> table{
        {"first_name", {"Enter the person's legal first name.", none, "Jordan"}},
        {"middle_name",
         {"Enter the person's middle name or middle initial, when requested.", none, "Q"}},
        {"last_name", {"Enter the person's legal last name.", none, "Avery"}},
        {"full_name", {"Enter the requested legal full name.", none, "Jordan Avery"}},
        {"date_of_birth", {"Enter the person's date of birth.", dateHint, "01/31/1990"}},
        {"business_name",
         {"Enter the legal business or organization name.", none, "Example Consulting LLC"}},
        {"dba_name", {"Enter the trade name or DBA, when applicable.", none, "Example Consulting"}},
        {"entity_type",
         {"Select the tax or legal entity classification requested by the form.", none, none}},
        {"address_line_1", {"Enter the requested street address.", none, "123 Market Street"}},
        {"address_line_2",
         {"Enter the apartment, suite, unit, or other address continuation when applicable.", none,
          "Suite 400"}},
        {"city", {"Enter the city or town.", none, "San Francisco"}},
        {"state", {"Enter the state, province, or region requested by the form.", none, "CA"}},
        {"country", {"Enter the country requested by the form.", none, "United States"}},
        {"zip", {"Enter the postal code.", "US ZIP: 12345 or 12345-6789", "94105"}},
        {"phone", {"Enter the requested telephone number.", none, "415-555-0199"}},
        {"email", {"Enter the requested email address.", none, "jordan.avery@example.com"}},
        {"ssn", {"Enter the requested Social Security number.", "9 digits: XXX-XX-XXXX", none}},
        {"sin", {"Enter the requested Social Insurance Number.", "9 digits", none}},
        {"ein",
         {"Enter the requested Employer Identification Number.", "9 digits: XX-XXXXXXX", none}},
        {"itin",
         {"Enter the requested Individual Taxpayer Identification Number.", "9 digits", none}},
        {"ftin",
         {"Enter the foreign tax identification number requested by the form.", none, none}},
        {"tax_residency", {"Enter or select the tax residency requested by the form.", none, none}},
        {"filing_status", {"Select the filing status that applies to this return.", none, none}},
        {"passport_number",
         {"Enter the requested passport or travel document number.", none, none}},
        {"alien_number", {"Enter the requested alien registration number.", none, none}},
        {"citizenship_status",
         {"Select the citizenship or work authorization status that applies.", none, none}},
        {"business_code",
         {"Enter the requested business or industry classification code.", none, none}},
        {"employee_id", {"Enter the employee identifier requested by the form.", none, none}},
        {"job_title", {"Enter the requested job title or occupation.", none, none}},
        {"start_date", {"Enter the employment start date.", dateHint, "01/31/2026"}},
        {"bank_routing", {"Enter the requested bank routing number.", "9 digits", "021000021"}},
        {"bank_account", {"Enter the requested bank account number.", none, none}},
        {"bank_account_type", {"Select the requested bank account type.", none, none}},
        {"date", {"Enter the date requested by the form.", dateHint, "01/31/2026"}},
        {"signature",
         {"Enter a signature only where this form permits a typed signature.", none, none}},
    };
    return table;
}

// The most general advice, used when neither curated help nor a profile row was found. No row here
// carries an example, since a kind says too little about the value.
std::optional<ProfileTexts> kindTexts(CuratedFormSemanticKind kind)
{
    switch (kind) {
    case CuratedFormSemanticKind::amount:
        return ProfileTexts{"Enter the amount requested by this line.",
                            "Numbers only; use decimals only when the form allows them.", none};
    case CuratedFormSemanticKind::lineItem:
        return ProfileTexts{"Enter the value requested for this numbered line.", none, none};
    case CuratedFormSemanticKind::box:
        return ProfileTexts{"Enter the value requested for this boxed field.", none, none};
    case CuratedFormSemanticKind::checkboxGroup:
        return ProfileTexts{"Choose only the option that applies to this form.", none, none};
    // These kinds share one neutral sentence. A date field that reaches this point gets no
    // MM/DD/YYYY hint; that comes only with the profile rows or a curated mapping.
    case CuratedFormSemanticKind::text:
    case CuratedFormSemanticKind::date:
    case CuratedFormSemanticKind::phone:
    case CuratedFormSemanticKind::email:
    case CuratedFormSemanticKind::signature:
    case CuratedFormSemanticKind::choice:
        return ProfileTexts{"Enter the text requested by this field.", none, none};
    // Neither kind has wording of its own, so the caller ends with no guidance. A field of kind
    // `profile` gets advice only through its profile field ID.
    case CuratedFormSemanticKind::internal:
    case CuratedFormSemanticKind::profile:
        break;
    }
    return std::nullopt;
}

// Treats blank text as absent, so that "  " lets the next source have its turn instead of showing
// an empty line; other text comes back trimmed.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed = Text::trimmedOfWhiteSpaceAndLineBreaks(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> copy(std::optional<std::string_view> text)
{
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

// Fills in the condition from the first source that has one: the guidance itself, the curated
// mapping, then the general rules. Those rules return a sentence for every field, so the condition
// is set on every return.
FormFieldGuidance withApplicability(FormFieldGuidance guidance, const PDFFormField& field,
                                    const std::optional<std::string>& formID,
                                    const std::optional<CuratedFormSemanticMapping>& curated)
{
    if (guidance.condition) {
        return guidance;
    }
    // Still needed for guidance built from the fixed texts, which arrives without a condition even
    // when the mapping states one.
    if (curated) {
        guidance.condition = nonEmpty(curated->condition);
    }
    if (!guidance.condition) {
        guidance.condition = applicability(field, formID);
    }
    return guidance;
}

// Each source is tried only when the one before gave no text, and the first hit returns at once.
// With no curated help, an ID without a table row falls through to the kind, and a kind without
// text yields nullopt.
std::optional<FormFieldGuidance> resolve(const PDFFormField& field,
                                         const std::optional<std::string>& formID,
                                         const std::optional<CuratedFormSemanticMapping>& curated)
{
    if (curated) {
        // Help text decides whether the curated wording is used. If it is blank, the mapping's
        // format hint and example are dropped too, so they are never mixed with a fixed sentence;
        // its condition, profile field ID and kind still count.
        if (auto help = nonEmpty(curated->helpText)) {
            return withApplicability({std::move(*help), nonEmpty(curated->formatHint),
                                      nonEmpty(curated->example), nonEmpty(curated->condition),
                                      true},
                                     field, formID, curated);
        }
    }
    // The mapping's ID takes precedence over the field's own. If the mapping's ID has no row, the
    // field's ID is not tried and the search moves on to the kind.
    const std::optional<std::string>& profileFieldID =
        curated && curated->profileFieldID ? curated->profileFieldID : field.semanticProfileFieldID;
    if (profileFieldID) {
        if (const auto row = profileTexts().find(*profileFieldID); row != profileTexts().end()) {
            // The wording is generic here, yet the result counts as precise whenever a curated
            // mapping exists, because the mapping chose or accompanied the row.
            return withApplicability({std::string(row->second.detail), copy(row->second.formatHint),
                                      copy(row->second.example), std::nullopt, curated.has_value()},
                                     field, formID, curated);
        }
    }
    const auto kind = curated && curated->semanticKind ? curated->semanticKind : field.semanticKind;
    if (!kind) {
        return std::nullopt;
    }
    const auto texts = kindTexts(*kind);
    if (!texts) {
        return std::nullopt;
    }
    return withApplicability({std::string(texts->detail), copy(texts->formatHint), std::nullopt,
                              std::nullopt, curated.has_value()},
                             field, formID, curated);
}

} // namespace

std::optional<FormFieldGuidance>
guidance(const PDFFormField& field, const std::optional<std::string>& formID,
         const std::optional<CuratedFormSemanticTemplate>& curatedTemplate)
{
    std::optional<CuratedFormSemanticMapping> curated;
    // Without the verified flag the template is not consulted, so `curated` stays empty and the
    // result cannot be marked as a precise mapping.
    if (field.hasVerifiedCuratedSemantics) {
        curated = CuratedFormSemanticsStore::mappingIn(field.fieldName, curatedTemplate);
    }
    return resolve(field, formID, curated);
}

// The first matching rule wins, so the order matters. A required field labelled "Signature, if
// any" is reported as required; the same label on an optional field gets the "applies to your
// situation" sentence, because that test precedes the one for signatures.
std::string applicability(const PDFFormField& field, const std::optional<std::string>& formID)
{
    const std::string label = Text::lowercased(field.displayName);
    // Searches for a plain substring in the lower-cased label, so phrases passed in must be lower
    // case to match.
    const auto has = [&](std::string_view phrase) {
        return label.find(phrase) != std::string::npos;
    };
    if (field.isRequired) {
        return "Required by this PDF.";
    }
    // An empty formID compares unequal to "1040x", so a form without an ID skips this rule. It
    // stands before the "if any" test so that a label containing both phrases keeps the specific
    // advice.
    if (formID == "1040x" && has("head of household qualifying person's name")) {
        return "Complete only when claiming Head of Household. Confirm eligibility using the "
               "official IRS instructions.";
    }
    if (has("if any") || has("if applicable")) {
        return "Complete only when this item applies to your situation.";
    }
    if (has("signature")) {
        return "Complete after reviewing the form, and only where a typed signature is accepted.";
    }
    return "Optional unless the official form instructions require it for your situation.";
}

} // namespace orvane::FormFieldGuidanceResolver
