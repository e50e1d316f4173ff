/*
 * Runs page operations on PDFs generated in memory and checks which pages, form fields and
 * bookmarks come out. Most fixtures print a label on each page, so page order can be read back as
 * plain text. Refusals arrive as a typed exception, which failure() turns into a value that can be
 * compared. For forms, fieldTree() reads the saved bytes through qpdf and rootedNames() works out
 * what it should find. Page indexes given to the operations start at 0, while error messages and
 * fixture names count from 1.
 */
#include "core/documentservices/PDFPageOperations.h"

#include "ToolRun.h"
#include "core/common/Text.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfOutline.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <qpdf/QPDFAcroFormDocumentHelper.hh>

#include <algorithm>
#include <functional>

namespace orvane::test {
namespace {

using Case = PDFPageOperationErrorCase;
namespace Pages = PDFPageOperations;

// A document whose pages read "<prefix> 1", "<prefix> 2", ...
PdfDocument labelled(const std::string& prefix, int count)
{
    PdfFixtureBuilder builder;
    for (int i = 1; i <= count; ++i) {
        builder.page().text(72, 700, prefix + " " + std::to_string(i));
    }
    return PdfDocument::fromBytes(builder.build());
}

// Two calls with the same name give documents whose fields collide when they are combined.
PdfDocument formWith(const std::string& name)
{
    PdfFixtureBuilder builder;
    builder.page().text(72, 740, "Form " + name);
    builder.textField({.name = name, .value = "v-" + name});
    return PdfDocument::fromBytes(builder.build());
}

std::vector<std::string> pageTexts(const PdfDocument& document)
{
    std::vector<std::string> texts;
    // pdftotext ends each page with a form feed, so the split leaves an empty last piece. Dropping
    // blank pieces removes it but also hides pages without text, so tests that add blank pages
    // check pageCount() as well.
    for (const auto& page : Text::split(pdftotext(document.serialize()), '\f')) {
        if (!Text::trimmedOfWhiteSpaceAndLineBreaks(page).empty()) {
            texts.push_back(Text::trimmedOfWhiteSpaceAndLineBreaks(page));
        }
    }
    return texts;
}

// Success gives nullopt, which compares unequal to any expected error. Exceptions of other types
// are not caught and fail the test that made the call.
std::optional<PDFPageOperationError> failure(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const PDFPageOperationError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(PDFPageOperations, MergesSourcesWithOneBookmarkEach)
{
    const auto empty = PdfDocument::fromBytes(PdfFixtureBuilder().build());
    const auto first = labelled("First", 3);
    const auto second = labelled("Second", 2);
    // The flags ask, in order, for a bookmark per source, for renaming of colliding fields, and
    // for acceptance of signed or locked sources. The source without pages gets no bookmark, and
    // "two" points to index 3 because "one" fills indexes 0 to 2.
    const auto merged =
        Pages::merge({{"empty", empty}, {"one", first}, {"two", second}}, true, false, false);
    EXPECT_EQ(pageTexts(merged),
              (std::vector<std::string>{"First 1", "First 2", "First 3", "Second 1", "Second 2"}));
    const auto outline = PdfOutlineItem::readAll(merged);
    ASSERT_EQ(outline.size(), 2U);
    EXPECT_EQ(outline[0], (PdfOutlineItem{"one", 0, {}}));
    EXPECT_EQ(outline[1], (PdfOutlineItem{"two", 3, {}}));

    const auto [bytes, report] =
        Pages::mergeData({{"one", first}, {"two", second}}, true, true, true);
    EXPECT_EQ(report, (PDFPageOperationReport{"merge", 5, 5, {}, 2, {}}));
    EXPECT_EQ(qpdfCheck(bytes).exitCode, 0) << qpdfCheck(bytes).output;

    EXPECT_TRUE(
        PdfOutlineItem::readAll(Pages::merge({{"one", first}}, false, false, false)).empty());
    EXPECT_EQ(failure([&] { Pages::merge({}, true, false, false); }),
              PDFPageOperationError(Case::emptyInput));
    // Sources that hold no page between them are refused in the same way as an empty list.
    EXPECT_EQ(failure([&] {
                  Pages::merge({{"empty", empty}}, true, false, false);
              }),
              PDFPageOperationError(Case::emptyInput));
}

TEST(PDFPageOperations, MergeRefusesOrRenamesCollidingFieldNames)
{
    const auto a = formWith("Name");
    const auto b = formWith("Name");
    const auto refused = failure([&] { Pages::merge({{"a", a}, {"b", b}}, false, false, false); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, PDFPageOperationError::fieldNameCollision({"Name"}));
    EXPECT_STREQ(refused->what(), "The operation would duplicate form fields: Name.");

    // With the second flag set, the same pair merges: one field keeps "Name" and the other gets a
    // new name, whose spelling this test leaves open.
    const auto [bytes, report] = Pages::mergeData({{"a", a}, {"b", b}}, false, true, false);
    EXPECT_EQ(qpdfCheck(bytes).exitCode, 0) << qpdfCheck(bytes).output;
    ASSERT_EQ(report.fieldNames.size(), 2U);
    EXPECT_EQ(report.fieldNames[0], "Name");
    EXPECT_NE(report.fieldNames[1], "Name");
    // Both fields keep their own values.
    const auto merged = PdfDocument::fromBytes(bytes);
    const auto widgets = PdfWidget::readAll(merged);
    ASSERT_EQ(widgets.size(), 2U);
    EXPECT_EQ(widgets[0].stringValue, "v-Name");
    EXPECT_EQ(widgets[1].stringValue, "v-Name");

    // A radio group's buttons share one name without colliding with themselves.
    PdfFixtureBuilder radio;
    radio.page().radioGroup({.name = "choice",
                             .buttons = {{.rect = {72, 600, 86, 614}, .onState = "A"},
                                         {.rect = {92, 600, 106, 614}, .onState = "B"},
                                         {.rect = {112, 600, 126, 614}, .onState = "C"}}});
    const auto radioDocument = PdfDocument::fromBytes(radio.build());
    EXPECT_EQ(Pages::merge({{"r", radioDocument}, {"a", a}}, false, false, false).pageCount(), 2);
}

// The terminal fields of a document's form, sorted by full name, and how many of their widgets
// sit on no page (left behind in the field tree).
struct FieldTree {
    std::vector<std::string> names;
    int widgetsOffPages = 0;
};

FieldTree fieldTree(const PdfDocument& document)
{
    // Serializing first means the check sees what a reader of the saved file would see, not the
    // state held in memory.
    const auto bytes = document.serialize();
    auto pdf = openStrict(bytes);
    // Object ids can be compared only within one QPDF, so the pages and the form below are both
    // read from the same instance.
    std::set<QPDFObjGen> onPages;
    for (QPDFObjectHandle page : pdf->getAllPages()) {
        // A page without annotations may have no /Annots key; qpdf then returns a null object,
        // which the array test skips.
        if (auto annots = page.getKey("/Annots"); annots.isArray()) {
            for (auto& annotation : annots.aitems()) {
                onPages.insert(annotation.getObjGen());
            }
        }
    }
    FieldTree tree;
    // qpdf also reaches widgets through the field tree. One whose page was dropped while its field
    // stayed therefore turns up here without being in onPages.
    QPDFAcroFormDocumentHelper form(*pdf);
    for (auto& field : form.getFormFields()) {
        tree.names.push_back(field.getFullyQualifiedName());
        for (auto& widget : form.getAnnotationsForField(field)) {
            QPDFObjectHandle annotation = widget.getObjectHandle();
            if (!onPages.count(annotation.getObjGen())) {
                ++tree.widgetsOffPages;
            }
        }
    }
    std::sort(tree.names.begin(), tree.names.end());
    return tree;
}

// The rooted form's names on the given pages (1-based), sorted. qpdf lists "Shared[0]" once for
// each of its widgets, on the first and the last page.
std::vector<std::string> rootedNames(std::size_t pageCount, const std::set<std::size_t>& onPages,
                                     const std::string& root = "topmostSubform[0]")
{
    std::vector<std::string> names;
    for (const auto& name : PdfFixtureBuilder::rootedFormFieldNames(pageCount)) {
        std::size_t copies = 0;
        if (name.find("Shared") != std::string::npos) {
            // The shared field has one widget on page 1 and one on the last page. For seven pages,
            // {3, 4, 7} gives 0 + 1 = 1 copy and the full set gives 2. The pageCount test keeps a
            // one-page form from counting its single page twice.
            copies = onPages.count(1) + (pageCount > 1 ? onPages.count(pageCount) : 0);
        }
        for (std::size_t page : onPages) {
            // The leading dot and the closing "[0]." make the page number match as a whole, so
            // page 1 does not pick up names under ".Page10[0].".
            if (name.find(".Page" + std::to_string(page) + "[0].") != std::string::npos) {
                copies = 1;
            }
        }
        for (std::size_t i = 0; i < copies; ++i) {
            // Cuts the fixture's own root off the front and puts the requested one in its place,
            // so a renamed tree can be expected with the same names below it.
            names.push_back(root + name.substr(std::string("topmostSubform[0]").size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PDFPageOperations, KeepsOneFieldTreeForFormsSpreadOverPages)
{
    // One root field over all pages, as the IRS forms have it: copying the pages one by one
    // copied the whole tree once per page, and deleting a page left its fields behind.
    const auto two = PdfDocument::fromBytes(PdfFixtureBuilder::rootedForm(2).build());
    const auto seven = PdfDocument::fromBytes(PdfFixtureBuilder::rootedForm(7).build());
    const auto plain = labelled("Plain", 2);
    struct Operation {
        std::string_view name;
        std::function<PdfDocument()> operation;
        std::vector<std::string> names;
    };
    // The first row runs no page operation and checks that rootedNames agrees with the fixture
    // itself. The lambdas run later, in the loop, and hold the source documents by reference, so
    // those have to outlive the table.
    const std::vector<Operation> cases{
        {"the source itself", [&] { return seven.copy(); }, rootedNames(7, {1, 2, 3, 4, 5, 6, 7})},
        {"merge of one two-page form",
         [&] {
             return Pages::merge({{"a", two}}, true, false, false);
         },
         rootedNames(2, {1, 2})},
        {"merge of one seven-page form",
         [&] {
             return Pages::merge({{"a", seven}}, false, false, false);
         },
         rootedNames(7, {1, 2, 3, 4, 5, 6, 7})},
        {"merge of a form and a plain document",
         [&] {
             return Pages::merge({{"p", plain}, {"a", seven}}, false, false, false);
         },
         rootedNames(7, {1, 2, 3, 4, 5, 6, 7})},
        {"extract",
         [&] {
             // Indexes 1 and 4 are pages 2 and 5. Neither is the first or last page, so the shared
             // field must vanish from the tree altogether.
             return Pages::extract(seven, {1, 4});
         },
         rootedNames(7, {2, 5})},
        {"extract of a page without the shared field", [&] { return Pages::extract(two, {1}); },
         rootedNames(2, {2})},
        {"split", [&] { return std::move(Pages::split(seven, 4).front()); },
         rootedNames(7, {1, 2, 3, 4})},
        {"insert",
         [&] {
             // Indexes 6, 2 and 3 are pages 7, 3 and 4. Page 7 brings one widget of the shared
             // field; the other, on page 1, must not come along.
             return Pages::insertPages(plain, seven, {6, 2, 3}, 1);
         },
         rootedNames(7, {3, 4, 7})},
        {"delete",
         [&] {
             // Removing five of the seven pages leaves indexes 1 and 6, which are pages 2 and 7.
             return Pages::deletePages(seven, {0, 2, 3, 4, 5});
         },
         rootedNames(7, {2, 7})},
        {"delete of the shared field's first page", [&] { return Pages::deletePages(two, {0}); },
         rootedNames(2, {2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tree = fieldTree(c.operation());
        EXPECT_EQ(tree.names, c.names);
        EXPECT_EQ(tree.widgetsOffPages, 0);
    }
    // Only the shared field's widgets on copied pages stay.
    const auto extracted = Pages::extract(seven, {0, 3});
    const auto widgets = PdfWidget::readAll(extracted);
    EXPECT_EQ(
        std::count_if(widgets.begin(), widgets.end(),
                      [](const auto& w) { return w.fieldName == "topmostSubform[0].Shared[0]"; }),
        1);
}

TEST(PDFPageOperations, MergesFilledMultiPageFormsAsTheirSourcesRead)
{
    // Fills one field on each page and leaves the others alone, so default texts such as "Page 1
    // value 2" and "Page 2 value 1" can still be looked for after the merge.
    auto filled = [](const std::string& who) {
        auto document = PdfDocument::fromBytes(PdfFixtureBuilder::rootedForm(2).build());
        PdfFieldWriter::writeValues(document, std::vector<PdfWidgetValue>{
                                                  {0, 0, who + " first"},
                                                  {1, 1, who + " second"},
                                              });
        return document;
    };
    const auto alice = filled("Alice");
    const auto bob = filled("Bob");
    const auto [bytes, report] = Pages::mergeData({{"a", alice}, {"b", bob}}, true, true, false);

    auto expected = rootedNames(2, {1, 2});
    // A collision is resolved at the root: the whole tree of the second form moves under the new
    // root name, and the names below it stay as they were.
    const auto renamed = rootedNames(2, {1, 2}, "topmostSubform[0]+1");
    expected.insert(expected.end(), renamed.begin(), renamed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fieldTree(PdfDocument::fromBytes(bytes)).names, expected);

    const auto tools = inspectWithTools(bytes);
    EXPECT_EQ(tools.qpdfCheckExitCode, 0) << tools.qpdfCheckOutput;
    EXPECT_EQ(tools.renderComplaints, "");
    for (const char* value : {"Alice first", "Alice second", "Bob first", "Bob second",
                              "Page 1 value 2", "Page 2 value 1", "Shared value"}) {
        EXPECT_NE(tools.text.find(value), std::string::npos) << value;
    }
    // pdftk lists a field once, whatever its widgets.
    auto pdftkNames = tools.pdftkFieldNames;
    std::sort(pdftkNames.begin(), pdftkNames.end());
    // std::unique drops only neighbouring duplicates, so it relies on the sort above. The shared
    // field, listed twice under each of the two roots, shrinks from four entries to two.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(pdftkNames, expected);
    // The report lists the final names.
    for (const auto& name : expected) {
        EXPECT_NE(std::find(report.fieldNames.begin(), report.fieldNames.end(), name),
                  report.fieldNames.end())
            << name;
    }
}

TEST(PDFPageOperations, RefusesSignedLockedAndAssemblyDeniedDocuments)
{
    auto perms = PdfFixtureBuilder().page();
    // The /Perms entry in the catalog is enough for the document to count as signed; the fixture
    // adds no signature field.
    perms.catalogEntries("/Perms << /DocMDP << >> >>");
    const auto signedDocument = PdfDocument::fromBytes(perms.build());
    auto locked = PdfFixtureBuilder().page();
    locked.encryptWithUserPassword("secret");
    // Loading a locked document succeeds without its password, so the refusal has to come from the
    // operation that uses it.
    const auto lockedDocument = PdfDocument::fromBytes(locked.build());
    const auto plain = labelled("Plain", 1);

    const PDFPageOperationError refused(Case::signedDocument);
    // Both documents are expected to give the same error case, although the second is encrypted
    // rather than signed.
    for (const PdfDocument* document : {&signedDocument, &lockedDocument}) {
        EXPECT_EQ(failure([&] { Pages::merge({{"s", *document}}, false, false, false); }), refused);
        EXPECT_EQ(failure([&] { Pages::rotate(*document, std::nullopt, 90); }), refused);
        EXPECT_EQ(failure([&] { Pages::extract(*document, {0}); }), refused);
        EXPECT_EQ(failure([&] { Pages::insertBlankPage(*document, 0); }), refused);
    }
    // The last flag lifts the refusal, and the signed document contributes its page: 1 + 1 = 2.
    EXPECT_EQ(Pages::merge({{"s", signedDocument}, {"p", plain}}, false, false, true).pageCount(),
              2);
    // The locked document is accepted too but contributes no page, so only the plain one is
    // counted.
    EXPECT_EQ(Pages::merge({{"l", lockedDocument}, {"p", plain}}, false, false, true).pageCount(),
              1);
    EXPECT_STREQ(refused.what(), "This PDF appears to contain a digital signature; page editing "
                                 "was stopped to preserve it.");
}

TEST(PDFPageOperations, RotatesOnTopOfOwnAndInheritedRotation)
{
    PdfFixtureBuilder builder;
    builder.inheritedPageAttributes(PdfFixtureBuilder::letter, 90);
    builder.page({.mediaBox = std::nullopt}); // inherits 90
    builder.page({.rotate = 270});
    // An explicit 0 has to win over the inherited 90: turning this page by 90 must give 90, not
    // 180.
    builder.page({.rotate = 0});
    const auto document = PdfDocument::fromBytes(builder.build());
    auto rotation = [](const PdfDocument& d, int page) {
        return PdfPageGeometry::read(d, page)->rotation;
    };

    // No page set means the whole document. Angles add up and wrap at 360: 90 + 90 is 180, and 270
    // + 90 is 0.
    const auto turned = Pages::rotate(document, std::nullopt, 90);
    EXPECT_EQ(rotation(turned, 0), 180);
    EXPECT_EQ(rotation(turned, 1), 0);
    EXPECT_EQ(rotation(turned, 2), 90);

    // Page index 1 is not in the set and keeps its 270. Index 2 goes from 0 to -90, which is
    // brought back into range as 270.
    const auto back = Pages::rotate(document, std::set<int>{0, 2}, -90);
    EXPECT_EQ(rotation(back, 0), 0);
    EXPECT_EQ(rotation(back, 1), 270);
    EXPECT_EQ(rotation(back, 2), 270);
    EXPECT_EQ(qpdfCheck(back.serialize()).exitCode, 0);

    const auto outside = failure([&] { Pages::rotate(document, std::set<int>{3}, 90); });
    ASSERT_TRUE(outside);
    // The error carries the index as it was passed, 3, while its text names the page as a reader
    // counts it, 4.
    EXPECT_EQ(*outside, PDFPageOperationError::invalidPageIndex(3));
    EXPECT_STREQ(outside->what(), "Page 4 is outside the document.");
    // The earlier rotations worked on copies, so the source still has its own angle.
    EXPECT_EQ(rotation(document, 1), 270);
}

TEST(PDFPageOperations, DeletesInsertsAndExtractsPages)
{
    const auto four = labelled("Page", 4);
    EXPECT_EQ(pageTexts(Pages::deletePages(four, {0, 2})),
              (std::vector<std::string>{"Page 2", "Page 4"}));
    // These are the refused selections: no page, the whole document, an index past the end and a
    // negative one. Deleting the whole document would leave a file without pages.
    for (const auto& pages :
         {std::set<int>{}, std::set<int>{0, 1, 2, 3}, std::set<int>{4}, std::set<int>{-1}}) {
        EXPECT_EQ(failure([&] { Pages::deletePages(four, pages); }),
                  PDFPageOperationError(Case::invalidRange));
    }

    const auto source = labelled("Source", 3);
    // The last argument is the index at which the first inserted page lands. Inserted pages keep
    // their source order, so asking for {2, 0} gives Source 1 before Source 3.
    EXPECT_EQ(
        pageTexts(Pages::insertPages(four, source, {2, 0}, 1)),
        (std::vector<std::string>{"Page 1", "Source 1", "Source 3", "Page 2", "Page 3", "Page 4"}));
    EXPECT_EQ(failure([&] { Pages::insertPages(four, source, {3}, 0); }),
              PDFPageOperationError(Case::invalidRange));
    // Insertion refuses colliding field names just as a merge without renaming does.
    EXPECT_EQ(failure([&] { Pages::insertPages(formWith("Name"), formWith("Name"), {0}, 0); }),
              PDFPageOperationError::fieldNameCollision({"Name"}));

    // Extraction also follows document order, whatever order the indexes are written in.
    EXPECT_EQ(pageTexts(Pages::extract(four, {3, 1})),
              (std::vector<std::string>{"Page 2", "Page 4"}));
    EXPECT_EQ(failure([&] { Pages::extract(four, {4}); }),
              PDFPageOperationError(Case::invalidRange));
}

TEST(PDFPageOperations, InsertsBlankPagesSizedLikeTheirNeighbour)
{
    PdfFixtureBuilder builder;
    builder.page().text(72, 700, "Letter");
    builder.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 300, 400}}).text(20, 20, "Small");
    const auto document = PdfDocument::fromBytes(builder.build());

    // An index equal to the page count appends. The new page then takes its size from the page
    // before it, here 300 by 400.
    const auto appended = Pages::insertBlankPage(document, 2);
    ASSERT_EQ(appended.pageCount(), 3);
    EXPECT_EQ(PdfPageGeometry::read(appended, 2)->mediaBox, (PdfRect{0, 0, 300, 400}));
    // Nothing comes before index 0, so the size is taken from the page that follows, the 612 by
    // 792 one.
    const auto first = Pages::insertBlankPage(document, 0);
    EXPECT_EQ(PdfPageGeometry::read(first, 0)->mediaBox, (PdfRect{0, 0, 612, 792}));
    // The blank page has no text and pageTexts leaves it out, so just the two original labels
    // remain.
    EXPECT_EQ(pageTexts(first), (std::vector<std::string>{"Letter", "Small"}));

    const auto empty = PdfDocument::fromBytes(PdfFixtureBuilder().build());
    // With no neighbour to copy, the page falls back to 612 by 792.
    const auto created = Pages::insertBlankPage(empty, 0);
    ASSERT_EQ(created.pageCount(), 1);
    EXPECT_EQ(PdfPageGeometry::read(created, 0)->mediaBox, (PdfRect{0, 0, 612, 792}));

    const auto before = failure([&] { Pages::insertBlankPage(document, -1); });
    ASSERT_TRUE(before);
    EXPECT_STREQ(before->what(), "Page 0 is outside the document.");
    // For two pages the valid positions are 0 to 2, so 3 is the first one refused at the upper
    // end.
    EXPECT_TRUE(failure([&] { Pages::insertBlankPage(document, 3); }));
}

TEST(PDFPageOperations, SplitKeepsPageContents)
{
    const auto document =
        PdfDocument::fromBytes(PdfFixtureBuilder::generatedTextDocument(5, 12).build());
    // The second argument is the largest number of pages in a part: five pages by two give parts
    // of 2, 2 and 1, with the remainder last.
    const auto parts = Pages::split(document, 2);
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(parts[0].pageCount(), 2);
    EXPECT_EQ(parts[1].pageCount(), 2);
    EXPECT_EQ(parts[2].pageCount(), 1);
    std::string joined;
    for (const auto& part : parts) {
        joined += pdftotext(part.serialize());
    }
    // Joining works because pdftotext ends each page with a form feed and adds nothing per
    // document, so the texts of the parts add up to the text of the whole.
    EXPECT_EQ(joined, pdftotext(document.serialize()));
    EXPECT_EQ(failure([&] { Pages::split(document, 0); }),
              PDFPageOperationError(Case::invalidRange));
}

TEST(PDFPageOperations, WritesOnlyVerifiedBytes)
{
    PdfFixtureBuilder builder;
    builder.pages(4);
    builder.textField({.name = "name"});
    builder.outline({{.title = "Start", .page = 0, .kids = {{.title = "Inner", .page = 1}}}});
    const auto document = PdfDocument::fromBytes(builder.build());
    TempDir dir;
    const auto report = Pages::writeVerified(document, dir / "out.pdf");
    // The bookmark count includes nested entries: "Start" and the "Inner" below it make 2,
    // although the outline has a single top-level item.
    EXPECT_EQ(report, (PDFPageOperationReport{"write", 4, 4, {"name"}, 2, {}}));
    // Opening the file from disk checks the bytes that were written, not the document still held
    // in memory.
    EXPECT_EQ(PdfDocument::open(dir / "out.pdf").pageCount(), 4);

    const Json json = report;
    EXPECT_EQ(json.at("operation"), "write");
    EXPECT_EQ(json.at("bookmarkCount"), 2);
}

} // namespace
} // namespace orvane::test
