#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/docx/DocxFormTemplate.h"

// The headings a place stands under. A label says what a place asks for; the heading above it
// says whose it is: "Name:" under "Emergency contact" is the contact's name, "Name" in a table
// under its "Seller" row the seller's.
namespace orvane::DocxFormEngine::detail {

// Field id to the texts of the headings its place stands under, joined by " / ": the chain of
// heading paragraphs of the body above it (styled headings by level, then a short paragraph
// that is bold throughout), and the nearest heading row (one cell of text alone) above it in
// its table. Fields under no heading are absent. A document title is no section.
std::map<std::string, std::string>
sectionsByFieldID(std::string_view document, const std::map<std::string, DocxFieldAnchor>& anchors);

} // namespace orvane::DocxFormEngine::detail
