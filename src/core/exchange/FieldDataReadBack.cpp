#include "core/exchange/FieldDataReadBack.h"

#include <exception>
#include <string>
#include <vector>

#include "core/exchange/PDFFieldDataExchange.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

namespace orvane::FieldDataReadBack {

namespace {

[[noreturn]] void refuse(std::string_view fileName, const std::string& reason)
{
    throw PDFFieldDataExchangeErrors::malformed("The exported file " + std::string(fileName) +
                                                " could not be read back: " + reason);
}

std::string named(const PDFFormField& field)
{
    return "\"" + (field.fieldName.empty() ? field.id : field.fieldName) + "\"";
}

// FDF and XFDF name their fields, so a field without a name is not in them; CSV and JSON carry
// every field by its id. An import never takes a value into a read-only field, so the file's
// value for one has nothing to be checked against.
bool isCarried(const PDFFormField& field, PDFFieldExchangeFormat format)
{
    const bool byName =
        format == PDFFieldExchangeFormat::fdf || format == PDFFieldExchangeFormat::xfdf;
    return !field.isReadOnly && (!byName || !field.fieldName.empty());
}

} // namespace

void check(std::string_view fileName, std::string_view data, PDFFieldExchangeFormat format,
           std::span<const PDFFormField> fields)
{
    PDFFieldExchangeResult result;
    try {
        const bool byName =
            format == PDFFieldExchangeFormat::fdf || format == PDFFieldExchangeFormat::xfdf;
        result = byName ? PDFFieldDataExchange::importData(data, format, fields, {}, {})
                        : PDFFieldDataExchange::importFieldData(data, format, fields, {});
    } catch (const std::exception& error) {
        refuse(fileName, error.what());
    }
    if (const auto error = result.firstErrorMessage()) {
        refuse(fileName, *error);
    }
    // Applied over the form itself, each value the file holds replaces the one it was written
    // from, so a field whose value changes did not come back.
    const std::vector<PDFFormField> applied = PDFFieldDataExchange::applying(result, fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const PDFFormField& field = fields[i];
        if (!isCarried(field, format)) {
            continue;
        }
        // A list without a selection is written without a value.
        if (!PDFFieldDataExchange::reaches(result, field)) {
            if (field.selections().empty()) {
                continue;
            }
            refuse(fileName, "it holds no value for the field " + named(field) + ".");
        }
        if (applied[i].value != field.value) {
            refuse(fileName, "the value of the field " + named(field) + " does not come back.");
        }
    }
}

} // namespace orvane::FieldDataReadBack
