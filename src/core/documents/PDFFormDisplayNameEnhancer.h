#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/documents/PDFFormField.h"

namespace orvane {

class PdfDocument;

// The last step of every scan: replaces machine-looking display names ("f1_01", "c1_3[2]", the
// scanner's "field_…" fallbacks, names that merely repeat the raw field name) by readable labels,
// with fixed labels and amount columns on the amended individual income tax return. Only
// `displayName` ever changes. Stateless; its tables are built once and shared read-only.
namespace PDFFormDisplayNameEnhancer {

// Same length and order as `fields`. Identifies the document itself (without a file name), so a
// form id the caller already has does not take part; only when a field could take a 1040-X label
// is the document read for that, so an empty list returns at once.
std::vector<PDFFormField> enhance(std::vector<PDFFormField> fields, const PdfDocument& document);

} // namespace PDFFormDisplayNameEnhancer

} // namespace orvane
