#include "core/docx/DocxFormEngine.h"

#include <algorithm>

#include "core/common/Text.h"
#include "core/docx/detail/DocxMarkup.h"
#include "core/docx/detail/DocxSections.h"
#include "core/semantics/LabelWords.h"
#include "core/semantics/ProfileFieldSchema.h"

// Profile matching and filling of a Word form's fields.
namespace orvane::DocxFormEngine {

using namespace detail;

namespace {

bool isDateField(std::string_view profileFieldID)
{
    return profileFieldID == "date" || profileFieldID.starts_with("date_") ||
           profileFieldID.ends_with("_date");
}

// The list item a profile value names (its text, case and outer spaces aside), as the control
// shows it.
std::optional<std::string> matchingListItem(const std::vector<std::string>& items,
                                            std::string_view value)
{
    const std::string wanted = Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(value));
    for (const std::string& item : items) {
        if (Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(item)) == wanted) {
            return item;
        }
    }
    return std::nullopt;
}

// Aliases that on a Word form name more than the profile value: a "Region" is a sales region or
// a territory as often as a state, a "Unit" a business unit as often as a flat, an "Entity" a
// kind as often as a name. Such a label is not the value's own name, so it gets a proposal.
bool namesMoreThanTheValue(std::string_view normalizedAlias)
{
    return normalizedAlias == "region" || normalizedAlias == "unit" || normalizedAlias == "entity";
}

struct Definition {
    std::string id;
    std::string normalizedID;
    std::string normalizedLabel; // "ZIP Code" names the zip whole, as "zip" does
    std::vector<std::string> aliases;
    std::vector<std::string> aliasWords; // LabelWords word texts
    std::string idWords;
};

const std::vector<Definition>& definitions()
{
    static const std::vector<Definition> prepared = [] {
        std::vector<Definition> made;
        for (const ProfileFieldDefinition& definition : ProfileFieldSchema::defaultFields()) {
            Definition one{definition.id,
                           normalized(definition.id),
                           normalized(definition.label),
                           {},
                           {},
                           LabelWords::wordText(Text::replaceAll(definition.id, "_", " "))};
            for (const std::string& alias : definition.aliases) {
                one.aliases.push_back(normalized(alias));
                one.aliasWords.push_back(LabelWords::wordText(alias));
            }
            made.push_back(std::move(one));
        }
        return made;
    }();
    return prepared;
}

// What a label names: a profile field, and whether the label names it whole (it is the field's
// id or one of its aliases) or only among other words ("Trading name", "Item name").
struct Match {
    std::string profileFieldID;
    bool isWhole = false;
};

// `section`: the headings the place stands under (an "Emergency contact" heading makes its
// "Name" the contact's).
std::optional<Match> profileMatch(const DocxFormField& field, std::string_view section)
{
    if (field.kind == DocxFormFieldKind::contentControlCheckbox) {
        return std::nullopt; // no profile field holds a truth value, and a box takes no text
    }
    const std::string key = normalized(field.displayName);
    const std::string words = LabelWords::wordText(field.displayName);
    // Another party's place ("Spouse's name", "Name of employer") is never the user's.
    if (words.empty() || LabelWords::namesAnotherPerson(words) ||
        (!section.empty() && LabelWords::namesAnotherPerson(LabelWords::wordText(section)))) {
        return std::nullopt;
    }
    static const std::string dateWord = LabelWords::wordText("date");
    static const std::string datedWord = LabelWords::wordText("dated");
    // A label naming a date ("Signature date") takes a date, not the other thing it names.
    const bool namesDate = LabelWords::findWordText(words, dateWord).has_value() ||
                           LabelWords::findWordText(words, datedWord).has_value();
    // A partial match is one of whole words, as on the PDF road: "name" is not in "CityName",
    // nor "vin" in "province". A label of several words held whole in a longer term covers all
    // of it ("Zip" aside: a one-word label such as "Code", "Post" or "Status" names too little to
    // stand for "zip code", "postal code" or "residency status").
    const bool isOneWord = LabelWords::words(field.displayName).size() == 1;
    const auto wholeLabel = LabelWords::findWordText(words, words);
    const auto relatedHit = [&](const std::string& term) -> std::optional<LabelWords::TermHit> {
        if (const auto hit = LabelWords::findWordText(words, term)) {
            return hit;
        }
        return !isOneWord && LabelWords::containsWordText(term, words) ? wholeLabel : std::nullopt;
    };
    double bestScore = 0;
    bool bestIsWhole = false;
    LabelWords::TermHit bestHit;
    const Definition* best = nullptr;
    for (const Definition& definition : definitions()) {
        if (namesDate && !isDateField(definition.id)) {
            continue;
        }
        double score = 0;
        bool isWhole = false;
        LabelWords::TermHit hit = wholeLabel.value_or(LabelWords::TermHit{});
        if (!key.empty() && definition.normalizedID == key) {
            score = 1.0;
            isWhole = true;
        } else if (!key.empty() && (definition.normalizedLabel == key ||
                                    std::find(definition.aliases.begin(), definition.aliases.end(),
                                              key) != definition.aliases.end())) {
            score = 0.95;
            isWhole = !namesMoreThanTheValue(key);
        } else {
            std::optional<LabelWords::TermHit> related;
            for (const std::string& alias : definition.aliasWords) {
                const auto aliasHit = relatedHit(alias);
                if (aliasHit && (!related || LabelWords::isMoreSpecific(*aliasHit, *related))) {
                    related = aliasHit;
                }
            }
            if (related) {
                score = 0.78;
                const auto idHit = LabelWords::findWordText(words, definition.idWords);
                hit = idHit && LabelWords::isMoreSpecific(*idHit, *related) ? *idHit : *related;
            }
        }
        // Among equal scores the more specific match wins (as on the PDF road), then the
        // earlier definition.
        if (score > bestScore ||
            (score > 0 && score == bestScore && LabelWords::isMoreSpecific(hit, bestHit))) {
            bestScore = score;
            bestIsWhole = isWhole;
            bestHit = hit;
            best = &definition;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return Match{best->id, bestIsWhole};
}

// The value a place takes from a profile value, in its own kind: a drop-down only one of its
// own items, a date control a date in its own format.
std::optional<std::string>
valueForPlace(const DocxFormField& field, const std::string& value,
              const std::map<std::string, std::vector<std::string>>& items,
              const std::map<std::string, std::string>& dateControls)
{
    if (value.empty()) {
        return std::nullopt;
    }
    if (field.kind == DocxFormFieldKind::contentControlDate) {
        const auto control = dateControls.find(field.id);
        if (control != dateControls.end()) {
            return dateInControlFormat(control->second, value).value_or(value);
        }
    }
    if (field.kind != DocxFormFieldKind::contentControlDropdown) {
        return value;
    }
    const auto own = items.find(field.id);
    return own == items.end() ? std::nullopt : matchingListItem(own->second, value);
}

std::map<std::string, std::string> dateControlsOf(const DocxFormTemplate& docxTemplate)
{
    std::map<std::string, std::string> controls;
    for (const auto& [id, anchor] : docxTemplate.anchors) {
        if (anchor.fieldKind == DocxFormFieldKind::contentControlDate &&
            anchor.kind == DocxFieldAnchor::Kind::contentControl) {
            controls[id] = anchor.original;
        }
    }
    return controls;
}

std::map<std::string, std::vector<std::string>> listItemsOf(const DocxFormTemplate& docxTemplate)
{
    std::map<std::string, std::vector<std::string>> items;
    for (const auto& [id, anchor] : docxTemplate.anchors) {
        if (anchor.fieldKind == DocxFormFieldKind::contentControlDropdown &&
            anchor.kind == DocxFieldAnchor::Kind::contentControl) {
            items[id] = listItems(anchor.original);
        }
    }
    return items;
}

std::map<std::string, std::string>
profileMappings(const std::vector<DocxFormField>& fields,
                const std::map<std::string, std::string>& sectionsByID)
{
    std::map<std::string, std::string> mappings;
    for (const DocxFormField& field : fields) {
        const auto section = sectionsByID.find(field.id);
        if (auto match = profileMatch(field, section == sectionsByID.end() ? std::string_view{}
                                                                           : section->second)) {
            mappings[field.id] = std::move(match->profileFieldID);
        }
    }
    return mappings;
}

DocxProfileFill profileFill(const std::vector<DocxFormField>& fields,
                            const FormProfileValueSet& profile,
                            const std::map<std::string, std::vector<std::string>>& listItemsByID,
                            const std::map<std::string, std::string>& sectionsByID,
                            const std::map<std::string, std::string>& dateControls)
{
    DocxProfileFill fill;
    fill.fields.reserve(fields.size());
    for (const DocxFormField& field : fields) {
        fill.fields.push_back(field);
        const auto section = sectionsByID.find(field.id);
        const auto match = profileMatch(field, section == sectionsByID.end() ? std::string_view{}
                                                                             : section->second);
        if (!match) {
            continue;
        }
        const auto value = profile.values.find(match->profileFieldID);
        if (value == profile.values.end()) {
            continue;
        }
        auto placed = valueForPlace(field, value->second, listItemsByID, dateControls);
        if (!placed || *placed == field.value) {
            continue;
        }
        // Written without asking only where the label names the value whole and the place is
        // empty; anywhere else the value is offered, never put over what is there.
        if (match->isWhole && Text::isBlank(field.value)) {
            fill.fields.back().value = std::move(*placed);
        } else {
            fill.proposals.push_back({field.id, match->profileFieldID, std::move(*placed)});
        }
    }
    return fill;
}

} // namespace

std::map<std::string, std::string> suggestProfileMappings(const std::vector<DocxFormField>& fields)
{
    return profileMappings(fields, {});
}

std::map<std::string, std::string> suggestProfileMappings(const DocxFormTemplate& docxTemplate,
                                                          const std::vector<DocxFormField>& fields)
{
    return profileMappings(fields,
                           sectionsByFieldID(docxTemplate.documentXML, docxTemplate.anchors));
}

DocxProfileFill profileFill(const std::vector<DocxFormField>& fields,
                            const FormProfileValueSet& profile,
                            const std::map<std::string, std::vector<std::string>>& listItemsByID)
{
    return profileFill(fields, profile, listItemsByID, {}, {});
}

DocxProfileFill profileFill(const DocxFormTemplate& docxTemplate,
                            const std::vector<DocxFormField>& fields,
                            const FormProfileValueSet& profile)
{
    return profileFill(fields, profile, listItemsOf(docxTemplate),
                       sectionsByFieldID(docxTemplate.documentXML, docxTemplate.anchors),
                       dateControlsOf(docxTemplate));
}

std::vector<DocxFormField> filledFields(const std::vector<DocxFormField>& fields,
                                        const FormProfileValueSet& profile)
{
    return profileFill(fields, profile, {}).fields;
}

std::vector<DocxFormField> filledFields(const DocxFormTemplate& docxTemplate,
                                        const std::vector<DocxFormField>& fields,
                                        const FormProfileValueSet& profile)
{
    return profileFill(docxTemplate, fields, profile).fields;
}

std::vector<DocxFormField>
filledFields(const std::vector<DocxFormField>& fields, const FormProfileValueSet& profile,
             const std::map<std::string, std::vector<std::string>>& listItemsByID)
{
    return profileFill(fields, profile, listItemsByID).fields;
}

std::map<std::string, std::string> displayNamesByID(const std::vector<DocxFormField>& fields)
{
    std::map<std::string, int> counts;
    for (const DocxFormField& field : fields) {
        ++counts[normalized(field.displayName)];
    }
    std::map<std::string, int> seen;
    std::map<std::string, std::string> names;
    for (const DocxFormField& field : fields) {
        const std::string key = normalized(field.displayName);
        const int number = ++seen[key];
        names[field.id] =
            counts[key] > 1 ? field.displayName + " #" + std::to_string(number) : field.displayName;
    }
    return names;
}

} // namespace orvane::DocxFormEngine
