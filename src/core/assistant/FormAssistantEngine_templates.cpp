/*
 * Finds the profile field that a field of a known form stands for, and in the other direction
 * lists the label words that point at a profile field. The first lookup tries the raw field name,
 * then the support table's word hints, then the local keyword rows, and stops at the first hit;
 * the second gathers from both word sources. The local tables are built on first use and only read
 * afterwards, so both lookups share them without a lock.
 */
#include "core/assistant/detail/TemplateKeywords.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/documents/FieldNameLeaf.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/USGovernmentFormSupport.h"

namespace orvane::FormAssistantEngine::detail {

namespace {

// The views point at string literals, which last for the whole program, so the profileFieldID view
// copied into WordRow stays valid.
struct KeywordRow {
    std::string_view profileFieldID;
    std::vector<std::string_view> keywords;
};

using KeywordTable = std::vector<KeywordRow>;

// The forms without a row of the form-support table keep their own keyword tables here; rows are
// tried in order and the first row with any hit wins. A form with a support row is read from that
// row alone.
const std::map<std::string, KeywordTable, std::less<>>& keywordTables()
{
    // Row order settles overlaps. A "date of birth" label also holds the word "date", so the date
    // row has to stay below date_of_birth; placed above, it would claim birth dates.
    static const std::map<std::string, KeywordTable, std::less<>> tables{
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
    // The lambda converts each keyword once, when the static is initialised, and C++ lets one
    // thread do that while others wait. Lookups then compare ready word texts.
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

// For w4 the field's own name decides, without a look at its label: a leaf of "f1_05" gives ssn.
// Other forms, and w4 names outside the map, give nullopt, which sends templateProfileFieldID on
// to the label words.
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

// labelWords must already be in word-text form, because it is handed to the matchers as it stands.
// On td1, "family name" has no raw name to match; if no support hint takes it, the second keyword
// of the first row gives last_name.
std::optional<std::string> templateProfileFieldID(const PDFFormField& field,
                                                  std::string_view labelWords,
                                                  const std::optional<std::string>& formID)
{
    // A field without a semantic kind still goes on to the matching; a kind that is set and is not
    // profile ends the search here.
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

// Local rows come first and support hints after them, so for td1 and "state" the list starts with
// the word texts of "province" and "territory". An absent or unknown form, or a profile field
// without keywords, gives an empty list.
std::vector<std::string> templateKeywordWords(const std::optional<std::string>& formID,
                                              std::string_view profileFieldID)
{
    std::vector<std::string> found;
    if (!formID) {
        return found;
    }
    // Compares word texts, so a keyword found in both sources is kept once, at its first position.
    const auto add = [&found](std::string keyword) {
        if (std::find(found.begin(), found.end(), keyword) == found.end()) {
            found.push_back(std::move(keyword));
        }
    };
    if (const auto table = keywordWordTables().find(*formID); table != keywordWordTables().end()) {
        for (const WordRow& row : table->second) {
            if (row.profileFieldID == profileFieldID) {
                for (const auto& keyword : row.keywords) {
                    add(keyword);
                }
            }
        }
    }
    if (const auto row = USGovernmentFormSupport::definition(formID)) {
        for (const auto& hint : row->profileHints) {
            if (hint.profileFieldID == profileFieldID) {
                for (const auto& keyword : hint.keywords) {
                    add(LabelWords::wordText(keyword));
                }
            }
        }
    }
    return found;
}

} // namespace orvane::FormAssistantEngine::detail
