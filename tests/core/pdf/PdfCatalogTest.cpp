/*
 * Checks what can be read from a PDF outside its pages: catalog entries, form flags, permissions,
 * document information, embedded files and the outline. Each test builds its PDF in memory with
 * the fixture builder, parses the bytes and compares the result with literal values. The absent
 * and locked cases matter as much as the filled ones, since the readers are expected to return
 * false, none or an empty collection there.
 */
#include "core/pdf/PdfCatalog.h"

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfEmbeddedFile.h"
#include "core/pdf/PdfOutline.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

// Returns the builder by value, so a test can chain further entries onto its own copy without
// affecting other cases.
B formPage()
{
    B b;
    b.page();
    b.textField({.name = "name"});
    return b;
}

// The two places are reported separately, and hasXfa must be true if either one is. The last case
// adds no field, so XFA must be found in a form dictionary that has none.
TEST(PdfCatalog, FindsXfaInTheCatalogAndInTheFormDictionary)
{
    struct Case {
        std::string_view name;
        B builder;
        bool catalog;
        bool acroForm;
    };
    const std::vector<Case> cases = {
        {"neither", formPage(), false, false},
        {"catalog", formPage().xfaInCatalog(), true, false},
        {"form dictionary", formPage().xfaInAcroForm(), false, true},
        {"both", formPage().xfaInCatalog().xfaInAcroForm(), true, true},
        {"form dictionary without fields", B().page().xfaInAcroForm(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.builder.build());
        EXPECT_EQ(PdfCatalog::hasCatalogXfa(document), c.catalog);
        EXPECT_EQ(PdfCatalog::hasAcroFormXfa(document), c.acroForm);
        EXPECT_EQ(PdfCatalog::hasXfa(document), c.catalog || c.acroForm);
    }
}

TEST(PdfCatalog, ReadsFormFlagsPermissionsAndPaths)
{
    const auto plain = PdfDocument::fromBytes(formPage().build());
    EXPECT_FALSE(PdfCatalog::needsAppearances(plain));
    EXPECT_TRUE(PdfCatalog::permissionKeys(plain).empty());
    EXPECT_EQ(PdfCatalog::value(plain, {"AcroForm", "DA"}), PdfValue::makeString("/Helv 0 Tf 0 g"));
    // A path key may be given with or without its leading slash.
    EXPECT_EQ(PdfCatalog::value(plain, {"/Type"}), PdfValue::makeName("Catalog"));
    // /Type is a name and not a dictionary, so a path that goes further down yields none, just
    // like a missing key.
    EXPECT_TRUE(PdfCatalog::value(plain, {"Type", "Deeper"}).isNone());
    EXPECT_TRUE(PdfCatalog::value(plain, {"Missing"}).isNone());
    const auto acroForm = PdfCatalog::value(plain, {"AcroForm"});
    EXPECT_EQ(acroForm.type, PdfValue::Type::dictionary);
    // The keys come back without slashes and in alphabetical order.
    EXPECT_EQ(acroForm.keys, (std::vector<std::string>{"DA", "DR", "Fields"}));

    const auto marked = PdfDocument::fromBytes(
        formPage()
            .needAppearances()
            .catalogEntries("/Perms << /UR3 << /Type /Sig >> /DocMDP << >> >>")
            .build());
    EXPECT_TRUE(PdfCatalog::needsAppearances(marked));
    // /UR3 is written before /DocMDP in the fixture, so this order shows that the keys are sorted
    // and not returned as stored.
    EXPECT_EQ(PdfCatalog::permissionKeys(marked), (std::vector<std::string>{"DocMDP", "UR3"}));

    // An explicit false must read the same as the missing flag checked above on the plain
    // document.
    EXPECT_FALSE(PdfCatalog::needsAppearances(
        PdfDocument::fromBytes(formPage().needAppearances(false).build())));
}

// The author mixes Latin and Japanese characters, so the text has to come back as UTF-8 whatever
// encoding the PDF string uses. A document without an information dictionary gives an empty map.
TEST(PdfCatalog, ReadsTheInformationDictionary)
{
    const auto document = PdfDocument::fromBytes(
        B().page()
            .info({{"Title", "Tax form"}, {"Author", "Zoë 東京"}, {"Keywords", "a, b"}})
            .build());
    EXPECT_EQ(PdfCatalog::infoStrings(document),
              (std::map<std::string, std::string>{
                  {"Author", "Zoë 東京"}, {"Keywords", "a, b"}, {"Title", "Tax form"}}));
    EXPECT_EQ(PdfCatalog::infoValue(document, "/Title"), PdfValue::makeString("Tax form"));
    EXPECT_TRUE(PdfCatalog::infoValue(document, "Subject").isNone());
    EXPECT_TRUE(PdfCatalog::infoStrings(PdfDocument::fromBytes(B().page().build())).empty());
}

// The file is parsed without its user password. XFA and a title were put in, so the false and the
// empty map below come from the lock and not from a bare document. Even /Type can't be read.
TEST(PdfCatalog, LockedDocumentReadsAsEmpty)
{
    const auto document = PdfDocument::fromBytes(
        formPage().xfaInCatalog().info({{"Title", "T"}}).encryptWithUserPassword("u").build());
    EXPECT_FALSE(PdfCatalog::hasXfa(document));
    EXPECT_TRUE(PdfCatalog::infoStrings(document).empty());
    EXPECT_TRUE(PdfCatalog::value(document, {"Type"}).isNone());
    EXPECT_TRUE(PdfEmbeddedFile::readAll(document).empty());
    EXPECT_TRUE(PdfOutlineItem::readAll(document).empty());
}

TEST(PdfEmbeddedFile, ReadsTheNameTreeInOrder)
{
    struct Case {
        std::string_view name;
        B builder;
        bool hasTree;
        // Just name and data are filled in for the expected files. The remaining members are
        // checked one by one in the loop.
        std::vector<PdfEmbeddedFile> files;
    };
    // Files keep the order of the tree: b.txt stays before a.txt. The explicit length 3 is needed
    // because the data starts with a zero byte, which would otherwise end the string at once. In
    // the last case the key 42 isn't a string, so that file is kept without a name, while gone.txt
    // has no stream and is left out, giving two files from three entries.
    const std::vector<Case> cases = {
        {"no tree", B().page(), false, {}},
        {"names",
         B().page()
             .embeddedFile({.name = "b.txt", .data = "beta"})
             .embeddedFile({.name = "a.txt", .data = "alpha", .isCompressed = true}),
         true,
         {{"b.txt", "beta"}, {"a.txt", "alpha"}}},
        {"kids",
         B().page()
             .embeddedFilesInKids()
             .embeddedFile({.name = "one.pdf", .data = "1"})
             .embeddedFile({.name = "two.pdf", .data = std::string("\0\x01\x02", 3)}),
         true,
         {{"one.pdf", "1"}, {"two.pdf", std::string("\0\x01\x02", 3)}}},
        {"key that is not a string, entry without a stream, unicode name",
         B().page()
             .embeddedFile({.name = "x", .data = "numbered", .rawKey = "42"})
             .embeddedFile({.name = "gone.txt", .hasStream = false})
             .embeddedFile({.name = "résumé.txt", .data = ""}),
         true,
         {{std::nullopt, "numbered"}, {"résumé.txt", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.builder.build());
        EXPECT_EQ(PdfCatalog::hasEmbeddedFilesTree(document), c.hasTree);
        const auto files = PdfEmbeddedFile::readAll(document);
        // Must be an ASSERT, because the loop indexes both vectors by the same i.
        ASSERT_EQ(files.size(), c.files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].name, c.files[i].name);
            EXPECT_EQ(files[i].data, c.files[i].data);
            // Dereferencing data is fine here because the expected files in the table all set it,
            // if only to an empty string as for résumé.txt.
            EXPECT_EQ(files[i].byteCount, c.files[i].data->size());
            EXPECT_FALSE(files[i].isOverLimit);
            EXPECT_TRUE(files[i].filespecReference.has_value());
        }
    }
}

// With a limit of 100 bytes, "big" (5000) is reported without data, "small" (2) is read in full,
// and "declared" holds 4 bytes but claims 1000, so the claim alone puts it over.
TEST(PdfEmbeddedFile, StopsDecodingPastTheLimit)
{
    const auto document = PdfDocument::fromBytes(
        B().page()
            .embeddedFile({.name = "big", .data = std::string(5000, 'x'), .isCompressed = true})
            .embeddedFile({.name = "small", .data = "ok"})
            .embeddedFile({.name = "declared", .data = "tiny", .declaredSize = 1000})
            .build());
    const auto files = PdfEmbeddedFile::readAll(document, 100);
    ASSERT_EQ(files.size(), 3U);
    // A declared size past the limit is believed without decoding.
    EXPECT_TRUE(files[2].isOverLimit);
    EXPECT_EQ(files[2].byteCount, 1000U);
    EXPECT_EQ(files[0].name, "big");
    EXPECT_FALSE(files[0].data.has_value());
    EXPECT_TRUE(files[0].isOverLimit);
    // The count is the full size of the file, not the limit at which decoding stops.
    EXPECT_EQ(files[0].byteCount, 5000U);
    EXPECT_EQ(files[1].data, "ok");
    EXPECT_FALSE(files[1].isOverLimit);
}

// Page numbers start at 0, so "Détails" points to the last of the three pages. An item without a
// target has no page, which differs from page 0.
TEST(PdfOutlineItem, ReadsTitlesNestingAndPages)
{
    B b;
    b.pages(3);
    b.outline({{.title = "Part one", .page = 0, .kids = {{.title = "Détails", .page = 2}}},
               {.title = "No target"},
               {.title = "Part two", .page = 1}});
    const auto items = PdfOutlineItem::readAll(PdfDocument::fromBytes(b.build()));
    // Each entry is title, page and kids, so the nested item must appear under "Part one" and not
    // as a fourth item at the top level.
    const std::vector<PdfOutlineItem> expected = {
        {"Part one", 0, {{"Détails", 2, {}}}},
        {"No target", std::nullopt, {}},
        {"Part two", 1, {}},
    };
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(PdfOutlineItem::readAll(PdfDocument::fromBytes(B().page().build())).empty());
}

} // namespace
} // namespace orvane
