#pragma once

// The PDF syntax the fixture builder writes, shared by its field and its serialising halves.

#include "support/PdfFixtureBuilder.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <cstdio>
#include <string>

namespace orvane::test::pdfFixture {

using Rect = PdfFixtureBuilder::Rect;

inline std::string number(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// A PDF text string: PDFDocEncoding where possible, UTF-16 with a byte order mark otherwise.
inline std::string pdfString(const std::string& utf8)
{
    return QPDFObjectHandle::newUnicodeString(utf8).unparse();
}

inline double width(const Rect& r)
{
    return std::fabs(r.urx - r.llx);
}

inline double height(const Rect& r)
{
    return std::fabs(r.ury - r.lly);
}

} // namespace orvane::test::pdfFixture
