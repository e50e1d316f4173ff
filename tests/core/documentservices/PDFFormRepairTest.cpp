/*
 * Checks the automatic repair of PDF forms: drawing missing widget appearances, replacing empty
 * rectangles and removing rich text that a plain value makes needless. Repair takes a parsed
 * document and returns a new one with a report of counts, warnings and fingerprints. The tests
 * compare that report with what the widgets of the repaired document actually hold. Problems it
 * cannot solve become warnings, while encrypted and signed documents are refused with an Error.
 */
#include "core/documentservices/PDFFormRepair.h"

#include "ToolRun.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using Rect = PdfFixtureBuilder::Rect;

// Returns the reason for a refusal, or nullopt if the repair went through. The domain is checked
// because the numeric code only has a meaning in this enum if the error came from the repair.
std::optional<PDFFormRepairError> failureOf(const PdfDocument& document)
{
    try {
        PDFFormRepair::repair(document);
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), PDFFormRepair::errorDomain);
        return static_cast<PDFFormRepairError>(error.code());
    }
    return std::nullopt;
}

// Returns the stored corners of the first widget with this name, in file order and without sorting
// them. An unknown name gives an empty list, which cannot equal four expected numbers.
std::vector<double> rectOf(const PdfDocument& document, const std::string& name)
{
    for (const auto& widget : PdfWidget::readAll(document)) {
        if (widget.fieldName == name) {
            std::vector<double> corners;
            for (const auto& item : widget.annotation.value(document, "Rect").items) {
                // An entry that is not a number shows up as -1, so the comparison fails visibly
                // instead of the list getting shorter.
                corners.push_back(item.asNumber().value_or(-1));
            }
            return corners;
        }
    }
    return {};
}

TEST(PDFFormRepair, LeavesASoundFormAsItIs)
{
    PdfFixtureBuilder builder;
    builder.page().textField({.name = "name", .value = "Ana"});
    builder.checkBox({.name = "agree", .checked = true});
    const auto document = PdfDocument::fromBytes(builder.build());
    const auto [repaired, report] = PDFFormRepair::repair(document);
    EXPECT_EQ(report.fieldCountBefore, 2);
    EXPECT_EQ(report.fieldCountAfter, 2);
    EXPECT_EQ(report.pageCount, 1);
    // One comparison covers all five counters: a sound form gives no reason to raise any of them.
    EXPECT_EQ(report.regeneratedAppearanceCount + report.removedRichTextCount +
                  report.repairedRectangleCount + report.unresolvedAppearanceCount +
                  report.unresolvedRectangleCount,
              0);
    EXPECT_TRUE(report.warnings.empty());
    // rfind with position 0 only matches at the start, so this tests the prefix. "sha256:" has 7
    // characters, and a SHA-256 digest written in hex has 64.
    EXPECT_EQ(report.beforeFingerprint.rfind("sha256:", 0), 0U);
    EXPECT_EQ(report.beforeFingerprint.size(), 7U + 64U);
    EXPECT_EQ(Json(report).at("fieldCountAfter"), 2);
}

TEST(PDFFormRepair, SaysWhenNoPageCouldBeRecovered)
{
    // A catalog whose page tree is gone opens, with recovery, as a document without pages.
    const std::string damaged = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    // The first document points to a page tree object that does not exist; the second is built
    // without ever adding a page. Both have to lead to the same warning and not to an error.
    for (const auto& bytes : {damaged, PdfFixtureBuilder().build()}) {
        const auto document = PdfDocument::fromBytes(bytes);
        ASSERT_EQ(document.pageCount(), 0);
        const auto [repaired, report] = PDFFormRepair::repair(document);
        EXPECT_EQ(report.pageCount, 0);
        EXPECT_EQ(report.warnings,
                  std::vector<std::string>{"No page of the document could be recovered."});
    }
}

TEST(PDFFormRepair, DrawsMissingAppearancesFromCurrentValues)
{
    PdfFixtureBuilder builder;
    builder.page();
    // Five widgets lack an appearance. The city, the check box and the color have a value to draw,
    // which makes three regenerated; the empty text field and the signature field stay as they are
    // and make two unresolved.
    builder.textField(
        {.name = "city", .rect = {72, 700, 272, 720}, .value = "Paris", .hasAppearance = false});
    builder.textField({.name = "empty", .rect = {72, 660, 272, 680}, .hasAppearance = false});
    builder.checkBox({.name = "agree", .checked = true, .hasAppearance = false});
    builder.choiceField({.name = "color",
                         .options = {{"r", "Red"}, {"g", "Green"}},
                         .value = "g",
                         .hasAppearance = false});
    builder.signatureField({.name = "sig"});
    const auto document = PdfDocument::fromBytes(builder.build());

    const auto [repaired, report] = PDFFormRepair::repair(document);
    EXPECT_EQ(report.regeneratedAppearanceCount, 3);
    EXPECT_EQ(report.unresolvedAppearanceCount, 2);
    // Each unresolved widget gets its own warning with the reason, and the last one gives their
    // total.
    EXPECT_EQ(
        report.warnings,
        (std::vector<std::string>{
            "Appearance for empty could not be regenerated because it has no current value.",
            "Appearance for sig was retained because this widget type is not safely "
            "regenerable.",
            "2 widget appearance stream(s) remain missing after the PDF engine's serialization."}));
    // Looks at the document itself, so a report that counts an appearance without adding it would
    // fail.
    for (const auto& widget : PdfWidget::readAll(repaired)) {
        const bool shouldHave = widget.fieldName != "empty" && widget.fieldName != "sig";
        EXPECT_EQ(widget.annotation.hasAppearanceStream, shouldHave) << *widget.fieldName;
    }
    const std::string bytes = repaired.serialize();
    EXPECT_EQ(qpdfCheck(bytes).exitCode, 0) << qpdfCheck(bytes).output;
    // poppler draws the new streams.
    EXPECT_NE(pdftotext(bytes).find("Paris"), std::string::npos);
    // The repair changed the document, so the fingerprints taken before and after it have to
    // differ.
    EXPECT_NE(report.beforeFingerprint, report.afterFingerprint);
}

TEST(PDFFormRepair, ReplacesEmptyBoxesInsideThePage)
{
    struct Case {
        std::string name;
        Rect rect;
        std::vector<double> expected;
    };
    // A box without width or height becomes one point by one point: 100 to 100 wide gives 100 to
    // 101, and the height shrinks from 20 to 1 as well. The second box lies beyond the 612 by 792
    // page and is moved into its upper right corner. The third only has its corners swapped, which
    // PDF allows; it is 5 wide, so it stays unchanged.
    const std::vector<Case> cases = {
        {"zeroWidth", {100, 100, 100, 120}, {100, 100, 101, 101}},
        {"pastTheCorner", {700, 800, 695, 800}, {611, 791, 612, 792}},
        {"negativeWidth", {100, 100, 95, 120}, {100, 100, 95, 120}},
    };
    PdfFixtureBuilder builder;
    builder.page();
    for (const auto& c : cases) {
        builder.textField({.name = c.name, .rect = c.rect, .value = "x"});
    }
    const auto [repaired, report] = PDFFormRepair::repair(PdfDocument::fromBytes(builder.build()));
    // Two of the three boxes are empty, so the swapped one must not be counted.
    EXPECT_EQ(report.repairedRectangleCount, 2);
    EXPECT_EQ(report.unresolvedRectangleCount, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rectOf(repaired, c.name), c.expected);
    }
}

TEST(PDFFormRepair, RemovesRichTextOnlyWhereAPlainValueExists)
{
    PdfFixtureBuilder builder;
    builder.page();
    // This field has both forms of its text, so dropping /RV loses no content. In the next one /RV
    // holds the only text, so it has to stay and be reported.
    builder.textField(
        {.name = "plain", .rect = {72, 700, 272, 720}, .value = "Hi", .extra = "/RV (<p>Hi</p>)"});
    builder.textField({.name = "rich", .rect = {72, 660, 272, 680}, .extra = "/RV (<p>Hi</p>)"});
    const auto [repaired, report] = PDFFormRepair::repair(PdfDocument::fromBytes(builder.build()));
    EXPECT_EQ(report.removedRichTextCount, 1);
    EXPECT_EQ(report.warnings.front(),
              "Rich text for rich was retained because no plain field value was available.");
    for (const auto& widget : PdfWidget::readAll(repaired)) {
        // Both sides are true or false together: the rich text is gone for "plain" and still there
        // for "rich".
        EXPECT_EQ(widget.annotation.value(repaired, "RV").isNone(), widget.fieldName == "plain");
    }
}

TEST(PDFFormRepair, RefusesEncryptedAndSignedDocuments)
{
    auto encrypted = PdfFixtureBuilder().page();
    // The document is opened below without a password and outside the helper's try block, so the
    // refusal has to come from the repair and not from the parser.
    encrypted.encryptOwnerOnly("owner", true);
    auto filled = PdfFixtureBuilder().page();
    filled.signatureField({.name = "sig", .isSigned = true});
    // No field is signed here; the permissions entry in the catalog alone has to be enough for a
    // refusal.
    auto permissions = PdfFixtureBuilder().page();
    permissions.catalogEntries("/Perms << /DocMDP << >> >>");
    EXPECT_EQ(failureOf(PdfDocument::fromBytes(encrypted.build())),
              PDFFormRepairError::encryptedDocument);
    EXPECT_EQ(failureOf(PdfDocument::fromBytes(filled.build())),
              PDFFormRepairError::signedDocument);
    EXPECT_EQ(failureOf(PdfDocument::fromBytes(permissions.build())),
              PDFFormRepairError::signedDocument);
    EXPECT_EQ(sentence(PDFFormRepairError::signedDocument),
              "Signed PDFs are not modified by automatic repair because any rewrite can "
              "invalidate signatures.");
}

} // namespace
} // namespace orvane::test
