// Objects copied into another document (page assembly, flattening, the page copy, the page text
// copy) go one bounded way: an object graph too deep or too wide is refused, and no copy reaches
// itself. And reading a form's widgets keeps a bounded number of bytes, however its names and
// values are shared.

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfDocumentInfo.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfPageCopy.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfWidget.h"
#include "support/HandWrittenPdf.h"
#include "support/HostileFormPages.h"
#include "support/HostileTextPages.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

// The first page's /Resources /Properties /P0 of the bytes.
QPDFObjectHandle copiedProperty(QPDF& pdf, const std::string& bytes)
{
    pdf.processMemoryFile("copy.pdf", bytes.data(), bytes.size());
    auto page = pdf.getAllPages().front();
    return page.getKey("/Resources").getKey("/Properties").getKey("/P0");
}

std::string assembled(const PdfDocument& document)
{
    const std::vector<PdfPageAssembly::Part> parts = {{&document, {0}, std::nullopt}};
    return PdfPageAssembly::assemble(parts);
}

std::string inserted(const PdfDocument& document)
{
    test::PdfFixtureBuilder b;
    b.page();
    const auto target = PdfDocument::fromBytes(b.build());
    const std::vector<int> pages = {0};
    return PdfPageAssembly::insertPages(target, document, pages, 0);
}

std::string flattened(const PdfDocument& document)
{
    return PdfFlattening::flatten(document).value_or(std::string());
}

std::string copiedAlone(const PdfDocument& document)
{
    return PdfPageCopy::pageAlone(document, 0).serialize();
}

struct Copy {
    const char* name;
    std::function<std::string(const PdfDocument&)> copy;
};

const std::vector<Copy>& everyCopy()
{
    static const std::vector<Copy> copies = {{"assemble", assembled},
                                             {"insert pages", inserted},
                                             {"flatten", flattened},
                                             {"page alone", copiedAlone}};
    return copies;
}

TEST(PdfObjectCopy, GraphsPastTheBoundsAreRefusedByEveryDocumentCopy)
{
    const auto document = PdfDocument::fromBytes(test::deepResources(2'500));
    for (const auto& copy : everyCopy()) {
        SCOPED_TRACE(copy.name);
        if (std::string_view(copy.name) == "page alone") {
            // The page copy draws the page as it is, without what passed the bounds.
            const auto alone = PdfDocument::fromBytes(copy.copy(document));
            EXPECT_EQ(alone.pageCount(), 1);
            continue;
        }
        try {
            (void)copy.copy(document);
            ADD_FAILURE() << "copied";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::tooLargeToCopy));
            EXPECT_EQ(error.what(), sentence(PdfDocumentError::tooLargeToCopy));
        }
    }
    // Far within the bounds, every copy takes the chain whole.
    const auto shallow = PdfDocument::fromBytes(test::deepResources(3));
    for (const auto& copy : everyCopy()) {
        SCOPED_TRACE(copy.name);
        // qpdf reads the bytes lazily: they must outlive the reader.
        const auto bytes = copy.copy(shallow);
        QPDF pdf;
        auto node = copiedProperty(pdf, bytes);
        int depth = 0;
        while (node.isDictionary()) {
            node = node.getKey("/A");
            ++depth;
        }
        EXPECT_EQ(depth, 3 * 24);
    }
}

// What a copy may build is the same for every file, however large or well compressed: 300,000
// dictionaries are refused whether the file stores them plainly (1.8 MB) or in a few kilobytes of
// object stream, and 100,000 are copied from either, though both are far from the nesting bound.
TEST(PdfObjectCopy, WhatACopyBuildsIsBoundedWhateverItsFile)
{
    const auto dictionaries = [](int items) {
        std::string list = "<< /B 1 /Items [";
        for (int i = 0; i < items; ++i) {
            list += "<< >> ";
        }
        return list + "] >>";
    };
    struct Case {
        const char* name;
        int items;
        bool isCompressed;
        bool isCopied;
    };
    const Case cases[] = {{"past the budget, stored plainly", 300'000, false, false},
                          {"past the budget, in a flated object stream", 300'000, true, false},
                          {"within it, stored plainly", 100'000, false, true},
                          {"within it, in a flated object stream", 100'000, true, true}};
    for (const Case& c : cases) {
        const auto document = PdfDocument::fromBytes(
            test::pageWithProperty("6 0 R", {dictionaries(c.items)}, c.isCompressed));
        for (const auto& copy : everyCopy()) {
            SCOPED_TRACE(std::string(c.name) + ", " + copy.name);
            std::string copied;
            try {
                copied = copy.copy(document);
            } catch (const Error& error) {
                EXPECT_FALSE(c.isCopied);
                EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::tooLargeToCopy));
                continue;
            }
            QPDF pdf;
            auto property = copiedProperty(pdf, copied);
            EXPECT_EQ(property.getKey("/B").getIntValue(), 1);
            // The page copy draws the page without what passed the budget.
            int copiedItems = 0;
            if (auto list = property.getKey("/Items"); list.isArray()) {
                for (auto& item : list.aitems()) {
                    copiedItems += item.isDictionary() ? 1 : 0;
                }
            }
            if (c.isCopied) {
                EXPECT_EQ(copiedItems, c.items);
            } else {
                EXPECT_LT(copiedItems, c.items);
            }
        }
    }
}

// Every copy, and a save of the edited document, writes a stream stored with a filter as it is
// stored: decoding it to encode it again reads its whole decoded length, here 64 MiB from a few
// hundred bytes behind a chain of two Flate filters (a million times their size at most). A
// stream stored without one is still compressed.
TEST(PdfObjectCopy, FilteredStreamsAreWrittenAsTheyAreStored)
{
    const std::string chained = test::flated(test::flateZeros(64));
    const std::string hex = "48656c6c6f>";
    const auto bytes = test::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /XObject << /Im 5 0 R >> /Properties << /P0 6 0 R >> >> >>",
        test::streamObject("", "q 10 0 0 10 0 0 cm /Im Do Q"),
        test::streamObject("/Type /XObject /Subtype /Image /Width 8192 /Height 8192 "
                           "/ColorSpace /DeviceGray /BitsPerComponent 8 "
                           "/Filter [/FlateDecode /FlateDecode]",
                           chained),
        test::streamObject("/Filter /ASCIIHexDecode", hex),
    });
    std::vector<Copy> copies = everyCopy();
    copies.push_back({"save with a title", [](const PdfDocument& document) {
                          return PdfDocumentInfo::withEntries(document, {{"Title", "Edited"}});
                      }});
    const auto document = PdfDocument::fromBytes(bytes);
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        const auto copied = copy.copy(document);
        QPDF pdf;
        pdf.processMemoryFile("copy.pdf", copied.data(), copied.size());
        std::size_t images = 0;
        for (auto& object : pdf.getAllObjects()) {
            if (!object.isStream()) {
                continue;
            }
            auto dictionary = object.getDict();
            const auto data = object.getRawStreamData()->getSize();
            if (dictionary.getKey("/Subtype").isNameAndEquals("/Image")) {
                ++images;
                EXPECT_EQ(dictionary.getKey("/Filter").unparse(), "[ /FlateDecode /FlateDecode ]");
                EXPECT_EQ(data, chained.size());
            } else if (dictionary.getKey("/Filter").isNameAndEquals("/ASCIIHexDecode")) {
                EXPECT_EQ(data, hex.size());
            } else if (!dictionary.getKey("/Type").isNameAndEquals("/XRef") &&
                       !dictionary.getKey("/Type").isNameAndEquals("/ObjStm")) {
                EXPECT_TRUE(dictionary.getKey("/Filter").isNameAndEquals("/FlateDecode"))
                    << dictionary.unparse();
            }
        }
        EXPECT_EQ(images, 1U);
    }
}

// Each hostile page through each copy in a process of its own, so that the peak memory is that
// copy's own: copied or refused, within the bound. Some 160 processes, most of a minute: disabled
// among the discovered tests and run on its own (label "long").
TEST(PdfObjectCopyDeathTest, DISABLED_HostilePagesCopyInBoundedMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 512 * 1024;
    for (const auto& page : test::hostileTextPages()) {
        for (const auto& copy : everyCopy()) {
            SCOPED_TRACE(page.name + ", " + copy.name);
            EXPECT_EXIT(test::exitWithinMemory(
                            [&] {
                                const auto document = PdfDocument::fromBytes(page.bytes);
                                try {
                                    (void)copy.copy(document);
                                } catch (const Error&) {
                                }
                                return true;
                            },
                            boundKilobytes),
                        testing::ExitedWithCode(0), "");
        }
    }
}

TEST(PdfObjectCopy, NoCopyReachesItself)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"a dictionary holding itself", test::pageWithProperty("6 0 R", {"<< /A 6 0 R /B 1 >>"})},
        {"a loop of three", test::pageWithProperty("6 0 R", {"<< /A 7 0 R /B 1 >>",
                                                             "<< /A 8 0 R >>", "<< /A 6 0 R >>"})},
        {"a stream naming itself",
         test::pageWithProperty("6 0 R", {test::streamObject("/A 6 0 R /B 1", "data")})},
    };
    for (const auto& c : cases) {
        const auto document = PdfDocument::fromBytes(c.bytes);
        for (const auto& copy : everyCopy()) {
            SCOPED_TRACE(std::string(c.name) + ", " + copy.name);
            const std::string bytes = copy.copy(document);
            QPDF pdf;
            auto node = copiedProperty(pdf, bytes);
            EXPECT_EQ(node.isStream() ? node.getDict().getKey("/B").getIntValue()
                                      : node.getKey("/B").getIntValue(),
                      1);
            // Followed from the copy, the loop ends in null where it came back.
            std::set<QPDFObjGen> seen;
            while (node.isDictionary() || node.isStream()) {
                ASSERT_TRUE(seen.insert(node.getObjGen()).second) << "the copy reaches itself";
                node = node.isStream() ? node.getDict().getKey("/A") : node.getKey("/A");
            }
            EXPECT_TRUE(node.isNull());
            // The page's field survives every copy but flattening, which draws it.
            const auto copied = PdfDocument::fromBytes(bytes);
            const auto widgets = PdfWidget::readAll(copied);
            if (std::string_view(copy.name) != "flatten") {
                ASSERT_FALSE(widgets.empty());
                EXPECT_EQ(widgets.front().fieldName, "name");
                EXPECT_EQ(widgets.front().stringValue, "Jane");
            }
        }
    }
}

TEST(PdfObjectCopy, AssembledPagesKeepTheirFieldsPopupsAndResources)
{
    test::PdfFixtureBuilder b;
    b.page().text(72, 740, "Application");
    b.textField({.name = "name", .value = "Jane"});
    b.checkBox({.name = "agree", .checked = true});
    const auto document = PdfDocument::fromBytes(b.build());
    const auto merged = PdfDocument::fromBytes(assembled(document));
    const auto before = PdfWidget::readAll(document);
    const auto after = PdfWidget::readAll(merged);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].fieldName, before[i].fieldName);
        EXPECT_EQ(after[i].value, before[i].value);
        EXPECT_EQ(after[i].annotation.hasAppearanceStream,
                  before[i].annotation.hasAppearanceStream);
    }
    EXPECT_NE(PdfTextExtractor::pageText(merged, 0).find("Application"), std::string::npos);
}

// A page object that cannot be read (one that never closes) shows as an empty US Letter page; it
// is copied as one, and the page after it keeps its place.
TEST(PdfObjectCopy, APageThatCannotBeReadKeepsItsPlace)
{
    const auto document = PdfDocument::fromBytes(test::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 79",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
    }));
    ASSERT_EQ(document.pageCount(), 2);
    const std::vector<PdfPageAssembly::Part> parts = {{&document, {0, 1}, std::nullopt}};
    const auto merged = PdfDocument::fromBytes(PdfPageAssembly::assemble(parts));
    ASSERT_EQ(merged.pageCount(), 2);
    EXPECT_EQ(PdfPageGeometry::read(merged, 0)->mediaBox.width, 612);
    EXPECT_EQ(PdfPageGeometry::read(merged, 1)->mediaBox.width, 300);
    const std::vector<int> both = {0, 1};
    const auto inserted =
        PdfDocument::fromBytes(PdfPageAssembly::insertPages(merged, document, both, 1));
    ASSERT_EQ(inserted.pageCount(), 4);
    EXPECT_EQ(PdfPageGeometry::read(inserted, 2)->mediaBox.width, 300);
}

// A field listing its kid over and over, a form listing its field over and over and a page
// listing its widget over and over are one field with one kid on one page, when read and in every
// copy, not half a million listings written out and walked again.
TEST(PdfObjectCopy, AKidListedOverAndOverIsCopiedOnce)
{
    struct Case {
        const char* name;
        std::size_t kids;
        std::size_t fields;
        std::size_t annotations;
    };
    const Case cases[] = {{"a kid listed 500,000 times", 500'000, 1, 1},
                          {"a widget listed 200,000 times on its page", 1, 1, 200'000},
                          {"a field listed 1,000 times over a kid listed 1,000", 1'000, 1'000, 1}};
    for (const auto& c : cases) {
        const auto document =
            PdfDocument::fromBytes(test::kidListedOverAndOver(c.kids, c.fields, c.annotations));
        EXPECT_EQ(PdfWidget::readAll(document).size(), 1U) << c.name;
        for (const auto& copy : everyCopy()) {
            if (std::string_view(copy.name) == "flatten") {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ", " + copy.name);
            const auto bytes = copy.copy(document);
            EXPECT_LT(bytes.size(), 100'000U);
            const auto widgets = PdfWidget::readAll(PdfDocument::fromBytes(bytes));
            ASSERT_FALSE(widgets.empty());
            EXPECT_EQ(widgets.back().fieldName, "p");
            EXPECT_EQ(widgets.back().stringValue, "Jane");
            QPDF pdf;
            pdf.processMemoryFile("copy.pdf", bytes.data(), bytes.size());
            int annotations = 0;
            for (auto page : pdf.getAllPages()) {
                auto annots = page.getKey("/Annots");
                annotations += annots.isArray() ? annots.getArrayNItems() : 0;
            }
            EXPECT_EQ(annotations, 1);
            for (auto field : pdf.getRoot().getKey("/AcroForm").getKey("/Fields").aitems()) {
                EXPECT_LE(field.getKey("/Kids").getArrayNItems(), 1);
            }
        }
    }
}

TEST(PdfWidgetLimits, AReadingKeepsBoundedBytesHoweverNamesAreShared)
{
    struct Case {
        const char* name;
        std::size_t nameBytes;
        std::size_t widgets;
        bool isRead;
    };
    const std::vector<Case> cases = {
        {"a long name on a few widgets", 100'000, 20, true},
        {"a short name on many widgets", 20, 10'000, true},
        {"a 1 MB name on 10,000 widgets", 1 << 20, 10'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document =
            PdfDocument::fromBytes(test::longNameSharedByWidgets(c.nameBytes, c.widgets));
        try {
            const auto widgets = PdfWidget::readAll(document);
            EXPECT_TRUE(c.isRead);
            ASSERT_EQ(widgets.size(), c.widgets);
            EXPECT_EQ(widgets.back().fieldName->size(), c.nameBytes);
        } catch (const Error& error) {
            EXPECT_FALSE(c.isRead);
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::damaged));
        }
    }
}

TEST(PdfWidgetLimitsDeathTest, ALongNameSharedByManyWidgetsIsRefusedInBoundedMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 512 * 1024;
    EXPECT_EXIT(test::exitWithinMemory(
                    [] {
                        const auto document =
                            PdfDocument::fromBytes(test::longNameSharedByWidgets(1 << 20, 10'000));
                        try {
                            (void)PdfWidget::readAll(document);
                            return false;
                        } catch (const Error&) {
                            return true;
                        }
                    },
                    boundKilobytes),
                testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane
