#pragma once

#include "core/pdf/PdfValue.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class PdfDocument;

// Look-ups in the document catalog and the information dictionary. Nothing here fails: a locked
// document, a missing entry or an entry of the wrong type reads as absent.
namespace PdfCatalog {

// The entry reached from the catalog through a path of dictionary keys (slashes optional), such
// as {"AcroForm", "XFA"}; none when a step is missing or is not a dictionary.
PdfValue value(const PdfDocument& document, const std::vector<std::string_view>& path);

// An XFA form: /XFA in the catalog or in the interactive form dictionary (/AcroForm /XFA).
bool hasXfa(const PdfDocument& document);
// The catalog itself holds an /XFA entry of any type.
bool hasCatalogXfa(const PdfDocument& document);
bool hasAcroFormXfa(const PdfDocument& document);

// /AcroForm /NeedAppearances is true.
bool needsAppearances(const PdfDocument& document);

// Keys of the catalog's /Perms dictionary without slashes ("DocMDP", "UR3"); empty without one.
std::vector<std::string> permissionKeys(const PdfDocument& document);

// /Names /EmbeddedFiles is a dictionary holding a /Names array or, failing that, a /Kids array.
bool hasEmbeddedFilesTree(const PdfDocument& document);

// An entry of the trailer's /Info dictionary (slash optional); none without one.
PdfValue infoValue(const PdfDocument& document, std::string_view key);
// Every text string of the information dictionary, keyed without slashes ("Title").
std::map<std::string, std::string> infoStrings(const PdfDocument& document);

} // namespace PdfCatalog
} // namespace orvane
