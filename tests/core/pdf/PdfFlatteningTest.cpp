/*
 * Builds small PDFs with a fixture builder, flattens them, and checks the resulting bytes from
 * three sides: the qpdf object structure, the text read back from a page, and the number of inked
 * pixels in a rectangle. Several tests first write values into the opened document, so that they
 * also cover how written fields and the flattening work together. A widget is addressed by its
 * page index and its position among that page's annotations, so the order in which fields are
 * added to a builder decides which one a value reaches. Each test builds its own documents, and
 * the shared helpers keep no state between calls.
 */
#include "core/pdf/PdfFlattening.h"

#include "core/common/Cancelled.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <functional>
#include <map>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

// Anything but an array gives an empty list. An attribute absent from both documents therefore
// compares equal, while one lost on one side differs from the box on the other.
std::vector<double> numbers(QPDFObjectHandle array)
{
    std::vector<double> out;
    if (array.isArray()) {
        for (auto& item : array.aitems()) {
            out.push_back(item.getNumericValue());
        }
    }
    return out;
}

// Looks the key up on the page and then on each ancestor, so the nearest value wins, as page
// attributes are inherited in PDF. The walk ends at the root because the absent /Parent reads as
// null, which is no dictionary; the page tree must therefore be free of /Parent loops.
QPDFObjectHandle inherited(QPDFObjectHandle page, const std::string& key)
{
    for (auto node = page; node.isDictionary(); node = node.getKey("/Parent")) {
        if (node.hasKey(key)) {
            return node.getKey(key);
        }
    }
    return QPDFObjectHandle::newNull();
}

// A square annotation (not a widget) whose appearance fills its rectangle.
const std::string squareAnnotation = "<< /Type /Annot /Subtype /Square /Rect [400 100 440 140] /F 4"
                                     " /AP << /N null >> >>";

// The five pages differ in where their boxes and rotation come from, and together they hold a text
// field, a check box, a radio group and a plain annotation. The copy must lose the form and the
// annotations but keep each page's geometry.
TEST(PdfFlattening, KeepsEveryPageWithoutFormOrAnnotations)
{
    B b;
    // The defaults on the page tree. The fourth page asks for no media box of its own, so its size
    // can only come from here; a copy that drops inherited attributes fails the comparison below.
    b.inheritedPageAttributes(B::Rect{0, 0, 595, 842}, 180);
    b.page();
    b.textField({.name = "name", .value = "Jane"});
    b.page({.mediaBox = B::Rect{100, 100, 712, 892}});
    b.page({.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 90});
    b.checkBox({.name = "agree", .checked = true});
    b.page({.mediaBox = std::nullopt});
    b.radioGroup({.name = "pick",
                  .buttons = {{.rect = {72, 600, 86, 614}, .onState = "A"},
                              {.rect = {100, 600, 114, 614}, .onState = "B"}},
                  .selected = "B"});
    // This annotation is no form field and has no appearance, yet its entry must go from the copy
    // as well.
    b.page({.extra = "/Annots [<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] >>]"});
    const std::string source = b.build();
    auto document = PdfDocument::fromBytes(source);
    // Taken before flattening and compared byte for byte afterwards: the flattening must leave the
    // document it is given as it was.
    const std::string before = document.serialize();

    const auto flat = PdfFlattening::flatten(document);
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(document.serialize(), before);

    const auto out = test::openStrict(*flat);
    const auto original = test::openStrict(source);
    EXPECT_FALSE(out->getRoot().hasKey("/AcroForm"));
    const auto outPages = out->getAllPages();
    const auto sourcePages = original->getAllPages();
    ASSERT_EQ(outPages.size(), sourcePages.size());
    for (std::size_t i = 0; i < outPages.size(); ++i) {
        SCOPED_TRACE(i);
        auto page = outPages[i];
        EXPECT_FALSE(page.hasKey("/Annots"));
        // Compared as numbers found through inheritance, so the copy is free to hold a box on the
        // page itself where the source keeps it on the tree.
        EXPECT_EQ(numbers(inherited(page, "/MediaBox")),
                  numbers(inherited(sourcePages[i], "/MediaBox")));
        EXPECT_EQ(numbers(inherited(page, "/CropBox")),
                  numbers(inherited(sourcePages[i], "/CropBox")));
        EXPECT_EQ(inherited(page, "/Rotate").getIntValue(),
                  inherited(sourcePages[i], "/Rotate").getIntValue());
    }

    test::TempDir dir;
    const auto path = dir.write("flat.pdf", *flat);
    // A second opinion from the qpdf command line tool, which must be installed where the tests
    // run. It also exits with a code other than 0 for mere warnings, so a copy that is only
    // slightly malformed fails here too.
    const auto check = test::runCommand("qpdf --check '" + path.string() + "'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto form = test::runCommand("qpdf --json=2 --json-key=acroform '" + path.string() + "'");
    EXPECT_NE(form.output.find("\"hasacroform\": false"), std::string::npos) << form.output;
}

// Each case puts one field on a blank page and judges the copy twice, by its text and by its ink.
// The two must agree with what a viewer would show for that field.
TEST(PdfFlattening, DrawsWhatViewersShow)
{
    const B::Rect fieldRect{100, 600, 300, 620};
    // The same place as fieldRect, given as origin and size and not as two corners: 300 - 100 =
    // 200 wide and 620 - 600 = 20 high.
    const PdfRect area{100, 600, 200, 20};
    struct Case {
        std::string_view name;
        // Runs later, inside the loop, and refers to fieldRect by reference, which therefore has
        // to outlive the list of cases.
        std::function<void(B&)> add;
        // Empty when the case has no text to look for; then the ink alone decides.
        std::string text;
        bool isShown;
    };
    const std::vector<Case> cases = {
        {"text with an appearance",
         [&](B& b) { b.textField({.name = "a", .rect = fieldRect, .value = "Jane"}); }, "Jane",
         true},
        {"text without an appearance",
         [&](B& b) {
             // With no appearance to copy, the flattening has to draw the value itself.
             b.textField(
                 {.name = "a", .rect = fieldRect, .value = "Paris", .hasAppearance = false});
         },
         "Paris", true},
        {"choice without an appearance shows the label",
         [&](B& b) {
             // The stored value is the export value "fr"; a viewer shows its label, so the copy
             // has to look the value up in the options.
             b.choiceField({.name = "c",
                            .rect = fieldRect,
                            .options = {{"fr", "France"}},
                            .value = "fr",
                            .hasAppearance = false});
         },
         "France", true},
        {"hidden text",
         [&](B& b) {
             b.textField({.name = "a",
                          .rect = fieldRect,
                          .value = "Secret",
                          .annotationFlags = B::hiddenAnnotation});
         },
         "Secret", false},
        {"text not for the screen",
         [&](B& b) {
             // These flags keep the widget off the screen without the hidden flag used in the case
             // before, so both ways of not being shown are covered.
             b.textField({.name = "a", .rect = fieldRect, .value = "Print", .annotationFlags = 32});
         },
         "Print", false},
        {"push button caption",
         [&](B& b) { b.pushButton({.name = "p", .rect = fieldRect, .caption = "Reset"}); }, "Reset",
         true},
        {"signature without an appearance",
         [&](B& b) { b.signatureField({.name = "s", .rect = fieldRect, .isSigned = true}); }, "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        c.add(b);
        const auto flat = PdfFlattening::flatten(PdfDocument::fromBytes(b.build()));
        ASSERT_TRUE(flat.has_value());
        const std::string text = test::pageText(*flat, 0);
        // An empty text is found in any string, so the comparison would report it as shown even
        // where nothing is drawn.
        if (!c.text.empty()) {
            EXPECT_EQ(text.find(c.text) != std::string::npos, c.isShown) << text;
        }
        // The page is blank apart from the field, so a single inked pixel in this area can only
        // come from the field.
        EXPECT_EQ(test::inkedPixels(*flat, 0, area) > 0, c.isShown);
    }
}

TEST(PdfFlattening, DrawsFieldsFromTheirValuesWhenViewersAreAskedTo)
{
    B b;
    b.page();
    // The value says New while the appearance still draws Old, so the text found in the copy tells
    // which of the two the flattening used.
    b.field({.name = "stale",
             .entries = "/FT /Tx /DA (/Helv 12 Tf 0 g) /V (New)",
             .widget = B::Widget{.rect = {72, 600, 272, 620},
                                 .appearances = {{"", "BT /Helv 12 Tf 2 5 Td (Old) Tj ET"}}}});
    struct Case {
        std::string_view name;
        bool needAppearances;
        std::string shown;
    };
    for (const Case& c : {Case{"appearances are up to date", false, "Old"},
                          Case{"viewers must draw", true, "New"}}) {
        SCOPED_TRACE(c.name);
        // The same builder is built once per case; only this flag changes between the two builds,
        // so the difference in the result comes from it alone.
        b.needAppearances(c.needAppearances);
        const auto flat = PdfFlattening::flatten(PdfDocument::fromBytes(b.build()));
        ASSERT_TRUE(flat.has_value());
        EXPECT_NE(test::pageText(*flat, 0).find(c.shown), std::string::npos)
            << test::pageText(*flat, 0);
    }
}

TEST(PdfFlattening, DrawsButtonsInTheirState)
{
    const B::Rect rect{100, 600, 120, 620};
    const PdfRect area{100, 600, 20, 20};
    struct Case {
        std::string_view name;
        B::CheckBox box;
        bool isInked;
    };
    const std::vector<Case> cases = {
        {"checked", {.name = "a", .rect = rect, .checked = true}, true},
        {"checked without an appearance",
         {.name = "a", .rect = rect, .checked = true, .hasAppearance = false},
         true},
        {"unchecked without an appearance",
         {.name = "a", .rect = rect, .checked = false, .hasAppearance = false},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.checkBox(c.box);
        const auto flat = PdfFlattening::flatten(PdfDocument::fromBytes(b.build()));
        ASSERT_TRUE(flat.has_value());
        // Up to 40 inked pixels still count as unchecked, which leaves room for a little ink that
        // is no check mark.
        EXPECT_EQ(test::inkedPixels(*flat, 0, area) > 40, c.isInked);
    }
}

TEST(PdfFlattening, DrawsOtherAnnotationAppearancesButNotPopups)
{
    B b;
    // The order matters below: the square is entry 0 and the popup entry 1. Both carry an /AP
    // dictionary whose null /N is replaced by the patch.
    b.page({.extra = "/Annots [" + squareAnnotation +
                     " << /Type /Annot /Subtype /Popup /Rect [400 300 440 340]"
                     " /AP << /N null >> >>]"});
    std::string bytes = b.build();
    // The fixture builder has no annotation appearances of its own: patch in a filled square.
    auto pdf = std::make_unique<QPDF>();
    // qpdf reads from this memory without copying it, so bytes must stay alive and unchanged until
    // the patched file is written.
    pdf->processMemoryFile("in.pdf", bytes.data(), bytes.size());
    // Fills its whole 40 by 40 box. Both annotation rectangles are 40 by 40 as well, so the
    // drawing is only moved, for the square by (400, 100), and not scaled.
    auto fill = QPDFObjectHandle::newStream(pdf.get(), "0 g 0 0 40 40 re f");
    fill.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    fill.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    fill.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 40 40]"));
    auto firstPage = pdf->getAllPages().front();
    auto annots = firstPage.getKey("/Annots");
    for (int i = 0; i < 2; ++i) {
        // Handles refer to the objects inside the document, so replacing the key here changes the
        // file that is written below. Both annotations share the one stream.
        annots.getArrayItem(i).getKey("/AP").replaceKey("/N", fill);
    }
    QPDFWriter writer(*pdf);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    const std::string patched(reinterpret_cast<const char*>(buffer->getBuffer()),
                              buffer->getSize());

    const auto flat = PdfFlattening::flatten(PdfDocument::fromBytes(patched));
    ASSERT_TRUE(flat.has_value());
    // The area lies 2 points inside the square on each side, which keeps blurred edges out of the
    // count.
    EXPECT_GT(test::inkedPixels(*flat, 0, {402, 102, 36, 36}), 1000);
    // The popup has the same filled appearance as the square, so an empty area shows that it was
    // left out on purpose and not for want of something to draw.
    EXPECT_EQ(test::inkedPixels(*flat, 0, {400, 300, 40, 40}), 0);
}

TEST(PdfFlattening, GivesNothingForDocumentsWithoutPagesOrLocked)
{
    // A document without pages still opens; the flattening answers with an empty result and not
    // with an exception.
    EXPECT_FALSE(PdfFlattening::flatten(PdfDocument::fromBytes(B().build())).has_value());
    B locked;
    locked.page();
    locked.encryptWithUserPassword("secret");
    // Opening works without the password too. The flattening gives nothing because unlock was
    // never called.
    EXPECT_FALSE(PdfFlattening::flatten(PdfDocument::fromBytes(locked.build())).has_value());
}

TEST(PdfFlattening, FlattensEncryptedDocumentsOnceUnlocked)
{
    B b;
    b.page();
    b.textField({.name = "name", .value = "Jane"});
    b.encryptWithUserPassword("secret");
    auto document = PdfDocument::fromBytes(b.build());
    // Has to come before the write and the flattening, which both need the decrypted content.
    ASSERT_TRUE(document.unlock("secret"));
    PdfFieldWriter::writeValue(document, {0, 0, "Zoë"});

    const auto flat = PdfFlattening::flatten(document);
    ASSERT_TRUE(flat.has_value());
    // The copy opens here without any password, so the source's encryption is not carried over.
    EXPECT_FALSE(test::openStrict(*flat)->isEncrypted());
    EXPECT_NE(test::pageText(*flat, 0).find("Zoë"), std::string::npos);
}

// A record that is only flattened leaves its text appearances to the flattening: the copy shows
// what it shows when the appearances are drawn into the record first.
TEST(PdfFlattening, DrawsFieldsLeftToItAsWrittenAppearancesShow)
{
    for (const bool needAppearances : {false, true}) {
        SCOPED_TRACE(needAppearances ? "viewers must draw" : "appearances are up to date");
        B b;
        b.page();
        // The order of the four fields fixes the indexes used in the values below: city 0, other
        // 1, land 2, agree 3.
        b.textField({.name = "city", .rect = {72, 700, 272, 720}, .value = "Old"});
        b.textField({.name = "other", .rect = {72, 660, 272, 680}, .value = "Kept"});
        b.choiceField({.name = "land",
                       .rect = {72, 620, 272, 640},
                       .options = {{"jp", "Japan"}, {"ch", "Switzerland"}}});
        b.checkBox({.name = "agree", .rect = {72, 580, 86, 594}});
        b.needAppearances(needAppearances);
        const auto form = PdfDocument::fromBytes(b.build());
        // Index 1 is left out, so the value "Kept" must come through untouched. The choice is
        // written by its label "Japan" and not by its export value "jp".
        const std::vector<PdfWidgetValue> values = {
            {0, 0, "Zürich 東京"}, {0, 2, "Japan"}, {0, 3, "Yes"}};

        // Two copies of the same form get the same values; they differ only in who draws the text
        // appearances, the writer here and the flattening for the second one.
        auto drawn = form.copy();
        PdfFieldWriter::writeValues(drawn, values);
        auto left = form.copy();
        const auto results = PdfFieldWriter::writeValues(
            left, values, PdfFieldWriter::PdfAppearances::leftToFlattening);
        // Leaving the drawing for later must not change the report: all three values count as
        // written.
        EXPECT_EQ(std::count(results.begin(), results.end(), PdfFieldWriteResult::written), 3);

        const auto expected = PdfFlattening::flatten(drawn);
        const auto flat = PdfFlattening::flatten(left);
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(flat.has_value());
        const std::string text = test::pageText(*flat, 0);
        for (const char* shown : {"Zürich 東京", "Kept", "Japan"}) {
            EXPECT_NE(text.find(shown), std::string::npos) << text;
        }
        // Comparing the whole page text also catches a value drawn twice or an old value left
        // behind, which the searches above would not notice.
        EXPECT_EQ(text, test::pageText(*expected, 0));
        EXPECT_EQ(test::inkedPixels(*flat, 0, {72, 580, 14, 14}),
                  test::inkedPixels(*expected, 0, {72, 580, 14, 14}));
        // From y 620 to 720, which takes in the rows of the choice field, the untouched field and
        // the city field at once.
        EXPECT_EQ(test::inkedPixels(*flat, 0, {72, 620, 200, 100}),
                  test::inkedPixels(*expected, 0, {72, 620, 200, 100}));
    }
}

// The subsets embedded in a PDF by face (the subset tag stripped), and how many of each.
std::map<std::string, int> subsetsPerFace(const std::string& bytes)
{
    const auto pdf = test::openStrict(bytes);
    std::map<std::string, int> faces;
    for (QPDFObjectHandle object : pdf->getAllObjects()) {
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/FontDescriptor")) {
            continue;
        }
        // A PDF stores an embedded font under one of three keys, depending on the font format.
        // Descriptors without any of them name a font that is not embedded and are not counted.
        const bool embedded = object.hasKey("/FontFile") || object.hasKey("/FontFile2") ||
                              object.hasKey("/FontFile3");
        auto name = object.getKey("/FontName");
        if (embedded && name.isName()) {
            const std::string full = name.getName();
            const auto plus = full.find('+');
            // The tag ends at the plus sign: "ABCDEF+Face" has it at 6, so the text from 7 on,
            // "Face", is the key. Two subsets of one face with different tags thus add up to 2
            // under the same key.
            ++faces[plus == std::string::npos ? full : full.substr(plus + 1)];
        }
    }
    return faces;
}

// A form the workspace fills one field at a time, beside a value another program left without an
// appearance (or texts laid over the page): the flattened copy draws those too, and holds one
// subset per face, with every value read back.
TEST(PdfFlattening, HoldsOneSubsetPerFaceBesideValuesItDraws)
{
    // The flags default to false, so the first case, which names neither, has both fields on one
    // page and no overlay.
    struct Case {
        std::string_view name;
        bool preFilledOnOtherPage = false;
        bool overlay = false;
    };
    const std::vector<Case> cases = {
        {"pre-filled value on the same page"},
        {"pre-filled value on another page", true},
        {"text laid over the page", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.textField({.name = "written", .rect = {72, 700, 372, 720}});
        // A field goes on the page added last, so the extra page moves the pre-filled field to
        // page 1 while the written one stays on page 0.
        if (c.preFilledOnOtherPage) {
            b.page();
        }
        b.textField({.name = "prefilled",
                     .rect = {72, 660, 372, 680},
                     .value = "Fjord Zebra \u0141\u00f3d\u017a",
                     .hasAppearance = false});
        auto document = PdfDocument::fromBytes(b.build());
        // Shares some letters with the pre-filled value, but not the F, j, o, Z, e and b of "Fjord
        // Zebra". A subset made for this value alone could not draw the other one, so a single
        // subset per face has to cover both.
        PdfFieldWriter::writeValue(document, {0, 0, "Quartz \u0141\u00f3d\u017a 42"});
        std::vector<PdfOverlayText> overlay;
        if (c.overlay) {
            overlay.push_back({0, "Kayak \u0141\u00f3d\u017a", {72, 600}, 12, 0.02});
        }
        const auto flat = PdfFlattening::flatten(document, overlay);
        ASSERT_TRUE(flat.has_value());
        const auto faces = subsetsPerFace(*flat);
        // Without this check a copy with no embedded font at all would pass, since the loop below
        // would have nothing to look at.
        EXPECT_FALSE(faces.empty());
        for (const auto& [face, count] : faces) {
            EXPECT_EQ(count, 1) << face;
        }
        std::string text;
        for (int page = 0; page < (c.preFilledOnOtherPage ? 2 : 1); ++page) {
            text += test::pageText(*flat, page);
        }
        for (const char* shown :
             {"Quartz \u0141\u00f3d\u017a 42", "Fjord Zebra \u0141\u00f3d\u017a"}) {
            EXPECT_NE(text.find(shown), std::string::npos) << text;
        }
        if (c.overlay) {
            EXPECT_NE(text.find("Kayak \u0141\u00f3d\u017a"), std::string::npos) << text;
        }
    }
}

// Every stream the flattened copy holds is compressed and decodes, from a field's few bytes to a
// page content stream larger than Flate's largest window.
TEST(PdfFlattening, CompressesEveryStream)
{
    // Five fields give small streams; 1,200 on one page give the page content stream that has to
    // outgrow the window.
    for (const std::size_t fields : {std::size_t{5}, std::size_t{1200}}) {
        SCOPED_TRACE(std::to_string(fields) + " fields");
        auto document = PdfDocument::fromBytes(B::generatedForm(fields, 1).build());
        std::vector<PdfWidgetValue> values;
        for (const auto& widget : PdfWidget::readAll(document)) {
            if (widget.fieldType == PdfFieldType::text) {
                // The number makes each value different ("Zoë1", "Zoë2" and so on), while the
                // common start is what the count at the end looks for.
                values.push_back({widget.annotation.pageIndex, widget.annotation.index,
                                  "Zoë" + std::to_string(values.size() + 1)});
            }
        }
        PdfFieldWriter::writeValues(document, values,
                                    PdfFieldWriter::PdfAppearances::leftToFlattening);
        const auto flat = PdfFlattening::flatten(document);
        ASSERT_TRUE(flat.has_value());

        QPDF written;
        written.processMemoryFile("flat.pdf", flat->data(), flat->size());
        std::size_t largest = 0;
        for (auto& object : written.getAllObjects()) {
            if (!object.isStream()) {
                continue;
            }
            // The filter must be the plain name; a stream without a filter or with a list of
            // filters fails.
            EXPECT_TRUE(object.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"))
                << object.unparse();
            // Decodes the stream fully, so the size is that of the content and not of the
            // compressed data. Data that does not decode shows up as an exception or as a warning,
            // which is checked after the loop.
            largest = std::max(largest, object.getStreamData(qpdf_dl_all)->getSize());
        }
        EXPECT_EQ(written.anyWarnings(), false);
        // 32,768 bytes is the largest window Flate can refer back to. The small form only has to
        // hold some stream that is not empty.
        EXPECT_GT(largest, fields > 100 ? std::size_t{32768} : std::size_t{0});
        const std::string text = test::pageText(*flat, 0);
        std::size_t shown = 0;
        // Each value holds the searched text once, so the number of hits equals the number of
        // values drawn on the page, with none lost and none doubled.
        for (auto at = text.find("Zoë"); at != std::string::npos; at = text.find("Zoë", at + 1)) {
            ++shown;
        }
        EXPECT_EQ(shown, values.size());
    }
}

TEST(PdfFlattening, IsDeterministic)
{
    B b;
    // The second page becomes the current one, so the field lands there and is written below as
    // page 1, index 0. The overlay text goes on page 0.
    b.pages(2);
    b.textField({.name = "name"});
    auto document = PdfDocument::fromBytes(b.build());
    PdfFieldWriter::writeValue(document, {1, 0, "Zoë 東京"});
    const std::vector<PdfOverlayText> overlay = {{0, "Über", {72, 500}, 12, 0.02}};
    // The results are compared as whole byte strings, so object order, font subsets and file
    // identifier must all come out the same on both runs.
    EXPECT_EQ(PdfFlattening::flatten(document, overlay), PdfFlattening::flatten(document, overlay));
}

// A cancelled flattening stops where it was asked, whether copying pages, drawing them or about
// to write, and hands back nothing; one never cancelled gives the same bytes as without the ask.
TEST(PdfFlattening, StopsWhenCancelled)
{
    B b;
    b.pages(5);
    b.textField({.name = "name", .value = "Jane"});
    const auto document = PdfDocument::fromBytes(b.build());
    // The largest number also sets a lower bound: on five pages the flattening has to ask at least
    // 12 times, or the last case would finish without throwing.
    for (const int cancelAt : {1, 3, 8, 12}) {
        SCOPED_TRACE(cancelAt);
        int asked = 0;
        // Answers no until the given question and yes from then on; for 3 that is no, no, yes.
        EXPECT_THROW(PdfFlattening::flattenReportingProblems(document, {},
                                                             [&] { return ++asked >= cancelAt; }),
                     CancelledError);
        // No further question may follow the first yes, so the count stands exactly at cancelAt.
        EXPECT_EQ(asked, cancelAt);
    }
    const auto whole = PdfFlattening::flattenReportingProblems(document, {}, [] { return false; });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes, PdfFlattening::flatten(document));
}

TEST(PdfFlattening, DrawsOverlayTextsFromTheirBaseline)
{
    B b;
    b.page();
    // A page of the usual 612 by 792 size whose lower left corner is at (100, 100), to tell page
    // coordinates from distances to the page's edge.
    b.page({.mediaBox = B::Rect{100, 100, 712, 892}});
    b.onPage(0).rectangle(72, 690, 200, 20);
    auto document = PdfDocument::fromBytes(b.build());
    struct Case {
        std::string_view name;
        PdfOverlayText item;
        // Media box origin and height of the page.
        double originX;
        double originY;
        double height;
    };
    const std::vector<Case> cases = {
        {"letter page", {0, "Jane Doe", {75, 695.6}, 12.4, 0.02}, 0, 0, 792},
        {"page not at the origin", {1, "東京 Łódź", {300, 400}, 14, 0.02}, 100, 100, 792},
        {"leading space kept", {0, " 42", {75, 300}, 10, 0.02}, 0, 0, 792},
    };
    std::vector<PdfOverlayText> items;
    for (const auto& c : cases) {
        items.push_back(c.item);
    }
    // There is no page 7. The item must be skipped without spoiling the rest and without adding a
    // page.
    items.push_back({7, "nowhere", {10, 10}, 12, 0.02});
    items.push_back({0, "two\nlines", {300, 200}, 12, 0.02});
    const auto flat = PdfFlattening::flatten(document, items);
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(test::openStrict(*flat)->getAllPages().size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto words = test::textBoxes(*flat, c.item.pageIndex);
        std::string trimmed = c.item.text;
        // The boxes hold single words without the spaces around them, so " 42" has to be looked up
        // as "42".
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        // Matches the first word the text begins with, for example "Jane" for "Jane Doe". An empty
        // word is the start of any text and has to be ruled out.
        const auto word = std::find_if(words.begin(), words.end(), [&](const auto& w) {
            return trimmed.rfind(w.text, 0) == 0 && !w.text.empty();
        });
        ASSERT_NE(word, words.end()) << test::pageText(*flat, c.item.pageIndex);
        // Poppler measures from the page's top-left corner.
        const double baselineFromTop = c.height - (c.item.baselineOrigin.y - c.originY);
        // For the second page the baseline at y 400 lies 792 - (400 - 100) = 492 points below the
        // top edge. It has to pass through the word's box and not touch its edges.
        EXPECT_GT(baselineFromTop, word->box.minY());
        EXPECT_LT(baselineFromTop, word->box.maxY());
        // CJK faces have taller boxes than Latin ones.
        EXPECT_GT(word->box.height, c.item.fontSize * 0.6);
        EXPECT_LT(word->box.height, c.item.fontSize * 1.5);
        // A text without a leading space starts at the given x, within 1.5 points. With the space,
        // the word must begin more than 1 point further right, which shows that the space took up
        // its width.
        if (c.item.text.front() != ' ') {
            EXPECT_NEAR(word->box.minX(), c.item.baselineOrigin.x - c.originX, 1.5);
        } else {
            EXPECT_GT(word->box.minX(), c.item.baselineOrigin.x - c.originX + 1);
        }
    }
    EXPECT_EQ(test::pageText(*flat, 0).find("nowhere"), std::string::npos);

    // A line break is laid out as a space on the same line.
    const auto words = test::textBoxes(*flat, 0);
    const auto two =
        std::find_if(words.begin(), words.end(), [](auto& w) { return w.text == "two"; });
    const auto lines =
        std::find_if(words.begin(), words.end(), [](auto& w) { return w.text == "lines"; });
    ASSERT_NE(two, words.end());
    ASSERT_NE(lines, words.end());
    EXPECT_NEAR(two->box.y, lines->box.y, 0.5);
    // Together with the equal height above, this shows the second word following the first and not
    // drawn over it.
    EXPECT_GT(lines->box.minX(), two->box.maxX());
}

} // namespace
} // namespace orvane
