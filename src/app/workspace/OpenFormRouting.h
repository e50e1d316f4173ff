#pragma once

#include <filesystem>

namespace orvane::app {

// Where a chosen file goes, by its extension in any case: "docx" to the DOCX workspace, "jpg",
// "jpeg" and "png" to a photo canvas, everything else (no extension too) to the PDF store, so
// an image under another name fails there as "not a PDF".
enum class OpenFormRoad { pdf, docx, photo };

OpenFormRoad openFormRoad(const std::filesystem::path& file);

} // namespace orvane::app
