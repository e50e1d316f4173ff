#pragma once

// Internal to the form assistant: what one suggestion call knows about the form's fields, the
// schema and the value set, built once per call.

#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/assistant/FormAssistantSuggestion.h"
#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormField.h"
#include "core/profiles/FormProfile.h"
#include "core/semantics/BoxLabel.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::FormAssistantEngine::detail {

using Confidence = FormAssistantSuggestionConfidence;
using Reason = FormAssistantSuggestionReason;

// The display name and the field name, lower-cased, as one text.
std::string matchText(const PDFFormField& field);

// Whether the profile field is one of the name and address parts a combined box names together.
bool isCombinedLinePart(std::string_view profileFieldID);

class SuggestionCall {
  public:
    SuggestionCall(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
                   const std::optional<FormProfileValueSet>& valueSet,
                   std::span<const ProfileFieldDefinition> schema,
                   const std::map<std::string, PDFFieldContext>& contexts);

    const ProfileFieldDefinition* definition(std::string_view id) const;

    const std::map<std::string, PDFFieldContext>& contexts() const { return m_contexts; }

    bool hasValue(std::string_view profileFieldID) const;
    // The profile's value for the field; none when it holds none or a blank one.
    std::optional<std::string> value(std::string_view profileFieldID) const;

    // The field's own label decides first; only when it names nothing does the name its whole
    // group shares count, and then as a shared label (sharedTemplateID).
    const std::optional<std::string>& templateID(std::size_t index);

    // The mapper found a profile field in the field's own label.
    void markOwnLabelNamed(std::size_t index) { m_ownLabelNamed[index] = true; }

    bool sharedTemplateID(std::size_t index);

    // A combined box ("City, state, and ZIP code", "Requester's name and address") names two or
    // more of the name and address parts: none of them alone is its value.
    bool isCombinedLine(std::size_t index) const;

    // The field's label, its name or the heading of its part of the page names someone other
    // than the person the profile describes, or its part gives its boxes to the person of a part
    // that does ("for the person named in Part 3").
    bool namesAnotherPerson(std::size_t index) const;

    // What is printed and named about the box, for the label reader.
    BoxLabel::Texts texts(std::size_t index) const;

    // Which date a box asking for a bare date is (see BoxLabel::bareDate).
    BoxLabel::BareDate bareDate(std::size_t index) const;

    // The box's own label is a real one: not "undefined", "Field 12" or a bare machine name.
    bool hasRealOwnLabel(std::size_t index) const;

    // Whether the profile's value fits the box: one of a list's options, a date in the layout
    // the label or the keystroke script states. A box without such a statement takes any text.
    bool fitsBox(std::size_t index, std::string_view profileFieldID) const;

    // The words of the box's own label (see labelWords).
    std::vector<std::string> ownLabelWords(std::size_t index) const { return labelWords(index); }

    // The label or the keystroke script states a date layout for the box.
    bool statesDateLayout(std::size_t index) const;

    // The profile field the box's own label names most specifically ("First Name" a first name,
    // "ZIP" a ZIP code); none where it names none.
    const ProfileFieldDefinition* askedDefinition(std::size_t index) const;

    // Whether the field's own label leaves room for the profile field: a box of the second
    // address line, another date than the one held, or a passport card takes nothing else.
    bool mayHold(std::size_t index, std::string_view profileFieldID) const;

    // Whether the field's own label is nothing but the profile field's name: every word of it
    // (numbering such as "2", "b" or "1a" aside) belongs to a keyword or alias of that field.
    bool labelNamesWhole(std::size_t index, const ProfileFieldDefinition& definition) const;

    // How surely the line printed over or before the box names the profile field: high when
    // it is nothing but the field's name ("Social security number"), medium when it holds the
    // name among other words, none when it does not name the field.
    std::optional<Confidence> printedLabelNames(std::size_t index,
                                                const ProfileFieldDefinition& definition) const;

    // The label that names this field: its own, or none when only its group's name does.
    bool isGrouped(std::size_t index) const { return m_ownWords[index] != m_matchWords[index]; }
    const std::string& leaf(std::size_t index) const { return m_leaves[index]; }
    std::string_view parent(std::size_t index) const;

    const ProfileFieldDefinition* contextDefinition(std::size_t index);

    Reason reason(std::size_t index, const ProfileFieldDefinition& definition);

    FormAssistantSuggestion suggestion(std::size_t index, const ProfileFieldDefinition& definition,
                                       Confidence confidence, Reason reason, double score) const;

  private:
    // The words of the field's own label without its numbering ("2", "b", "1a") and without what
    // it says in parentheses ("Name (as shown on your income tax return)" is a name).
    std::vector<std::string> labelWords(std::size_t index) const;

    const ProfileFieldDefinition* findContextDefinition(std::size_t index) const;

    // The profile field the words name most specifically; none where they name none.
    const ProfileFieldDefinition*
    mostSpecificDefinition(const std::vector<std::string>& label) const;

    // The first two bytes of a text (a lone byte pairs with 0), so most places in the page text
    // are passed over with one bit test.
    static std::size_t prefixKey(std::string_view text);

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
    // The box lies in a part its form gives to another person (see namesAnotherPerson).
    std::vector<bool> m_inPartOfAnotherPerson;
    std::vector<std::optional<std::optional<std::string>>> m_templateIDs;
    std::vector<std::optional<const ProfileFieldDefinition*>> m_contextDefinitions;
    // By the alias's first byte.
    std::array<std::vector<ContextPattern>, 256> m_contextPatterns;
    std::bitset<65536> m_contextPrefixes;
};

} // namespace orvane::FormAssistantEngine::detail
