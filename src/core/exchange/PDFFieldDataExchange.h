#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "core/exchange/PDFFieldExchangeResult.h"

namespace orvane {

// Field-data files in and out of the open form: FDF and XFDF writers, and the import of all four
// formats into a result that is reviewed before it is applied. Every function is pure, takes the
// open form's fields in form order and may run on any thread. Failures are orvane::Error values
// of PDFFieldDataExchangeErrors::domain (see PDFFieldDataExchangeError.h).
namespace PDFFieldDataExchange {

// FDF 1.2: one "<< /T (name) /V (value) >>" entry per field with a name, the value a string
// whatever the kind ("(Yes)" for a check box). Text beyond ASCII is written as a UTF-16BE
// hexadecimal string, so that other PDF tools read it as the same text.
std::string fdfData(std::span<const PDFFormField> fields);
// XFDF in the namespace "http://ns.adobe.com/xfdf/": one field element per field with a name.
// Throws invalidDocument when a field name holds characters XML cannot carry (C0 controls other
// than tab and line ends), which would otherwise come back as another name.
std::string xfdfData(std::span<const PDFFormField> fields);
// fdf or xfdf; csv and json throw unsupportedFormat (their writers are FormFieldDataExporter's).
std::string exportData(std::span<const PDFFormField> fields, PDFFieldExchangeFormat format);

// FDF or XFDF data. In this order: fingerprints that are both given and differ ignoring case throw
// templateMismatch; csv and json throw unsupportedFormat; a file that cannot be read throws
// malformed with the reader's sentence.
PDFFieldExchangeResult importData(std::string_view data, PDFFieldExchangeFormat format,
                                  std::span<const PDFFormField> fields,
                                  const std::optional<std::string>& expectedTemplateFingerprint,
                                  const std::optional<std::string>& actualTemplateFingerprint);
// CSV or JSON data. fdf and xfdf throw unsupportedFormat; a JSON file whose form id differs,
// ignoring case, from a given expected one throws templateMismatch; a file that cannot be read
// throws malformed.
PDFFieldExchangeResult importFieldData(std::string_view data, PDFFieldExchangeFormat format,
                                       std::span<const PDFFormField> fields,
                                       const std::optional<std::string>& expectedFormID);
// The names read from an FDF or XFDF file against the form's names. Unknown names are errors;
// missing ones one warning.
PDFFieldExchangeResult compare(const std::map<std::string, std::string>& values,
                               std::span<const PDFFormField> fields, PDFFieldExchangeFormat format);

// The fields with the result's values, by name, on every field that is not read-only; the fields
// unchanged when the result is not safe to apply. A radio group keeps at most one button on.
std::vector<PDFFormField> applying(const PDFFieldExchangeResult& result,
                                   std::span<const PDFFormField> fields);
// Whether the result holds a value for the field: by its name, or by its id for a field without
// a name. Read-only fields are reached too; applying leaves them alone.
bool reaches(const PDFFieldExchangeResult& result, const PDFFormField& field);

} // namespace PDFFieldDataExchange

} // namespace orvane
