#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/docx/DocxFormTemplate.h"

namespace orvane::app {

// Opens a Word form on a worker thread so the window never freezes over a large document;
// exactly one callback runs later on the GUI thread, unless the application is shutting down.
void loadDocxFormInBackground(const std::filesystem::path& file,
                              std::function<void(std::shared_ptr<const DocxFormTemplate>)> loaded,
                              std::function<void(std::string)> failed);

} // namespace orvane::app
