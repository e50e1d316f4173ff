#pragma once

#include "core/common/FilledValue.h"
#include "core/pdf/PdfDrawingProblem.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class PdfDocument;

// One value for one widget annotation, addressed as the reading layer addresses widgets: the page
// index and the annotation's position in that page's /Annots array.
struct PdfWidgetValue {
    int pageIndex = 0;
    int annotationIndex = 0;
    std::string value;

    bool operator==(const PdfWidgetValue&) const = default;
};

enum class PdfFieldWriteResult {
    // The value went into the document and the affected widgets show it.
    written,
    // The field already holds this value; nothing was touched.
    unchanged,
    // A signature field, a push button or a widget without a field type: never written.
    notWritable,
    // No widget annotation at that address.
    notFound,
};

// One result per value, in the order of the values, plus what the drawing could not show.
struct PdfFieldWriteResults : std::vector<PdfFieldWriteResult> {
    using std::vector<PdfFieldWriteResult>::vector;

    // Characters of the values drawn that no installed font has (blank gaps in the appearances
    // and in a flattened copy), each once, in the order met.
    std::u32string undrawableCharacters;
    // Each widget drawn whose value is not shown whole, in drawing order.
    std::vector<PdfDrawingProblem> drawingProblems;
};

// Writes field values into a document's widgets and regenerates their normal appearances, so that
// every viewer, a flattened copy and any other PDF reader shows the new values.
//
// Text fields: the value becomes the field's /V, shown by every widget of the field. Choice
// fields: a value that names an option's label is stored as that option's export value; the
// widgets show the label. A multi-select list takes every selection of a value in the form of
// ListSelections, replacing the ones it held. Check boxes and radio buttons: "Yes", the widget's
// own on-state or its entry of the field's /Opt turns the addressed widget on (its own on-state in
// /V and /AS), anything else turns it off; turning a radio button on turns every other button of
// its group off, so a group keeps one on-state. A button that has no appearance for its new state
// gets a generated check mark or dot.
//
// Once a value is written, a form that also carries XFA in its interactive form dictionary loses
// that entry, so that every reader shows the AcroForm values.
//
// Signature fields and push buttons are never written, nor is a value equal to the current one
// (for a multi-select list: the same selections in the same order). Text appearances embed subset
// fonts that cover any script.
namespace PdfFieldWriter {

inline constexpr std::string_view onValue = "Yes";
inline constexpr std::string_view offValue = FilledValue::offValue;

// What becomes of the appearances of the text and choice widgets a write changes.
enum class PdfAppearances {
    // Drawn into the document.
    drawn,
    // Removed, for a document that is only flattened afterwards: flattening draws a widget without
    // an appearance from its value straight into its own copy, so each appearance is made and
    // copied once instead of drawn into this document and copied out again. The document itself
    // then shows those widgets empty in viewers that do not draw fields, and the flattening, not
    // the write, reports what the drawing could not show.
    leftToFlattening,
};

// Writes the values in order (a later value for the same field wins) and regenerates all
// affected appearances once at the end. One result per value, in the same order. Throws Error
// locked when the document is locked, cannotSerialize when the document's objects cannot be
// changed.
PdfFieldWriteResults writeValues(PdfDocument& document, std::span<const PdfWidgetValue> values,
                                 PdfAppearances appearances = PdfAppearances::drawn);
PdfFieldWriteResult writeValue(PdfDocument& document, const PdfWidgetValue& value);

// A widget annotation addressed like PdfWidgetValue.
struct PdfWidgetAddress {
    int pageIndex = 0;
    int annotationIndex = 0;
};

// Draws a new normal appearance for each addressed widget from its field's current value: text
// and choice widgets show the value, check boxes and radio buttons get the states they lack and
// keep /AS. One result per address: false for a widget of another kind, without a usable box, or
// no widget there. Throws as writeValues.
std::vector<bool> redrawAppearances(PdfDocument& document,
                                    std::span<const PdfWidgetAddress> widgets);

// Sets a widget's /Rect to [x y x+width y+height] as given (not normalised). False when there is
// no widget at the address. Throws as writeValues.
bool setWidgetRect(PdfDocument& document, PdfWidgetAddress widget, double x, double y, double width,
                   double height);

// Removes an entry (such as "/RV") from the widget's own dictionary. False when there is no
// widget at the address. Throws as writeValues.
bool removeWidgetEntry(PdfDocument& document, PdfWidgetAddress widget, std::string_view key);

} // namespace PdfFieldWriter
} // namespace orvane
