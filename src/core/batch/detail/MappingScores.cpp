/*
 * Rates from 0 to 1 how well a column header names a form field, and builds and recognises the
 * column names that tie a header to one field. Names are first reduced to bare lower-case letters
 * and digits, then compared for equality, containment, keywords and profile aliases. The field
 * overload of mappingScore is the widest entry: it goes through W-9 names and semantic kinds
 * before falling back to the general overload, or takes whole names alone. In these cascades the
 * first rule that hits decides, so the order of the checks is part of the result.
 */
#include "core/batch/detail/MappingScores.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/semantics/FieldSemanticMapper.h"

namespace orvane {

namespace batch::detail {

namespace {

// The cast matters where char is signed: a byte from 0x80 up would be negative there and pass as
// ASCII. Empty text counts as ASCII.
bool isAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Ties one W-9 field, told by its lower-case name, to the column names accepted for it. Candidate
// slots that are not filled stay empty views, which the lookup has to skip.
struct W9Row {
    std::string_view test;
    bool byFullName;   // the lower-cased field name contains `test`
    bool withoutIndex; // the leaf may also lack "[0]"
    std::array<std::string_view, 3> candidates;
};

// Rows are tried from the top and the first match ends the search. The test strings must be
// lower-case, since they are compared with lower-cased names. The "c1_1" rows insist on their
// index because it is all that tells those boxes apart.
constexpr W9Row w9Rows[] = {
    {"address_readorder[0].f1_07[0]", true, false, {"address_line_1", "address", "street_address"}},
    {"address_readorder[0].f1_08[0]",
     true,
     false,
     {"city_state_zip", "city_state_postal", "city_state_zip_code"}},
    {"f1_01", false, true, {"full_name", "name", "taxpayer_name"}},
    {"f1_02", false, true, {"business_name", "dba_name", "disregarded_entity"}},
    {"c1_1[0]", false, false, {"individual", "sole_proprietor", "single_member_llc_individual"}},
    {"c1_1[1]", false, false, {"c_corporation", "c_corp"}},
    {"c1_1[2]", false, false, {"s_corporation", "s_corp"}},
    {"c1_1[3]", false, false, {"partnership"}},
    {"c1_1[4]", false, false, {"trust_estate", "trust", "estate"}},
    {"c1_1[5]", false, false, {"llc", "limited_liability_company"}},
    {"c1_1[6]", false, false, {"other_tax_classification", "other"}},
    {"f1_03",
     false,
     true,
     {"llc_tax_classification", "llc_classification", "tax_classification_letter"}},
    {"f1_04", false, true, {"other_tax_classification_detail", "other_tax_detail"}},
    {"f1_09", false, true, {"requester_name_address", "requester"}},
    {"f1_10", false, true, {"account_numbers", "account_number"}},
    {"f1_11", false, true, {"ssn_1", "ssn_part_1", "ssn_area"}},
    {"f1_12", false, true, {"ssn_2", "ssn_part_2", "ssn_group"}},
    {"f1_13", false, true, {"ssn_3", "ssn_part_3", "ssn_serial"}},
    {"f1_14", false, true, {"ein_1", "ein_part_1", "ein_prefix"}},
    {"f1_15", false, true, {"ein_2", "ein_part_2", "ein_suffix"}},
};

// What a semantic kind gives for a header equal to the field's name, and the lower figure for one
// that merely contains a keyword. The span points at the constant arrays below, which live as long
// as the program.
struct SemanticScores {
    double name;
    double keyword;
    std::span<const std::string_view> keywords;
};

// Keywords are searched in normalized headers, so they must hold lower-case letters and digits
// only: "lineitem" can match, "line item" never would.
constexpr std::string_view amountKeywords[] = {"amount",  "amt",    "total",   "value",
                                               "price",   "cost",   "balance", "tax",
                                               "payment", "income", "wage",    "fee"};
constexpr std::string_view lineItemKeywords[] = {"line",        "lineitem", "row",
                                                 "description", "detail",   "entry"};
constexpr std::string_view boxKeywords[] = {"box",    "item",     "field", "option",
                                            "choice", "checkbox", "check", "selection"};
constexpr std::string_view checkboxGroupKeywords[] = {"checkbox", "check", "option", "selection",
                                                      "select",   "yesno", "yes",    "no"};
constexpr std::string_view textKeywords[] = {"text",        "name",  "label",
                                             "description", "input", "entry"};

// No scores for the internal and profile kinds: the semantic step then gives 0 and the caller goes
// on to the general comparison.
std::optional<SemanticScores> semanticScores(CuratedFormSemanticKind kind)
{
    switch (kind) {
    case CuratedFormSemanticKind::internal:
    case CuratedFormSemanticKind::profile:
        return std::nullopt;
    case CuratedFormSemanticKind::amount:
        return SemanticScores{0.97, 0.82, amountKeywords};
    case CuratedFormSemanticKind::lineItem:
        return SemanticScores{0.93, 0.76, lineItemKeywords};
    case CuratedFormSemanticKind::box:
        return SemanticScores{0.94, 0.78, boxKeywords};
    case CuratedFormSemanticKind::checkboxGroup:
        return SemanticScores{0.94, 0.77, checkboxGroupKeywords};
    default:
        return SemanticScores{0.92, 0.74, textKeywords};
    }
}

// Compiled on first use and then shared. It expects a normalized key, so "Blank Column 3" arrives
// as "blankcolumn3" and matches, while "Column A" arrives as "columna" and does not.
const Regex& reservedColumnPattern()
{
    static const Regex pattern(R"(^(?:column|blankcolumn)\d+$)");
    return pattern;
}

} // namespace

// Reduces a name to its lower-case letters and digits, so that "Tax ID #2" and "tax_id_2" both
// become "taxid2". Text without a letter or digit becomes empty, a case the comparisons have to
// guard against.
std::string normalized(std::string_view text)
{
    std::string out;
    if (isAsciiText(text)) {
        for (const char c : text) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                out.push_back(c);
            } else if (c >= 'A' && c <= 'Z') {
                out.push_back(static_cast<char>(c - 'A' + 'a'));
            }
        }
        return out;
    }
    // Composing first lets an accented letter compare equal whether it was stored as one code
    // point or as a letter with a combining mark. Each grapheme is then kept or dropped whole.
    for (const std::string& character : Text::graphemes(Text::nfc(Text::lowercased(text)))) {
        if (Text::isLetter(character) || Text::isNumber(character)) {
            out += character;
        }
    }
    return out;
}

std::string fieldNameLeaf(std::string_view fieldName)
{
    return FieldNameLeaf::rawLeaf(fieldName);
}

// Unlike normalized, this keeps case, spaces and punctuation and evens out Unicode composition
// alone. ASCII text is already in that form and is copied as it is.
std::string canonicalKey(std::string_view text)
{
    return isAsciiText(text) ? std::string(text) : Text::nfc(text);
}

// An empty needle would be found in every string, so a header of pure punctuation would otherwise
// match every field.
bool containsKey(std::string_view haystack, std::string_view needle)
{
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

namespace {

// "Exempt payee code (if any)" without " (if any)"; a name that is all note stays.
std::string_view withoutClosingNote(std::string_view name)
{
    // Only the last note goes: "A (b) (c)" becomes "A (b)".
    const std::size_t open = name.rfind(" (");
    if (!name.ends_with(')') || open == std::string_view::npos || open == 0) {
        return name;
    }
    return name.substr(0, open);
}

// "Line 6 - " and, as the W-4 numbers its parts, "Step 1(a) - ".
std::string_view withoutLineLabel(std::string_view displayName)
{
    constexpr std::string_view separator = " - ";
    std::size_t start = 0;
    for (const std::string_view label : {std::string_view("Line "), std::string_view("Step ")}) {
        if (displayName.starts_with(label)) {
            start = label.size();
        }
    }
    // Zero means that neither label was found, as both labels are longer than that.
    if (start == 0) {
        return displayName;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::size_t end = start;
    while (end < displayName.size() && isDigit(displayName[end])) {
        ++end;
    }
    // A label needs a number, so "Line items - total" is left alone.
    if (end == start) {
        return displayName;
    }
    while (end < displayName.size() && isLetter(displayName[end])) {
        ++end;
    }
    // Accepts one letter in parentheses. In "Step 1(a) - First name" the digit ends at index 6 and
    // this moves the end to 9, where the separator begins, leaving "First name".
    if (end + 2 < displayName.size() && displayName[end] == '(' && isLetter(displayName[end + 1]) &&
        displayName[end + 2] == ')') {
        end += 3;
    }
    const std::string_view rest = displayName.substr(end);
    // A label with nothing after its separator is returned unchanged, so a name is never stripped
    // down to nothing.
    if (!rest.starts_with(separator) || rest.size() == separator.size()) {
        return displayName;
    }
    return rest.substr(separator.size());
}

} // namespace

std::string readableName(std::string_view displayName)
{
    return std::string(withoutClosingNote(withoutLineLabel(displayName)));
}

// isTaggedWith recognises exactly this form, so the two must change together.
std::string taggedColumnName(std::string_view name, std::string_view fieldID)
{
    return std::string(name) + " [" + std::string(fieldID) + "]";
}

// The 3 stands for the space and the two brackets. Asking for more than that demands some name
// before the tag and also keeps the unsigned subtractions from wrapping. For "Name [f1]" and "f1"
// the sizes are 9 and 2: " [" is looked for at 4 and the id at 6.
bool isTaggedWith(std::string_view header, std::string_view fieldID)
{
    return header.size() > fieldID.size() + 3 && header.ends_with(']') &&
           header.substr(header.size() - fieldID.size() - 3, 2) == " [" &&
           header.substr(header.size() - fieldID.size() - 1, fieldID.size()) == fieldID;
}

// Names each radio button within its group, which is formed by equal field names. A button with
// neither a usable option nor a usable on-state gets no entry, so callers must expect ids to be
// absent.
std::unordered_map<std::string, std::string> radioOptionNames(std::span<const PDFFormField> fields)
{
    std::map<std::string, std::vector<const PDFFormField*>> groups;
    for (const PDFFormField& field : fields) {
        if (field.kind.type == PDFFormField::Kind::Type::radio) {
            groups[field.fieldName].push_back(&field);
        }
    }
    std::unordered_map<std::string, std::string> names;
    for (const auto& [name, buttons] : groups) {
        for (const PDFFormField* button : buttons) {
            // An option serves as a name unless another button of the group has the same option
            // with a different on-state. If two buttons both say "Yes" with on-states "0" and "1",
            // they are named "0" and "1" instead; buttons sharing both values may share the name.
            const bool optionIsItsOwn =
                button->buttonOption && !button->buttonOption->empty() &&
                std::all_of(buttons.begin(), buttons.end(), [&](const PDFFormField* other) {
                    return other->buttonOption != button->buttonOption ||
                           other->onStateName == button->onStateName;
                });
            if (optionIsItsOwn) {
                names.try_emplace(button->id, *button->buttonOption);
            } else if (button->onStateName && !button->onStateName->empty() &&
                       *button->onStateName != PDFFormField::offValue) {
                names.try_emplace(button->id, *button->onStateName);
            }
        }
    }
    return names;
}

// Falls back from display name to field name to id, so that the bracketed option has a name before
// it even when the earlier ones are blank.
std::string optionColumnName(const PDFFormField& field, std::string_view option)
{
    std::string name = Text::trimmedOfWhiteSpaceAndLineBreaks(field.displayName);
    if (name.empty()) {
        name = Text::trimmedOfWhiteSpaceAndLineBreaks(field.fieldName);
    }
    if (name.empty()) {
        name = field.id;
    }
    return name + " [" + std::string(option) + "]";
}

// Gives the normalized headers accepted for a W-9 field, such as "addressline1" for
// "address_line_1"; the set is empty when no row matches.
std::set<std::string> w9BatchColumnCandidates(const PDFFormField& field)
{
    const std::string name = Text::lowercased(field.fieldName);
    const std::string leaf = Text::lowercased(fieldNameLeaf(field.fieldName));
    for (const W9Row& row : w9Rows) {
        bool matches = false;
        if (row.byFullName) {
            matches = name.find(row.test) != std::string::npos;
        } else if (row.withoutIndex) {
            matches = leaf == row.test || leaf == std::string(row.test) + "[0]";
        } else {
            matches = leaf == row.test;
        }
        if (matches) {
            std::set<std::string> candidates;
            for (const std::string_view candidate : row.candidates) {
                // An empty slot would put "" into the set, and a header without letters or digits
                // would then count as a W-9 match.
                if (!candidate.empty()) {
                    candidates.insert(normalized(candidate));
                }
            }
            return candidates;
        }
    }
    return {};
}

// Takes texts that are already normalized. For an amount field, "totalwages" scores 0.97 if it is
// the field's name and otherwise 0.82, because it contains "total".
double semanticHeaderScore(CuratedFormSemanticKind semantic, std::string_view header,
                           std::string_view display, std::string_view fieldName)
{
    const auto scores = semanticScores(semantic);
    if (!scores) {
        return 0;
    }
    if (header == display || header == fieldName) {
        return scores->name;
    }
    // The header is normalized, so its one token is the whole header: an equal token is also a
    // contained keyword.
    for (const std::string_view keyword : scores->keywords) {
        if (containsKey(header, keyword)) {
            return scores->keyword;
        }
    }
    return 0;
}

double mappingScore(std::string_view displayName, std::string_view fieldName,
                    std::string_view header, const std::optional<std::string>& profileFieldID,
                    const DefinitionsByID& definitionsByID)
{
    const std::string h = normalized(header);
    const std::string d = normalized(displayName);
    const std::string n = normalized(fieldName);
    if (h == d || h == n || h == normalized(readableName(displayName))) {
        return 1.0;
    }
    // The header is a part of a name, as "city" is of "citystatezip". This returns before the
    // profile is looked at, so such a header gets 0.74 even if it is also an alias.
    if (containsKey(d, h) || containsKey(n, h)) {
        return 0.74;
    }
    // The reverse case, a header that says more than the display name: "employeefirstname" against
    // "firstname".
    if (containsKey(h, d)) {
        return 0.72;
    }
    if (!profileFieldID) {
        return 0;
    }
    const auto found = definitionsByID.find(*profileFieldID);
    if (found == definitionsByID.end()) {
        return 0;
    }
    const ProfileFieldDefinition& definition = *found->second;
    if (h == normalized(definition.id)) {
        return 0.95;
    }
    std::vector<std::string> aliases;
    for (const std::string& alias : definition.aliases) {
        aliases.push_back(normalized(alias));
    }
    if (std::find(aliases.begin(), aliases.end(), h) != aliases.end()) {
        return 0.9;
    }
    // Partial matches wait until every alias has been compared whole, so a loose hit on an early
    // alias cannot hide an exact one further down the list.
    for (const std::string& alias : aliases) {
        if (containsKey(h, alias) || containsKey(alias, h)) {
            return 0.78;
        }
    }
    return 0;
}

namespace {

// A column of a table made for another form: a word both names share says nothing there ("tax"
// in "LLC tax classification" and a W-4 amount), so only a whole name counts, the field's own or
// one its profile definition goes by.
double wholeNameScore(const PDFFormField& field, std::string_view h,
                      const std::optional<std::string>& profileFieldID,
                      const DefinitionsByID& definitionsByID)
{
    // Without this, an empty header would equal a display name that also normalizes to nothing.
    if (h.empty()) {
        return 0;
    }
    if (h == normalized(field.displayName) || h == normalized(readableName(field.displayName))) {
        // As the same-form cascade scores an equal name.
        const auto scores = field.semanticKind ? semanticScores(*field.semanticKind) : std::nullopt;
        // Fields without a semantic kind, or of a kind that has no scores, get the full 1.0.
        return scores ? scores->name : 1.0;
    }
    if (!profileFieldID) {
        return 0;
    }
    const auto found = definitionsByID.find(*profileFieldID);
    if (found == definitionsByID.end()) {
        return 0;
    }
    if (h == normalized(found->second->id)) {
        return 0.95;
    }
    for (const std::string& alias : found->second->aliases) {
        if (h == normalized(alias)) {
            return 0.9;
        }
    }
    return 0;
}

} // namespace

double mappingScore(const PDFFormField& field, std::string_view header,
                    const std::optional<std::string>& profileFieldID,
                    const DefinitionsByID& definitionsByID, bool byFieldName, bool w9Rows)
{
    const std::string h = normalized(header);
    // Tables made for another form stop here; containment, keywords and W-9 names are used only
    // below.
    if (!byFieldName) {
        return wholeNameScore(field, h, profileFieldID, definitionsByID);
    }
    // In this function w9Rows is the flag passed in and hides the table of the same name.
    if (byFieldName && w9Rows && w9BatchColumnCandidates(field).contains(h)) {
        return 0.98;
    }
    const std::string_view fieldName = byFieldName ? field.fieldName : field.displayName;
    if (field.semanticKind) {
        // A column named as the field reads, its line label aside, counts as its display name.
        const std::string readable = normalized(readableName(field.displayName));
        const double score = semanticHeaderScore(
            *field.semanticKind, h, h == readable ? readable : normalized(field.displayName),
            normalized(fieldName));
        if (score > 0) {
            return score;
        }
    }
    // Reached without a semantic kind or when it gave 0. The header goes in raw because that
    // overload normalizes it itself.
    return mappingScore(field.displayName, fieldName, header, profileFieldID, definitionsByID);
}

bool isReservedTemplateColumn(std::string_view header)
{
    const std::string key = normalized(header);
    // A header with no letters or digits, such as "---", is reserved as well.
    return key.empty() || reservedColumnPattern().search(key);
}

// True only for fields with a semantic kind other than profile whose display or field name
// mentions one of the roles below. The roles are in lower case because the searched text is.
bool requiresExplicitMapping(const PDFFormField& field)
{
    if (!field.semanticKind || *field.semanticKind == CuratedFormSemanticKind::profile) {
        return false;
    }
    const std::string text = Text::lowercased(field.displayName + " " + field.fieldName);
    constexpr std::string_view roles[] = {
        "representative", "employer or authorized", "preparer or translator",
        "i-9 document or reverification", "i-9 role-specific signature"};
    return std::any_of(std::begin(roles), std::end(roles),
                       [&](std::string_view role) { return text.find(role) != std::string::npos; });
}

// The map holds addresses of the schema's own definitions rather than copies, so it may be used
// only as long as those definitions exist.
DefinitionsByID defaultDefinitionsByID()
{
    DefinitionsByID byID;
    for (const ProfileFieldDefinition& definition : ProfileFieldSchema::defaultFields()) {
        byID.emplace(definition.id, &definition);
    }
    return byID;
}

} // namespace batch::detail

} // namespace orvane
