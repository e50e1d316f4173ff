#pragma once

// Internal to the PDF layer: turning qpdf objects into plain values.

#include "core/pdf/PdfGeometry.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/PdfValue.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::pdf::detail {

// The entry of a dictionary, or a null handle for anything else. Use it wherever the object may
// not be a dictionary: for a null that qpdf made from a token it could not read, getKey throws
// instead of warning.
QPDFObjectHandle keyOf(QPDFObjectHandle dictionary, const std::string& key);

// "/TU" and "TU" both give "/TU".
std::string pdfKey(std::string_view key);

// Nested arrays deeper than maxValueDepth come back as none, which also ends reference loops.
PdfValue toPdfValue(QPDFObjectHandle object, int depth = 0);

// One object: the same object number, or for direct objects the same handle.
bool sameObject(QPDFObjectHandle a, QPDFObjectHandle b);

// Four upper-case hex digits of the value's low 16 bits, as glyph codes are written.
void appendHex4(std::string& out, std::uint32_t value);

// A name without its slash, or nullopt for anything else.
std::optional<std::string> nameOf(QPDFObjectHandle object);
// Whether the object is a widget annotation's dictionary.
bool isWidget(QPDFObjectHandle annotation);
// A text string as UTF-8, or nullopt for anything else.
std::optional<std::string> textOf(QPDFObjectHandle object);
// A string object's text by PdfText::textString, the one reading the field-data readers share
// (qpdf's own reads UTF-8 strings without a mark as PDFDocEncoding); "" for any other object.
std::string stringText(QPDFObjectHandle object);
// A text string other readers and ours read back as the same text: PDFDocEncoding where it
// holds the text and cannot be misread as UTF-8, else UTF-16BE with its mark.
QPDFObjectHandle newTextString(const std::string& utf8);
std::optional<double> numberOf(QPDFObjectHandle object);
// A finite number token of a content stream, with an optional leading "+"; locale-independent,
// unlike strtod under a program that set LC_NUMERIC.
std::optional<double> parseNumber(std::string_view text);

// A normalised rectangle from an array of four finite numbers, or nullopt.
std::optional<PdfRect> rectOf(QPDFObjectHandle object);

// The version a document declares: its header's, or the catalog's /Version when that is later.
std::string declaredPdfVersion(QPDF& pdf);
// Makes the catalog declare at least this version ("1.6") when the document declares less; the
// writer raises the header to it.
void requirePdfVersion(QPDF& pdf, const std::string& version);

// The number of levels of dictionaries with /Kids on the longest path down from the node (0 when
// it has none), measured without recursion for trees the libraries walk recursively (the page
// tree, form fields). Any result above limit means deeper than limit. A node met again through
// another parent counts as first measured; a loop ends where it closes.
std::size_t kidsTreeDepth(QPDFObjectHandle root, std::size_t limit);

// What a walk down /Kids from the node spends on objects it has met before: each repeated listing
// of a page (or of a page tree node, with all it holds) counts one plus the entries of its
// /Annots, which every reader reads again per listing. Measured without recursion. Any result
// above limit means more than limit; the walk stops there. Loops end where they close.
std::size_t repeatedKidsCost(QPDFObjectHandle root, std::size_t limit);

} // namespace orvane::pdf::detail
