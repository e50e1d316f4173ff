#include "core/assistant/FormAssistantEngine.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/assistant/FormAssistantTemplateRules.h"
#include "core/assistant/detail/TemplateKeywords.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/KnownFormTemplateRegistry.h"
#include "core/validation/USGovernmentFormSupport.h"

namespace orvane::FormAssistantEngine {

namespace {

using Confidence = FormAssistantSuggestionConfidence;
using Reason = FormAssistantSuggestionReason;
using detail::templateKeywordWords;
using detail::templateProfileFieldID;

constexpr double ruleScore = 1.0;
constexpr double pageContextScore = 0.62;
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

std::string matchText(const PDFFormField& field)
{
    std::string text = field.displayName;
    text += ' ';
    text += field.fieldName;
    return lowercased(text);
}

// Everything one call needs about the schema and the value set, built once per call.
class Call {
  public:
    Call(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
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
        m_templateIDs.resize(fields.size());
        m_sharedTemplateIDs.resize(fields.size());
        m_ownLabelNamed.resize(fields.size());
        m_contextDefinitions.resize(fields.size());
    }

    const ProfileFieldDefinition* definition(std::string_view id) const
    {
        const auto found = m_definitions.find(id);
        return found == m_definitions.end() ? nullptr : found->second;
    }

    bool hasValue(std::string_view profileFieldID) const
    {
        if (!m_valueSet) {
            return false;
        }
        const auto found = m_valueSet->values.find(std::string(profileFieldID));
        return found != m_valueSet->values.end() && !found->second.empty();
    }

    // The field's own label decides first; only when it names nothing does the name its whole
    // group shares count, and then as a shared label (sharedTemplateID).
    const std::optional<std::string>& templateID(std::size_t index)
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

    // The mapper found a profile field in the field's own label.
    void markOwnLabelNamed(std::size_t index) { m_ownLabelNamed[index] = true; }

    bool sharedTemplateID(std::size_t index)
    {
        templateID(index);
        return m_sharedTemplateIDs[index];
    }

    // A combined box ("City, state, and ZIP code", "Requester's name and address") names two or
    // more of the name and address parts: none of them alone is its value.
    bool isCombinedLine(std::size_t index) const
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

    // The field's label, its name or the heading of its part of the page names someone other
    // than the person the profile describes.
    bool namesAnotherPerson(std::size_t index) const
    {
        if (LabelWords::namesAnotherPerson(m_matchWords[index])) {
            return true;
        }
        const auto context = m_contexts.find(m_fields[index].id);
        return context != m_contexts.end() && !context->second.section.empty() &&
               LabelWords::namesAnotherPerson(LabelWords::wordText(context->second.section));
    }

    // Whether the field's own label leaves room for the profile field: a box of the second
    // address line, another date than the one held, or a passport card takes nothing else.
    bool mayHold(std::size_t index, std::string_view profileFieldID) const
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
        if (says("different") && profileFieldID != "business_name" &&
            profileFieldID != "dba_name") {
            return false;
        }
        if (profileFieldID == "phone" && label.size() >= 2 && label.back() == "code" &&
            label[label.size() - 2] == "area") {
            return false;
        }
        // "Social Security" alone names the agency or its card; the number is what a box holds.
        if (profileFieldID == "ssn" && !names("ssn") && !names("social security number") &&
            !names("social security no")) {
            return false;
        }
        if (profileFieldID == "date") {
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

    // Whether the field's own label is nothing but the profile field's name: every word of it
    // (numbering such as "2", "b" or "1a" aside) belongs to a keyword or alias of that field.
    bool labelNamesWhole(std::size_t index, const ProfileFieldDefinition& definition) const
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
        // Words that point at a box without naming anything: "Section 1., Enter City or Town."
        // and "Telephone number" name the city and the telephone whole.
        known.insert({"section", "part", "line", "item", "enter", "your", "or", "if", "any", "see",
                      "instructions", "number", "no", "mm", "dd", "yy", "yyyy", "mmddyyyy"});
        const auto label = labelWords(index);
        return !label.empty() && std::all_of(label.begin(), label.end(), [&](const auto& word) {
            return known.contains(word);
        });
    }

    // How surely the line printed over or before the box names the profile field: high when
    // it is nothing but the field's name ("Social security number"), medium when it holds the
    // name among other words, none when it does not name the field.
    std::optional<Confidence> printedLabelNames(std::size_t index,
                                                const ProfileFieldDefinition& definition) const
    {
        const auto context = m_contexts.find(m_fields[index].id);
        if (context == m_contexts.end() || context->second.printedLabel.empty()) {
            return std::nullopt;
        }
        const std::string& printed = context->second.printedLabel;
        if (LabelWords::namesAnotherPerson(LabelWords::wordText(printed))) {
            return std::nullopt;
        }
        const auto naming = LabelWords::printedLineNames(printed, m_aliasWords.at(&definition));
        if (!naming) {
            return std::nullopt;
        }
        return *naming == LabelWords::PrintedNaming::whole ? Confidence::high : Confidence::medium;
    }

    // The label that names this field: its own, or none when only its group's name does.
    bool isGrouped(std::size_t index) const { return m_ownWords[index] != m_matchWords[index]; }
    const std::string& leaf(std::size_t index) const { return m_leaves[index]; }
    std::string_view parent(std::size_t index) const
    {
        return parentPath(m_fields[index].fieldName, m_leaves[index]);
    }

    const ProfileFieldDefinition* contextDefinition(std::size_t index)
    {
        auto& memo = m_contextDefinitions[index];
        if (!memo) {
            memo = findContextDefinition(index);
        }
        return *memo;
    }

    Reason reason(std::size_t index, const ProfileFieldDefinition& definition)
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

    FormAssistantSuggestion suggestion(std::size_t index, const ProfileFieldDefinition& definition,
                                       Confidence confidence, Reason reason, double score) const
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

  private:
    // The words of the field's own label without its numbering ("2", "b", "1a") and without what
    // it says in parentheses ("Name (as shown on your income tax return)" is a name).
    std::vector<std::string> labelWords(std::size_t index) const
    {
        const PDFFormField& field = m_fields[index];
        std::string label;
        int depth = 0;
        for (const char c : field.displayName.empty() ? field.fieldName : field.displayName) {
            depth += c == '(' ? 1 : 0;
            if (depth == 0) {
                label += c;
            }
            depth -= (c == ')' && depth > 0) ? 1 : 0;
        }
        auto words = LabelWords::words(label);
        std::erase_if(words, [](const std::string& word) {
            const bool digitLed = !word.empty() && word.front() >= '0' && word.front() <= '9';
            return word.size() == 1 || (digitLed && word.size() <= 3);
        });
        return words;
    }

    const ProfileFieldDefinition* findContextDefinition(std::size_t index) const
    {
        if (m_contexts.empty() || !genericFieldName().search(m_matchTexts[index])) {
            return nullptr;
        }
        const auto context = m_contexts.find(m_fields[index].id);
        if (context == m_contexts.end()) {
            return nullptr;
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

    // The first two bytes of a text (a lone byte pairs with 0), so most places in the page text
    // are passed over with one bit test.
    static std::size_t prefixKey(std::string_view text)
    {
        const auto first = static_cast<unsigned char>(text[0]);
        const auto second = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0u;
        return (std::size_t{first} << 8) | second;
    }

    struct ContextPattern {
        std::string_view alias;
        std::size_t rank; // place of its profile field in the walk order
        const ProfileFieldDefinition* definition;
    };

    std::span<const PDFFormField> m_fields;
    const std::optional<std::string>& m_formID;
    const std::optional<FormProfileValueSet>& m_valueSet;
    std::span<const ProfileFieldDefinition> m_schema;
    const std::map<std::string, PDFFieldContext>& m_contexts;
    std::unordered_map<std::string_view, const ProfileFieldDefinition*> m_definitions;
    // Aliases as word texts.
    std::unordered_map<const ProfileFieldDefinition*, std::vector<std::string>> m_aliasWords;
    bool m_isKnownForm = false;
    std::vector<std::string> m_matchTexts;
    std::vector<std::string> m_matchWords;
    std::vector<std::string> m_leaves;
    std::vector<std::string> m_ownWords;
    std::vector<bool> m_sharedTemplateIDs;
    std::vector<bool> m_ownLabelNamed;
    std::vector<std::optional<std::optional<std::string>>> m_templateIDs;
    std::vector<std::optional<const ProfileFieldDefinition*>> m_contextDefinitions;
    // By the alias's first byte.
    std::array<std::vector<ContextPattern>, 256> m_contextPatterns;
    std::bitset<65536> m_contextPrefixes;
};

} // namespace

Confidence suggestionConfidence(double score, Reason reason, bool hasProfileValue)
{
    if (!hasProfileValue) {
        return Confidence::low;
    }
    switch (reason) {
    case Reason::exactFieldName:
    case Reason::knownFormRule:
        return Confidence::high;
    case Reason::alias:
        return score >= highAliasScore ? Confidence::high : Confidence::medium;
    case Reason::pageContext:
        return Confidence::medium;
    case Reason::valueAvailable:
        break;
    }
    return Confidence::low;
}

namespace {

using FieldIDs = std::set<std::string, std::less<>>;

FieldIDs coveredBy(const std::vector<FormAssistantSuggestion>& list)
{
    FieldIDs ids;
    for (const auto& suggestion : list) {
        ids.insert(suggestion.fieldID);
    }
    return ids;
}

} // namespace

std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  const std::optional<std::string>& formID)
{
    return templateProfileFieldID(field, LabelWords::wordText(matchText(field)), formID);
}

std::vector<FormAssistantSuggestion>
suggestProfileFills(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                    const std::optional<FormProfileValueSet>& profileValueSet,
                    std::span<const ProfileFieldDefinition> schema,
                    const std::map<std::string, PDFFieldContext>& fieldContexts,
                    const std::map<std::string, std::string>& confirmedProfileMappings)
{
    Call call(fields, formID, profileValueSet, schema, fieldContexts);
    std::unordered_map<std::string_view, std::size_t> firstIndex;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        firstIndex.emplace(fields[index].id, index);
    }
    const auto ruleConfidence = [&](const ProfileFieldDefinition& definition,
                                    Confidence withoutValue) {
        return call.hasValue(definition.id) ? Confidence::high : withoutValue;
    };

    std::vector<FormAssistantSuggestion> confirmed;
    for (const auto& [fieldID, profileFieldID] : confirmedProfileMappings) {
        const auto index = firstIndex.find(fieldID);
        const auto* definition = call.definition(profileFieldID);
        if (index == firstIndex.end() || definition == nullptr) {
            continue;
        }
        confirmed.push_back(call.suggestion(index->second, *definition,
                                            ruleConfidence(*definition, Confidence::low),
                                            Reason::knownFormRule, ruleScore));
    }
    const FieldIDs confirmedIDs = coveredBy(confirmed);

    // The mapper reads each field's own label first, then, for a field whose own label it does
    // not match, the whole name.
    std::vector<FieldSemanticMapper::FieldSemanticSubject> ownSubjects;
    ownSubjects.reserve(fields.size());
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const PDFFormField& field = fields[index];
        ownSubjects.push_back({field.id, field.displayName,
                               call.isGrouped(index) ? std::string_view(call.leaf(index))
                                                     : std::string_view(field.fieldName),
                               field.semanticKind});
    }
    const auto ownMatches = FieldSemanticMapper::suggestMappings(
        std::span<const FieldSemanticMapper::FieldSemanticSubject>(ownSubjects), schema);
    for (const auto& match : ownMatches) {
        if (const auto index = firstIndex.find(match.fieldID); index != firstIndex.end()) {
            call.markOwnLabelNamed(index->second);
        }
    }

    std::vector<FormAssistantSuggestion> fromTemplate;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const PDFFormField& field = fields[index];
        if (confirmedIDs.contains(field.id) || field.semanticProfileFieldID) {
            continue;
        }
        const auto& id = call.templateID(index);
        const auto* definition = id ? call.definition(*id) : nullptr;
        if (definition != nullptr) {
            fromTemplate.push_back(call.suggestion(index, *definition,
                                                   ruleConfidence(*definition, Confidence::low),
                                                   Reason::knownFormRule, ruleScore));
        }
    }
    const FieldIDs templateIDs = coveredBy(fromTemplate);

    // Suggestions made only from the name a whole group of fields shares.
    std::set<std::size_t> sharedLabel;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (templateIDs.contains(fields[index].id) && call.sharedTemplateID(index)) {
            sharedLabel.insert(index);
        }
    }

    std::vector<std::pair<FieldSemanticMatch, bool>> labelMatches; // match, from the group name
    {
        const auto byField = [](const std::vector<FieldSemanticMatch>& matches) {
            std::unordered_map<std::string_view, const FieldSemanticMatch*> found;
            for (const auto& match : matches) {
                found.emplace(match.fieldID, &match); // first wins
            }
            return found;
        };
        const auto wholeMatches = FieldSemanticMapper::suggestMappings(fields, schema);
        const auto own = byField(ownMatches);
        const auto whole = byField(wholeMatches);
        std::set<std::string_view> done;
        for (const auto& field : fields) {
            if (!done.insert(field.id).second) {
                continue;
            }
            if (const auto ownMatch = own.find(field.id); ownMatch != own.end()) {
                labelMatches.emplace_back(*ownMatch->second, false);
            } else if (const auto wholeMatch = whole.find(field.id); wholeMatch != whole.end()) {
                labelMatches.emplace_back(*wholeMatch->second, true);
            }
        }
    }

    std::vector<FormAssistantSuggestion> fromLabels;
    for (const auto& [match, fromGroupName] : labelMatches) {
        if (confirmedIDs.contains(match.fieldID) || templateIDs.contains(match.fieldID)) {
            continue;
        }
        const auto index = firstIndex.find(match.fieldID);
        const auto* matched = call.definition(match.profileFieldID);
        if (index == firstIndex.end() || matched == nullptr) {
            continue;
        }
        if (const auto* context = call.contextDefinition(index->second)) {
            fromLabels.push_back(
                call.suggestion(index->second, *context,
                                call.hasValue(context->id) ? Confidence::medium : Confidence::low,
                                Reason::pageContext, std::max(match.score, pageContextScore)));
            continue;
        }
        const ProfileFieldDefinition* proposed = matched;
        bool shared = fromGroupName;
        if (const auto& id = call.templateID(index->second)) {
            if (const auto* fromRules = call.definition(*id)) {
                proposed = fromRules;
                shared = call.sharedTemplateID(index->second);
            }
        }
        if (shared) {
            sharedLabel.insert(index->second);
        }
        const Reason reason = call.reason(index->second, *proposed);
        fromLabels.push_back(
            call.suggestion(index->second, *proposed,
                            suggestionConfidence(match.score, reason, call.hasValue(proposed->id)),
                            reason, match.score));
    }
    const FieldIDs labelIDs = coveredBy(fromLabels);

    std::vector<FormAssistantSuggestion> curated;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const PDFFormField& field = fields[index];
        if (confirmedIDs.contains(field.id) || !field.semanticProfileFieldID) {
            continue;
        }
        if (const auto* definition = call.definition(*field.semanticProfileFieldID)) {
            curated.push_back(call.suggestion(index, *definition,
                                              ruleConfidence(*definition, Confidence::medium),
                                              Reason::knownFormRule, ruleScore));
        }
    }
    const FieldIDs curatedIDs = coveredBy(curated);

    std::vector<FormAssistantSuggestion> fromPageText;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const PDFFormField& field = fields[index];
        if (confirmedIDs.contains(field.id) || templateIDs.contains(field.id) ||
            labelIDs.contains(field.id) || field.semanticProfileFieldID) {
            continue;
        }
        if (const auto* context = call.contextDefinition(index)) {
            fromPageText.push_back(call.suggestion(
                index, *context, call.hasValue(context->id) ? Confidence::medium : Confidence::low,
                Reason::pageContext, pageContextScore));
        }
    }

    std::vector<FormAssistantSuggestion> merged = std::move(confirmed);
    merged.insert(merged.end(), curated.begin(), curated.end());
    for (auto* list : {&fromTemplate, &fromLabels}) {
        for (auto& suggestion : *list) {
            if (!curatedIDs.contains(suggestion.fieldID)) {
                merged.push_back(std::move(suggestion));
            }
        }
    }
    merged.insert(merged.end(), fromPageText.begin(), fromPageText.end());
    // A name shared by a whole group of fields is no box's own label: it gives its profile field
    // to the group's first field at most, and never with high confidence.
    {
        std::set<std::pair<std::string_view, std::string_view>> given;
        std::set<std::size_t> dropped;
        for (const std::size_t index : sharedLabel) { // in field order
            const auto& field = fields[index];
            const auto suggestion = std::find_if(
                merged.begin(), merged.end(), [&](const auto& s) { return s.fieldID == field.id; });
            if (suggestion == merged.end() || curatedIDs.contains(field.id)) {
                continue;
            }
            if (!given.emplace(call.parent(index), suggestion->profileFieldID).second) {
                dropped.insert(index);
                continue;
            }
            suggestion->confidence = std::min(suggestion->confidence, Confidence::medium);
        }
        std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
            const auto index = firstIndex.find(suggestion.fieldID);
            return index != firstIndex.end() && dropped.contains(index->second) &&
                   !confirmedIDs.contains(suggestion.fieldID);
        });
    }
    for (auto& suggestion : merged) {
        const auto index = firstIndex.find(suggestion.fieldID);
        if (index != firstIndex.end() && !confirmedIDs.contains(suggestion.fieldID) &&
            !curatedIDs.contains(suggestion.fieldID) &&
            std::find(std::begin(combinedLineParts), std::end(combinedLineParts),
                      suggestion.profileFieldID) != std::end(combinedLineParts) &&
            call.isCombinedLine(index->second)) {
            suggestion.confidence = std::min(suggestion.confidence, Confidence::medium);
        }
    }
    // A keyword or an alias never gives a value to another person's box, nor to a box its label
    // keeps for something else; a support-table keyword is sure only where the box's own label is
    // nothing but that value's name (so is a known form's alias), and otherwise leaves the box
    // for review.
    {
        const auto chosenByUser = [&](const FormAssistantSuggestion& suggestion) {
            return confirmedIDs.contains(suggestion.fieldID) ||
                   curatedIDs.contains(suggestion.fieldID);
        };
        std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
            const auto index = firstIndex.find(suggestion.fieldID);
            return index != firstIndex.end() && !chosenByUser(suggestion) &&
                   (call.namesAnotherPerson(index->second) ||
                    !call.mayHold(index->second, suggestion.profileFieldID));
        });
        for (auto& suggestion : merged) {
            const auto index = firstIndex.find(suggestion.fieldID);
            if (index == firstIndex.end() || chosenByUser(suggestion) ||
                suggestion.confidence != Confidence::high ||
                suggestion.reason != Reason::knownFormRule) {
                continue;
            }
            // A known form's own machine name is no keyword: it names its box exactly.
            if (detail::knownRawFieldProfileFieldID(fields[index->second], formID) ==
                suggestion.profileFieldID) {
                continue;
            }
            const auto* definition = call.definition(suggestion.profileFieldID);
            if (definition != nullptr && !call.labelNamesWhole(index->second, *definition)) {
                suggestion.confidence = Confidence::medium;
            }
        }
    }
    // An SSN or EIN split over boxes side by side: the box best suggested for the number brings
    // the rest of its run, whatever their own labels say (often nothing, or "Last 4 digits").
    // A run one of whose boxes names another person ("Mother's Social Security Number", then
    // "Second 2 digits", "Last 4 digits") is that person's whole.
    for (const auto& split : ProfileIdentifierSegments::splitsByLayout(fields)) {
        const auto inSplit = [&](const FormAssistantSuggestion& suggestion) {
            return std::ranges::any_of(
                split.boxes, [&](std::size_t i) { return fields[i].id == suggestion.fieldID; });
        };
        if (std::ranges::any_of(split.boxes,
                                [&](std::size_t i) { return call.namesAnotherPerson(i); })) {
            std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
                return inSplit(suggestion) && !confirmedIDs.contains(suggestion.fieldID) &&
                       !curatedIDs.contains(suggestion.fieldID);
            });
            continue;
        }
        std::optional<FormAssistantSuggestion> lead;
        for (const auto& suggestion : merged) {
            if (suggestion.profileFieldID == split.profileFieldID && inSplit(suggestion) &&
                (!lead || suggestion.confidence > lead->confidence)) {
                lead = suggestion;
            }
        }
        const auto* definition = call.definition(split.profileFieldID);
        if (definition == nullptr) {
            continue;
        }
        // Boxes whose labels name nothing ("Field 11") are named by the line printed over them.
        if (!lead) {
            for (const std::size_t i : split.boxes) {
                if (confirmedIDs.contains(fields[i].id) || curatedIDs.contains(fields[i].id)) {
                    continue;
                }
                if (const auto named = call.printedLabelNames(i, *definition)) {
                    const Confidence confidence =
                        call.hasValue(definition->id) ? *named : Confidence::low;
                    lead = call.suggestion(i, *definition, confidence, Reason::alias, ruleScore);
                    break;
                }
            }
        }
        if (!lead) {
            continue;
        }
        std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
            return inSplit(suggestion) && !confirmedIDs.contains(suggestion.fieldID);
        });
        for (const std::size_t i : split.boxes) {
            if (!confirmedIDs.contains(fields[i].id)) {
                merged.push_back(
                    call.suggestion(i, *definition, lead->confidence, lead->reason, lead->score));
            }
        }
    }
    // A W-9 takes one taxpayer identification number: the SSN, or the EIN where the profile's
    // business name goes on the form. The other number stays a suggestion for review.
    if (formID && *formID == "w9") {
        const auto sure = [&](std::string_view profileFieldID) {
            return std::any_of(merged.begin(), merged.end(), [&](const auto& suggestion) {
                return suggestion.profileFieldID == profileFieldID && suggestion.hasProfileValue &&
                       suggestion.confidence == Confidence::high;
            });
        };
        if (sure("ssn") && sure("ein")) {
            const std::string_view other = sure("business_name") ? "ssn" : "ein";
            for (auto& suggestion : merged) {
                if (suggestion.profileFieldID == other &&
                    !confirmedIDs.contains(suggestion.fieldID)) {
                    suggestion.confidence = std::min(suggestion.confidence, Confidence::medium);
                }
            }
        }
    }
    // A profile value is text: a check box, radio button, push button or signature never takes
    // one, whatever its label.
    std::erase_if(merged, [&](const FormAssistantSuggestion& suggestion) {
        const auto index = firstIndex.find(suggestion.fieldID);
        if (index == firstIndex.end()) {
            return false;
        }
        const auto& kind = fields[index->second].kind;
        return kind.isButtonLike() || kind.type == PDFFormField::Kind::Type::button ||
               kind.type == PDFFormField::Kind::Type::signature;
    });

    // Labels compared by scalar values after composition; each key is composed once.
    std::vector<std::pair<std::string, FormAssistantSuggestion>> keyed;
    keyed.reserve(merged.size());
    for (auto& suggestion : merged) {
        keyed.emplace_back(Text::nfc(suggestion.fieldLabel), std::move(suggestion));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.hasProfileValue != b.second.hasProfileValue) {
            return a.second.hasProfileValue;
        }
        if (a.second.confidence != b.second.confidence) {
            return a.second.confidence > b.second.confidence;
        }
        return a.first < b.first; // UTF-8 byte order is scalar-value order
    });
    std::vector<FormAssistantSuggestion> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) {
        sorted.push_back(std::move(entry.second));
    }
    return sorted;
}

std::vector<FormAssistantSuggestion>
executableProfileFills(std::span<const PDFFormField> fields,
                       const std::optional<std::string>& formID,
                       const FormProfileValueSet& profileValueSet, bool includeSensitive,
                       std::span<const ProfileFieldDefinition> schema,
                       const std::map<std::string, PDFFieldContext>& fieldContexts,
                       const std::map<std::string, std::string>& confirmedProfileMappings)
{
    auto suggestions = suggestProfileFills(fields, formID, profileValueSet, schema, fieldContexts,
                                           confirmedProfileMappings);
    std::erase_if(suggestions, [&](const FormAssistantSuggestion& suggestion) {
        if (!suggestion.canAutoApply(includeSensitive)) {
            return true;
        }
        const auto value = profileValueSet.values.find(suggestion.profileFieldID);
        return value == profileValueSet.values.end() || Text::isBlank(value->second);
    });
    return suggestions;
}

std::map<std::string, std::string>
profileBindings(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                std::span<const ProfileFieldDefinition> schema,
                const std::map<std::string, PDFFieldContext>& fieldContexts,
                const std::map<std::string, std::string>& confirmedProfileMappings)
{
    // A value for every profile field, so confidence says only how well the field is named.
    FormProfileValueSet everyValue;
    for (const auto& definition : schema) {
        everyValue.values.emplace(definition.id, "x");
    }
    std::map<std::string, std::string> bindings;
    for (const auto& suggestion : suggestProfileFills(fields, formID, everyValue, schema,
                                                      fieldContexts, confirmedProfileMappings)) {
        if (suggestion.confidence == Confidence::high) {
            bindings.emplace(suggestion.fieldID, suggestion.profileFieldID);
        }
    }
    return bindings;
}

FormAssistantReport makeReport(std::span<const PDFFormField> fields,
                               const std::optional<std::string>& formID,
                               std::span<const ValidationIssue> validationIssues,
                               const std::optional<FormProfileValueSet>& profileValueSet,
                               FormExportMode exportMode, bool hasDocument,
                               const std::optional<PDFFormDiagnosticReport>& pdfDiagnostic,
                               const std::map<std::string, PDFFieldContext>& fieldContexts,
                               const std::map<std::string, std::string>& confirmedProfileMappings)
{
    FormAssistantReport report;
    report.formID = formID;
    report.suggestions =
        suggestProfileFills(fields, formID, profileValueSet, ProfileFieldSchema::defaultFields(),
                            fieldContexts, confirmedProfileMappings);
    report.exportWarnings = FormExportReviewEngine::review(hasDocument, fields, validationIssues,
                                                           exportMode, std::nullopt);
    report.guidance = FormAssistantTemplateRules::guidance(formID);
    report.fieldCount = fields.size();
    for (const PDFFormField& field : fields) {
        if (field.semanticKind) {
            ++report.semanticFieldCount;
            switch (*field.semanticKind) {
            case CuratedFormSemanticKind::amount:
                ++report.amountFieldCount;
                break;
            case CuratedFormSemanticKind::box:
                ++report.boxFieldCount;
                break;
            case CuratedFormSemanticKind::lineItem:
                ++report.lineItemFieldCount;
                break;
            case CuratedFormSemanticKind::checkboxGroup:
                ++report.checkboxGroupFieldCount;
                break;
            default:
                break;
            }
        }
        if (field.isRequired) {
            ++report.requiredCount;
        }
        if (FieldFilling::isFilled(field)) {
            ++report.filledCount;
        }
    }
    report.validationIssueCount = validationIssues.size();
    for (const ValidationIssue& issue : validationIssues) {
        if (issue.severity == ValidationIssue::Severity::error) {
            ++report.validationErrorCount;
        } else if (issue.severity == ValidationIssue::Severity::warning) {
            ++report.validationWarningCount;
        }
    }
    report.pdfDiagnostic = pdfDiagnostic;
    return report;
}

} // namespace orvane::FormAssistantEngine
