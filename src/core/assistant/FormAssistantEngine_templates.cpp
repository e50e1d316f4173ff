#include "core/assistant/detail/TemplateKeywords.h"

#include <map>
#include <vector>

#include "core/documents/FieldNameLeaf.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/USGovernmentFormSupport.h"

namespace orvane::FormAssistantEngine::detail {

namespace {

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

// A keyword table with its keywords as word texts, so a label names a keyword only by whole
// words ("state" is not found in "estate").
struct WordRow {
    std::string_view profileFieldID;
    std::vector<std::string> keywords;
};

const std::map<std::string, std::vector<WordRow>, std::less<>>& keywordWordTables()
{
    static const auto tables = [] {
        std::map<std::string, std::vector<WordRow>, std::less<>> made;
        for (const auto& [formID, table] : keywordTables()) {
            auto& rows = made[formID];
            for (const KeywordRow& row : table) {
                WordRow prepared{row.profileFieldID, {}};
                for (const auto keyword : row.keywords) {
                    prepared.keywords.push_back(LabelWords::wordText(keyword));
                }
                rows.push_back(std::move(prepared));
            }
        }
        return made;
    }();
    return tables;
}

} // namespace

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
                                                  std::string_view labelWords,
                                                  const std::optional<std::string>& formID)
{
    if (!formID ||
        (field.semanticKind && *field.semanticKind != CuratedFormSemanticKind::profile)) {
        return std::nullopt;
    }
    if (auto raw = knownRawFieldProfileFieldID(field, formID)) {
        return raw;
    }
    if (auto hinted = USGovernmentFormSupport::profileFieldIDForWords(labelWords, formID)) {
        return hinted;
    }
    const auto table = keywordWordTables().find(*formID);
    if (table == keywordWordTables().end()) {
        return std::nullopt;
    }
    for (const WordRow& row : table->second) {
        for (const auto& keyword : row.keywords) {
            if (LabelWords::containsWordText(labelWords, keyword)) {
                return std::string(row.profileFieldID);
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> templateKeywordWords(const std::optional<std::string>& formID,
                                              std::string_view profileFieldID)
{
    std::vector<std::string> found;
    if (!formID) {
        return found;
    }
    if (const auto table = keywordWordTables().find(*formID); table != keywordWordTables().end()) {
        for (const WordRow& row : table->second) {
            if (row.profileFieldID == profileFieldID) {
                found.insert(found.end(), row.keywords.begin(), row.keywords.end());
            }
        }
    }
    if (const auto row = USGovernmentFormSupport::definition(formID)) {
        for (const auto& hint : row->profileHints) {
            if (hint.profileFieldID == profileFieldID) {
                for (const auto& keyword : hint.keywords) {
                    found.push_back(LabelWords::wordText(keyword));
                }
            }
        }
    }
    return found;
}

} // namespace orvane::FormAssistantEngine::detail
