#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane {

// Reads the curated catalogue and answers which template fits a document and what one field name
// means. Nothing is kept between calls: a run or a window reads the catalogue once (`load`) where
// it starts and passes it on. A missing, unreadable or undecodable file quietly counts as no
// catalogue. Stateless; safe on several threads at once.
namespace CuratedFormSemanticsStore {

constexpr std::string_view resourceName = "CuratedFormSemantics.json";

// The resource beside the program (or under $ORVANE_RESOURCE_DIR).
std::filesystem::path defaultCatalogFile();

std::optional<CuratedFormSemanticsCatalog> load();
// The shipped catalogue as the one immutable value a program reads where it starts and hands to
// every store, scan and batch run; empty where `load` finds none.
std::shared_ptr<const CuratedFormSemanticsCatalog> loadShared();
// The same with another catalogue file (tests, tools).
std::optional<CuratedFormSemanticsCatalog> load(const std::filesystem::path& catalogFile);
// The catalogue in a text; none where the strict readers of CuratedFormSemanticsCatalog.h throw.
std::optional<CuratedFormSemanticsCatalog> decode(std::string_view text);

// The first template in catalogue order whose form id equals `formID` exactly; none for an absent
// id, a missing catalogue or an unknown id.
std::optional<CuratedFormSemanticTemplate>
templateFor(const std::optional<std::string>& formID, const CuratedFormSemanticsCatalog& catalogue);

// The first template of the form id, in catalogue order, whose identity fields fit the document:
// page count, widget count (`fieldNames` holds one entry per widget, repeated names included),
// then the field-set fingerprint, and only without a fingerprint the SHA-256 of the document's
// bytes (skipped when no bytes are given). A template without identity fields fits every document
// of its form id. Each revision of a form has its own template, so another revision's never fits.
std::optional<CuratedFormSemanticTemplate>
compatibleTemplate(const std::optional<std::string>& formID,
                   std::optional<std::string_view> documentBytes, std::int64_t pageCount,
                   std::span<const std::string> fieldNames,
                   const CuratedFormSemanticsCatalog& catalogue);

// The first template, whatever its form id, that names this very document: its field-set
// fingerprint fits, or it has none and the SHA-256 of the given bytes fits (with the page and
// widget counts it records). None when no template records such an identity that fits.
std::optional<CuratedFormSemanticTemplate>
identifiedTemplate(std::optional<std::string_view> documentBytes, std::int64_t pageCount,
                   std::span<const std::string> fieldNames,
                   const CuratedFormSemanticsCatalog& catalogue);

// SHA-256 (lower-case hex) of the distinct names sorted by scalar value after composition, joined
// by line feeds. An empty list gives the hash of empty input.
std::string fieldSetFingerprint(std::span<const std::string> fieldNames);

// The corrected mapping of the one mapping with this field name; none when the template is absent
// or lists the name zero times or more than once.
std::optional<CuratedFormSemanticMapping>
mappingIn(std::string_view fieldName, const std::optional<CuratedFormSemanticTemplate>& in);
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
