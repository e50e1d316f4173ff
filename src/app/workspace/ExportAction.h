#pragma once

namespace orvane::app {

// The kind of a single-form export the user asked for.
enum class ExportAction { editablePDF, flattenedPDF, fdf, xfdf, csv, json };

} // namespace orvane::app
