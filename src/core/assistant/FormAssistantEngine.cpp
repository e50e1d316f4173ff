#include "core/assistant/FormAssistantEngine.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/assistant/FormAssistantTemplateRules.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/validation/KnownFormTemplateRegistry.h"
#include "core/validation/USGovernmentFormSupport.h"

namespace orvane::FormAssistantEngine {

namespace {

using Confidence = FormAssistantSuggestionConfidence;
using Reason = FormAssistantSuggestionReason;

constexpr double ruleScore = 1.0;
constexpr double pageContextScore = 0.62;
constexpr double highAliasScore = 0.85;

struct KeywordRow {
    std::string_view profileFieldID;
    std::vector<std::string_view> keywords;
};

using KeywordTable = std::vector<KeywordRow>;

// The forms with their own keyword tables; rows are tried in order and the first row with any
// hit wins.
const std::map<std::string, KeywordTable, std::less<>>& keywordTables()
{
    static const std::map<std::string, KeywordTable, std::less<>> tables{
        {"w9",
         {{"full_name", {"name as shown", "individual name", "taxpayer name", "name"}},
          {"business_name", {"business name", "disregarded entity"}},
          {"entity_type", {"federal tax classification", "tax classification"}},
          {"ssn", {"social security", "ssn"}},
          {"ein", {"employer identification", "ein"}},
          {"address_line_1", {"address", "street"}},
          {"city", {"city"}},
          {"state", {"state"}},
          {"zip", {"zip", "postal"}},
          {"signature", {"signature"}},
          {"date", {"date"}}}},
        {"w4",
         {{"first_name", {"first name", "given name"}},
          {"last_name", {"last name", "family name", "surname"}},
          {"address_line_1", {"address"}},
          {"city", {"city"}},
          {"state", {"state"}},
          {"zip", {"zip", "postal"}},
          {"ssn", {"social security", "ssn"}},
          {"filing_status", {"filing status", "single", "married", "head of household"}},
          {"signature", {"signature"}},
          {"date", {"date"}}}},
        {"i9",
         {{"last_name", {"last name", "family name"}},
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
          {"signature", {"signature"}},
          {"date", {"date"}}}},
        {"w8ben",
         {{"full_name", {"name of individual", "beneficial owner", "name"}},
          {"country", {"country of citizenship", "country"}},
          {"address_line_1", {"permanent residence address", "permanent address"}},
          {"city", {"city"}},
          {"country", {"country"}},
          {"ftin", {"foreign tax identifying", "foreign tin", "ftin"}},
          {"tax_residency", {"treaty", "resident of"}},
          {"signature", {"signature"}},
          {"date", {"date"}}}},
        {"td1",
         {{"last_name", {"last name", "family name"}},
          {"first_name", {"first name", "given name"}},
          {"date_of_birth", {"date of birth", "birth date"}},
          {"sin", {"social insurance", "sin"}},
          {"address_line_1", {"address"}},
          {"city", {"city"}},
          {"state", {"province", "territory"}},
          {"zip", {"postal code"}},
          {"signature", {"signature"}},
          {"date", {"date"}}}},
    };
    return tables;
}

// The profile fields the page text near a generically named field may reveal, in search order.
constexpr std::string_view contextSearchOrder[] = {
    "full_name", "first_name", "last_name", "address_line_1", "city", "state", "zip",
    "phone",     "email",      "date",      "signature",      "ssn",  "ein",
};

const Regex& genericFieldName()
{
    static const Regex pattern(R"((^|\W)(f\d+_\d+|field|text)\b)");
    return pattern;
}

// Plain substring search; an empty keyword is never found.
bool contains(std::string_view text, std::string_view keyword)
{
    return !keyword.empty() && text.find(keyword) != std::string_view::npos;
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

std::string matchText(const PDFFormField& field)
{
    std::string text = field.displayName;
    text += ' ';
    text += field.fieldName;
    return lowercased(text);
}

std::optional<std::string> knownRawFieldProfileFieldID(const PDFFormField& field,
                                                       const std::optional<std::string>& formID)
{
    if (!formID || *formID != "w4") {
        return std::nullopt;
    }
    const std::string last = FieldNameLeaf::leafWithoutIndex(field.fieldName);
    static const std::map<std::string, std::string, std::less<>> rawNames{
        {"f1_01", "first_name"}, {"f1_02", "last_name"}, {"f1_03", "address_line_1"},
        {"f1_04", "city"},       {"f1_05", "ssn"},
    };
    if (const auto found = rawNames.find(last); found != rawNames.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  std::string_view lowered,
                                                  const std::optional<std::string>& formID)
{
    if (!formID ||
        (field.semanticKind && *field.semanticKind != CuratedFormSemanticKind::profile)) {
        return std::nullopt;
    }
    if (auto raw = knownRawFieldProfileFieldID(field, formID)) {
        return raw;
    }
    if (auto hinted = USGovernmentFormSupport::profileFieldID(lowered, formID)) {
        return hinted;
    }
    const auto table = keywordTables().find(*formID);
    if (table == keywordTables().end()) {
        return std::nullopt;
    }
    for (const KeywordRow& row : table->second) {
        for (const auto keyword : row.keywords) {
            if (contains(lowered, keyword)) {
                return std::string(row.profileFieldID);
            }
        }
    }
    return std::nullopt;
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
            auto& aliases = m_loweredAliases[&definition];
            for (const auto& alias : definition.aliases) {
                aliases.push_back(lowercased(alias));
            }
        }
        for (std::size_t rank = 0; rank < std::size(contextSearchOrder); ++rank) {
            const auto found = std::find_if(schema.begin(), schema.end(), [&](const auto& d) {
                return d.id == contextSearchOrder[rank];
            });
            if (found == schema.end()) {
                continue;
            }
            for (const auto& alias : m_loweredAliases.at(&*found)) {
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
        for (const auto& field : fields) {
            m_matchTexts.push_back(matchText(field));
        }
        m_templateIDs.resize(fields.size());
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

    const std::optional<std::string>& templateID(std::size_t index)
    {
        auto& memo = m_templateIDs[index];
        if (!memo) {
            memo = templateProfileFieldID(m_fields[index], m_matchTexts[index], m_formID);
        }
        return *memo;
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
        const std::string& text = m_matchTexts[index];
        const auto aliasFound = [&] {
            const auto& aliases = m_loweredAliases.at(&definition);
            return std::any_of(aliases.begin(), aliases.end(),
                               [&](const auto& alias) { return contains(text, alias); });
        };
        if (m_isKnownForm && aliasFound()) {
            return Reason::knownFormRule;
        }
        if (templateID(index) == definition.id) {
            return Reason::knownFormRule;
        }
        std::string spaced = definition.id;
        std::replace(spaced.begin(), spaced.end(), '_', ' ');
        if (contains(text, spaced)) {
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
    const ProfileFieldDefinition* findContextDefinition(std::size_t index) const
    {
        if (m_contexts.empty() || !genericFieldName().search(m_matchTexts[index])) {
            return nullptr;
        }
        const auto context = m_contexts.find(m_fields[index].id);
        if (context == m_contexts.end()) {
            return nullptr;
        }
        // One pass over the text finds every alias of every profile field the walk visits; the
        // earliest field in walk order with a hit wins.
        const std::string text = lowercased(context->second.text);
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
    std::unordered_map<const ProfileFieldDefinition*, std::vector<std::string>> m_loweredAliases;
    bool m_isKnownForm = false;
    std::vector<std::string> m_matchTexts;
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
    return templateProfileFieldID(field, matchText(field), formID);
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

    std::vector<FormAssistantSuggestion> fromLabels;
    for (const auto& match : FieldSemanticMapper::suggestMappings(fields, schema)) {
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
        if (const auto& id = call.templateID(index->second)) {
            if (const auto* fromRules = call.definition(*id)) {
                proposed = fromRules;
            }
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
