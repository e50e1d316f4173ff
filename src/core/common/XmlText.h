#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Escaping for the XML the core writes and reads by hand (XFDF, DOCX, XLSX parts).
namespace orvane::XmlText {

// How white space is written. An XML reader turns a bare carriage return into a line feed, and in
// an attribute value any line feed or tab into a blank; a format whose values must come back as
// they left writes those as character references.
enum class WhiteSpace {
    asIs,
    // Carriage returns as references.
    exactInText,
    // Carriage returns, line feeds and tabs as references.
    exactInAttribute,
};

// The five predefined entities for & < > " ', and white space as asked. The characters XML 1.0
// cannot carry at all, not even as references (the other C0 controls, U+FFFE and U+FFFF), are left
// out, and ill-formed UTF-8 becomes U+FFFD, or no XML reader would accept the file.
std::string escaped(std::string_view text, WhiteSpace whiteSpace = WhiteSpace::asIs);

// Replaces the five predefined entities; character references are left as they are.
std::string unescaped(std::string_view text);

// What a tree of the text, parsed whole, keeps at most: a copy of the text, two nodes for every
// '<' (an element or other markup, and the text after it) and an attribute for every '='. Dense
// markup keeps ten times its size and more: 90 MB of one-attribute elements took 750 MB.
std::size_t treeBytes(std::string_view xml);

} // namespace orvane::XmlText
