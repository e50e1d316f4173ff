#pragma once

// Internal to the PDF layer: the one reader of widget annotations and the form fields they belong
// to, straight from the qpdf objects. The reading records (PdfWidget), the field writer and the
// flattening all take field chains, inherited entries, field kinds and button states from here.

#include "core/pdf/PdfGeometry.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

enum class WidgetKind { unknown, text, choice, checkBox, radioButton, pushButton, signature };

// Field flag bits (/Ff) the writer looks at.
namespace fieldFlag {
constexpr long long multiline = 1LL << 12;
constexpr long long password = 1LL << 13;
constexpr long long radio = 1LL << 15;
constexpr long long pushButton = 1LL << 16;
constexpr long long combo = 1LL << 17;
constexpr long long fileSelect = 1LL << 20;
constexpr long long multiSelect = 1LL << 21;
constexpr long long comb = 1LL << 24;
constexpr long long radiosInUnison = 1LL << 25;
} // namespace fieldFlag

// A colour from /DA or /MK: 1 (gray), 3 (RGB) or 4 (CMYK) components, each 0 to 1.
struct PdfColor {
    std::vector<double> components;

    bool isEmpty() const { return components.empty(); }
    // The colour as RGB, for drawing.
    std::vector<double> rgb() const;
};

// The parts of a default appearance string (/DA) the appearance builder uses.
struct DefaultAppearance {
    // The font resource name without its slash ("Helv"); empty when /DA names none.
    std::string fontName;
    // 0 asks for a size that fits the widget.
    double fontSize = 0;
    PdfColor color{{0.0}};
};

DefaultAppearance parseDefaultAppearance(std::string_view da);

// Walks from the widget through its /Parent fields; a loop or an absurd depth ends the chain.
std::vector<QPDFObjectHandle> fieldChain(QPDFObjectHandle widget);

// The first dictionary of the chain that has the key, else a null handle.
QPDFObjectHandle inheritedFieldValue(QPDFObjectHandle widget, const std::string& key);
QPDFObjectHandle inheritedFieldValue(const std::vector<QPDFObjectHandle>& chain,
                                     const std::string& key);

// The /T of the first dictionary of the chain that has one; none when none has.
std::optional<std::string> ownPartialName(const std::vector<QPDFObjectHandle>& chain);
// The partial names (/T) of the chain joined by "." from the top; none when no dictionary of the
// chain has a /T.
std::optional<std::string> qualifiedFieldName(const std::vector<QPDFObjectHandle>& chain);
// /TU from the widget up to its terminal field (the first dictionary with a /T), so a radio
// button sees its group's /TU but no field sees an ancestor's.
QPDFObjectHandle ownAlternateName(const std::vector<QPDFObjectHandle>& chain);

// The dictionary that owns the value (/V) of the widget's field: the widget itself when it has a
// /T or no parent (a merged field and widget), else its parent.
QPDFObjectHandle terminalField(QPDFObjectHandle widget);

// The widget annotations of a terminal field: the field itself when it is a widget, else its kids
// that are widgets; a field without /Kids has the pages' widgets whose /Parent it is.
std::vector<QPDFObjectHandle> widgetsOfField(QPDFObjectHandle field);

// /Ff through the field chain; 0 when missing or not a whole number.
long long fieldFlags(QPDFObjectHandle widget);
WidgetKind widgetKind(QPDFObjectHandle widget);
WidgetKind widgetKind(const std::vector<QPDFObjectHandle>& chain);

// A string as UTF-8, a name without its slash, or the first string of an array.
std::optional<std::string> textValue(QPDFObjectHandle value);

// The first state of /AP /N other than Off, in ascending order; none without such a state.
std::optional<std::string> normalOnState(QPDFObjectHandle widget);
// The widget's own on-state: normalOnState, else a state other than Off named by /AS, else none.
std::optional<std::string> onStateOf(QPDFObjectHandle widget);
// The on-state a check box or radio button uses even without appearances: onStateOf, else for a
// check box its field's /V when that names a state other than Off, for a radio button its
// position among the field's widgets (a name no sibling uses), else "Yes".
std::string buttonOnState(QPDFObjectHandle widget);
// A check box's or radio button's entry of its field's /Opt: the text at the widget's position
// among the field's widgets, the name other tools give the button by (its on-state then often
// being only "0", "1", ...). None without /Opt or without a text entry there.
std::optional<std::string> buttonOption(QPDFObjectHandle widget);
// The one answer to "is this button on" for the reading records, the field writer and the
// flattening: /AS when present (anything but Off is on), else whether the field's /V names this
// widget's buttonOnState.
bool isButtonOn(QPDFObjectHandle widget);
// /AS without its slash; none when missing.
std::optional<std::string> appearanceStateOf(QPDFObjectHandle widget);
bool hasNormalAppearanceState(QPDFObjectHandle widget, const std::string& state);

// The /Opt entries as (export value, label) pairs; plain strings give the same text twice.
std::vector<std::pair<std::string, std::string>> choiceOptions(QPDFObjectHandle opt);

// The normalised /Rect; nullopt when missing or malformed.
std::optional<PdfRect> annotationRect(QPDFObjectHandle annotation);

// /MK entries: background, border colour and rotation (0, 90, 180 or 270).
struct WidgetLook {
    // /BS /S: beveled and inset borders are drawn solid.
    enum class BorderStyle { solid, dashed, underline };

    PdfColor background;
    PdfColor border;
    double borderWidth = 0;
    BorderStyle borderStyle = BorderStyle::solid;
    // /BS /D of a dashed border: dash and gap lengths.
    std::vector<double> dash{3};
    int rotation = 0;
    // /MK /CA: the ZapfDingbats character a check box or radio button shows when on ('4' check,
    // '8' cross, 'l' circle, 'H' star, 'n' square, 'u' diamond); none for the kind's default.
    std::optional<char> caption;
};
WidgetLook widgetLook(QPDFObjectHandle widget);

// The widget's /DA, through the field chain and then the interactive form dictionary.
std::string defaultAppearanceString(QPDF& pdf, QPDFObjectHandle widget);
// The /BaseFont of a /DA font resource in /DR, or the resource name itself.
std::string baseFontName(QPDF& pdf, const std::string& fontName);
// /Q through the field chain and then the interactive form dictionary.
int quadding(QPDF& pdf, QPDFObjectHandle widget);

// Values many widgets may take from one object (a /DA or /Opt stored once and named by every
// field, or held by a parent field), read and parsed once per object for as long as this lives,
// so that drawing N widgets costs N and not N times the shared value's size. Only for work during
// which those values do not change; one per document.
class SharedFieldReads {
  public:
    // As parseDefaultAppearance(defaultAppearanceString(pdf, widget)).
    const DefaultAppearance& defaultAppearance(QPDF& pdf, QPDFObjectHandle widget);
    // As choiceOptions(inheritedFieldValue(widget, "/Opt")).
    const std::vector<std::pair<std::string, std::string>>& options(QPDFObjectHandle widget);

  private:
    std::map<QPDFObjGen, DefaultAppearance> m_appearances;
    std::map<QPDFObjGen, std::vector<std::pair<std::string, std::string>>> m_options;
    // The last value read that had no object of its own to be known by.
    DefaultAppearance m_appearance;
    std::vector<std::pair<std::string, std::string>> m_option;
};

} // namespace orvane::pdf::detail
