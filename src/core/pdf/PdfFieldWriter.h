#pragma once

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

// Writes field values into a document's widgets and regenerates their normal appearances, so that
// every viewer, a flattened copy and any other PDF reader shows the new values.
//
// Text fields: the value becomes the field's /V, shown by every widget of the field. Choice
// fields: a value that names an option's label is stored as that option's export value; the
// widgets show the label. Check boxes and radio buttons: "Yes" turns the addressed widget on
// (its own on-state in /V and /AS), anything else turns it off; turning a radio button on turns
// every other button of its group off, so a group keeps one on-state. A button that has no
// appearance for its new state gets a generated check mark or dot.
//
// Signature fields and push buttons are never written, nor is a value equal to the current one
// (a multi-select list keeps its array of selections). Text appearances embed subset fonts that
// cover any script.
namespace PdfFieldWriter {

inline constexpr std::string_view onValue = "Yes";
inline constexpr std::string_view offValue = "Off";

// Writes the values in order (a later value for the same field wins) and regenerates all
// affected appearances once at the end. One result per value, in the same order. Throws Error
// locked when the document is locked, cannotSerialize when the document's objects cannot be
// changed.
std::vector<PdfFieldWriteResult> writeValues(PdfDocument& document,
                                             std::span<const PdfWidgetValue> values);
PdfFieldWriteResult writeValue(PdfDocument& document, const PdfWidgetValue& value);

} // namespace PdfFieldWriter
} // namespace orvane
