/*
 * Opens a Word form in stages, from the cheapest check to the dearest: the file's first bytes,
 * then the engine's load, then a scan of the loaded main part. Each refusal made here becomes an
 * Error that carries this domain, the enum value as its code and the matching sentence, while
 * errors from reading or loading pass through unchanged.
 */
#include "app/docx/DocxFormOpening.h"

#include <algorithm>
#include <cctype>

#include "app/common/InterfaceLocalization.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Zip.h"
#include "core/docx/DocxFormEngine.h"

namespace orvane::app::DocxFormOpening {

namespace {

// Word saves a password-protected document as an OLE compound file around the encrypted package.
constexpr std::string_view compoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Only the first two bytes are compared, so a damaged archive gets past this and is left to the
// engine.
constexpr std::string_view zipMagic = "PK";

[[noreturn]] void fail(DocxFormOpeningError error)
{
    throw Error(std::string(errorDomain), static_cast<int>(error), sentence(error));
}

// Looks at what follows each "<!", ignoring case, so "<!DocType" matches while "<!--" moves the
// search on. It does not parse the XML: the same characters inside a comment count as well.
bool containsDoctype(std::string_view xml)
{
    constexpr std::string_view keyword = "doctype";
    for (std::size_t at = xml.find("<!"); at != std::string_view::npos;
         at = xml.find("<!", at + 2)) {
        const std::string_view rest = xml.substr(at + 2, keyword.size());
        // Near the end of the text substr returns fewer characters, and comparing those alone
        // could accept a mere beginning of the keyword.
        if (rest.size() == keyword.size() &&
            std::equal(rest.begin(), rest.end(), keyword.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string sentence(DocxFormOpeningError error)
{
    switch (error) {
    case DocxFormOpeningError::notDocx:
        return interfaceKey("The selected file could not be opened as a DOCX form.");
    case DocxFormOpeningError::passwordProtected:
        return interfaceKey(
            "This DOCX form is protected with a password. Remove the password in your word "
            "processor, save it, and open it again.");
    case DocxFormOpeningError::documentTypeDeclaration:
        return interfaceKey(
            "This DOCX form contains a document type declaration, which is not allowed in "
            "Word documents, so it was not opened.");
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return interfaceKey("The selected file could not be opened as a DOCX form.");
}

std::shared_ptr<const DocxFormTemplate> open(const std::filesystem::path& file)
{
    const std::string bytes = FileIO::readFile(file, Zip::Limits{}.maximumTotalBytes);
    // Must come before the zip test, which would report a protected document as no DOCX at all.
    if (bytes.starts_with(compoundFileMagic)) {
        fail(DocxFormOpeningError::passwordProtected);
    }
    if (!bytes.starts_with(zipMagic)) {
        fail(DocxFormOpeningError::notDocx);
    }
    auto loaded = std::make_shared<DocxFormTemplate>(DocxFormEngine::load(bytes, file));
    // The engine reads the main part as text and never expands entities, but a declaration has
    // no place in a Word document and would be copied into every export.
    if (containsDoctype(loaded->documentXML)) {
        fail(DocxFormOpeningError::documentTypeDeclaration);
    }
    return loaded;
}

} // namespace orvane::app::DocxFormOpening
