#pragma once

// Calls the exchange tests make in every format, and what they throw.

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/exchange/PDFFieldDataExchange.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// Runs the call and returns the sentence of the orvane::Error it throws ("" when none).
inline std::string sentenceThrownBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// An FDF file holding the entries.
inline std::string fdfFile(const std::string& entries)
{
    return "%FDF-1.2\n1 0 obj << /FDF << /Fields [ " + entries + " ] >> >> endobj\n";
}

inline PDFFieldExchangeResult importAny(const std::string& data, PDFFieldExchangeFormat format,
                                        const std::vector<PDFFormField>& fields)
{
    if (format == PDFFieldExchangeFormat::fdf || format == PDFFieldExchangeFormat::xfdf) {
        return PDFFieldDataExchange::importData(data, format, fields, std::nullopt, std::nullopt);
    }
    return PDFFieldDataExchange::importFieldData(data, format, fields, std::nullopt);
}

inline std::string exportAny(const std::vector<PDFFormField>& fields, PDFFieldExchangeFormat format)
{
    switch (format) {
    case PDFFieldExchangeFormat::csv:
        return FormFieldDataExporter::csvData(fields);
    case PDFFieldExchangeFormat::json:
        return FormFieldDataExporter::jsonData(fields, "form.pdf", "W9",
                                               *IsoDate::parse("2024-05-01T09:30:00Z"));
    default:
        return PDFFieldDataExchange::exportData(fields, format);
    }
}

} // namespace orvane::test
