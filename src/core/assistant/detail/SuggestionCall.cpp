#include "core/assistant/detail/SuggestionCall.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "core/assistant/detail/TemplateKeywords.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/semantics/BoxFit.h"
#include "core/semantics/BoxLabel.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/KnownFormTemplateRegistry.h"

namespace orvane::FormAssistantEngine::detail {

namespace {

// A long tooltip leads with the page's headings and instructions ("Part 1. Information About the
// Person or Organization Filing This Petition. ... 1. A. Enter Family Name (Last Name).") and ends
// with the item the box is: its label is what follows the last item number ("4.", "1. A.",
// "5a.") that is no reference ("answer Item Number 2."). Whom the item is for is still read from
// the whole text and its section.
std::string_view lastItemOf(std::string_view label)
{
    static const Regex itemNumber(R"((?<![^\s])[0-9]{1,2}[A-Za-z]?\.(?:\s+[A-Za-z]\.)*\s+)");
    // "Item Number 2.", "Part 1.", "Section 1." point at a place; they start no item.
    static const std::set<std::string, std::less<>> pointers{
        "item", "items",   "number", "numbers", "line", "lines", "part",
        "page", "section", "step",   "through", "and",  "or",    "see"};
    std::string_view item = label;
    for (const auto& match : itemNumber.allMatches(label)) {
        const auto lead = Text::trimmedOfWhiteSpaceAndLineBreaks(label.substr(0, match.offset));
        const auto before = LabelWords::words(lead);
        if (!before.empty() && pointers.contains(before.back()) && !lead.ends_with('.') &&
            !lead.ends_with(':')) {
            continue;
        }
        const auto rest = label.substr(match.offset + match.text.size());
        if (LabelWords::isRealLabel(rest)) {
            item = rest;
        }
    }
    return item;
}

// The numbers of the parts whose boxes are another person's because the part gives them to the
// person another part names ("Part 4. Processing Information. Provide the following information
// for the person named in Part 3.") and that part's title names someone other than the profile's
// person ("Part 3. Information About the Person for Whom You Are Filing."). Parts are known by
// tooltips that lead with "Part N. Title."; the reference may stand in any box of the part, as
// the boxes on a later page no longer repeat it.
std::set<std::string> partsOfAnotherPerson(std::span<const PDFFormField> fields)
{
    static const Regex partTitle(R"(^\s*part\s+([0-9]{1,2})\.\s+([^.]+)\.)",
                                 Regex::caseInsensitive);
    static const Regex namedIn(R"(\bnamed\s+in\s+part\s+([0-9]{1,2})\b)", Regex::caseInsensitive);
    std::map<std::string, std::string> titles;
    std::map<std::string, std::set<std::string>> references;
    for (const auto& field : fields) {
        const auto title = partTitle.firstMatch(field.displayName);
        if (!title || !title->groups[0] || !title->groups[1]) {
            continue;
        }
        const std::string& number = *title->groups[0];
        titles.try_emplace(number, *title->groups[1]);
        for (const auto& reference : namedIn.allMatches(field.displayName)) {
            if (reference.groups[0] && *reference.groups[0] != number) {
                references[number].insert(*reference.groups[0]);
            }
        }
    }
    std::set<std::string> others;
    for (const auto& [number, referred] : references) {
        if (std::ranges::any_of(referred, [&](const std::string& other) {
                const auto title = titles.find(other);
                return title != titles.end() &&
                       LabelWords::namesAnotherPerson(LabelWords::wordText(title->second));
            })) {
            others.insert(number);
        }
    }
    return others;
}

constexpr double highAliasScore = 0.85;

// The profile fields the page text near a generically named field may reveal, in search order.
constexpr std::string_view contextSearchOrder[] = {
    "full_name", "first_name", "last_name", "address_line_1", "city", "state", "zip",
    "phone",     "email",      "date",      "signature",      "ssn",  "ein",
};

// The parts of a name and address that a combined box names together.
constexpr std::string_view combinedLineParts[] = {"full_name", "address_line_1", "city", "state",
                                                  "zip"};

const Regex& genericFieldName()
{
    static const Regex pattern(R"((^|\W)(f\d+_\d+|field|text)\b)");
    return pattern;
}

// Full Unicode lower-casing; plain ASCII, the usual case for machine names and page text, skips
// the Unicode machinery.
std::string lowercased(std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        return Text::lowercased(text);
    }
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// The name of the field's group: its name without the last part.
std::string_view parentPath(std::string_view fieldName, std::string_view leaf)
{
    return fieldName.substr(0, fieldName.size() - std::min(leaf.size(), fieldName.size()));
}

// The date layout the label spells out, else the one the keystroke script states.
std::optional<std::string> dateLayout(const PDFFormField& field)
{
    if (auto stated = BoxFit::statedDateLayout(field.displayName + " " + field.fieldName)) {
        return stated;
    }
    return field.dateLayout.empty() ? std::nullopt : std::optional(field.dateLayout);
}

} // namespace

std::string matchText(const PDFFormField& field)
{
    std::string text = field.displayName;
    text += ' ';
    text += field.fieldName;
    return lowercased(text);
}

bool isCombinedLinePart(std::string_view profileFieldID)
{
    return std::find(std::begin(combinedLineParts), std::end(combinedLineParts), profileFieldID) !=
           std::end(combinedLineParts);
}

SuggestionCall::SuggestionCall(std::span<const PDFFormField> fields,
                               const std::optional<std::string>& formID,
                               const std::optional<FormProfileValueSet>& valueSet,
                               std::span<const ProfileFieldDefinition> schema,
                               const std::map<std::string, PDFFieldContext>& contexts)
    : m_fields(fields), m_formID(formID), m_valueSet(valueSet), m_schema(schema),
      m_contexts(contexts)
{
    for (const auto& definition : schema) {
        m_definitions.emplace(definition.id, &definition); // first wins
        auto& aliases = m_aliasWords[&definition];
        for (const auto& alias : definition.aliases) {
            aliases.push_back(LabelWords::wordText(alias));
        }
    }
    for (std::size_t rank = 0; rank < std::size(contextSearchOrder); ++rank) {
        const auto found = std::find_if(schema.begin(), schema.end(), [&](const auto& d) {
            return d.id == contextSearchOrder[rank];
        });
        if (found == schema.end()) {
            continue;
        }
        for (const auto& alias : m_aliasWords.at(&*found)) {
            if (!alias.empty()) {
                m_contextPatterns[static_cast<unsigned char>(alias.front())].push_back(
                    {alias, rank, &*found});
                if (alias.size() == 1) {
                    // A one-letter alias fits whatever follows it.
                    for (std::size_t next = 0; next < 256; ++next) {
                        m_contextPrefixes.set(prefixKey(alias) | next);
                    }
                } else {
                    m_contextPrefixes.set(prefixKey(alias));
                }
            }
        }
    }
    m_isKnownForm = formID && [&] {
        const auto known = KnownFormTemplateRegistry::templateFor(*formID);
        return known && known->supportedInM0;
    }();
    m_matchTexts.reserve(fields.size());
    std::map<std::string_view, std::size_t> siblings;
    for (const auto& field : fields) {
        m_matchTexts.push_back(matchText(field));
        m_matchWords.push_back(LabelWords::wordText(m_matchTexts.back()));
        m_leaves.push_back(FieldNameLeaf::rawLeaf(field.fieldName));
        ++siblings[parentPath(field.fieldName, m_leaves.back())];
    }
    // A field's own label is its display name and the last part of its name; the parts
    // before are shared by every field of its group ("Address_ReadOrder[0]" of a whole row).
    m_ownWords.reserve(fields.size());
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const bool grouped = siblings[parentPath(fields[index].fieldName, m_leaves[index])] > 1;
        m_ownWords.push_back(
            grouped ? LabelWords::wordText(fields[index].displayName + " " + m_leaves[index])
                    : m_matchWords[index]);
    }
    const auto otherParts = partsOfAnotherPerson(fields);
    m_inPartOfAnotherPerson.reserve(fields.size());
    for (const auto& field : fields) {
        static const Regex partNumber(R"(^\s*part\s+([0-9]{1,2})\.)", Regex::caseInsensitive);
        const auto part =
            otherParts.empty() ? std::nullopt : partNumber.firstMatch(field.displayName);
        m_inPartOfAnotherPerson.push_back(part && part->groups[0] &&
                                          otherParts.contains(*part->groups[0]));
    }
    m_templateIDs.resize(fields.size());
    m_sharedTemplateIDs.resize(fields.size());
    m_ownLabelNamed.resize(fields.size());
    m_contextDefinitions.resize(fields.size());
}

const ProfileFieldDefinition* SuggestionCall::definition(std::string_view id) const
{
    const auto found = m_definitions.find(id);
    return found == m_definitions.end() ? nullptr : found->second;
}

bool SuggestionCall::hasValue(std::string_view profileFieldID) const
{
    if (!m_valueSet) {
        return false;
    }
    const auto found = m_valueSet->values.find(std::string(profileFieldID));
    return found != m_valueSet->values.end() && !found->second.empty();
}

const std::optional<std::string>& SuggestionCall::templateID(std::size_t index)
{
    auto& memo = m_templateIDs[index];
    if (!memo) {
        memo = templateProfileFieldID(m_fields[index], m_ownWords[index], m_formID);
        if (!*memo && m_ownWords[index] != m_matchWords[index] && !m_ownLabelNamed[index]) {
            memo = templateProfileFieldID(m_fields[index], m_matchWords[index], m_formID);
            m_sharedTemplateIDs[index] = memo->has_value();
        }
        // A keyword the label keeps for something else leaves the box to its other readings.
        if (*memo && !mayHold(index, **memo)) {
            memo->reset();
            m_sharedTemplateIDs[index] = false;
        }
    }
    return *memo;
}

bool SuggestionCall::sharedTemplateID(std::size_t index)
{
    templateID(index);
    return m_sharedTemplateIDs[index];
}

bool SuggestionCall::isCombinedLine(std::size_t index) const
{
    int named = 0;
    for (const std::string_view id : combinedLineParts) {
        const auto* part = definition(id);
        if (part == nullptr) {
            continue;
        }
        const auto& aliases = m_aliasWords.at(part);
        if (std::any_of(aliases.begin(), aliases.end(), [&](const auto& alias) {
                return LabelWords::containsWordText(m_ownWords[index], alias);
            })) {
            ++named;
        }
    }
    return named > 1;
}

bool SuggestionCall::namesAnotherPerson(std::size_t index) const
{
    // The heading of its part of the page ("Employer: Complete lines 8 and 10"), the line printed
    // over it ("Buyer's printed name"), its row ("Spouse's signature … Date") and its machine name
    // ("spousesLastName") speak for the box too.
    return m_inPartOfAnotherPerson[index] || LabelWords::namesAnotherPerson(m_matchWords[index]) ||
           BoxLabel::namesAnotherParty(texts(index));
}

BoxLabel::Texts SuggestionCall::texts(std::size_t index) const
{
    const PDFFormField& field = m_fields[index];
    BoxLabel::Texts texts{field.displayName, field.fieldName, {}, {}, {}};
    if (const auto context = m_contexts.find(field.id); context != m_contexts.end()) {
        texts.printedLabel = context->second.printedLabel;
        texts.printedRow = context->second.printedRow;
        texts.section = context->second.section;
    }
    return texts;
}

BoxLabel::BareDate SuggestionCall::bareDate(std::size_t index) const
{
    return BoxLabel::bareDate(texts(index));
}

bool SuggestionCall::hasRealOwnLabel(std::size_t index) const
{
    return LabelWords::isRealLabel(m_fields[index].displayName) ||
           LabelWords::isRealLabel(m_leaves[index]);
}

std::optional<std::string> SuggestionCall::value(std::string_view profileFieldID) const
{
    if (!m_valueSet) {
        return std::nullopt;
    }
    const auto found = m_valueSet->values.find(std::string(profileFieldID));
    if (found == m_valueSet->values.end() || Text::isBlank(found->second)) {
        return std::nullopt;
    }
    return found->second;
}

bool SuggestionCall::fitsBox(std::size_t index, std::string_view profileFieldID) const
{
    const PDFFormField& field = m_fields[index];
    const auto held = value(profileFieldID);
    if (!held) {
        return true;
    }
    // A list takes one of its options; "Springfield" is none of a list of states.
    if (field.kind.type == PDFFormField::Kind::Type::choice && !field.kind.options.empty() &&
        !BoxFit::isOption(*held, field.kind.options)) {
        return false;
    }
    if (const auto layout = dateLayout(field)) {
        const bool dateField = profileFieldID == "date" || profileFieldID == "date_of_birth" ||
                               profileFieldID == "start_date";
        return dateField && BoxFit::fitsDateLayout(*held, *layout);
    }
    return true;
}

bool SuggestionCall::statesDateLayout(std::size_t index) const
{
    return dateLayout(m_fields[index]).has_value();
}

const ProfileFieldDefinition* SuggestionCall::askedDefinition(std::size_t index) const
{
    return mostSpecificDefinition(labelWords(index));
}

const ProfileFieldDefinition*
SuggestionCall::mostSpecificDefinition(const std::vector<std::string>& label) const
{
    std::string text = " ";
    for (const auto& word : label) {
        text += word;
        text += ' ';
    }
    const ProfileFieldDefinition* asked = nullptr;
    std::optional<LabelWords::TermHit> best;
    for (const auto& definition : m_schema) {
        std::vector<std::string> terms = m_aliasWords.at(&definition);
        terms.push_back(LabelWords::wordText(Text::replaceAll(definition.id, "_", " ")));
        const auto hit = LabelWords::mostSpecificHit(text, terms);
        if (hit && (!best || LabelWords::isMoreSpecific(*hit, *best))) {
            best = hit;
            asked = &definition;
        }
    }
    return asked;
}

bool SuggestionCall::mayHold(std::size_t index, std::string_view profileFieldID) const
{
    // A known form's own machine name ("f1_05") names its box exactly, whatever it says.
    if (detail::knownRawFieldProfileFieldID(m_fields[index], m_formID) == profileFieldID) {
        return true;
    }
    const std::string& own = m_ownWords[index];
    const auto names = [&](std::string_view term) {
        return LabelWords::containsWordText(own, LabelWords::wordText(term));
    };
    // "Unit" alone is as often a military or business unit as a flat.
    const bool secondLine =
        !names("street") &&
        (names("address line 2") || names("address 2") || names("apartment") || names("apt") ||
         names("suite") || (names("unit") && (names("address") || names("number"))));
    if (secondLine != (profileFieldID == "address_line_2")) {
        return false;
    }
    const bool addressLine =
        profileFieldID == "address_line_1" || profileFieldID == "address_line_2";
    if (addressLine &&
        (names("email") || names("e mail") || names("phone") || names("telephone"))) {
        return false;
    }
    // The box's own words, not what it says in parentheses: a box for a date, a country, a
    // place of birth or an area code takes no street, number or town of the profile.
    // "E-mail address. Line 2 of 2." continues a value another box begins.
    static const Regex continuation(R"(\bline\s+[2-9]\s+of\s+[2-9]\b)", Regex::caseInsensitive);
    if (continuation.search(m_fields[index].displayName)) {
        return false;
    }
    const auto label = labelWords(index);
    const auto says = [&](std::string_view word) {
        return std::find(label.begin(), label.end(), word) != label.end();
    };
    const bool dateField = profileFieldID == "date" || profileFieldID == "date_of_birth" ||
                           profileFieldID == "start_date";
    if (says("date") && !dateField) {
        return false;
    }
    const bool place = addressLine || profileFieldID == "city" || profileFieldID == "state" ||
                       profileFieldID == "zip";
    if (says("country") && profileFieldID != "country" && profileFieldID != "state") {
        return false;
    }
    // A place of birth is no address, also where only the machine name says so
    // ("stateatbirth", "CityTownOfBirth").
    const bool birthName = Text::lowercased(m_leaves[index]).find("birth") != std::string::npos;
    if ((says("birth") || birthName) && (place || profileFieldID == "country")) {
        return false;
    }
    // "Any different date of birth", "if different from above": the box wants another value
    // than the profile's own, unless the value differs by nature (a business's name).
    if (says("different") && profileFieldID != "business_name" && profileFieldID != "dba_name") {
        return false;
    }
    if (profileFieldID == "phone" && label.size() >= 2 && label.back() == "code" &&
        label[label.size() - 2] == "area") {
        return false;
    }
    // A USCIS online account number is another number than the A-Number.
    if (profileFieldID == "alien_number" && names("online account")) {
        return false;
    }
    // "Social Security" alone names the agency or its card; the number is what a box holds.
    if (profileFieldID == "ssn" && !names("ssn") && !names("social security number") &&
        !names("social security no")) {
        return false;
    }
    if (profileFieldID == "date") {
        // A bare "Date" is the signing date only where its row or line names a signature; under
        // "Trade Date" it is another date.
        const auto bare = bareDate(index);
        if (bare != BoxLabel::BareDate::notBare) {
            return bare != BoxLabel::BareDate::otherDate;
        }
        auto dateWords = label;
        std::erase_if(dateWords, [](const std::string& word) {
            return word == "mm" || word == "dd" || word == "yy" || word == "yyyy";
        });
        const bool dateAlone = dateWords.size() == 1 && dateWords.front() == "date";
        return dateAlone || names("signed") || names("signature") || names("sign") ||
               names("today") || names("todays") || names("today s");
    }
    if (profileFieldID == "date_of_birth") {
        return names("birth");
    }
    if (profileFieldID == "passport_number") {
        return !names("card");
    }
    return true;
}

bool SuggestionCall::labelNamesWhole(std::size_t index,
                                     const ProfileFieldDefinition& definition) const
{
    std::set<std::string, std::less<>> known;
    const auto addWords = [&](std::string_view text) {
        for (auto& word : LabelWords::words(text)) {
            known.insert(std::move(word));
        }
    };
    for (const auto& keyword : templateKeywordWords(m_formID, definition.id)) {
        addWords(keyword);
    }
    for (const auto& alias : m_aliasWords.at(&definition)) {
        addWords(alias);
    }
    addWords(definition.id);
    // The label names the value only through one of these: "Number" alone names nothing.
    const std::set<std::string, std::less<>> naming = known;
    // Words that point at a box without naming anything: "Section 1., Enter City or Town."
    // and "Telephone number" name the city and the telephone whole; "Must be 9 digits; no
    // dashes" only says how to write it.
    // Words that name the person the form is about, as the profile does: "Applicant's Last
    // Name", "Employee's first name", "Veteran's Social Security Number".
    known.insert({"section",   "part",       "line",     "item",       "enter",        "your",
                  "or",        "if",         "any",      "see",        "instructions", "number",
                  "no",        "mm",         "dd",       "yy",         "yyyy",         "mmddyyyy",
                  "applicant", "applicants", "employee", "taxpayer",   "my",           "legal",
                  "current",   "present",    "please",   "print",      "and",          "of",
                  "must",      "be",         "dashes",   "applicable", "veteran",      "veterans",
                  "member",    "service",    "today",    "todays",     "different",    "while",
                  "serving",   "primary"});
    // A box of a split number names its part: "SSN first 3 digits", "ZIP Code - First 5 digits".
    if (definition.id == "ssn" || definition.id == "ein" || definition.id == "itin" ||
        definition.id == "sin" || definition.id == "zip") {
        known.insert({"first", "second", "third", "middle", "last", "digits", "digit", "two",
                      "three", "four", "five", "numbers", "previously", "assigned", "code"});
    }
    const auto label = labelWords(index);
    const auto says = [&](std::string_view word) {
        return std::ranges::find(label, word) != label.end();
    };
    // "Street Address, Apt. No., PO Box, Rural Route No." is one line of the mailing address.
    if (definition.id == "address_line_1" && says("street")) {
        known.insert({"mailing", "apartment", "apt", "po", "box", "rural", "route", "street"});
    }
    // "Email Address", "E-mail address".
    if (definition.id == "email") {
        known.insert("address");
    }
    // "State/Foreign Country": a state, or a country for an address abroad.
    if (definition.id == "state") {
        known.insert({"foreign", "country", "territory"});
    }
    return !label.empty() &&
           std::ranges::any_of(label, [&](const auto& word) { return naming.contains(word); }) &&
           std::all_of(label.begin(), label.end(),
                       [&](const auto& word) { return known.contains(word); });
}

std::optional<Confidence>
SuggestionCall::printedLabelNames(std::size_t index, const ProfileFieldDefinition& definition) const
{
    const auto context = m_contexts.find(m_fields[index].id);
    if (context == m_contexts.end() || context->second.printedLabel.empty()) {
        return std::nullopt;
    }
    const std::string& printed = context->second.printedLabel;
    if (BoxLabel::continuesAnotherLine(printed) ||
        LabelWords::namesAnotherPerson(LabelWords::wordText(printed))) {
        return std::nullopt;
    }
    const auto naming = LabelWords::printedLineNames(printed, m_aliasWords.at(&definition));
    if (!naming) {
        return std::nullopt;
    }
    return *naming == LabelWords::PrintedNaming::whole ? Confidence::high : Confidence::medium;
}

std::string_view SuggestionCall::parent(std::size_t index) const
{
    return parentPath(m_fields[index].fieldName, m_leaves[index]);
}

const ProfileFieldDefinition* SuggestionCall::contextDefinition(std::size_t index)
{
    auto& memo = m_contextDefinitions[index];
    if (!memo) {
        memo = findContextDefinition(index);
    }
    return *memo;
}

Reason SuggestionCall::reason(std::size_t index, const ProfileFieldDefinition& definition)
{
    const std::string& text = m_matchWords[index];
    const auto aliasFound = [&] {
        const auto& aliases = m_aliasWords.at(&definition);
        return std::any_of(aliases.begin(), aliases.end(), [&](const auto& alias) {
            return LabelWords::containsWordText(text, alias);
        });
    };
    if (m_isKnownForm && aliasFound()) {
        return Reason::knownFormRule;
    }
    if (templateID(index) == definition.id) {
        return Reason::knownFormRule;
    }
    std::string spaced = definition.id;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    if (LabelWords::containsWordText(text, LabelWords::wordText(spaced))) {
        return Reason::exactFieldName;
    }
    return aliasFound() ? Reason::alias : Reason::valueAvailable;
}

FormAssistantSuggestion SuggestionCall::suggestion(std::size_t index,
                                                   const ProfileFieldDefinition& definition,
                                                   Confidence confidence, Reason reason,
                                                   double score) const
{
    const PDFFormField& field = m_fields[index];
    return {field.id,
            field.displayName,
            definition.id,
            definition.label,
            confidence,
            reason,
            score,
            hasValue(definition.id),
            definition.isSensitive()};
}

std::vector<std::string> SuggestionCall::labelWords(std::size_t index) const
{
    const PDFFormField& field = m_fields[index];
    std::string label;
    int depth = 0;
    // A tooltip such as "undefined" names nothing; the box's own name may, read as words.
    const std::string source = BoxLabel::ownLabel(field.displayName, field.fieldName);
    std::string_view item = lastItemOf(source);
    // "City, town, or post office. If you have a foreign address, also complete spaces below.":
    // a sentence of instructions after the label names no value of the box.
    for (const std::string_view instruction :
         {". If ", ". See ", ". Also ", ". Do not ", ". For "}) {
        if (const auto at = item.find(instruction); at != std::string_view::npos) {
            item = item.substr(0, at);
        }
    }
    for (const char c : item) {
        depth += c == '(' ? 1 : 0;
        if (depth == 0) {
            label += c;
        }
        depth -= (c == ')' && depth > 0) ? 1 : 0;
    }
    auto words = LabelWords::words(label);
    BoxLabel::dropWhereShown(words);
    std::erase_if(words, [](const std::string& word) {
        const bool digitLed = !word.empty() && word.front() >= '0' && word.front() <= '9';
        return word.size() == 1 || (digitLed && word.size() <= 3);
    });
    // "Address City", "MailingAddress_State": a part of the address named after the word is
    // what the box takes.
    static const std::set<std::string, std::less<>> addressParts{
        "city", "town", "state", "province", "zip", "postal", "country", "county"};
    for (std::size_t at = 0; at + 1 < words.size();) {
        if (words[at] == "address" && addressParts.contains(words[at + 1])) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            ++at;
        }
    }
    return words;
}

const ProfileFieldDefinition* SuggestionCall::findContextDefinition(std::size_t index) const
{
    // The page text speaks only for a box that has no real label of its own: it never makes a
    // "Birthday" box a name.
    if (m_contexts.empty() || !genericFieldName().search(m_matchTexts[index]) ||
        LabelWords::isRealLabel(m_fields[index].displayName)) {
        return nullptr;
    }
    const auto context = m_contexts.find(m_fields[index].id);
    if (context == m_contexts.end()) {
        return nullptr;
    }
    // The line printed over or beside the box is its label: it names the value or nothing ("Tax
    // year" names no name, though "name" is printed elsewhere on the page).
    if (!context->second.printedLabel.empty()) {
        // The tail of another line's sentence ("following seven boxes.") names no value.
        if (BoxLabel::continuesAnotherLine(context->second.printedLabel)) {
            return nullptr;
        }
        auto words = LabelWords::words(context->second.printedLabel);
        BoxLabel::dropWhereShown(words);
        return mostSpecificDefinition(words);
    }
    // One pass over the text finds every alias of every profile field the walk visits, by
    // whole words; the earliest field in walk order with a hit wins.
    const std::string text = LabelWords::wordText(context->second.text);
    const ContextPattern* best = nullptr;
    const std::string_view view = text;
    for (std::size_t at = 0; at < view.size(); ++at) {
        const std::string_view rest = view.substr(at);
        if (!m_contextPrefixes.test(prefixKey(rest))) {
            continue;
        }
        for (const ContextPattern& pattern :
             m_contextPatterns[static_cast<unsigned char>(view[at])]) {
            if ((best == nullptr || pattern.rank < best->rank) &&
                rest.size() >= pattern.alias.size() &&
                (pattern.alias.size() < 2 || rest[1] == pattern.alias[1]) &&
                rest.starts_with(pattern.alias)) {
                best = &pattern;
            }
        }
        if (best != nullptr && best->rank == 0) {
            break;
        }
    }
    return best == nullptr ? nullptr : best->definition;
}

std::size_t SuggestionCall::prefixKey(std::string_view text)
{
    const auto first = static_cast<unsigned char>(text[0]);
    const auto second = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0u;
    return (std::size_t{first} << 8) | second;
}

} // namespace orvane::FormAssistantEngine::detail
