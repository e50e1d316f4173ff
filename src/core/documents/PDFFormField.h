#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/FilledValue.h"
#include "core/common/Geometry.h"
#include "core/common/Json.h"
#include "core/semantics/CuratedFormSemanticKind.h"

namespace orvane {

// One interactive widget of an open PDF. Identity is the id alone: two records with the same id
// are equal whatever else differs, and ids may repeat within one list (first wins for lookups).
struct PDFFormField {
    struct Kind {
        enum class Type { text, checkbox, radio, choice, button, signature, unknown };

        Type type = Type::text;
        std::string groupName;            // radio only: the group's field name
        std::vector<std::string> options; // choice only: the option labels

        static Kind text() { return {Type::text, {}, {}}; }
        static Kind checkbox() { return {Type::checkbox, {}, {}}; }
        static Kind radio(std::string groupName) { return {Type::radio, std::move(groupName), {}}; }
        static Kind choice(std::vector<std::string> options)
        {
            return {Type::choice, {}, std::move(options)};
        }
        static Kind button() { return {Type::button, {}, {}}; }
        static Kind signature() { return {Type::signature, {}, {}}; }
        static Kind unknown() { return {Type::unknown, {}, {}}; }

        bool isButtonLike() const { return type == Type::checkbox || type == Type::radio; }
        // Case and the case's own payload; payload members of other cases are ignored.
        bool operator==(const Kind& other) const;
    };

    static constexpr std::string_view onValue = "Yes";
    static constexpr std::string_view offValue = FilledValue::offValue;

    std::string id;
    std::string fieldName;
    Kind kind;
    std::int64_t pageIndex = 0;
    Rect bounds;
    std::string displayName;
    bool isRequired = false;
    bool isReadOnly = false;
    std::optional<std::int64_t> maxLength;
    bool isMultiline = false;
    // A list box that may hold several selections (/Ff multi-select); its value is then in the
    // form of ListSelections (several selections as a JSON array of strings).
    bool isMultiSelect = false;
    // Choice only: the export value of each of kind.options, in its order (an option without its
    // own export value gives its label); empty where the form gives no options. Values are stored
    // as export values and shown by their labels.
    std::vector<std::string> optionExportValues;
    // The date layout the field's keystroke script states ("d.m.yyyy" of
    // AFDate_KeystrokeEx("d.m.yyyy")), lower-cased; empty when it states none.
    std::string dateLayout;
    std::string value;
    // Check boxes and radio buttons: the widget's own on-state name as the PDF names it ("Yes",
    // "1", "Married"), as text (UTF-8 names as they are, others read as PDFDocEncoding), which
    // other PDF tools read and write; none when the widget draws none.
    std::optional<std::string> onStateName;
    // The same on-state as a PDF name token without its slash, every byte a name may not hold as
    // #xx ("#DCnsicher" of a Latin-1 name shown as "Ünsicher"): writers of PDF names give the
    // form's own bytes back with it. None for fields not read from a PDF; their on-state's UTF-8
    // is written.
    std::optional<std::string> onStatePDFName;
    // Check boxes and radio buttons: the widget's entry of its field's /Opt, the name other tools
    // give the button by where its on-state is only a position ("0", "1"); none without one.
    std::optional<std::string> buttonOption;
    std::optional<std::string> semanticProfileFieldID;
    std::optional<CuratedFormSemanticKind> semanticKind;
    bool hasVerifiedCuratedSemantics = false;

    // Whether a value from outside names this check box or radio button as field-data files and
    // other tools do: by its on-state (never "Off") or by its /Opt entry, under canonical
    // equivalence.
    bool isNamedBy(std::string_view name) const;
    // A multi-select list's selections, each once as the value holds them; any other field's
    // value as its one selection ("" gives none).
    std::vector<std::string> selections() const;
    // The label of an option named by its export value or label; the text itself for any other.
    std::string optionLabel(std::string_view exportValueOrLabel) const;

    PDFFormField withDisplayName(std::string newDisplayName) const;
    // A present id makes the kind `profile`; an absent one clears both.
    PDFFormField withSemanticProfileFieldID(std::optional<std::string> profileFieldID) const;
    PDFFormField withSemanticKind(std::optional<CuratedFormSemanticKind> kind) const;
    // Binds curated catalogue facts: no display name keeps the field's own; no kind but an id
    // gives `profile`; the verified flag is set.
    PDFFormField
    withDisplayNameAndSemanticBinding(std::optional<std::string> newDisplayName,
                                      std::optional<std::string> profileFieldID,
                                      std::optional<CuratedFormSemanticKind> kind) const;

    bool operator==(const PDFFormField& other) const { return id == other.id; }
};

std::string_view kindCaseName(PDFFormField::Kind::Type type);

void to_json(Json& json, const PDFFormField::Kind& kind);
// Throws orvane::Error (decoding): "Invalid number of keys found, expected one." unless exactly
// one key names a case.
void from_json(const Json& json, PDFFormField::Kind& kind);
void to_json(Json& json, const PDFFormField& field);
// Throws orvane::Error (decoding) for missing required keys and mistyped values.
void from_json(const Json& json, PDFFormField& field);

} // namespace orvane

template <> struct std::hash<orvane::PDFFormField> {
    std::size_t operator()(const orvane::PDFFormField& field) const noexcept
    {
        return std::hash<std::string>{}(field.id);
    }
};

template <> struct std::hash<orvane::PDFFormField::Kind> {
    std::size_t operator()(const orvane::PDFFormField::Kind& kind) const noexcept;
};
