/*
 * Decides which profile field a form's label asks for, and supplies the checklist items shown for
 * each supported form. Small builder functions turn an id, a title and form-specific keyword hints
 * into a row, adding three guidance items and the shared hints. On first use the rows are joined
 * into one table and their keywords flattened into a search index that the public functions read
 * from then on. A lookup finds the row by form id, then takes the longest keyword contained in the
 * label. Adding or lengthening a keyword can therefore change the answer for labels that already
 * matched another hint.
 */
#include "core/validation/USGovernmentFormSupport.h"

#include "core/common/Text.h"
#include "core/semantics/LabelWords.h"

#include <algorithm>
#include <iterator>

namespace orvane::USGovernmentFormSupport {

namespace {

using Hints = std::vector<USGovernmentFormProfileHint>;
using Severity = ValidationIssue::Severity;

// Fallback hints that end up in each row. Keywords such as "name" and "address" are deliberately
// short, so a more specific form hint outranks them: on the W-4, "last name" scores 9 against 4
// for "name".
const Hints& commonHints()
{
    static const Hints hints = {
        {"full_name", {"full name", "legal name", "name"}},
        {"address_line_1", {"street address", "mailing address", "home address", "address"}},
        {"city", {"city", "town"}},
        {"state", {"state", "province"}},
        {"zip", {"zip", "postal code"}},
        {"date", {"date"}},
    };
    return hints;
}

// The "date" field also has a common hint. Both entries stay in the row, and either one gives the
// same field id, so the overlap only widens the set of accepted labels.
const Hints& signatureHints()
{
    static const Hints hints = {
        {"signature", {"signature", "sign here"}},
        {"date", {"date signed", "date"}},
    };
    return hints;
}

// Hints for the same field are neither merged nor replaced; a form's own "address_line_1" hint
// works beside the common one. The order made here matters to the search only when two hints tie
// in both longest keyword and field id, because hintSearchOrder sorts the rest.
Hints withSharedHints(Hints formHints)
{
    formHints.insert(formHints.end(), commonHints().begin(), commonHints().end());
    formHints.insert(formHints.end(), signatureHints().begin(), signatureHints().end());
    return formHints;
}

USGovernmentFormSupportDefinition tax(std::string id, std::string title, Hints formHints)
{
    // Must be built before the return statement, which moves from id. The id prefix keeps item ids
    // distinct between forms: "w4" gives "w4-identity", "w4-numbers" and "w4-signature".
    std::vector<FormAssistantGuidanceItem> guidance = {
        {id + "-identity", "Identity fields",
         "Review name, address, taxpayer ID, and contact fields.", Severity::info},
        {id + "-numbers", "Numeric entries",
         "Check income, tax, payment, account, or amount fields before export.", Severity::warning},
        {id + "-signature", "Signature and date",
         "Confirm required signature and date fields before sharing.", Severity::info},
    };
    return {std::move(id), std::move(title), std::move(guidance),
            withSharedHints(std::move(formHints))};
}

// Works like tax, but its second checklist item asks about status selections instead of numbers.
// The item suffix is "-status" here, so code that looks for "-numbers" finds nothing on these
// rows.
USGovernmentFormSupportDefinition identity(std::string id, std::string title, Hints formHints)
{
    // Uses id three times, so it has to come before the moves below.
    std::vector<FormAssistantGuidanceItem> guidance = {
        {id + "-identity", "Identity fields",
         "Review legal name, address, birth date, and contact fields.", Severity::info},
        {id + "-status", "Eligibility status",
         "Confirm citizenship, immigration, or authorization selections.", Severity::warning},
        {id + "-signature", "Signature and date",
         "Confirm required signature and date fields before export.", Severity::info},
    };
    return {std::move(id), std::move(title), std::move(guidance),
            withSharedHints(std::move(formHints))};
}

// One hint set serves all the forms that share this builder. "date of birth" (13 characters) beats
// the common "date" (4), and "country of birth" and "country of citizenship" both resolve to the
// single field "country".
USGovernmentFormSupportDefinition immigration(std::string id, std::string title)
{
    return identity(
        std::move(id), std::move(title),
        {
            {"last_name", {"family name", "last name"}},
            {"first_name", {"given name", "first name"}},
            {"middle_name", {"middle name"}},
            {"date_of_birth", {"date of birth", "birth date"}},
            {"country", {"country of birth", "country of citizenship", "country"}},
            {"passport_number", {"passport number", "travel document"}},
            {"alien_number", {"alien registration number", "a-number", "uscis online account"}},
            {"ssn", {"social security", "ssn"}},
            {"email", {"email"}},
            {"phone", {"telephone", "phone"}},
        });
}

// There are no separate hints for first and last names here, so a label such as "last name"
// matches only "name" and resolves to "full_name".
USGovernmentFormSupportDefinition benefits(std::string id, std::string title)
{
    return identity(std::move(id), std::move(title),
                    {
                        {"full_name", {"veteran name", "claimant name", "name"}},
                        {"ssn", {"social security", "ssn"}},
                        {"date_of_birth", {"date of birth"}},
                        {"phone", {"phone", "telephone"}},
                        {"email", {"email"}},
                        {"bank_routing", {"routing number"}},
                        {"bank_account", {"account number"}},
                    });
}

// "place of birth" fills the "country" field, and the book, card and plain passport number labels
// all lead to the same "passport_number".
USGovernmentFormSupportDefinition passport(std::string id, std::string title)
{
    return identity(std::move(id), std::move(title),
                    {
                        {"last_name", {"last name", "surname"}},
                        {"first_name", {"first name", "given name"}},
                        {"middle_name", {"middle name"}},
                        {"date_of_birth", {"date of birth"}},
                        {"country", {"place of birth", "country"}},
                        {"passport_number",
                         {"passport book number", "passport card number", "passport number"}},
                        {"ssn", {"social security", "ssn"}},
                        {"phone", {"telephone", "phone"}},
                        {"email", {"email"}},
                    });
}

// Shared by the NEC, MISC and INT variants; the plain "1099" row has its own hints. The two
// parties are kept apart by whole phrases: the payer's name and number go to "business_name" and
// "ein", the recipient's to "full_name" and "ssn". A bare "tin" is not a keyword, so it matches
// nothing by itself.
Hints form1099Hints()
{
    return {
        {"business_name", {"payer's name", "payer name"}},
        {"full_name", {"recipient's name", "recipient name"}},
        {"ssn", {"recipient's tin", "recipient tin", "ssn"}},
        {"ein", {"payer's tin", "payer tin", "ein"}},
        {"address_line_1", {"street address", "address"}},
    };
}

// Withholding certificates, returns and transcripts of a person.
std::vector<USGovernmentFormSupportDefinition> withholdingAndReturnRows()
{
    std::vector<USGovernmentFormSupportDefinition> rows;
    // "single", "married" and "head of household" are the texts of separate choices, so a label
    // such as "married filing jointly" also resolves to "filing_status".
    rows.push_back(
        tax("w4", "W-4",
            {
                {"first_name", {"first name", "given name"}},
                {"last_name", {"last name", "family name", "surname"}},
                {"address_line_1", {"address", "street"}},
                {"city", {"city"}},
                {"state", {"state"}},
                {"zip", {"zip", "postal"}},
                {"ssn", {"social security", "ssn"}},
                {"filing_status", {"filing status", "single", "married", "head of household"}},
            }));
    rows.push_back(
        tax("w9", "W-9",
            {
                {"full_name", {"name as shown", "individual name", "taxpayer name", "name"}},
                {"business_name", {"business name", "disregarded entity"}},
                {"entity_type", {"federal tax classification", "tax classification"}},
                {"ssn", {"social security", "ssn"}},
                {"ein", {"employer identification", "ein"}},
                {"address_line_1", {"address", "street"}},
                {"city", {"city"}},
                {"state", {"state"}},
                {"zip", {"zip", "postal"}},
            }));
    // "resident of which country" contains both "country" (7) and "resident of" (11), so it
    // resolves to "tax_residency" rather than to "country".
    rows.push_back(tax("w8ben", "W-8BEN",
                       {
                           {"full_name", {"name of individual", "beneficial owner", "name"}},
                           {"country", {"country of citizenship", "country"}},
                           {"address_line_1", {"permanent residence address", "permanent address"}},
                           {"city", {"city"}},
                           {"ftin", {"foreign tax identifying", "foreign tin", "ftin"}},
                           {"tax_residency", {"treaty", "resident of"}},
                       }));
    // The name phrases here must stay longer than the common "name", or an organization's name
    // would go to "full_name". "name of organization" scores 20 against 4.
    rows.push_back(
        tax("w8bene", "W-8BEN-E",
            {
                {"business_name", {"name of organization", "name of entity", "beneficial owner"}},
                {"country", {"country of organization", "country of incorporation", "country"}},
                {"address_line_1", {"permanent residence address", "permanent address"}},
                {"ein", {"ein", "u.s. taxpayer identifying number", "giin"}},
                {"ftin", {"foreign tax identifying", "foreign tin", "ftin"}},
                {"entity_type", {"chapter 3 status", "chapter 4 status", "entity type"}},
            }));
    rows.push_back(
        tax("1040", "1040",
            {
                {"full_name", {"name", "taxpayer name"}},
                {"ssn", {"social security", "ssn"}},
                {"filing_status", {"filing status", "single", "married", "head of household"}},
                {"address_line_1", {"home address", "address"}},
                {"city", {"city"}},
                {"state", {"state"}},
                {"zip", {"zip"}},
                {"bank_routing", {"routing number"}},
                {"bank_account", {"account number"}},
            }));
    // First and last name labels both resolve to "full_name" on this form, unlike the W-4, which
    // has a field for each.
    rows.push_back(
        tax("1040x", "1040-X",
            {
                {"full_name", {"first name", "last name", "taxpayer name"}},
                {"ssn", {"social security", "ssn"}},
                {"address_line_1", {"home address", "address"}},
                {"city", {"city"}},
                {"state", {"state"}},
                {"zip", {"zip"}},
                {"filing_status", {"filing status", "single", "married", "head of household"}},
            }));
    rows.push_back(tax("4506t", "4506-T",
                       {
                           {"full_name", {"name shown on tax return", "taxpayer name", "name"}},
                           {"ssn", {"social security", "ssn", "taxpayer identification"}},
                           {"ein", {"ein", "employer identification"}},
                           {"address_line_1", {"current address", "previous address", "address"}},
                           {"phone", {"telephone", "phone"}},
                       }));
    return rows;
}

// An employer's or payer's forms and the changes to a taxpayer's account.
std::vector<USGovernmentFormSupportDefinition> businessAndAccountRows()
{
    std::vector<USGovernmentFormSupportDefinition> rows;
    // "legal name of entity" also contains the common keyword "legal name", which belongs to
    // "full_name". The full phrase wins with 20 characters against 10, so the label resolves to
    // "business_name".
    rows.push_back(
        tax("ss4", "SS-4",
            {
                {"business_name", {"legal name of entity", "trade name", "business name"}},
                {"ein", {"ein"}},
                {"full_name", {"responsible party", "name"}},
                {"ssn", {"ssn", "itin"}},
                {"address_line_1", {"mailing address", "street address"}},
                {"phone", {"telephone", "phone"}},
            }));
    // A bare "name" is a keyword of both "business_name" here and the common "full_name", at the
    // same length. The hint with the longer longest keyword is searched first, "employer name"
    // (13) before "legal name" (10), so the answer is "business_name". A common name keyword of
    // more than 13 characters would turn that round.
    rows.push_back(tax("941", "941",
                       {
                           {"business_name", {"employer name", "name"}},
                           {"ein", {"employer identification", "ein"}},
                           {"address_line_1", {"address"}},
                           {"phone", {"phone", "telephone"}},
                           {"date", {"quarter", "date"}},
                       }));
    // The single words "payer" and "recipient" are enough here. In "name of payer", "payer" (5)
    // beats the common "name" (4), which gives "business_name".
    rows.push_back(tax("1099", "1099",
                       {
                           {"business_name", {"payer", "payer name"}},
                           {"full_name", {"recipient", "recipient name"}},
                           {"ssn", {"recipient tin", "ssn"}},
                           {"ein", {"payer tin", "ein"}},
                           {"address_line_1", {"street address", "address"}},
                           {"bank_account", {"account number"}},
                       }));
    rows.push_back(tax("scheduleC", "Schedule C",
                       {
                           {"business_name", {"business name", "name of proprietor"}},
                           {"ssn", {"social security", "ssn"}},
                           {"ein", {"ein"}},
                           {"address_line_1", {"business address", "address"}},
                           {"business_code", {"principal business", "business code"}},
                       }));
    // Old and new address labels give the same field id, so the result alone does not tell a
    // caller which of the two was asked for.
    rows.push_back(tax("8822", "8822",
                       {
                           {"full_name", {"name", "taxpayer name"}},
                           {"ssn", {"social security", "ssn"}},
                           {"ein", {"employer identification", "ein"}},
                           {"address_line_1", {"old address", "new address", "address"}},
                       }));
    rows.push_back(tax("2848", "2848",
                       {
                           {"full_name", {"taxpayer name", "name"}},
                           {"ssn", {"taxpayer identification", "ssn"}},
                           {"ein", {"ein"}},
                           {"phone", {"telephone", "phone"}},
                           {"email", {"email"}},
                           {"address_line_1", {"address"}},
                       }));
    rows.push_back(tax("9465", "9465",
                       {
                           {"full_name", {"name", "taxpayer name"}},
                           {"ssn", {"social security", "ssn"}},
                           {"ein", {"ein"}},
                           {"address_line_1", {"address"}},
                           {"phone", {"phone", "telephone"}},
                           {"bank_routing", {"routing number"}},
                           {"bank_account", {"account number"}},
                       }));
    // Vehicle identification labels are mapped to "business_code", the field id that Schedule C
    // uses for its business code.
    rows.push_back(tax("2290", "2290",
                       {
                           {"business_name", {"name of taxpayer", "business name"}},
                           {"ein", {"employer identification", "ein"}},
                           {"ssn", {"social security", "ssn"}},
                           {"address_line_1", {"address"}},
                           {"business_code", {"vehicle identification", "vin"}},
                       }));
    rows.push_back(tax("1099nec", "1099-NEC", form1099Hints()));
    rows.push_back(tax("1099misc", "1099-MISC", form1099Hints()));
    rows.push_back(tax("1099int", "1099-INT", form1099Hints()));
    return rows;
}

std::vector<USGovernmentFormSupportDefinition> identityRows()
{
    std::vector<USGovernmentFormSupportDefinition> rows;
    // The "citizenship_status" keywords are fragments of the status choices, so each choice's
    // label can match without its full wording being listed.
    rows.push_back(identity(
        "i9", "I-9",
        {
            {"last_name", {"last name", "family name"}},
            {"first_name", {"first name", "given name"}},
            {"middle_name", {"middle initial", "middle name"}},
            {"address_line_1", {"address", "street"}},
            {"city", {"city"}},
            {"state", {"state"}},
            {"zip", {"zip", "postal"}},
            {"date_of_birth", {"date of birth", "birth date"}},
            {"ssn", {"social security", "ssn"}},
            {"email", {"email", "e-mail"}},
            {"phone", {"telephone", "phone"}},
            {"citizenship_status", {"citizen", "alien", "lawful permanent", "work authorization"}},
        }));
    // The pairs are const, so id and title are copied into the builder's by-value parameters, and
    // the builder moves from those copies. A new form with the same set of fields needs only
    // another pair here.
    for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
             {"i130", "I-130"},
             {"i485", "I-485"},
             {"i765", "I-765"},
             {"i864", "I-864"},
             {"n400", "N-400"},
             {"i90", "I-90"},
             {"i751", "I-751"},
             {"i539", "I-539"},
         }) {
        rows.push_back(immigration(id, title));
    }
    rows.push_back(benefits("va21526ez", "VA 21-526EZ"));
    rows.push_back(benefits("va1010ez", "VA 10-10EZ"));
    for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
             {"ds11", "DS-11"},
             {"ds82", "DS-82"},
             {"ds5504", "DS-5504"},
             {"ds64", "DS-64"},
         }) {
        rows.push_back(passport(id, title));
    }
    return rows;
}

// `all()` lists the rows in this order.
std::vector<USGovernmentFormSupportDefinition> makeTable()
{
    // The sections hold 7, 11 and 15 rows. USGovernmentFormSupport::all() exposes this order, and
    // the template registry copies it, so moving a section reorders both lists.
    std::vector<USGovernmentFormSupportDefinition> rows = withholdingAndReturnRows();
    const auto append = [&rows](std::vector<USGovernmentFormSupportDefinition> part) {
        // The section arrives by value and is discarded afterwards, so its rows can be moved out
        // instead of copying all their strings.
        rows.insert(rows.end(), std::make_move_iterator(part.begin()),
                    std::make_move_iterator(part.end()));
    };
    append(businessAndAccountRows());
    append(identityRows());
    return rows;
}

// Gives 0 for a hint without keywords, which sorts it behind the others; it then adds nothing to
// the flattened list.
std::size_t longestKeywordLength(const USGovernmentFormProfileHint& hint)
{
    std::size_t longest = 0;
    for (const auto& keyword : hint.keywords) {
        longest = std::max(longest, Text::graphemeCount(keyword));
    }
    return longest;
}

// One keyword with the answer it stands for, so that a match needs no way back to its hint.
struct SearchableKeyword {
    std::string keyword; // as a word text
    // Counted on the keyword as written in the table, not on its word text, so that it agrees with
    // the lengths hintSearchOrder sorts by.
    std::size_t length = 0;
    std::string profileFieldID;
};

// Each row's keywords flattened in search order, with their lengths, so a lookup is one pass.
struct SearchIndex {
    std::vector<USGovernmentFormSupportDefinition> rows;
    // The position found by rowIndex is used directly as an index here, so the two vectors must be
    // filled in the same order and never sorted separately.
    std::vector<std::vector<SearchableKeyword>> keywords; // parallel to rows
    // Also parallel to rows; it is filled first, and the flattened keywords are made from it.
    std::vector<std::vector<USGovernmentFormProfileHint>> orderedHints;
};

// Built inside a function-local static, so the table exists before its first reader, even if that
// reader runs during static initialization elsewhere. Nothing called during the build may call
// index() again, since re-entering the initialization of a static is undefined behaviour; that is
// why hintSearchOrder gets the row as an argument.
const SearchIndex& index()
{
    static const SearchIndex built = [] {
        SearchIndex result;
        result.rows = makeTable();
        for (const auto& row : result.rows) {
            result.orderedHints.push_back(hintSearchOrder(row));
        }
        for (const auto& hints : result.orderedHints) {
            std::vector<SearchableKeyword> flat;
            for (const auto& hint : hints) {
                for (const auto& keyword : hint.keywords) {
                    // Converting each keyword once here means that a lookup has to convert only
                    // the label. Keywords keep their order within a hint, which is the last
                    // tie-break.
                    flat.push_back({LabelWords::wordText(keyword), Text::graphemeCount(keyword),
                                    hint.profileFieldID});
                }
            }
            result.keywords.push_back(std::move(flat));
        }
        return result;
    }();
    return built;
}

// The common gate for lookups by form: an absent id and an unknown one both give none, so callers
// cannot tell them apart. A plain scan is enough for a table of this size, and it returns the
// first row with the id.
std::optional<std::size_t> rowIndex(const std::optional<std::string>& formID)
{
    if (!formID) {
        return std::nullopt;
    }
    const auto& rows = index().rows;
    for (std::size_t position = 0; position < rows.size(); ++position) {
        if (rows[position].id == *formID) {
            return position;
        }
    }
    return std::nullopt;
}

} // namespace

// Returns the rows owned by the search index, so positions from rowIndex are valid for this vector
// too.
const std::vector<USGovernmentFormSupportDefinition>& all()
{
    return index().rows;
}

// Derived from the rows, so a new form appears here without a second list to maintain. Iteration
// follows string order, not table order: "1040" comes first here, while all() starts with "w4".
const std::set<std::string>& supportedIDs()
{
    static const std::set<std::string> ids = [] {
        std::set<std::string> result;
        for (const auto& row : all()) {
            result.insert(row.id);
        }
        return result;
    }();
    return ids;
}

// Hands out a copy of the whole row with its guidance and hints; iterate over all() where a
// reference is enough.
std::optional<USGovernmentFormSupportDefinition>
definition(const std::optional<std::string>& formID)
{
    if (const auto position = rowIndex(formID)) {
        return all()[*position];
    }
    return std::nullopt;
}

std::optional<std::string> profileFieldID(std::string_view label,
                                          const std::optional<std::string>& formID)
{
    // Checked before the label is converted, so an unsupported form costs no text work. The
    // function called below finds the row again for itself.
    if (!rowIndex(formID)) {
        return std::nullopt;
    }
    return profileFieldIDForWords(LabelWords::wordText(label), formID);
}

// Expects text that LabelWords::wordText has already produced, because the stored keywords are in
// that form and no conversion happens here. A caller that tries one label on several forms can
// convert it once and reuse the result.
std::optional<std::string> profileFieldIDForWords(std::string_view labelWords,
                                                  const std::optional<std::string>& formID)
{
    const auto position = rowIndex(formID);
    if (!position) {
        return std::nullopt;
    }
    // Points into the static index, which does not change after it is built, so the pointer stays
    // valid through the loop. The length test comes first, so keywords that could not win skip the
    // text search.
    const SearchableKeyword* best = nullptr;
    for (const auto& candidate : index().keywords[*position]) {
        // Strictly longer only: among equal lengths the search order decides.
        if ((best == nullptr || candidate.length > best->length) &&
            LabelWords::containsWordText(labelWords, candidate.keyword)) {
            best = &candidate;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    // On the 4506-T, "ssn or ein" matches two keywords of length 3. The longest keywords of their
    // hints both have 23 characters, so the field id decides the search order: "ein" precedes
    // "ssn", is found first and is returned.
    return best->profileFieldID;
}

std::vector<USGovernmentFormProfileHint>
hintSearchOrder(const USGovernmentFormSupportDefinition& definition)
{
    // Sorts a copy, so the row keeps its hints in table order for readers of all().
    auto hints = definition.profileHints;
    // Stability matters for repeated fields. The W-4's own "city" hint and the common one both
    // have a longest keyword of 4 characters and the same id, so only the original order puts the
    // form's hint first.
    std::stable_sort(
        hints.begin(), hints.end(),
        [](const USGovernmentFormProfileHint& a, const USGovernmentFormProfileHint& b) {
            const auto lengthA = longestKeywordLength(a);
            const auto lengthB = longestKeywordLength(b);
            if (lengthA != lengthB) {
                return lengthA > lengthB;
            }
            // Makes the order of different fields with equal lengths independent of how a row
            // lists its hints.
            return a.profileFieldID < b.profileFieldID;
        });
    return hints;
}

} // namespace orvane::USGovernmentFormSupport
