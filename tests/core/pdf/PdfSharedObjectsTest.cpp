// An object many widgets or pages name is read, parsed and copied once, not once per reference;
// and a copy into another document takes only the resources its pages draw with.

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfPageCopy.h"
#include "core/pdf/PdfWidget.h"
#include "support/HandWrittenPdf.h"
#include "support/HostileFormPages.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvane {
namespace {

constexpr std::size_t sharedBytes = 1 << 20;
constexpr std::size_t fields = 1'000;

// Every road a form's widgets take: reading them, filling every one, flattening the filled form
// and merging it.
void everyRoad(const std::string& bytes)
try {
    auto document = PdfDocument::fromBytes(bytes);
    EXPECT_EQ(PdfWidget::readAll(document).size(), fields);
    std::vector<PdfWidgetValue> values;
    for (std::size_t i = 0; i < fields; ++i) {
        values.push_back({0, static_cast<int>(i), "v" + std::to_string(i)});
    }
    const auto results = PdfFieldWriter::writeValues(document, values);
    EXPECT_EQ(std::count(results.begin(), results.end(), PdfFieldWriteResult::written),
              static_cast<long>(fields));
    EXPECT_TRUE(PdfFlattening::flatten(document).has_value());
    const std::vector<PdfPageAssembly::Part> parts = {{&document, {0}, std::nullopt}};
    const auto merged = PdfDocument::fromBytes(PdfPageAssembly::assemble(parts));
    EXPECT_EQ(PdfWidget::readAll(merged).size(), fields);
} catch (const Error& error) {
    ADD_FAILURE() << error.what();
}

std::string longString(std::size_t bytes)
{
    return "(" + std::string(bytes, 'x') + ")";
}

// A form whose fields all name one megabyte object takes about as long on every road as the same
// form naming a short one: parsed or copied per widget, 1,000 widgets made a gigabyte of work
// (10,000 took past a minute). The yardstick is measured in the same process, so the bound holds on
// a slow machine as on a fast one.
TEST(PdfSharedObjects, AValueManyWidgetsShareIsReadOnce)
{
    struct Case {
        std::string_view name;
        std::string entries;
        std::string shared;
        std::string yardstick;
    };
    const std::vector<Case> cases = {
        {"a default appearance", "/DA 4 0 R", "(" + test::longDefaultAppearance(sharedBytes) + ")",
         "(/Helv 10 Tf 0 g)"},
        {"a rich text value", "/RV 4 0 R", longString(sharedBytes), "(<p>x</p>)"},
        {"a default value", "/DV 4 0 R", longString(sharedBytes), "(x)"},
        {"a mapping name", "/TM 4 0 R", longString(sharedBytes), "(x)"},
        {"a keystroke script", "/AA << /K << /S /JavaScript /JS 4 0 R >> >>",
         test::streamObject("", std::string(sharedBytes, ' ')), test::streamObject("", " ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shared = test::fieldsSharingObjects(fields, c.entries, {c.shared});
        const auto yardstick = test::fieldsSharingObjects(fields, c.entries, {c.yardstick});
        const auto expected = test::threadTimeOf([&] { everyRoad(yardstick); });
        const auto taken = test::threadTimeOf([&] { everyRoad(shared); });
        EXPECT_LT(taken, 3 * expected + std::chrono::milliseconds(500))
            << taken.count() << " ns against " << expected.count();
    }
}

// A page naming /F1 in its content, with `unused` under /Properties /P1, which nothing names.
std::string pageWithUnusedResource(const std::string& unused)
{
    return test::handWrittenPdfWithObjectStream(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources"
         " << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
         " /Properties << /P1 5 0 R >> >> >>",
         test::streamObject("", "BT /F1 12 Tf 72 700 Td (Kept) Tj ET"), unused},
        {5}, true);
}

struct Copy {
    const char* name;
    std::function<std::string(const PdfDocument&)> copy;
};

const std::vector<Copy>& everyCopy()
{
    static const std::vector<Copy> copies = {
        {"assemble",
         [](const PdfDocument& document) {
             const std::vector<PdfPageAssembly::Part> parts = {{&document, {0}, std::nullopt}};
             return PdfPageAssembly::assemble(parts);
         }},
        {"insert pages",
         [](const PdfDocument& document) {
             test::PdfFixtureBuilder b;
             b.page();
             const auto target = PdfDocument::fromBytes(b.build());
             const std::vector<int> pages = {0};
             return PdfPageAssembly::insertPages(target, document, pages, 1);
         }},
        {"flatten",
         [](const PdfDocument& document) {
             return PdfFlattening::flatten(document).value_or(std::string());
         }},
        {"page alone",
         [](const PdfDocument& document) {
             return PdfPageCopy::pageAlone(document, 0).serialize();
         }},
    };
    return copies;
}

// A resource no page names is not copied, however large: a million-entry dictionary made merging
// take a gigabyte and was written into every flattened copy, and a million-item array of a few
// kilobytes was refused in three different words. What the page names is kept.
TEST(PdfSharedObjects, ResourcesNoPageNamesAreNotCopied)
{
    std::string entries = "<<";
    for (int i = 0; i < 600'000; ++i) {
        entries += " /K" + std::to_string(i) + " 0";
    }
    entries += " >>";
    std::string items = "[";
    for (int i = 0; i < 600'000; ++i) {
        items += "0 ";
    }
    items += "]";
    struct Case {
        std::string_view name;
        std::string unused;
    };
    const std::vector<Case> cases = {{"a vast dictionary", entries}, {"a vast array", items}};
    for (const auto& c : cases) {
        const auto document = PdfDocument::fromBytes(pageWithUnusedResource(c.unused));
        for (const auto& copy : everyCopy()) {
            SCOPED_TRACE(std::string(c.name) + ", " + copy.name);
            const std::string bytes = copy.copy(document);
            QPDF pdf;
            pdf.processMemoryFile("copy.pdf", bytes.data(), bytes.size());
            // The inserted page follows the target's blank one.
            auto page = pdf.getAllPages().back();
            auto resources = page.getKey("/Resources");
            EXPECT_TRUE(resources.getKey("/Font").getKey("/F1").isDictionary());
            EXPECT_FALSE(resources.getKey("/Properties").hasKey("/P1"));
            EXPECT_LT(bytes.size(), 64'000u);
        }
    }
}

// A form without resources of its own draws with the page's, as old writers made them: what it
// names is kept by every copy, and what nothing names goes.
TEST(PdfSharedObjects, WhatAFormWithoutResourcesNamesIsKept)
{
    const auto document = PdfDocument::fromBytes(test::handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources"
         " << /XObject << /Fm0 5 0 R >> /Font << /F2 6 0 R /F3 6 0 R >> >> >>",
         test::streamObject("", "q /Fm0 Do Q"),
         test::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792]",
                            "BT /F2 12 Tf 72 700 Td (Form) Tj ET"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    for (const auto& copy : everyCopy()) {
        SCOPED_TRACE(copy.name);
        const std::string bytes = copy.copy(document);
        QPDF pdf;
        pdf.processMemoryFile("copy.pdf", bytes.data(), bytes.size());
        auto page = pdf.getAllPages().back();
        auto resources = page.getKey("/Resources");
        EXPECT_TRUE(resources.getKey("/XObject").hasKey("/Fm0"));
        EXPECT_TRUE(resources.getKey("/Font").hasKey("/F2"));
        EXPECT_FALSE(resources.getKey("/Font").hasKey("/F3"));
    }
}

// The same array named by the page is past what a copy may take: every copy refuses it in one
// sentence (the page copy draws the page without it).
TEST(PdfSharedObjects, ANamedResourcePastTheBudgetIsRefusedInOneSentence)
{
    std::string items = "[";
    for (int i = 0; i < 600'000; ++i) {
        items += "0 ";
    }
    items += "]";
    const auto document = PdfDocument::fromBytes(test::pageWithProperty("6 0 R", {items}, true));
    for (const auto& copy : everyCopy()) {
        SCOPED_TRACE(copy.name);
        if (std::string_view(copy.name) == "page alone") {
            EXPECT_EQ(PdfDocument::fromBytes(copy.copy(document)).pageCount(), 1);
            continue;
        }
        try {
            (void)copy.copy(document);
            ADD_FAILURE() << "copied";
        } catch (const Error& error) {
            EXPECT_TRUE(isPdfError(error, PdfDocumentError::tooLargeToCopy));
            EXPECT_STREQ(error.what(),
                         "The PDF document holds more than can be copied into a new document.");
        }
    }
}

} // namespace
} // namespace orvane
