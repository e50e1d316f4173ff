#include "core/exchange/PDFFieldDataExchange.h"

#include "core/common/ListSelections.h"
#include "core/common/PdfText.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/exchange/PDFFieldDataExchangeError.h"
#include "core/exchange/detail/FieldDataReaders.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace orvane::PDFFieldDataExchange {

namespace {

using Severity = PDFFieldExchangeIssue::Severity;

constexpr std::string_view xfdfNamespace = "http://ns.adobe.com/xfdf/";

// The backslash goes first so that no inserted backslash is doubled.
std::string fdfLiteralContent(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '(':
            escaped += "\\(";
            break;
        case ')':
            escaped += "\\)";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// ASCII text is a literal string. Other text is UTF-16BE with its byte order mark in a
// hexadecimal string, as PDF readers expect text beyond ASCII; the file itself stays ASCII.
std::string fdfString(std::string_view text)
{
    const bool isASCII = std::all_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (isASCII) {
        return "(" + fdfLiteralContent(text) + ")";
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    const auto appendUnit = [&hex, &digits](char32_t unit) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            hex += digits[(unit >> shift) & 0xFu];
        }
    };
    for (const char32_t scalar : Text::scalars(text)) {
        if (scalar >= 0x10000) {
            appendUnit(0xD800 + ((scalar - 0x10000) >> 10));
            appendUnit(0xDC00 + ((scalar - 0x10000) & 0x3FFu));
        } else {
            appendUnit(scalar);
        }
    }
    return hex + ">";
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return Text::equal(Text::lowercased(a), Text::lowercased(b));
}

bool isOn(std::string_view value)
{
    return value != PDFFormField::offValue;
}

// One entry of an FDF or XFDF export.
struct ExportedEntry {
    const PDFFormField* field = nullptr;
    std::string name;
    std::string value;
    // The value is the on button's /Opt entry, which FDF writes as a string, not a state name.
    bool isOption = false;
    // The value is an on-state that is the empty name (OpenOffice's "/"), not "no value".
    bool isEmptyState = false;
    // An on-state's name token as the form holds it, for FDF.
    std::optional<std::string> pdfName{};
};

bool namesState(const PDFFormField& button)
{
    return button.onStateName && *button.onStateName != PDFFormField::offValue;
}

// Whether the button's /Opt entry names it alone among the buttons of its name, or the widgets
// that share its on-state: repeated entries ("Yes" for every button) would name the first.
bool namesOneButtonByOption(const std::vector<const PDFFormField*>& buttons,
                            const PDFFormField& button)
{
    if (!button.buttonOption) {
        return false;
    }
    return std::all_of(buttons.begin(), buttons.end(), [&](const PDFFormField* other) {
        return !other->buttonOption || *other->buttonOption != *button.buttonOption ||
               other->onStateName == button.onStateName;
    });
}

// The entries of an export, in form order. Buttons are written with their own on-state names,
// which other PDF tools compare against the form's states. A check box is one entry whatever its
// widgets: the state of the widget that is on (its own name where it has one, "Book" of a group
// "Book", "Card", "Both"), else "Off"; other tools apply repeated entries in turn, so one per
// widget would let the last "Off" win. A radio group whose buttons all name their states is one
// entry too, the on button's state or "Off"; a group whose buttons do not all name their states
// keeps one entry per button, which an import of ours tells apart by position. A radio group or
// check box with /Opt names its on button by the button's /Opt entry, as other tools read the
// value: on-states "/0", "/1" beside /Opt entries "1", "2" would otherwise name the wrong button;
// where that entry is not the button's alone, by its on-state.
std::vector<ExportedEntry> exportedEntries(std::span<const PDFFormField> fields)
{
    using Type = PDFFormField::Kind::Type;
    std::map<std::pair<Type, std::string>, std::vector<const PDFFormField*>> groups;
    for (const auto& field : fields) {
        if (field.kind.isButtonLike()) {
            groups[{field.kind.type, field.fieldName}].push_back(&field);
        }
    }
    std::set<std::string> writtenGroups;
    std::vector<ExportedEntry> entries;
    for (const auto& field : fields) {
        if (field.fieldName.empty()) {
            continue;
        }
        if (!field.kind.isButtonLike()) {
            entries.push_back({&field, field.fieldName, field.value});
            continue;
        }
        const auto& buttons = groups.at({field.kind.type, field.fieldName});
        const bool isGroup = exchange::detail::isButtonGroupName(field.fieldName, fields);
        const bool isCheckBox = field.kind.type == Type::checkbox;
        if (!isGroup ||
            (!isCheckBox && !std::all_of(buttons.begin(), buttons.end(),
                                         [](const auto* b) { return namesState(*b); }))) {
            const bool byState = isCheckBox && isOn(field.value) && namesState(field);
            entries.push_back({&field, field.fieldName, byState ? *field.onStateName : field.value,
                               false, byState && field.onStateName->empty(),
                               byState ? field.onStatePDFName : std::nullopt});
            continue;
        }
        if (!writtenGroups.insert(field.fieldName).second) {
            continue;
        }
        const auto on = std::find_if(buttons.begin(), buttons.end(),
                                     [](const auto* button) { return isOn(button->value); });
        std::string value(PDFFormField::offValue);
        bool isOption = false;
        std::optional<std::string> pdfName{};
        if (on != buttons.end() && namesOneButtonByOption(buttons, **on)) {
            value = *(*on)->buttonOption;
            isOption = true;
        } else if (on != buttons.end()) {
            value = namesState(**on) ? *(*on)->onStateName : (*on)->value;
            if (namesState(**on)) {
                pdfName = (*on)->onStatePDFName;
            }
        }
        const bool isEmptyState = !isOption && on != buttons.end() && value.empty();
        entries.push_back(
            {&field, field.fieldName, std::move(value), isOption, isEmptyState, pdfName});
    }
    return entries;
}

std::vector<std::string> sorted(const std::set<std::string>& names)
{
    // std::set orders UTF-8 by bytes, which is code point order.
    return {names.begin(), names.end()};
}

// Our own exports list every button of a radio group in form order; when a file gives a group as
// many entries as the form has buttons, entry k is button k.
std::map<std::string, std::string>
buttonValuesByPosition(const std::vector<exchange::detail::FieldDataPair>& pairs,
                       std::span<const PDFFormField> fields)
{
    std::map<std::string, std::vector<const PDFFormField*>> buttonsByName;
    for (const auto& field : fields) {
        if (field.kind.type == PDFFormField::Kind::Type::radio) {
            buttonsByName[field.fieldName].push_back(&field);
        }
    }
    std::map<std::string, std::vector<const std::string*>> entriesByName;
    for (const auto& pair : pairs) {
        if (buttonsByName.contains(pair.name)) {
            entriesByName[pair.name].push_back(&pair.value);
        }
    }
    std::map<std::string, std::string> byID;
    for (const auto& [name, entries] : entriesByName) {
        const auto& buttons = buttonsByName.at(name);
        if (entries.size() != buttons.size() ||
            !exchange::detail::isButtonGroupName(name, fields)) {
            continue;
        }
        for (std::size_t k = 0; k < buttons.size(); ++k) {
            byID.try_emplace(buttons[k]->id, *entries[k]);
        }
    }
    return byID;
}

bool isPlainOn(std::string_view value)
{
    return equalIgnoringCase(value, PDFFormField::onValue) || equalIgnoringCase(value, "On");
}

// Names from a file meet the form's names under canonical equivalence: an NFD "Pre\u0301nom" is
// the form's NFC "Prénom". Names the form does not have stay as the file wrote them.
class FormNames {
  public:
    explicit FormNames(std::span<const PDFFormField> fields)
    {
        for (const auto& field : fields) {
            m_byNFC.try_emplace(Text::nfc(field.fieldName), field.fieldName);
        }
    }
    std::string operator()(const std::string& name) const
    {
        const auto found = m_byNFC.find(Text::nfc(name));
        return found == m_byNFC.end() ? name : found->second;
    }

  private:
    std::unordered_map<std::string, std::string> m_byNFC;
};

// How a file's value names a radio button where it could name one by its on-state and another by
// its /Opt entry: FDF tells by the object (a name is a state, a string an /Opt entry), XFDF holds
// text as other tools fill it (an /Opt entry); other formats cannot tell, and the import says so.
enum class ButtonValueRule { either, onState, option };
using ButtonValueRules = std::map<std::string, ButtonValueRule>;

template <typename Buttons> bool sharesOneState(const Buttons& buttons)
{
    return std::all_of(buttons.begin(), buttons.end(), [&](const auto* button) {
        return button->onStateName == buttons.front()->onStateName;
    });
}

// Button values as files write them become the field model's "Yes" and "Off", widget by widget.
// A value naming a button turns on that button (a radio group's first such, every widget of a
// check box that shares its state) and the others of its name off; "Yes" or "On" turns on a
// check box whose widgets share one state, or a radio group of one button. A value that names no
// button is an error, so that the import is never reported safe while doing nothing.
void resolveButtonValues(PDFFieldExchangeResult& result, std::span<const PDFFormField> fields,
                         const ButtonValueRules& rules = {})
{
    using Type = PDFFormField::Kind::Type;
    std::map<std::string, std::vector<const PDFFormField*>> groups;
    for (const auto& field : fields) {
        if (!field.isReadOnly && result.values.contains(field.fieldName) &&
            exchange::detail::isButtonGroupName(field.fieldName, fields)) {
            groups[field.fieldName].push_back(&field);
        }
    }
    auto& byButton = result.buttonValues;
    // Groups whose value names none of their buttons, with their issue.
    std::vector<std::pair<std::string, std::size_t>> namingNothing;
    for (const auto& [name, buttons] : groups) {
        auto& value = result.values.at(name);
        const bool isRadio = buttons.front()->kind.type == Type::radio;
        const bool oneState = sharesOneState(buttons);
        const auto told = [&](const auto* button) {
            const auto own = byButton.find(button->id);
            return own == byButton.end() ? nullptr : &own->second;
        };
        if (std::any_of(buttons.begin(), buttons.end(), told)) {
            // Check box widgets told apart by id each take "Yes", "On" or their own name.
            for (const auto* button : buttons) {
                auto* own = told(button);
                if (isRadio || own == nullptr || !isOn(*own)) {
                    continue;
                }
                if (!isPlainOn(*own) && !button->isNamedBy(*own)) {
                    result.issues.push_back(
                        {name, Severity::error,
                         "The value \"" + *own + "\" names no state of this check box."});
                }
                *own = std::string(PDFFormField::onValue);
            }
            continue;
        }
        if (!isOn(value)) {
            continue;
        }
        std::vector<const PDFFormField*> byState;
        std::vector<const PDFFormField*> byOption;
        for (const auto* button : buttons) {
            if (namesState(*button) && Text::equal(*button->onStateName, value)) {
                byState.push_back(button);
            }
            if (button->buttonOption && Text::equal(*button->buttonOption, value)) {
                byOption.push_back(button);
            }
        }
        const auto rule = rules.contains(name) ? rules.at(name) : ButtonValueRule::either;
        if (!byState.empty() && !byOption.empty() && byState != byOption &&
            rule == ButtonValueRule::either) {
            result.issues.push_back(
                {name, Severity::error,
                 "The value \"" + value + "\" names one button of this " +
                     (isRadio ? "radio group" : "check box") +
                     " by its state and another by its export value. Give the on-state of one "
                     "button."});
            continue;
        }
        std::vector<const PDFFormField*> chosen =
            !byState.empty() && (byOption.empty() || rule != ButtonValueRule::option) ? byState
                                                                                      : byOption;
        // Buttons sharing an on-state are one value; an export value given to several buttons
        // of other states names none of them.
        if (chosen == byOption && !sharesOneState(chosen)) {
            result.issues.push_back(
                {name, Severity::error,
                 "The value \"" + value + "\" names several buttons of this " +
                     (isRadio ? "radio group" : "check box") +
                     " by their export value. Give the on-state of one button."});
            continue;
        }
        if (isRadio && chosen.size() > 1) {
            chosen.resize(1);
        }
        if (chosen.empty() && isPlainOn(value) && (isRadio ? buttons.size() == 1 : oneState)) {
            chosen = buttons;
        }
        if (chosen.empty()) {
            result.issues.push_back(
                {name, Severity::error,
                 "The value \"" + value +
                     (isRadio ? "\" names no button of this radio group. Give the on-state of one "
                                "button."
                              : "\" names no state of this check box.")});
            namingNothing.push_back({name, result.issues.size() - 1});
            continue;
        }
        if (!isRadio && oneState) {
            value = std::string(PDFFormField::onValue);
            continue;
        }
        for (const auto* button : buttons) {
            const bool on = std::find(chosen.begin(), chosen.end(), button) != chosen.end();
            byButton[button->id] = std::string(on ? PDFFormField::onValue : PDFFormField::offValue);
        }
    }
    // A value that names no button leaves its group as it was and is named; the file's other
    // values still apply. Only a file of which nothing would apply is refused.
    const auto namesNothing = [&](const std::string& name) {
        return std::any_of(namingNothing.begin(), namingNothing.end(),
                           [&](const auto& unnamed) { return unnamed.first == name; });
    };
    const bool othersApply =
        !byButton.empty() ||
        std::any_of(result.values.begin(), result.values.end(),
                    [&](const auto& entry) { return !namesNothing(entry.first); });
    if (!othersApply) {
        return;
    }
    for (const auto& [name, issue] : namingNothing) {
        result.values.erase(name);
        result.issues[issue].severity = Severity::warning;
    }
}

// The buttons of one name take the file's value, or each its own where the file tells them
// apart; then a radio group keeps at most one button on.
void applyToButtonGroup(const PDFFieldExchangeResult& result, const std::string& name,
                        const std::string& groupValue, std::vector<PDFFormField>& fields)
{
    std::vector<PDFFormField*> buttons;
    for (auto& field : fields) {
        if (field.kind.isButtonLike() && field.fieldName == name && !field.isReadOnly) {
            buttons.push_back(&field);
        }
    }
    if (buttons.empty()) {
        return;
    }
    const bool isRadio = buttons.front()->kind.type == PDFFormField::Kind::Type::radio;
    const bool knowsButtons = std::any_of(buttons.begin(), buttons.end(), [&](const auto* button) {
        return result.buttonValues.contains(button->id);
    });
    if (!knowsButtons) {
        // A check box's widgets share the value. Off turns a whole radio group off; an on-state
        // by name alone cannot say which button.
        if (!isRadio || !isOn(groupValue)) {
            for (auto* button : buttons) {
                button->value = groupValue;
            }
        }
        return;
    }
    bool turnedOn = false;
    for (auto* button : buttons) {
        const auto own = result.buttonValues.find(button->id);
        if (own != result.buttonValues.end() && isOn(own->second) && (!isRadio || !turnedOn)) {
            button->value = std::string(PDFFormField::onValue);
            turnedOn = true;
        } else if (own != result.buttonValues.end()) {
            button->value = std::string(PDFFormField::offValue);
        }
    }
    if (turnedOn) {
        for (auto* button : buttons) {
            if (!result.buttonValues.contains(button->id)) {
                button->value = std::string(PDFFormField::offValue);
            }
        }
    }
}

} // namespace

std::string fdfData(std::span<const PDFFormField> fields)
{
    std::string text = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n";
    bool first = true;
    for (const auto& entry : exportedEntries(fields)) {
        if (!first) {
            text += '\n';
        }
        first = false;
        text += "<< /T " + fdfString(entry.name);
        if (entry.field->isMultiSelect) {
            // Every selection in an array; a list without one has no value, not "()".
            const auto selections = entry.field->selections();
            if (selections.size() == 1) {
                text += " /V " + fdfString(selections.front());
            } else if (selections.size() > 1) {
                text += " /V [";
                for (const auto& selection : selections) {
                    text += " " + fdfString(selection);
                }
                text += " ]";
            }
            text += " >>";
            continue;
        }
        const bool isState = entry.field->kind.isButtonLike() && !entry.isOption &&
                             (!entry.value.empty() || entry.isEmptyState);
        // A state goes back as the form's own bytes ("/#DCnsicher"), which other tools compare
        // with the form's states byte for byte.
        const std::string state =
            isState ? "/" + entry.pdfName.value_or(PdfText::escapedName(entry.value)) : "";
        text += " /V " + (isState ? state : fdfString(entry.value)) + " >>";
    }
    text += "\n] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return text;
}

// Whether XML 1.0 can carry the text, as characters or references.
bool isXMLText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') ||
            text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF") {
            return false;
        }
    }
    return true;
}

std::string xfdfData(std::span<const PDFFormField> fields)
{
    // A name XML cannot carry would come back as another field's name, or as none.
    for (const auto& field : fields) {
        if (!field.fieldName.empty() && !isXMLText(field.fieldName)) {
            std::string shown = field.fieldName;
            std::replace_if(
                shown.begin(), shown.end(),
                [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
            throw PDFFieldDataExchangeErrors::invalidDocument(
                "The field name \"" + shown +
                "\" holds control characters that XFDF cannot carry. Export FDF, CSV or JSON "
                "instead.");
        }
    }

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"";
    text += xfdfNamespace;
    text += "\" xml:space=\"preserve\"><fields>";
    for (const auto& entry : exportedEntries(fields)) {
        text += "<field name=\"" +
                XmlText::escaped(entry.name, XmlText::WhiteSpace::exactInAttribute) + "\" type=\"";
        text += FormFieldDataExporter::kindName(entry.field->kind);
        text += "\">";
        // A multi-select list gives one <value> per selection, and none without a selection.
        const auto values = entry.field->isMultiSelect ? entry.field->selections()
                                                       : std::vector<std::string>{entry.value};
        for (const auto& value : values) {
            text +=
                "<value>" + XmlText::escaped(value, XmlText::WhiteSpace::exactInText) + "</value>";
        }
        text += "</field>";
    }
    text += "</fields></xfdf>\n";
    return text;
}

std::string exportData(std::span<const PDFFormField> fields, PDFFieldExchangeFormat format)
{
    switch (format) {
    case PDFFieldExchangeFormat::fdf:
        return fdfData(fields);
    case PDFFieldExchangeFormat::xfdf:
        return xfdfData(fields);
    case PDFFieldExchangeFormat::csv:
    case PDFFieldExchangeFormat::json:
        break;
    }
    throw PDFFieldDataExchangeErrors::unsupportedFormat();
}

PDFFieldExchangeResult importData(std::string_view data, PDFFieldExchangeFormat format,
                                  std::span<const PDFFormField> fields,
                                  const std::optional<std::string>& expectedTemplateFingerprint,
                                  const std::optional<std::string>& actualTemplateFingerprint)
{
    if (expectedTemplateFingerprint && actualTemplateFingerprint &&
        !equalIgnoringCase(*expectedTemplateFingerprint, *actualTemplateFingerprint)) {
        throw PDFFieldDataExchangeErrors::templateMismatch(*expectedTemplateFingerprint,
                                                           *actualTemplateFingerprint);
    }
    std::vector<exchange::detail::FieldDataPair> pairs;
    std::vector<std::string> unreadable;
    switch (format) {
    case PDFFieldExchangeFormat::fdf:
        pairs = exchange::detail::parseFDF(data, &unreadable);
        break;
    case PDFFieldExchangeFormat::xfdf:
        pairs = exchange::detail::parseXFDF(data);
        break;
    case PDFFieldExchangeFormat::csv:
    case PDFFieldExchangeFormat::json:
        throw PDFFieldDataExchangeErrors::unsupportedFormat();
    }
    const FormNames formName(fields);
    std::set<std::string> multiSelectNames;
    std::set<std::string> emptyStateNames;
    for (const auto& field : fields) {
        if (field.isMultiSelect) {
            multiSelectNames.insert(field.fieldName);
        }
        if (field.kind.isButtonLike() && field.onStateName && field.onStateName->empty()) {
            emptyStateNames.insert(field.fieldName);
        }
    }
    for (auto& pair : pairs) {
        pair.name = formName(pair.name);
        // Other tools write an empty name for a button that has no value, unless a widget of it
        // has the empty name as its on-state (OpenOffice's "/").
        if (pair.value.empty() && exchange::detail::isButtonGroupName(pair.name, fields) &&
            !emptyStateNames.contains(pair.name)) {
            pair.value = std::string(PDFFormField::offValue);
        }
        // A field that holds one value takes the first of several.
        if (pair.isSelections && !multiSelectNames.contains(pair.name)) {
            pair.value = ListSelections::split(pair.value).front();
        }
    }
    const auto values = exchange::detail::mergeRepeatedNames(pairs, fields, format);
    PDFFieldExchangeResult result = compare(values, fields, format);
    result.buttonValues = buttonValuesByPosition(pairs, fields);
    ButtonValueRules rules;
    for (const auto& pair : pairs) {
        const auto kept = values.find(pair.name);
        if (kept != values.end() && kept->second == pair.value) {
            rules.try_emplace(pair.name, format == PDFFieldExchangeFormat::fdf && pair.isStateName
                                             ? ButtonValueRule::onState
                                             : ButtonValueRule::option);
        }
    }
    resolveButtonValues(result, fields, rules);
    for (const auto& name : unreadable) {
        result.issues.push_back({formName(name), Severity::error,
                                 "The value of this field cannot be read from the file."});
    }
    return result;
}

PDFFieldExchangeResult compare(const std::map<std::string, std::string>& values,
                               std::span<const PDFFormField> fields, PDFFieldExchangeFormat format)
{
    std::set<std::string> formNames;
    for (const auto& field : fields) {
        if (!field.fieldName.empty()) {
            formNames.insert(field.fieldName);
        }
    }
    const FormNames formName(fields);
    std::map<std::string, std::string> namedValues;
    std::set<std::string> matched;
    std::set<std::string> unknown;
    for (const auto& [fileName, value] : values) {
        const auto name = formName(fileName);
        namedValues.try_emplace(name, value);
        (formNames.contains(name) ? matched : unknown).insert(name);
    }
    std::set<std::string> missing;
    std::set_difference(formNames.begin(), formNames.end(), matched.begin(), matched.end(),
                        std::inserter(missing, missing.end()));

    PDFFieldExchangeResult result;
    result.format = format;
    result.values = std::move(namedValues);
    result.matchedFieldNames = sorted(matched);
    result.missingFieldNames = sorted(missing);
    result.unknownFieldNames = sorted(unknown);
    for (const auto& name : result.unknownFieldNames) {
        result.issues.push_back(
            {name, Severity::error,
             "The exchange file contains an unknown field. Remove it or choose the matching "
             "template."});
    }
    if (!missing.empty()) {
        result.issues.push_back({std::nullopt, Severity::warning,
                                 std::to_string(missing.size()) +
                                     " PDF field(s) are not present in the " +
                                     PDFFieldExchangeFormats::displayName(format) + " file."});
    }
    return result;
}

PDFFieldExchangeResult importFieldData(std::string_view data, PDFFieldExchangeFormat format,
                                       std::span<const PDFFormField> fields,
                                       const std::optional<std::string>& expectedFormID)
{
    std::vector<exchange::detail::FieldDataEntry> entries;
    switch (format) {
    case PDFFieldExchangeFormat::csv:
        entries = exchange::detail::parseCSV(data);
        break;
    case PDFFieldExchangeFormat::json: {
        auto file = exchange::detail::parseJSON(data);
        if (expectedFormID && file.formID && !equalIgnoringCase(*expectedFormID, *file.formID)) {
            throw PDFFieldDataExchangeErrors::templateMismatch(*expectedFormID, *file.formID);
        }
        entries = std::move(file.entries);
        break;
    }
    case PDFFieldExchangeFormat::fdf:
    case PDFFieldExchangeFormat::xfdf:
        throw PDFFieldDataExchangeErrors::unsupportedFormat();
    }

    // Ids and names may repeat; the first field in form order answers for them.
    std::unordered_map<std::string, const PDFFormField*> byID;
    std::unordered_map<std::string, const PDFFormField*> byName;
    std::unordered_map<std::string, std::vector<const PDFFormField*>> buttonsByName;
    for (const auto& field : fields) {
        byID.try_emplace(Text::nfc(field.id), &field);
        byName.try_emplace(Text::nfc(field.fieldName), &field);
        if (field.kind.isButtonLike()) {
            buttonsByName[field.fieldName].push_back(&field);
        }
    }

    PDFFieldExchangeResult result;
    result.format = format;
    std::set<std::string> matched;
    std::set<std::string> unknown;
    for (const auto& entry : entries) {
        const PDFFormField* field = nullptr;
        const bool isByID = entry.fieldID && !entry.fieldID->empty();
        if (isByID) {
            const auto found = byID.find(Text::nfc(*entry.fieldID));
            field = found == byID.end() ? nullptr : found->second;
        } else if (entry.fieldName) {
            const auto found = byName.find(Text::nfc(*entry.fieldName));
            field = found == byName.end() ? nullptr : found->second;
        }
        if (field == nullptr) {
            // Listed under whichever of its name and id says something.
            if (entry.fieldName && !entry.fieldName->empty()) {
                unknown.insert(*entry.fieldName);
            } else {
                unknown.insert(entry.fieldID.value_or(""));
            }
            continue;
        }
        if (field->isReadOnly) {
            result.issues.push_back(
                {field->fieldName, Severity::warning, "Read-only fields are skipped."});
            continue;
        }
        if (field->fieldName.empty()) {
            // Fields without a name are told apart by id alone.
            const auto [own, inserted] =
                result.unnamedFieldValues.try_emplace(field->id, entry.value);
            if (!inserted && !Text::equal(own->second, entry.value)) {
                result.issues.push_back({field->fieldName, Severity::error,
                                         "The import contains duplicate entries for this field."});
            }
            matched.insert(field->fieldName);
            continue;
        }
        const bool isGroup = exchange::detail::isButtonGroupName(field->fieldName, fields);
        const auto existing = result.values.find(field->fieldName);
        if (existing != result.values.end()) {
            auto kept = exchange::detail::reconciledValue(existing->second, entry.value, isGroup);
            if (!kept) {
                result.issues.push_back({field->fieldName, Severity::error,
                                         "The import contains duplicate entries for this field."});
                continue;
            }
            existing->second = std::move(*kept);
        } else {
            result.values.emplace(field->fieldName, entry.value);
            matched.insert(field->fieldName);
        }
        // Only an id names one button; a name reaches the group's first button whichever is meant.
        // The widgets of a check box are told apart where their states differ.
        if (isByID && isGroup &&
            (field->kind.type == PDFFormField::Kind::Type::radio ||
             !sharesOneState(buttonsByName.at(field->fieldName)))) {
            const auto [own, inserted] = result.buttonValues.try_emplace(field->id, entry.value);
            if (!inserted) {
                own->second = exchange::detail::reconciledValue(own->second, entry.value, true)
                                  .value_or(own->second);
            }
        }
    }

    std::set<std::string> writableNames;
    for (const auto& field : fields) {
        if (!field.isReadOnly) {
            writableNames.insert(field.fieldName);
        }
    }
    std::set<std::string> missing;
    std::set_difference(writableNames.begin(), writableNames.end(), matched.begin(), matched.end(),
                        std::inserter(missing, missing.end()));
    result.matchedFieldNames = sorted(matched);
    result.missingFieldNames = sorted(missing);
    result.unknownFieldNames = sorted(unknown);
    resolveButtonValues(result, fields);
    return result;
}

bool reaches(const PDFFieldExchangeResult& result, const PDFFormField& field)
{
    return field.fieldName.empty() ? result.unnamedFieldValues.contains(field.id)
                                   : result.values.contains(field.fieldName);
}

std::vector<PDFFormField> applying(const PDFFieldExchangeResult& result,
                                   std::span<const PDFFormField> fields)
{
    std::vector<PDFFormField> applied(fields.begin(), fields.end());
    if (!result.isSafeToApply()) {
        return applied;
    }
    std::set<std::string> buttonGroups;
    for (auto& field : applied) {
        if (!reaches(result, field) || field.isReadOnly) {
            continue;
        }
        if (field.fieldName.empty()) {
            field.value = result.unnamedFieldValues.at(field.id);
            continue;
        }
        if (field.kind.type == PDFFormField::Kind::Type::radio ||
            (field.kind.isButtonLike() &&
             exchange::detail::isButtonGroupName(field.fieldName, fields))) {
            buttonGroups.insert(field.fieldName);
            continue;
        }
        field.value = result.values.at(field.fieldName);
    }
    for (const auto& name : buttonGroups) {
        applyToButtonGroup(result, name, result.values.at(name), applied);
    }
    return applied;
}

} // namespace orvane::PDFFieldDataExchange
