/*
 * Tests the diagnostic report on a PDF form: the kind of document, the advice shown for it, the
 * counts of troublesome fields, the template fingerprint and the JSON form. A builder makes the
 * bytes, the document is opened from them, and the analysis receives it with a field list that is
 * either scanned from it or made by hand. Some report values are computed when first read, so
 * several tests edit or drop the document between the analysis and the first read. Those tests
 * depend on that order: reading a value earlier would hide a mistake in what the report kept.
 */
#include "core/documents/PDFFormDiagnostics.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "support/ExpectError.h"
#include "support/HostileFormPages.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;
using Kind = PDFFormDocumentKind;

// The advice is compared as whole sentences, so a change of wording in the diagnostics fails the
// tests that use these constants.
constexpr std::string_view emptySentence = "Open another PDF with at least one page.";
constexpr std::string_view encryptedSentence =
    "Unlock or export an unprotected copy before filling.";
constexpr std::string_view xfaSentence = "This PDF contains XFA data. Use the original XFA-capable "
                                         "viewer, or review Visual Fields manually.";
constexpr std::string_view fillSentence = "Fill detected fields, review suggestions, then export.";
constexpr std::string_view protectedSentence =
    "The PDF fields are read-only or protected; open an editable copy before filling.";
// Goes with the same kind as the XFA sentence above, but for a document where page text alone
// points to XFA and no XFA data was found.
constexpr std::string_view placeholderSentence =
    "Use Visual Fields or open the original form in an XFA-capable viewer.";
constexpr std::string_view flatSentence = "Use Visual Fields to create fillable overlay fields.";
constexpr std::string_view scannedSentence =
    "Use Visual Fields to detect labels or add overlay fields.";

// The report over the document's own scan, as a window's load makes it.
PDFFormDiagnosticReport analyzeScanned(const PdfDocument& document)
{
    return PDFFormDiagnostics::analyze(document,
                                       PDFFormScanner::scan(document, test::shippedCatalogue()));
}

// Goes through real bytes, so encryption and missing pages are met the way an opened file presents
// them.
PdfDocument open(const PdfFixtureBuilder& builder)
{
    return PdfDocument::fromBytes(builder.build());
}

// A one-page form with a heading, a text field and a check box.
PdfFixtureBuilder simpleForm()
{
    PdfFixtureBuilder builder;
    builder.page().text(72, 740, "Name:");
    builder.textField({.name = "name"});
    builder.checkBox({.name = "agree"});
    return builder;
}

// The default bounds are usable, so a test that does not care about rectangles adds nothing to the
// count of invalid ones.
PDFFormField fieldNamed(std::string name, Rect bounds = {72, 700, 200, 20})
{
    PDFFormField field;
    // Must come before the next line, which moves the name away and would leave the id with no
    // reliable name in it.
    field.id = "0_" + name;
    field.fieldName = std::move(name);
    field.bounds = bounds;
    return field;
}

TEST(PDFFormDiagnostics, ClassifiesEachKindOfDocument)
{
    struct Case {
        std::string name;
        // A function and not a finished builder, so a row's document is built when the loop
        // reaches it.
        std::function<PdfFixtureBuilder()> build;
        Kind kind;
        std::string_view suggestedAction;
        std::int64_t pageCount;
        std::int64_t fieldCount;
        std::int64_t firstPageTextLength;
        // The defaults describe a plain, writable document; rows spell out these four values only
        // where they differ.
        bool isEncrypted = false;
        bool isLocked = false;
        bool canWriteFields = true;
        bool hasXFA = false;
    };
    const std::vector<Case> cases = {
        {"no pages", [] { return PdfFixtureBuilder{}; }, Kind::emptyPDF, emptySentence, 0, 0, 0},
        {"interactive form", simpleForm, Kind::interactiveAcroForm, fillSentence, 1, 2, 5},
        {"flat text",
         [] {
             // The length of 26 is that of this line alone: it covers the first page, and the
             // blank second page changes neither it nor the kind.
             PdfFixtureBuilder b;
             b.page().text(72, 700, "Application for membership");
             b.page();
             return b;
         },
         Kind::flatTextPDF, flatSentence, 2, 0, 26},
        {"image only",
         [] {
             PdfFixtureBuilder b;
             b.page().image({36, 36, 576, 756}, 60, 80);
             return b;
         },
         Kind::scannedPDF, scannedSentence, 1, 0, 0},
        {"encrypted and locked",
         [] {
             // The form has a page and two fields, but while locked it reports zero for pages,
             // fields and text.
             PdfFixtureBuilder b = simpleForm();
             b.encryptWithUserPassword("secret");
             return b;
         },
         Kind::encryptedPDF, encryptedSentence, 0, 0, 0, true, true, false},
        {"owner-restricted form",
         [] {
             PdfFixtureBuilder b = simpleForm();
             // An owner password does not stop the document from being opened, so its fields and
             // text are counted. Having fields keeps it an interactive form; the lost right to
             // write changes only the advice.
             b.encryptOwnerOnly();
             return b;
         },
         Kind::interactiveAcroForm, protectedSentence, 1, 2, 5, true, false, false},
        {"owner password that allows filling",
         [] {
             PdfFixtureBuilder b = simpleForm();
             // The second argument is the one difference from the row before: it permits filling,
             // so the ordinary advice returns although the document is still encrypted.
             b.encryptOwnerOnly("owner", true);
             return b;
         },
         Kind::interactiveAcroForm, fillSentence, 1, 2, 5, true, false, true},
        {"owner-restricted without fields",
         [] {
             // With no fields to show, the writing restriction decides the kind, even though the
             // six characters of text can be read.
             PdfFixtureBuilder b;
             b.page().text(72, 700, "Notice");
             b.encryptOwnerOnly();
             return b;
         },
         Kind::encryptedPDF, encryptedSentence, 1, 0, 6, true, false, false},
        {"XFA in the catalog",
         [] {
             PdfFixtureBuilder b = simpleForm();
             // XFA data outranks the two ordinary fields, which are still counted.
             b.xfaInCatalog();
             return b;
         },
         Kind::possibleXFA, xfaSentence, 1, 2, 5, false, false, true, true},
        {"XFA in the interactive form dictionary",
         [] {
             PdfFixtureBuilder b = simpleForm();
             b.xfaInAcroForm();
             return b;
         },
         Kind::possibleXFA, xfaSentence, 1, 2, 5, false, false, true, true},
        {"please wait placeholder",
         [] {
             PdfFixtureBuilder b;
             // The length of 79 is 14 characters here, 64 in the line below and one for the break
             // between them.
             b.page().text(72, 700, "PLEASE WAIT...");
             b.text(72, 680, "If this message is not eventually replaced, upgrade your viewer.");
             return b;
         },
         Kind::possibleXFA, placeholderSentence, 1, 0, 79},
        {"page that mentions XFA",
         [] {
             PdfFixtureBuilder b;
             // Mixed case is enough for the match. The XFA flag stays false because it reports XFA
             // data in the document, not words on a page.
             b.page().text(72, 700, "An Xfa form");
             return b;
         },
         Kind::possibleXFA, placeholderSentence, 1, 0, 11},
        {"text only on the second page",
         [] {
             PdfFixtureBuilder b;
             // The first page alone decides whether there is text: this document has some on page
             // two and still counts as scanned.
             b.page();
             b.page().text(72, 700, "Page two");
             return b;
         },
         Kind::scannedPDF, scannedSentence, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfDocument document = open(c.build());
        const PDFFormDiagnosticReport report = analyzeScanned(document);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.suggestedAction, c.suggestedAction);
        EXPECT_EQ(report.pageCount, c.pageCount);
        EXPECT_EQ(report.acroFormFieldCount, c.fieldCount);
        EXPECT_EQ(report.firstPageTextLength, c.firstPageTextLength);
        EXPECT_EQ(report.isEncrypted, c.isEncrypted);
        EXPECT_EQ(report.isLocked, c.isLocked);
        EXPECT_EQ(report.canWriteFields, c.canWriteFields);
        EXPECT_EQ(report.hasXFA, c.hasXFA);
        // Only the locked row lacks a fingerprint; the document without pages and the
        // owner-restricted ones have it.
        EXPECT_EQ(report.templateFingerprint.has_value(), !c.isLocked);
    }
}

TEST(PDFFormDiagnostics, GivenFieldListsAreUsedAsTheyStand)
{
    // An empty list is not replaced by a scan.
    const PdfDocument form = open(simpleForm());
    const PDFFormDiagnosticReport noFields = PDFFormDiagnostics::analyze(form, {});
    // The form really has two fields. With none given, the count is 0 and the printed "Name:"
    // makes it flat text.
    EXPECT_EQ(noFields.acroFormFieldCount, 0);
    EXPECT_EQ(noFields.kind, Kind::flatTextPDF);

    // A locked document with fields read before it was locked is a protected form.
    PdfFixtureBuilder locked = simpleForm();
    locked.encryptWithUserPassword("secret");
    const PDFFormDiagnosticReport lockedReport =
        PDFFormDiagnostics::analyze(open(locked), {fieldNamed("name")});
    EXPECT_EQ(lockedReport.kind, Kind::interactiveAcroForm);
    EXPECT_EQ(lockedReport.suggestedAction, protectedSentence);
    EXPECT_FALSE(lockedReport.canWriteFields);

    // An empty document still reports the counts of the fields it was given.
    const PDFFormDiagnosticReport empty = PDFFormDiagnostics::analyze(
        open(PdfFixtureBuilder{}), {fieldNamed("a"), fieldNamed("a"), fieldNamed("b", {})});
    EXPECT_EQ(empty.kind, Kind::emptyPDF);
    EXPECT_EQ(empty.acroFormFieldCount, 3);
    EXPECT_EQ(empty.duplicateFieldNameCount, 2);
    EXPECT_EQ(empty.invalidFieldRectCount, 1);
}

TEST(PDFFormDiagnostics, UnlockingALockedDocumentShowsItsForm)
{
    PdfFixtureBuilder builder = simpleForm();
    builder.encryptWithUserPassword("secret");
    PdfDocument document = open(builder);
    // Fatal, because a failed unlock would make the expectations below fail for a reason of their
    // own.
    ASSERT_TRUE(document.unlock("secret"));
    const PDFFormDiagnosticReport report = analyzeScanned(document);
    EXPECT_EQ(report.kind, Kind::interactiveAcroForm);
    EXPECT_EQ(report.pageCount, 1);
    // Unlocking clears the locked flag alone; the document is still an encrypted one.
    EXPECT_TRUE(report.isEncrypted);
    EXPECT_FALSE(report.isLocked);
    EXPECT_TRUE(report.templateFingerprint.has_value());
}

TEST(PDFFormDiagnostics, CountsDuplicateNamesExactlyAndIgnoresEmptyOnes)
{
    struct Case {
        std::string name;
        std::vector<std::string> names;
        std::int64_t expected;
    };
    // Members of a repeated group are counted, not groups or surplus copies: two of A and three of
    // C give 5, and the single B adds nothing. The two spellings of "Café" differ in bytes, one
    // accented letter against a letter and a combining accent, yet are the same name.
    const std::vector<Case> cases = {
        {"groups of two and three", {"A", "A", "B", "C", "C", "C"}, 5},
        {"empty names never count", {"A", "A", "", ""}, 2},
        {"case-sensitive", {"A", "a"}, 0},
        {"canonically equivalent", {"Caf\u00e9", "Cafe\u0301"}, 2},
        {"no fields", {}, 0},
    };
    const PdfDocument document = open(simpleForm());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PDFFormField> fields;
        for (const std::string& name : c.names) {
            fields.push_back(fieldNamed(name));
        }
        EXPECT_EQ(PDFFormDiagnostics::analyze(document, fields).duplicateFieldNameCount,
                  c.expected);
    }
}

TEST(PDFFormDiagnostics, CountsEachUnusableRectangleOnce)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        Rect bounds;
        std::int64_t expected;
    };
    // A rectangle counts once however many faults it has: the one with infinite width and zero
    // height gives 1, not 2. A negative width or height is taken by its size, so only zero or a
    // value that is not finite makes it unusable.
    const std::vector<Case> cases = {
        {"ordinary", {72, 700, 200, 20}, 0},
        {"negative extents are magnitudes", {72, 700, -200, -20}, 0},
        {"zero height", {72, 700, 200, 0}, 1},
        {"zero width", {72, 700, 0, 20}, 1},
        {"infinite x", {inf, 700, 200, 20}, 1},
        {"NaN y", {72, nan, 200, 20}, 1},
        {"infinite width and zero height", {72, 700, -inf, 0}, 1},
        {"NaN height", {72, 700, 200, nan}, 1},
    };
    const PdfDocument document = open(simpleForm());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFFormDiagnostics::analyze(document, {fieldNamed("f", c.bounds)})
                      .invalidFieldRectCount,
                  c.expected);
    }
}

TEST(PDFFormDiagnostics, CountsProblemWidgets)
{
    PdfFixtureBuilder builder;
    builder.page();
    // The flags 6 are 4 and 2 together. The next field has 4 alone and is not counted as hidden,
    // so the bit worth 2 is what counts.
    builder.textField({.name = "hidden", .annotationFlags = 6});
    builder.textField({.name = "printed", .rect = {72, 600, 272, 620}, .annotationFlags = 4});
    builder.textField({.name = "bare", .rect = {72, 500, 272, 520}, .hasAppearance = false});
    builder.textField({.name = "rich", .rect = {72, 400, 272, 420}, .extra = "/RV ()"});
    builder.textField(
        {.name = "locked", .rect = {72, 300, 272, 320}, .flags = PdfFixtureBuilder::readOnly});
    // The second widget without an appearance, after "bare", so the missing-appearance count
    // covers check boxes as well as text fields.
    builder.checkBox({.name = "box", .hasAppearance = false});
    // An attachment is not a field: the count stays at the six widgets above.
    builder.embeddedFile({.name = "notes.txt", .data = "hello"});

    const PDFFormDiagnosticReport report = analyzeScanned(open(builder));
    EXPECT_EQ(report.acroFormFieldCount, 6);
    EXPECT_EQ(report.hiddenFieldCount, 1);
    EXPECT_EQ(report.missingAppearanceCount, 2);
    EXPECT_EQ(report.richTextFieldCount, 1);
    EXPECT_EQ(report.readOnlyFieldCount, 1);
    EXPECT_EQ(report.duplicateFieldNameCount, 0);
    EXPECT_EQ(report.invalidFieldRectCount, 0);
    EXPECT_TRUE(report.hasEmbeddedFiles);
    EXPECT_EQ(report.kind, Kind::interactiveAcroForm);
}

// A megabyte of rich text named by every widget is asked about, not converted, once per widget:
// 10,000 such widgets took 58 s to open. The yardstick, the same form with a short /RV, is
// measured in the same process.
TEST(PDFFormDiagnostics, RichTextSharedByManyWidgetsIsCountedWithoutReadingIt)
{
    constexpr std::size_t widgets = 2'000;
    const auto analyzed = [](const std::string& richText) {
        // The widgets all refer to one string object, so the file holds the rich text once.
        // Converting it per widget would mean about 2 GB of work for 2,000 widgets and a megabyte
        // of text.
        const auto document = PdfDocument::fromBytes(
            test::fieldsSharingObjects(widgets, "/RV 4 0 R", {"(" + richText + ")"}));
        // An empty list keeps scanning out of the measured time. The rich-text count still reaches
        // 2,000, so it is taken from the document and not from this list.
        const std::vector<PDFFormField> noFields;
        PDFFormDiagnosticReport report;
        // Time of this thread and not of the clock on the wall, so other work on the machine
        // weighs less on the result.
        const auto time =
            test::threadTimeOf([&] { report = PDFFormDiagnostics::analyze(document, noFields); });
        EXPECT_EQ(report.richTextFieldCount, static_cast<std::int64_t>(widgets));
        return time;
    };
    const auto yardstick = analyzed("<p>x</p>");
    const auto shared = analyzed(std::string(1 << 20, 'x'));
    // The fixed 300 ms keeps a very small yardstick from making the limit too tight: 10 ms allows
    // 330 ms, while a cost that grew with the text for each widget would go far beyond it.
    EXPECT_LT(shared, 3 * yardstick + std::chrono::milliseconds(300))
        << shared.count() << " ns against " << yardstick.count();
}

TEST(PDFFormDiagnostics, FindsEmbeddedFilesInKidNodes)
{
    PdfFixtureBuilder builder;
    builder.page().embeddedFile({.name = "a.txt", .data = "a"}).embeddedFilesInKids();
    EXPECT_TRUE(analyzeScanned(open(builder)).hasEmbeddedFiles);
    // The counterpart without attachments, so that an answer of true for any document would fail.
    EXPECT_FALSE(analyzeScanned(open(simpleForm())).hasEmbeddedFiles);
}

TEST(PDFFormDiagnostics, FingerprintsTheReserialisedDocument)
{
    const std::string bytes = simpleForm().build();
    const PdfDocument document = PdfDocument::fromBytes(bytes);
    const auto fingerprint = analyzeScanned(document).templateFingerprint;
    ASSERT_TRUE(fingerprint.has_value());
    // Seven characters of "sha256:" and 64 hexadecimal digits make 71.
    EXPECT_EQ(fingerprint->size(), 71u);
    EXPECT_TRUE(fingerprint->starts_with("sha256:"));
    // The hash is over the document written out again, not over the bytes it was opened from.
    EXPECT_EQ(*fingerprint, Hashing::documentFingerprint(document.serialize()));
    // Opening the same bytes a second time gives the same fingerprint, which it must if a template
    // is to be recognised by it.
    EXPECT_EQ(analyzeScanned(PdfDocument::fromBytes(bytes)).templateFingerprint, fingerprint);
}

// The fingerprint and a form's first-page text length are worked out when first read, yet they
// are the document's as it was analysed: an edit made afterwards does not reach them, and copies
// read on several threads at once agree.
TEST(PDFFormDiagnostics, ValuesReadLaterAreTheAnalysedDocuments)
{
    struct Case {
        const char* name;
        std::function<PdfDocument()> open;
    };
    const auto edited = [] {
        PdfDocument document = open(simpleForm());
        const std::vector<PdfWidgetValue> values = {{0, 0, "Ana"}};
        PdfFieldWriter::writeValues(document, values);
        return document;
    };
    const auto unlocked = [] {
        PdfFixtureBuilder builder = simpleForm();
        builder.encryptWithUserPassword("secret");
        PdfDocument document = open(builder);
        // Not the fatal form: that returns without a value, which a lambda returning a document
        // does not allow.
        EXPECT_TRUE(document.unlock("secret"));
        return document;
    };
    const std::vector<Case> cases = {
        {"unchanged", [] { return open(simpleForm()); }},
        {"edited before the analysis", edited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfDocument document = c.open();
        // Taken from a second document made the same way, so computing it does not touch the one
        // under test. This relies on equal documents being written out as equal bytes.
        const std::string expected = Hashing::documentFingerprint(c.open().serialize());
        const PDFFormDiagnosticReport report = analyzeScanned(document);
        const std::vector<PdfWidgetValue> later = {{0, 0, "Changed after the analysis"}};
        PdfFieldWriter::writeValues(document, later);
        // Proves that the later edit changes the fingerprint; if it did not, a report that wrongly
        // read the edited document would still match.
        ASSERT_NE(Hashing::documentFingerprint(document.serialize()), expected);

        // Copied after the edit and before the fingerprint or length was read, so the first
        // reading of both happens on the threads below.
        std::vector<PDFFormDiagnosticReport> copies(8, report);
        // Sized beforehand so that each thread writes to its own element and no vector grows while
        // the threads run.
        std::vector<std::string> seen(copies.size());
        std::vector<std::int64_t> lengths(copies.size());
        std::vector<std::thread> readers;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            // The index is captured by value because the loop changes it while earlier threads may
            // still be running; the vectors are captured by reference and outlive the threads.
            readers.emplace_back([&, i] {
                seen[i] = copies[i].templateFingerprint.value().value_or("");
                lengths[i] = copies[i].firstPageTextLength.value();
            });
        }
        for (auto& reader : readers) {
            // Joining must come before the results are read below, and before the vectors or
            // thread objects are destroyed.
            reader.join();
        }
        for (std::size_t i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(seen[i], expected);
            EXPECT_EQ(lengths[i], 5);
        }
        // The report that was copied is itself read last, and through JSON, so writing it out must
        // also give the values from the time of the analysis.
        EXPECT_EQ(Json(report).at("templateFingerprint"), expected);
        EXPECT_EQ(Json(report).at("firstPageTextLength"), 5);
    }

    // An unlocked document is read again with its password, after it is gone; encrypted output
    // is never repeated, so only the form of its fingerprint is checked.
    const PDFFormDiagnosticReport encrypted = analyzeScanned(unlocked());
    ASSERT_TRUE(encrypted.templateFingerprint.has_value());
    EXPECT_EQ(encrypted.templateFingerprint->size(), 71u);
    EXPECT_EQ(encrypted.firstPageTextLength, 5);
}

// The appearance count is worked out when first read, from the document as it was analysed.
TEST(PDFFormDiagnostics, AppearancesCountedLaterAreTheAnalysedDocuments)
{
    PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "bare", .hasAppearance = false});
    PdfDocument document = open(builder);
    const PDFFormDiagnosticReport report = analyzeScanned(document);

    const std::vector<PdfWidgetValue> values = {{0, 0, "Ana"}};
    PdfFieldWriter::writeValues(document, values);
    // Writing a value gives the field an appearance, so a fresh analysis counts 0. This shows that
    // the edit matters, and that the older report's 1 below is not simply the document's present
    // state.
    EXPECT_EQ(analyzeScanned(document).missingAppearanceCount, 0);
    EXPECT_EQ(report.missingAppearanceCount, 1);
    EXPECT_EQ(Json(report).at("missingAppearanceCount"), 1);
}

TEST(PDFFormDiagnosticReport, OffersVisualFieldsForFlatScannedAndXfaDocuments)
{
    // Goes through the listed kinds, so a kind added to that list is expected to answer false
    // until it is named in the condition below.
    for (Kind kind : PDFFormDocumentKinds::allCases) {
        SCOPED_TRACE(std::string(PDFFormDocumentKinds::rawValue(kind)));
        PDFFormDiagnosticReport report;
        report.kind = kind;
        const bool expected =
            kind == Kind::flatTextPDF || kind == Kind::scannedPDF || kind == Kind::possibleXFA;
        EXPECT_EQ(report.canUseVisualFields(), expected);
    }
}

TEST(PDFFormDiagnosticReport, RoundTripsThroughJson)
{
    PDFFormDiagnosticReport report = analyzeScanned(open(simpleForm()));
    // Changed from 0 so that the round trip carries a value a default could not supply.
    report.hiddenFieldCount = 3;
    const Json json = report;
    EXPECT_EQ(json.at("kind"), "interactiveAcroForm");
    EXPECT_EQ(json.at("hiddenFieldCount"), 3);
    // The answer is worked out from the kind, so it is not stored and cannot contradict it.
    EXPECT_FALSE(json.contains("canUseVisualFields"));
    EXPECT_EQ(json.get<PDFFormDiagnosticReport>(), report);

    // A missing fingerprint is written by leaving the key out, not as null, and reads back as
    // missing.
    report.templateFingerprint.reset();
    const Json withoutFingerprint = report;
    EXPECT_FALSE(withoutFingerprint.contains("templateFingerprint"));
    EXPECT_EQ(withoutFingerprint.get<PDFFormDiagnosticReport>(), report);
}

TEST(PDFFormDiagnosticReport, ReadsOlderRecordsAndRejectsIncompleteOnes)
{
    // Holds the six required keys and one unknown key, which is passed over. The required
    // fingerprint-free form is what a record needs at the least.
    const Json minimal = Json::parse(R"({"kind": "scannedPDF", "pageCount": 2,
        "acroFormFieldCount": 0, "firstPageTextLength": 0, "isEncrypted": false,
        "suggestedAction": "Use Visual Fields to detect labels or add overlay fields.",
        "somethingNewer": 1})");
    const auto report = minimal.get<PDFFormDiagnosticReport>();
    EXPECT_EQ(report.kind, Kind::scannedPDF);
    EXPECT_EQ(report.pageCount, 2);
    // The one flag whose default is true: a record without the key is taken as writable, while the
    // other flags left out become false and the counts 0.
    EXPECT_TRUE(report.canWriteFields);
    EXPECT_FALSE(report.isLocked);
    EXPECT_FALSE(report.hasXFA);
    EXPECT_FALSE(report.hasEmbeddedFiles);
    EXPECT_EQ(report.hiddenFieldCount, 0);
    EXPECT_EQ(report.invalidFieldRectCount, 0);
    EXPECT_FALSE(report.templateFingerprint.has_value());

    for (const char* key : {"kind", "pageCount", "acroFormFieldCount", "firstPageTextLength",
                            "isEncrypted", "suggestedAction"}) {
        SCOPED_TRACE(key);
        // A fresh copy for each key, so exactly one is missing at a time and the failure can be
        // put down to it.
        Json incomplete = minimal;
        incomplete.erase(key);
        test::expectError([&] { (void)incomplete.get<PDFFormDiagnosticReport>(); },
                          Decoding::domain, Decoding::Failure::keyNotFound);
    }
    Json unknownKind = minimal;
    // Only the first letter's case differs from a valid kind. It is a string, so the type is right
    // and the failure is corrupted data, not a mismatch.
    unknownKind["kind"] = "ScannedPDF";
    test::expectError([&] { (void)unknownKind.get<PDFFormDiagnosticReport>(); }, Decoding::domain,
                      Decoding::Failure::dataCorrupted);
    Json textCount = minimal;
    // A number in quotes is not converted; the wrong JSON type is an error even when its text
    // would read as 2.
    textCount["pageCount"] = "2";
    test::expectError([&] { (void)textCount.get<PDFFormDiagnosticReport>(); }, Decoding::domain,
                      Decoding::Failure::typeMismatch);
}

} // namespace
} // namespace orvane
