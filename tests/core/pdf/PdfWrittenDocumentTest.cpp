/*
 * Writes values into forms that a fixture builder makes in memory, then judges the result mostly
 * from the serialised bytes. The usual path is build, open with fromBytes, write, serialise, and
 * reopen with a strict parser, the qpdf command or a page text reader, so the writer is not its
 * own witness. Each write names a page index, a widget index on that page and a value; the widget
 * index follows the order in which the fixture added its fields. The heap test instead copies one
 * opened document per record and flattens the copy after writing.
 */
#include "core/pdf/PdfFieldWriter.h"

#include "core/common/Error.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfFonts.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/ScriptSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>
#include <set>
#include <sstream>
#include <thread>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Result = PdfFieldWriteResult;

// 東京 has no place in PDFDocEncoding, so the value survives only if it is stored as Unicode text.
constexpr std::string_view unicodeValue = "Łódź 東京 José";

// The document is opened but never unlocked, so the write has to throw with the locked code.
TEST(PdfFieldWriter, LockedDocumentsCannotBeWritten)
{
    B b;
    b.page();
    b.textField({.name = "name"});
    b.encryptWithUserPassword("secret");
    auto document = PdfDocument::fromBytes(b.build());
    try {
        PdfFieldWriter::writeValue(document, {0, 0, "x"});
        // Reached only when the write returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "written";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::locked));
    }
}

// The same fixture runs through three kinds of protection, and what is written must open under the
// same conditions as the source did.
TEST(PdfFieldWriter, SerialisingKeepsEncryptionAndReopensStrictly)
{
    struct Case {
        std::string_view name;
        bool encrypt;
        // Counts only together with encrypt; it picks the user password over the owner-only
        // protection.
        bool needsPassword;
    };
    const std::vector<Case> cases = {
        {"plain", false, false},
        {"owner password", true, false},
        {"user password", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.textField({.name = "name", .value = "Jane"});
        b.checkBox({.name = "agree"});
        // Added third, so it is widget 2. No value is written to it, and its signature dictionary
        // must still be there afterwards.
        b.signatureField({.name = "sig", .isSigned = true});
        if (c.encrypt && c.needsPassword) {
            b.encryptWithUserPassword("secret");
        } else if (c.encrypt) {
            // Owner-only protection opens without a password: isEncrypted is true while isLocked
            // stays false.
            b.encryptOwnerOnly("owner", true);
        }
        const std::string source = b.build();
        // Each call starts again from the same source bytes, so two results can be compared
        // without one write building on another.
        auto write = [&] {
            auto document = PdfDocument::fromBytes(source);
            // Unlocking has to come before the write, which a locked document refuses.
            if (c.needsPassword) {
                EXPECT_TRUE(document.unlock("secret"));
            }
            PdfFieldWriter::writeValues(
                document,
                std::vector<PdfWidgetValue>{{0, 0, std::string(unicodeValue)}, {0, 1, "Yes"}});
            return document.serialize();
        };
        const std::string first = write();
        // Only unencrypted output repeats: encryption draws fresh initialisation vectors.
        EXPECT_EQ(first == write(), !c.encrypt);

        auto reopened = PdfDocument::fromBytes(first);
        EXPECT_EQ(reopened.isEncrypted(), c.encrypt);
        EXPECT_EQ(reopened.isLocked(), c.needsPassword);
        // The owner-only case opens with an empty password, just like the plain one.
        const auto pdf = test::openStrict(first, c.needsPassword ? "secret" : "");
        EXPECT_EQ(test::annotationAt(*pdf, 0, 0).getKey("/V").getUTF8Value(), unicodeValue);
        EXPECT_TRUE(test::annotationAt(*pdf, 0, 2).getKey("/V").isDictionary());

        // Has to live until qpdf has run, since the command reads the file from this directory.
        test::TempDir dir;
        const auto path = dir.write("out.pdf", first);
        const auto check = test::runCommand(
            "qpdf --check " + std::string(c.needsPassword ? "--password=secret " : "") + "'" +
            path.string() + "'");
        // qpdf exits with 3 for mere warnings and 2 for errors, so 0 demands output that raises
        // neither.
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
}

// A field whose appearance shows "Old" while its value is "New", as tools that set
// /NeedAppearances instead of drawing leave it.
B::FieldNode staleField()
{
    // The appearance stream is given by hand so that it contradicts /V; text found on the page
    // then tells which of the two was drawn.
    return {.name = "stale",
            .entries = "/FT /Tx /DA (/Helv 12 Tf 0 g) /V (New)",
            .widget = B::Widget{.rect = {72, 600, 272, 620},
                                .appearances = {{"", "BT /Helv 12 Tf 2 5 Td (Old) Tj ET"}}}};
}

// Once a real write removes /NeedAppearances, viewers no longer redraw the fields, so the ones
// that were not written need correct appearances too.
TEST(PdfFieldWriter, TakesOverAppearancesFromViewersOnceAValueIsWritten)
{
    B b;
    b.page();
    b.field(staleField());
    b.textField({.name = "city", .rect = {72, 500, 272, 520}});
    // Starts without appearance streams, so any found on widget 2 later were made by the write to
    // another field.
    b.checkBox({.name = "agree", .rect = {72, 450, 86, 464}, .hasAppearance = false});
    b.needAppearances();
    const std::string source = b.build();

    auto untouched = PdfDocument::fromBytes(source);
    // The city field was given no value, so writing an empty one changes nothing, and the flag has
    // to survive serialising.
    EXPECT_EQ(PdfFieldWriter::writeValue(untouched, {0, 1, ""}), Result::unchanged);
    const std::string kept = untouched.serialize();
    EXPECT_TRUE(test::openStrict(kept)->getRoot().getKey("/AcroForm").hasKey("/NeedAppearances"));

    auto document = PdfDocument::fromBytes(source);
    // Only the city field is written here; the stale field and the check box are never named.
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 1, "東京"}), Result::written);
    const std::string saved = document.serialize();
    const auto pdf = test::openStrict(saved);
    EXPECT_FALSE(pdf->getRoot().getKey("/AcroForm").hasKey("/NeedAppearances"));
    const std::string text = test::pageText(saved, 0);
    // "New" shows that the unwritten stale field was redrawn from its value, and the absence of
    // "Old" that its former stream no longer shows.
    EXPECT_NE(text.find("New"), std::string::npos) << text;
    EXPECT_NE(text.find("東京"), std::string::npos) << text;
    EXPECT_EQ(text.find("Old"), std::string::npos) << text;
    // Both states need a stream, or the box could not be drawn after being switched.
    auto box = test::annotationAt(*pdf, 0, 2).getKey("/AP").getKey("/N");
    EXPECT_TRUE(box.getKey("/Yes").isStream());
    EXPECT_TRUE(box.getKey("/Off").isStream());
}

// Each record's drawing releases what it made: once the font caches have filled, writing many
// more records leaves the heap where it was. A shaping buffer, font subset or layout left behind
// costs hundreds of bytes per record.
TEST(PdfFieldWriter, WritingManyRecordsDoesNotGrowTheHeap)
{
    const std::string form = B::generatedForm(12, 1).build();
    // Parsed once; each record works on its own copy, so the values of one never reach the next.
    const auto master = PdfDocument::fromBytes(form);
    auto record = [&](int n) {
        auto document = master.copy();
        // n % 2 leaves only two different texts, so the warm-up rounds meet every string that the
        // measured rounds use.
        const std::vector<PdfWidgetValue> values = {
            {0, 0, "Zoë Ελλάδα नमस्ते " + std::to_string(n % 2)}, {0, 1, "Łódź ภาษาไทย 東京"}};
        PdfFieldWriter::writeValues(document, values);
        return PdfFlattening::flatten(document)->size();
    };
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's allocator keeps its own books, and LeakSanitizer reports any leak of these
    // records at exit: a few suffice.
    for (int n = 0; n < 3; ++n) {
        record(n);
    }
#else
    // Warm-up: caches filled on first use must be full before the first reading, or they would
    // count as growth.
    for (int n = 0; n < 200; ++n) {
        record(n);
    }
    // uordblks counts bytes in allocated blocks, so free memory that the allocator holds back does
    // not disturb the comparison.
    const std::size_t before = mallinfo2().uordblks;
    constexpr std::size_t records = 200;
    for (int n = 0; n < static_cast<int>(records); ++n) {
        record(n);
    }
    const std::size_t after = mallinfo2().uordblks;
    // The limit is 200 * 128 = 25600 bytes. A leak of 200 bytes per record would add 40000 and
    // fail, while small one-off allocations fit.
    EXPECT_LT(after, before + records * 128) << "grew by " << (after - before) << " bytes";
#endif
}

// A reader that prefers XFA would show the form's old XFA data over the written values.
TEST(PdfFieldWriter, WritingAValueDropsTheInteractiveFormsXFA)
{
    B b;
    b.page().textField({.name = "a", .value = "same"}).xfaInAcroForm();
    auto document = PdfDocument::fromBytes(b.build());
    // Without XFA at the start, the later checks for its absence would prove nothing.
    ASSERT_TRUE(PdfCatalog::hasAcroFormXfa(document));
    // The unchanged write comes first because the real one removes the XFA for good.
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "same"}), Result::unchanged);
    EXPECT_TRUE(PdfCatalog::hasAcroFormXfa(document));
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "new"}), Result::written);
    EXPECT_FALSE(PdfCatalog::hasAcroFormXfa(document));
    // Checked on the reopened bytes as well, since the entry must be gone from the output and not
    // just from the open document.
    EXPECT_FALSE(PdfCatalog::hasAcroFormXfa(PdfDocument::fromBytes(document.serialize())));
}

} // namespace
} // namespace orvane
