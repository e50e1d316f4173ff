#pragma once

// Small generated forms shared by the page view tests.

#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"

#include <string>
#include <vector>

namespace orvane::app::test {

using orvane::test::PdfFixtureBuilder;

// Two Letter pages: "a" and "b" side by side near the top of page 1, "c" in the middle of page 2.
inline PdfDocument twoPageForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "a", .rect = {72, 700, 272, 720}});
    b.textField({.name = "b", .rect = {300, 700, 500, 720}, .value = "Filled"});
    b.page();
    b.textField({.name = "c", .rect = {72, 500, 272, 520}, .flags = PdfFixtureBuilder::required});
    return PdfDocument::fromBytes(b.build());
}

inline const PDFFormField& fieldNamed(const std::vector<PDFFormField>& fields,
                                      const std::string& name)
{
    for (const auto& field : fields) {
        if (field.fieldName == name) {
            return field;
        }
    }
    throw std::out_of_range(name);
}

} // namespace orvane::app::test
