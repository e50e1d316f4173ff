#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/docx/DocxFormTemplate.h"

namespace orvane::app {

enum class DocxFormOpeningError {
    notDocx = 1,
    passwordProtected = 2,
    documentTypeDeclaration = 3,
};

// Reads a Word form chosen by the user and checks it before the sheet shows it. Safe on any
// thread; the window runs it on a worker.
namespace DocxFormOpening {

constexpr std::string_view errorDomain = "OrvaneDesk.DocxFormOpening";
std::string sentence(DocxFormOpeningError error);

// Throws orvane::Error: this opening's sentences, the file's, or the DOCX engine's (a damaged
// archive, an entry past the expansion limits, a missing main part). A form without fields is
// not an error.
std::shared_ptr<const DocxFormTemplate> open(const std::filesystem::path& file);

} // namespace DocxFormOpening

} // namespace orvane::app
