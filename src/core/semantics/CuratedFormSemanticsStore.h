#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane {

// Reads the curated catalogue and answers which template fits a document and what one field name
// means. Nothing is cached: each call that takes a file reads and decodes it again, so callers
// read the catalogue once (`load`) for the fields of one document and pass it on. A missing,
// unreadable or undecodable file quietly counts as no catalogue. Stateless; safe on several threads
// at once.
//
// Every lookup has an overload taking the catalogue file, so tests and tools can point it at
// another file; the plain overloads use `defaultCatalogFile()`.
namespace CuratedFormSemanticsStore {

constexpr std::string_view resourceName = "CuratedFormSemantics.json";

// The resource beside the program (or under $ORVANE_RESOURCE_DIR).
std::filesystem::path defaultCatalogFile();

std::optional<CuratedFormSemanticsCatalog> load();
std::optional<CuratedFormSemanticsCatalog> load(const std::filesystem::path& catalogFile);
// The catalogue as `load` reads it, holding only the first template of `formID` (if any): for
// callers that look up one form. The whole file is still checked; only that template is built.
std::optional<CuratedFormSemanticsCatalog> loadFor(std::string_view formID);
std::optional<CuratedFormSemanticsCatalog> loadFor(std::string_view formID,
                                                   const std::filesystem::path& catalogFile);

// The first template in file order whose form id equals `formID` exactly; none for an absent id
// (nothing is read then), a missing catalogue or an unknown id.
std::optional<CuratedFormSemanticTemplate> templateFor(const std::optional<std::string>& formID);
std::optional<CuratedFormSemanticTemplate> templateFor(const std::optional<std::string>& formID,
                                                       const std::filesystem::path& catalogFile);
// The same lookup in a catalogue the caller already read.
std::optional<CuratedFormSemanticTemplate>
templateFor(const std::optional<std::string>& formID,
            const std::optional<CuratedFormSemanticsCatalog>& catalogue);

// The form's template only when its identity fields fit the document: page count, widget count
// (`fieldNames` holds one entry per widget, repeated names included), then the field-set
// fingerprint, and only without a fingerprint the SHA-256 of the document's bytes (skipped when
// no bytes are given). A template without identity fields fits every document of its form id.
std::optional<CuratedFormSemanticTemplate>
compatibleTemplate(const std::optional<std::string>& formID,
                   std::optional<std::string_view> documentBytes, std::int64_t pageCount,
                   std::span<const std::string> fieldNames,
                   const std::optional<CuratedFormSemanticsCatalog>& catalogue);

// SHA-256 (lower-case hex) of the distinct names sorted by scalar value after composition, joined
// by line feeds. An empty list gives the hash of empty input.
std::string fieldSetFingerprint(std::span<const std::string> fieldNames);

// The corrected mapping of the one mapping with this field name; none when the template is absent
// or lists the name zero times or more than once.
std::optional<CuratedFormSemanticMapping>
mappingIn(std::string_view fieldName, const std::optional<CuratedFormSemanticTemplate>& in);
// `templateFor(formID)` followed by `mappingIn`.
std::optional<CuratedFormSemanticMapping>
mappingForFormID(std::string_view fieldName, const std::optional<std::string>& formID);
std::optional<CuratedFormSemanticMapping>
mappingForFormID(std::string_view fieldName, const std::optional<std::string>& formID,
                 const std::filesystem::path& catalogFile);

// The built-in Form I-9 correction: on form "i9" only the fields of the fixed table are bound to
// profile values (with their own display names and help texts); every other I-9 mapping loses its
// profile field and a `profile` kind becomes `text`. Other forms' mappings are unchanged.
CuratedFormSemanticMapping sanitizedMapping(CuratedFormSemanticMapping mapping,
                                            std::string_view fieldName,
                                            const std::optional<std::string>& formID);

// 64 lower-case hexadecimal characters.
std::string sha256(std::string_view bytes);

} // namespace CuratedFormSemanticsStore

} // namespace orvane
