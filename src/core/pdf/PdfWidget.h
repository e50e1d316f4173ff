#pragma once

#include "core/pdf/PdfAnnotation.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/PdfValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class PdfDocument;

// The field type (/FT) of a widget, found on the widget or inherited from a parent field.
enum class PdfFieldType { unknown, button, text, choice, signature };

// The kind of button a widget is; the values are those of the field's button flags as the form
// scanner compares them (1 radio, 2 check box).
enum class PdfWidgetControlType { unknown = -1, pushButton = 0, radioButton = 1, checkBox = 2 };

// One entry of a choice field's /Opt: the value written to /V and the label shown.
struct PdfChoiceOption {
    std::string exportValue;
    std::string label;

    bool operator==(const PdfChoiceOption&) const = default;
};

// A widget annotation with the attributes of the form field it belongs to. The field chain is
// the widget dictionary followed by its /Parent dictionaries; inheritable entries (/FT, /Ff, /V,
// /MaxLen, /Opt, /DA, /Q) are taken from the first dictionary in the chain that has them.
struct PdfWidget {
    PdfAnnotation annotation;
    // The partial names (/T) of the chain joined by "." from the top. nullopt when no
    // dictionary in the chain has a /T; "" when the only /T is the empty string.
    std::optional<std::string> fieldName;
    // The /T of the first dictionary in the chain that has one: the field's own partial name,
    // which may itself hold a full stop ("Most recent U.S. passport card number").
    std::optional<std::string> partialName;
    PdfFieldType fieldType = PdfFieldType::unknown;
    // Push button, radio button or check box for button fields, unknown for the others.
    PdfWidgetControlType controlType = PdfWidgetControlType::unknown;
    // /TU of the widget's own field: the widget up to the first dictionary with a /T, so a radio
    // button sees its group's /TU but no field sees an ancestor's.
    PdfValue alternateName;
    // /Ff, /MaxLen, /Opt and /V through the field chain, as written.
    PdfValue fieldFlags;
    PdfValue maxLength;
    PdfValue options;
    PdfValue value;
    // /AS without the slash, as text, when present.
    std::optional<std::string> appearanceState;
    // Check boxes and radio buttons only: the first state of /AP /N other than "Off", in
    // ascending order of its bytes, as text (PdfText::nameText). Other widgets' /AP /N is a
    // stream that finding this out would read from the file, for every text field of a form.
    std::optional<std::string> onStateName;
    // The same state's own bytes, which writers of PDF names give back: a Latin-1 "/#DCnsicher"
    // reads as "Ünsicher" but must be written as it was.
    std::optional<std::string> onStateBytes;
    // Check boxes and radio buttons only: the entry of the field's /Opt at this widget's position,
    // the name other tools give this button by; none without one.
    std::optional<std::string> buttonOption;
    // Check boxes and radio buttons only: /AS is a state other than "Off"; without /AS, /V names
    // this widget's on-state (its /AP state, else for a check box any state but "Off" and for a
    // radio button its position in the group). False for every other widget.
    bool isButtonOn = false;
    // /V as text: a string decoded to UTF-8, a name without its slash read as text, or the first
    // string of an array; nullopt otherwise.
    std::optional<std::string> stringValue;
    // The keystroke script of the field's additional actions (/AA /K /JS), as text; none
    // without one.
    std::optional<std::string> keystrokeScript;

    bool operator==(const PdfWidget&) const = default;

    // /Ff as an integer; 0 when missing or not an exact integer.
    long long flags() const;

    // Every widget annotation of every page, pages in order and each page in /Annots order.
    // Empty for a locked document. These and inheritedValue throw Error damaged when the PDF
    // library fails on the document's objects, and when what they read passes PdfWidgetLimits
    // (for readAll, over the whole document).
    static std::vector<PdfWidget>
    readAll(const PdfDocument& document, PdfAppearanceCheck appearance = PdfAppearanceCheck::check);
    static std::vector<PdfWidget>
    readPage(const PdfDocument& document, int pageIndex,
             PdfAppearanceCheck appearance = PdfAppearanceCheck::check);

    // Any key looked up on the widget and then on its parent fields (slash optional); none when
    // no dictionary of the chain has it.
    PdfValue inheritedValue(const PdfDocument& document, std::string_view key) const;
};

// The options of an /Opt value: a pair [export label] gives both, a plain string is both its
// export value and its label. Elements of any other shape are skipped.
std::vector<PdfChoiceOption> choiceOptions(const PdfValue& opt);

} // namespace orvane
