#pragma once

#include <string>
#include <string_view>

namespace orvane::test {

// The WordprocessingML namespace declarations a body fragment needs.
std::string docxDocumentXML(std::string_view body);
// A minimal DOCX archive (content types, relationships, the main part) around a body fragment,
// deflated as Word writes it.
std::string docxArchive(std::string_view body);

} // namespace orvane::test
