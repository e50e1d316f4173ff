#pragma once

// Internal to the PDF layer: what the writing half needs to know about a widget annotation and
// the form field it belongs to, read straight from the qpdf objects.

#include "core/pdf/PdfGeometry.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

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
    // The colour as RGB, for drawing with cairo.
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

// The dictionary that owns the value (/V) of the widget's field: the widget itself when it has a
// /T or no parent (a merged field and widget), else its parent.
QPDFObjectHandle terminalField(QPDFObjectHandle widget);

// The widget annotations of a terminal field: the field itself when it is a widget, else its kids
// that are widgets.
std::vector<QPDFObjectHandle> widgetsOfField(QPDFObjectHandle field);

long long fieldFlags(QPDFObjectHandle widget);
WidgetKind widgetKind(QPDFObjectHandle widget);

// A string as UTF-8, a name without its slash, or the first string of an array.
std::optional<std::string> textValue(QPDFObjectHandle value);

// The widget's own on-state: the first state of /AP /N other than Off in ascending order, else a
// state named by /AS, else none.
std::optional<std::string> onStateOf(QPDFObjectHandle widget);
// /AS without its slash; none when missing.
std::optional<std::string> appearanceStateOf(QPDFObjectHandle widget);
bool hasNormalAppearanceState(QPDFObjectHandle widget, const std::string& state);

// The /Opt entries as (export value, label) pairs; plain strings give the same text twice.
std::vector<std::pair<std::string, std::string>> choiceOptions(QPDFObjectHandle opt);

// The normalised /Rect; nullopt when missing or malformed.
std::optional<PdfRect> annotationRect(QPDFObjectHandle annotation);

// /MK entries: background, border colour and rotation (0, 90, 180 or 270).
struct WidgetLook {
    PdfColor background;
    PdfColor border;
    double borderWidth = 0;
    int rotation = 0;
};
WidgetLook widgetLook(QPDFObjectHandle widget);

// The widget's /DA, through the field chain and then the interactive form dictionary.
std::string defaultAppearanceString(QPDF& pdf, QPDFObjectHandle widget);
// The /BaseFont of a /DA font resource in /DR, or the resource name itself.
std::string baseFontName(QPDF& pdf, const std::string& fontName);
// /Q through the field chain and then the interactive form dictionary.
int quadding(QPDF& pdf, QPDFObjectHandle widget);

} // namespace orvane::pdf::detail
