#pragma once

#include <QString>

#include <array>

#include "core/assistant/FormExportReviewEngine.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {

// The kind of a single-form export the user asked for.
enum class ExportAction { editablePDF, flattenedPDF, fdf, xfdf, csv, json };

namespace ExportActions {
// The Export menu's order.
inline constexpr std::array menuOrder{ExportAction::flattenedPDF, ExportAction::editablePDF,
                                      ExportAction::fdf,          ExportAction::xfdf,
                                      ExportAction::csv,          ExportAction::json};
// English, shown unchanged ("Editable PDF", "Field Data CSV", …).
QString title(ExportAction action);
FormExportMode exportMode(ExportAction action);
FormOutputOperation outputOperation(ExportAction action);
} // namespace ExportActions

} // namespace orvane::app
