#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Geometry.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane {

class PdfDocument;
struct PdfWidget;

// The field list and, from the same reading of the widgets, where each record's widget sits.
struct PDFFormScan {
    std::vector<PDFFormField> fields;
    PDFFormWidgetIndex widgets;
    // The catalogue template the fields were bound to, if any.
    std::optional<CuratedFormSemanticTemplate> curatedTemplate;
};

// Turns the widgets of an open PDF into the field list: one record per widget annotation, pages
// in order and each page in /Annots order, with no merging (a radio group gives one record per
// button). Nothing here fails: damaged or missing entries fall back to defaults, and a locked
// document has no pages and so no fields. Stateless; safe on any thread for documents the calling
// thread owns.
namespace PDFFormScanner {

// Identifies the form itself (without a file name) and binds only a catalogue template whose
// identity fits the document: one of the identified form's, else one whose field set or file is
// exactly this document's (whose form id then names the form). The catalogue is the one the
// program read where it started.
std::vector<PDFFormField> scan(const PdfDocument& document,
                               const CuratedFormSemanticsCatalog& catalogue);
// The same scan with the widget index that writing values into the document needs.
PDFFormScan scanWithWidgets(const PdfDocument& document,
                            const CuratedFormSemanticsCatalog& catalogue);
// Only where each widget sits: the index of the scans above without identifying the form or
// binding a template, which leave widgets alone.
PDFFormWidgetIndex widgetIndex(const PdfDocument& document);
// Uses the caller's form id as given instead of identifying the form (batch recovery knows the
// form already); the template rule is the same.
std::vector<PDFFormField> scan(const PdfDocument& document,
                               const std::optional<std::string>& formID,
                               const CuratedFormSemanticsCatalog& catalogue);

// The id the scan gives this widget; the only way back from a field to its annotation.
std::string stableID(const PdfWidget& widget, std::int64_t pageIndex);
// Page index, field name and the origin rounded like "%.0f" (halves to even, "-0"), joined by
// "_". Two widgets of one name whose origins round alike share an id.
std::string stableID(std::string_view fieldName, const Rect& bounds, std::int64_t pageIndex);

// True as soon as any page holds a widget annotation.
bool hasAcroForm(const PdfDocument& document);

// The record for one widget before catalogue binding and display-name enhancement.
PDFFormField makeField(const PdfWidget& widget, std::int64_t pageIndex);

} // namespace PDFFormScanner

} // namespace orvane
