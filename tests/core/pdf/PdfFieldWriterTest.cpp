/*
 * Exercises writing values into PDF form widgets and checks the outcome in the returned result
 * codes, in the saved dictionaries and in what is drawn. A typical test builds a small PDF with
 * the fixture builder, opens it, writes one value or a batch, then reopens the serialized bytes or
 * flattens them and reads back text, boxes or inked pixels. Values are addressed by page index and
 * annotation index, both from zero, so the order in which a test adds its fields decides the
 * addresses it uses. The font and script tests also need the pdffonts and pdftotext commands and
 * installed fonts for the scripts.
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

// Mixes accented Latin with CJK so that one value cannot be drawn from a single plain Latin font;
// the font count in the first test relies on this mix.
constexpr std::string_view unicodeValue = "Łódź 東京 José";

// Flattens the document, or records a test failure and returns an empty string so that the caller
// carries on. ADD_FAILURE is needed because the ASSERT macros return void and cannot be used in a
// function that returns a value.
std::string flattened(const PdfDocument& document)
{
    auto bytes = PdfFlattening::flatten(document);
    if (!bytes) {
        ADD_FAILURE() << "not flattened";
        return {};
    }
    return *bytes;
}

// Gives the name with its leading slash, such as "/Off". A missing key reads as a null object in
// qpdf and so becomes an empty string, which keeps "no entry" distinct from "/Off".
std::string nameOrEmpty(QPDFObjectHandle value)
{
    return value.isName() ? value.getName() : std::string();
}

// Turns fixture corners into the x, y, width and height form that the pixel checks take: {100,
// 600, 120, 620} becomes x 100, y 600, width 20, height 20.
PdfRect rectOf(const B::Rect& r)
{
    return PdfRect::fromCorners(r.llx, r.lly, r.urx, r.ury);
}

// Follows one value through three readings: the stored /V, the text extracted from the flattened
// page, and the font table that pdffonts prints for it.
TEST(PdfFieldWriter, UnicodeTextIsShownWithEmbeddedFonts)
{
    B b;
    b.page();
    b.textField({.name = "name", .value = "Jane"});
    auto document = PdfDocument::fromBytes(b.build());

    // The braces hold page index, annotation index and value; the single field is annotation 0 of
    // page 0.
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, std::string(unicodeValue)}),
              Result::written);

    const std::string saved = document.serialize();
    const auto reopened = test::openStrict(saved);
    EXPECT_EQ(test::annotationAt(*reopened, 0, 0).getKey("/V").getUTF8Value(), unicodeValue);

    const std::string flat = flattened(document);
    EXPECT_NE(test::pageText(flat, 0).find(unicodeValue), std::string::npos)
        << test::pageText(flat, 0);

    test::TempDir dir;
    const auto path = dir.write("flat.pdf", flat);
    const auto fonts = test::runCommand("pdffonts '" + path.string() + "'");
    ASSERT_EQ(fonts.exitCode, 0) << fonts.output;
    std::istringstream lines(fonts.output);
    std::string line;
    int listed = 0;
    bool sawCjk = false;
    while (std::getline(lines, line)) {
        // The fixture's own page font (non-embedded Helvetica) is copied along with the page.
        if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0 || line.empty() ||
            line.rfind("Helvetica ", 0) == 0) {
            continue;
        }
        ++listed;
        sawCjk = sawCjk || line.find("CJK") != std::string::npos;
        // Columns: name type encoding emb sub uni object ID; "emb" is the fourth from the end.
        std::istringstream columns(line);
        // The row is read from its end because the type may be two words. The object ID is also
        // two words, so "emb" is the fifth word from the end: "ABCDEF+Name CID TrueType Identity-H
        // yes yes yes 12 0" has nine words, and index 9 - 5 = 4 is the first "yes".
        std::vector<std::string> words;
        for (std::string w; columns >> w;) {
            words.push_back(w);
        }
        // Guards the subtraction below: size() is unsigned, so a short row would wrap around to a
        // huge index. ASSERT leaves the test before that happens.
        ASSERT_GE(words.size(), 7u) << line;
        EXPECT_EQ(words[words.size() - 5], "yes") << "not embedded: " << line;
    }
    // At least one font for the Latin part and one for the CJK part. Without this, an empty
    // listing would pass the loop above with nothing checked.
    EXPECT_GE(listed, 2) << fonts.output;
    EXPECT_TRUE(sawCjk) << fonts.output;
}

// Scripts that Latin, Greek and CJK fonts lack: each must find a font (no boxes) and read back
// from the flattened copy as text.
TEST(PdfFieldWriter, ScriptsOfManyLanguagesAreDrawnAndExtractable)
{
    struct Case {
        std::string_view name;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"Devanagari", "नमस्ते"}, {"Bengali", "বাংলা"},
        {"Gujarati", "ગુજરાત"},  {"Tamil", "தமிழ்நாடு"},
        {"Thai", "ภาษาไทย"},    {"Khmer", "កម្ពុជា"},
        {"Myanmar", "မြန်မာ"},   {"Sinhala", "ශ්‍රී ලංකා"},
        {"Ethiopic", "ኢትዮጵያ"},  {"Cherokee", "ᏣᎳᎩ"},
    };
    B b;
    b.page();
    // Fields are stacked downwards without overlapping: the first starts at y 740 and the tenth at
    // 740 - 270 = 470, with 8 units between one 22-unit field and the next. Adding them in case
    // order makes the annotation index equal to the case index.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double y = 740 - 30 * static_cast<double>(i);
        b.textField({.name = "f" + std::to_string(i), .rect = {72, y, 372, y + 22}});
    }
    auto document = PdfDocument::fromBytes(b.build());
    std::vector<PdfWidgetValue> values;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        values.push_back({0, static_cast<int>(i), cases[i].value});
    }

    // One batch fills the whole form. The result can be iterated as one code per value and also
    // carries the characters that no font could draw.
    const auto results = PdfFieldWriter::writeValues(document, values);
    EXPECT_EQ(std::count(results.begin(), results.end(), Result::written),
              static_cast<long>(cases.size()));
    // A value can be reported as written although some of its characters have no glyph, so the
    // result codes alone would not reveal missing scripts.
    EXPECT_TRUE(results.undrawableCharacters.empty());

    test::TempDir dir;
    const auto path = dir.write("flat.pdf", flattened(document));
    // The trailing "-" sends the extracted text to standard output, where runCommand collects it.
    const auto text = test::runCommand("pdftotext '" + path.string() + "' -");
    ASSERT_EQ(text.exitCode, 0) << text.output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(text.output.find(c.value), std::string::npos) << text.output;
    }
}

// A missing glyph does not stop a write: both values are still reported as written, and the
// characters that could not be drawn are listed beside the results.
TEST(PdfFieldWriter, ReportsCharactersNoInstalledFontCanDraw)
{
    B b;
    b.page();
    b.textField({.name = "a", .rect = {72, 700, 372, 722}});
    b.textField({.name = "b", .rect = {72, 650, 372, 672}});
    auto document = PdfDocument::fromBytes(b.build());

    // U+F0000 and U+E000 are private-use: no installed font draws them.
    const std::vector<PdfWidgetValue> values = {{0, 0, "Zoë \U000F0000 東京 \U000F0000"},
                                                {0, 1, "\uE000 ok"}};
    const auto results = PdfFieldWriter::writeValues(document, values);
    EXPECT_EQ(results, (std::vector<Result>{Result::written, Result::written}));
    // The list covers the whole batch without duplicates and in order of first appearance: U+F0000
    // occurs twice in the first value but is listed once, and it precedes U+E000 although its code
    // point is higher.
    EXPECT_EQ(results.undrawableCharacters, U"\U000F0000\uE000");

    // Values every font can draw report nothing.
    EXPECT_TRUE(PdfFieldWriter::writeValues(document, std::vector<PdfWidgetValue>{{0, 0, "Zoë"}})
                    .undrawableCharacters.empty());
}

// Runs sequences of writes against a three-button group that starts with A selected, then checks
// that the group's /V and the buttons' /AS entries agree.
TEST(PdfFieldWriter, RadioGroupKeepsOneOnState)
{
    B b;
    b.page();
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 600, 86, 614}, .onState = "A"},
                              {.rect = {100, 600, 114, 614}, .onState = "B"},
                              {.rect = {128, 600, 142, 614}, .onState = "C"}},
                  .selected = "A"});
    // Built once and reopened for each case, so that every sequence starts from the same
    // selection.
    const std::string source = b.build();

    // One write to a button and what it should return. The saved file is examined after the whole
    // sequence, so expectedV is compared for the last step alone.
    struct Step {
        int kid;
        std::string value;
        Result result;
        std::string expectedV;
    };
    struct Case {
        std::string_view name;
        std::vector<Step> steps;
    };
    // Writing "Yes" to a kid selects it and moves the group's value to that kid's on-state.
    // Turning off an unselected kid leaves /A in place and reports unchanged, while any "off" text
    // on the selected kid clears the group to /Off; "On" counts as such a text.
    const std::vector<Case> cases = {
        {"select another kid", {{1, "Yes", Result::written, "/B"}}},
        {"select twice", {{2, "Yes", Result::written, "/C"}, {2, "Yes", Result::unchanged, "/C"}}},
        {"turning off a kid that is off", {{2, "Off", Result::unchanged, "/A"}}},
        {"turning off the kid that is on", {{0, "Off", Result::written, "/Off"}}},
        {"other texts mean off", {{0, "On", Result::written, "/Off"}}},
        {"back and forth", {{1, "Yes", Result::written, "/B"}, {0, "Yes", Result::written, "/A"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PdfDocument::fromBytes(source);
        for (const auto& step : c.steps) {
            EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, step.kid, step.value}), step.result);
        }
        const std::string saved = document.serialize();
        const auto pdf = test::openStrict(saved);
        // The selection is stored once, on the parent field, so it can be reached through any of
        // the kids.
        auto parent = test::annotationAt(*pdf, 0, 0).getKey("/Parent");
        const std::string v = nameOrEmpty(parent.getKey("/V"));
        EXPECT_EQ(v, c.steps.back().expectedV);
        int on = 0;
        for (int kid = 0; kid < 3; ++kid) {
            const std::string state = nameOrEmpty(test::annotationAt(*pdf, 0, kid).getKey("/AS"));
            // A button without /AS yields an empty string, which counts as on here and then fails
            // the comparison with /V, so a lost state is noticed.
            if (state != "/Off") {
                ++on;
                EXPECT_EQ(state, v);
            }
        }
        // Clearing the group must leave no button on. After any other sequence exactly one is on,
        // and the check inside the loop ties it to /V.
        EXPECT_EQ(on, v == "/Off" ? 0 : 1);
    }
}

// Buttons whose appearances name only their on-state: turning one on turns the other off, and the
// one switched off must still have something to show (pdf.js draws nothing for a missing state).
TEST(PdfFieldWriter, RadioButtonsSwitchedOffGetAnOffAppearance)
{
    B b;
    b.page();
    // Assembled from raw entries because the appearances must lack an /Off state. The group starts
    // with B selected.
    B::FieldNode group{.name = "g", .entries = "/FT /Btn /Ff 49152 /V /B"};
    const std::vector<std::pair<std::string, B::Rect>> kids = {{"A", {72, 600, 86, 614}},
                                                               {"B", {100, 600, 114, 614}}};
    for (const auto& [state, rect] : kids) {
        B::FieldNode kid;
        kid.widget = B::Widget{.rect = rect,
                               .entries = state == "B" ? "/AS /B" : "/AS /Off",
                               .appearances = {{state, "0 g 3 3 8 8 re f"}}};
        group.kids.push_back(kid);
    }
    b.field(group);
    auto document = PdfDocument::fromBytes(b.build());

    ASSERT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "Yes"}), Result::written);
    const std::string saved = document.serialize();
    const auto pdf = test::openStrict(saved);
    for (int kid = 0; kid < 2; ++kid) {
        SCOPED_TRACE(kid);
        auto widget = test::annotationAt(*pdf, 0, kid);
        const std::string state = nameOrEmpty(widget.getKey("/AS"));
        EXPECT_EQ(state, kid == 0 ? "/A" : "/Off");
        // For the second button the state is /Off, a stream the fixture did not contain, so the
        // write itself must have added it.
        EXPECT_TRUE(widget.getKey("/AP").getKey("/N").getKey(state).isStream()) << state;
    }
}

// Ticks a box and clears it again, comparing the ink inside its rectangle before, during and
// after, so that both the dictionary entries and the visible mark are covered.
TEST(PdfFieldWriter, CheckBoxSetToYesIsInkedInsideItsRectangle)
{
    const B::Rect rect{100, 600, 120, 620};
    struct Case {
        std::string_view name;
        B::CheckBox box;
        std::string expectedOn;
    };
    // The on-state comes from the box's own appearance when it has one, such as /Ja. The boxes
    // without an appearance end up with /Yes and must be given a drawn one.
    const std::vector<Case> cases = {
        {"own appearance", {.name = "agree", .rect = rect}, "/Yes"},
        {"own on-state name", {.name = "agree", .rect = rect, .onState = "Ja"}, "/Ja"},
        {"no appearance", {.name = "agree", .rect = rect, .hasAppearance = false}, "/Yes"},
        {"no appearance, border",
         {.name = "agree", .rect = rect, .hasAppearance = false, .extra = "/MK << /BC [0] >>"},
         "/Yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.checkBox(c.box);
        auto document = PdfDocument::fromBytes(b.build());
        // Baseline for the later comparisons, since an empty box may already show ink, for example
        // from its border.
        const int before = test::inkedPixels(document.serialize(), 0, rectOf(rect));

        EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "Yes"}), Result::written);
        const std::string saved = document.serialize();
        const auto pdf = test::openStrict(saved);
        auto widget = test::annotationAt(*pdf, 0, 0);
        EXPECT_EQ(nameOrEmpty(widget.getKey("/V")), c.expectedOn);
        EXPECT_EQ(nameOrEmpty(widget.getKey("/AS")), c.expectedOn);
        // Poppler draws a check of its own for a state without an appearance, so the pixels
        // alone would not show a missing one.
        EXPECT_TRUE(widget.getKey("/AP").getKey("/N").getKey(c.expectedOn).isStream());
        const int after = test::inkedPixels(saved, 0, rectOf(rect));
        // The margin of 40 pixels asks for a real mark; a few changed edge pixels would not be
        // enough.
        EXPECT_GT(after, before + 40) << "before " << before << ", after " << after;
        // Nothing is drawn outside the box.
        EXPECT_EQ(test::inkedPixels(saved, 0, {0, 0, 612, 590}), 0);

        const int flatInk = test::inkedPixels(flattened(document), 0, rectOf(rect));
        EXPECT_GT(flatInk, before + 40);

        // "1" is not taken as a tick: it turns the box off, and the call reports written because
        // the box was on.
        EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "1"}), Result::written);
        const std::string off = document.serialize();
        const auto offPdf = test::openStrict(off);
        EXPECT_EQ(nameOrEmpty(test::annotationAt(*offPdf, 0, 0).getKey("/AS")), "/Off");
        // Exact equality with the baseline: no trace of the check mark may stay behind, while a
        // border drawn earlier must still be there.
        EXPECT_EQ(test::inkedPixels(off, 0, rectOf(rect)), before);
    }
}

TEST(PdfFieldWriter, NeverWritesSignaturesOrPushButtons)
{
    B b;
    b.page();
    b.signatureField({.name = "sig", .isSigned = true});
    b.pushButton({.name = "reset"});
    b.textField({.name = "name", .rect = {72, 400, 272, 420}, .value = "Jane"});
    auto document = PdfDocument::fromBytes(b.build());

    // The results follow the order of the values, and a refused entry does not stop the ones after
    // it: "Joan" is written between two refusals. The last entry shows that an empty value cannot
    // clear the signature either.
    const std::vector<PdfWidgetValue> values = {
        {0, 0, "forged"}, {0, 1, "Yes"}, {0, 2, "Joan"}, {0, 0, ""}};
    EXPECT_EQ(PdfFieldWriter::writeValues(document, values),
              (std::vector<Result>{Result::notWritable, Result::notWritable, Result::written,
                                   Result::notWritable}));

    const std::string saved = document.serialize();
    const auto pdf = test::openStrict(saved);
    auto signature = test::annotationAt(*pdf, 0, 0).getKey("/V");
    // ASSERT because the checks below read keys from this dictionary and mean nothing if the
    // signature value was replaced by text.
    ASSERT_TRUE(signature.isDictionary());
    EXPECT_EQ(nameOrEmpty(signature.getKey("/Type")), "/Sig");
    EXPECT_EQ(nameOrEmpty(signature.getKey("/Filter")), "/Adobe.PPKLite");
    EXPECT_TRUE(signature.getKey("/ByteRange").isArray());
    EXPECT_TRUE(signature.getKey("/Contents").isString());
    EXPECT_FALSE(test::annotationAt(*pdf, 0, 1).hasKey("/V"));
    EXPECT_EQ(test::annotationAt(*pdf, 0, 2).getKey("/V").getUTF8Value(), "Joan");
}

// Checks that a written value may name an option by export value or by label. /V receives the
// export value, the page shows the label, and /I follows the selection.
TEST(PdfFieldWriter, ChoiceStoresTheExportValueAndShowsTheLabel)
{
    struct Case {
        std::string_view name;
        std::string written;
        std::string expectedV;
        std::string shown;
        // The selected index kept in /I; none when the value is no option.
        std::optional<int> index;
    };
    const std::vector<Case> cases = {
        {"export value", "g", "g", "Green", 1},
        {"label", "Blue", "b", "Blue", 2},
        {"plain option", "Mauve", "Mauve", "Mauve", 3},
        {"free text in an editable combo", "Teal", "Teal", "Teal", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        // Options are pairs of export value and label; the last one has no export value, so
        // "Mauve" serves as both. The field starts on "Red" with /I [0], which becomes stale as
        // soon as another value is written.
        b.choiceField({.name = "colour",
                       .options = {{"r", "Red"}, {"g", "Green"}, {"b", "Blue"}, {{}, "Mauve"}},
                       .value = "r",
                       .flags = B::edit,
                       .extra = "/I [0]"});
        auto document = PdfDocument::fromBytes(b.build());
        EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, c.written}), Result::written);
        const std::string saved = document.serialize();
        const auto pdf = test::openStrict(saved);
        auto widget = test::annotationAt(*pdf, 0, 0);
        EXPECT_EQ(widget.getKey("/V").getUTF8Value(), c.expectedV);
        auto indices = widget.getKey("/I");
        // A matched option must replace the old index, for example "g" gives "[ 1 ]" in qpdf's
        // spacing. Free text matches no option, so the key has to disappear or it would still
        // point at "Red".
        if (c.index) {
            ASSERT_TRUE(indices.isArray());
            EXPECT_EQ(indices.unparse(), "[ " + std::to_string(*c.index) + " ]");
        } else {
            EXPECT_FALSE(widget.hasKey("/I"));
        }

        const auto words = test::textBoxes(flattened(document), 0);
        // Each label is a single word, so one box means that the earlier "Red" is no longer drawn
        // beside or under the new text.
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].text, c.shown);
    }
}

// Writes nine digits into a nine-cell comb field and compares the centre of each drawn digit with
// the centre of its cell.
TEST(PdfFieldWriter, CombFieldPlacesOneCharacterPerCell)
{
    const B::Rect rect{72, 600, 252, 620};
    B b;
    b.page();
    b.textField({.name = "ssn", .rect = rect, .maxLen = 9, .flags = B::comb});
    auto document = PdfDocument::fromBytes(b.build());
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "123456789"}), Result::written);

    const auto words = test::textBoxes(flattened(document), 0);
    std::vector<PdfRect> characters;
    std::string text;
    // Widely spaced digits may be extracted as one word or as several, so text and character boxes
    // are joined before they are counted.
    for (const auto& word : words) {
        text += word.text;
        characters.insert(characters.end(), word.characters.begin(), word.characters.end());
    }
    EXPECT_EQ(text, "123456789");
    ASSERT_EQ(characters.size(), 9u);
    // 180 units over nine cells gives 20 per cell: the first digit should be centred on 72 + 10 =
    // 82 and the last on 72 + 170 = 242.
    const double cell = (rect.urx - rect.llx) / 9;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(i);
        const double centre = characters[i].x + characters[i].width / 2;
        const double cellCentre = rect.llx + cell * (static_cast<double>(i) + 0.5);
        EXPECT_NEAR(centre, cellCentre, 1.0);
    }
}

// Puts several alignments, sizes and lengths through one rectangle. All of them must stay inside
// it, and the branches at the end add a check of position or size for the cases that need one.
TEST(PdfFieldWriter, TextHonoursQuaddingWrappingAndTheRectangle)
{
    const B::Rect rect{100, 600, 300, 640};
    // Text boxes are measured from the top of the page while pixel regions are measured from the
    // bottom, so the page height is needed to convert between the two.
    const double pageHeight = 792;
    struct Case {
        std::string_view name;
        B::TextField field;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"left", {.rect = rect, .quadding = 0}, "Left"},
        {"centre", {.rect = rect, .quadding = 1}, "Centre"},
        {"right", {.rect = rect, .quadding = 2}, "Right"},
        {"multi-line",
         {.rect = rect, .flags = B::multiline},
         "one two three four five six seven eight nine ten eleven twelve"},
        {"fitted size", {.rect = rect, .defaultAppearance = "/Helv 0 Tf 0 g"}, "Fit"},
        {"too long for one line",
         {.rect = rect},
         "A value much too long to fit into the width of its field at twelve points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        auto field = c.field;
        field.name = "f";
        b.textField(field);
        auto document = PdfDocument::fromBytes(b.build());
        EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, c.value}), Result::written);
        const std::string flat = flattened(document);
        // Nothing leaves the rectangle.
        EXPECT_EQ(test::inkedPixels(flat, 0, {0, 0, 612, 599}), 0);
        EXPECT_EQ(test::inkedPixels(flat, 0, {0, 641, 612, 151}), 0);
        EXPECT_EQ(test::inkedPixels(flat, 0, {0, 599, 99, 43}), 0);
        EXPECT_EQ(test::inkedPixels(flat, 0, {301, 599, 311, 43}), 0);

        const auto words = test::textBoxes(flat, 0);
        ASSERT_FALSE(words.empty());
        // The first word gives the left edge and the last word the right edge. This holds for the
        // alignment cases, whose values are one word on one line.
        const double left = words.front().box.minX();
        const double right = words.back().box.maxX();
        if (c.name == "left") {
            // The text is inset by about 2 units, so it starts near 100 + 2 and right-aligned text
            // ends near 300 - 2; the centre stays at 200.
            EXPECT_NEAR(left, 102, 1.5);
        } else if (c.name == "centre") {
            EXPECT_NEAR((left + right) / 2, 200, 1.5);
        } else if (c.name == "right") {
            EXPECT_NEAR(right, 298, 1.5);
        } else if (c.name == "multi-line") {
            const auto [low, high] =
                std::minmax_element(words.begin(), words.end(),
                                    [](const auto& x, const auto& y) { return x.box.y < y.box.y; });
            // A vertical spread of more than 8 units between the highest and lowest word means
            // that the text wrapped onto further lines.
            EXPECT_GT(high->box.y - low->box.y, 8) << "one line only";
            // The rectangle's upper edge at 640 lies 792 - 640 = 152 units below the top of the
            // page; the first line may not start above it.
            EXPECT_GE(low->box.y, pageHeight - 640);
        } else if (c.name == "fitted size") {
            // A font size of 0 in the default appearance asks for a size fitted to the field. In a
            // rectangle 40 units high the text must fill more than half the height without
            // exceeding it.
            EXPECT_GT(words.front().box.height, 20);
            EXPECT_LE(words.front().box.height, 40);
        }
    }
}

// Writes back what four kinds of field already hold and checks that neither the result codes nor
// the widget dictionaries show a change.
TEST(PdfFieldWriter, UnchangedValuesAreNotWritten)
{
    B b;
    b.page();
    b.textField({.name = "name", .value = "Jane"});
    b.choiceField({.name = "pick",
                   .rect = {72, 500, 272, 560},
                   .isCombo = false,
                   .options = {{{}, "a"}, {{}, "b"}, {{}, "c"}},
                   .flags = B::multiSelect,
                   .extra = "/V [(a) (c)]"});
    b.checkBox({.name = "agree", .rect = {72, 450, 86, 464}, .checked = true});
    b.textField({.name = "empty", .rect = {72, 400, 272, 420}});
    const std::string source = b.build();
    auto document = PdfDocument::fromBytes(source);

    // Several selections travel as one JSON array in the value text. An empty value for a field
    // that has no /V also counts as unchanged.
    const std::vector<PdfWidgetValue> values = {
        {0, 0, "Jane"}, {0, 1, "[\"a\",\"c\"]"}, {0, 2, "Yes"}, {0, 3, ""}};
    EXPECT_EQ(PdfFieldWriter::writeValues(document, values),
              std::vector<Result>(4, Result::unchanged));
    const std::string saved = document.serialize();
    const auto pdf = test::openStrict(saved);
    const auto original = test::openStrict(source);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Compares the whole widget dictionary, so that a key added in passing, such as /I, is
        // caught as well as a changed value.
        EXPECT_EQ(test::annotationAt(*pdf, 0, i).unparseResolved(),
                  test::annotationAt(*original, 0, i).unparseResolved());
    }
    auto selection = test::annotationAt(*pdf, 0, 1).getKey("/V");
    ASSERT_TRUE(selection.isArray());
    EXPECT_EQ(selection.getArrayNItems(), 2);
}

// A multi-select list takes the selections of the value in place of the ones it held: one value
// of a template's two is a change, not "unchanged".
TEST(PdfFieldWriter, AMultiSelectListTakesEverySelectionOfTheValue)
{
    struct Case {
        std::string value;
        std::string expectedV;
        std::string expectedI;
    };
    // A single selection is stored as a plain string and several as an array in the order of the
    // value, whereas /I is ascending: "undefined" then "diverse" still gives [ 0 1 ]. A label is
    // translated to its export value, and an empty value removes both keys, which then read as
    // null.
    const std::vector<Case> cases = {
        {"diverse", "(diverse)", "[ 0 ]"},
        {"[\"undefined\",\"diverse\"]", "[ (undefined) (diverse) ]", "[ 0 1 ]"},
        {"Other label", "(other)", "[ 2 ]"},
        {"", "null", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        B b;
        b.page();
        b.choiceField({.name = "pick",
                       .rect = {72, 500, 272, 560},
                       .isCombo = false,
                       .options = {{{}, "diverse"}, {{}, "undefined"}, {"other", "Other label"}},
                       .selections = {"diverse", "undefined"},
                       .flags = B::multiSelect});
        auto document = PdfDocument::fromBytes(b.build());
        // The second case holds the same two selections as the fixture in the opposite order, and
        // it too is reported as written.
        EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, c.value}), Result::written);
        // qpdf reads the bytes lazily: they must outlive the reader.
        const auto bytes = document.serialize();
        const auto pdf = test::openStrict(bytes);
        auto widget = test::annotationAt(*pdf, 0, 0);
        EXPECT_EQ(widget.getKey("/V").unparse(), c.expectedV);
        EXPECT_EQ(widget.getKey("/I").unparse(), c.expectedI);
    }
}

// Right- and centre-aligned multi-line text: each line aligned on its own within the box.
TEST(PdfFieldWriter, EveryLineOfAMultiLineFieldTakesTheAlignment)
{
    const B::Rect rect{100, 560, 300, 640};
    struct Case {
        int quadding;
        std::string value;
    };
    // The lines have 1, 10 and 5 characters. If the block were aligned as a whole, just the
    // longest line would land on the expected position and the shorter ones would fail.
    const std::vector<Case> cases = {
        {2, "a\nbbbbbbbbbb\nccccc"}, {1, "a\nbbbbbbbbbb\nccccc"}, {0, "a\nbbbbbbbbbb\nccccc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quadding);
        B b;
        b.page();
        b.textField({.name = "note", .rect = rect, .flags = B::multiline, .quadding = c.quadding});
        auto document = PdfDocument::fromBytes(b.build());
        EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, c.value}), Result::written);
        const auto words = test::textBoxes(flattened(document), 0);
        // One word per line, so each box stands for a whole line in the checks below.
        ASSERT_EQ(words.size(), 3u);
        for (const auto& word : words) {
            SCOPED_TRACE(word.text);
            if (c.quadding == 2) {
                EXPECT_NEAR(word.box.maxX(), 298, 1.5);
            } else if (c.quadding == 1) {
                EXPECT_NEAR((word.box.minX() + word.box.maxX()) / 2, 200, 1.5);
            } else {
                EXPECT_NEAR(word.box.minX(), 102, 1.5);
            }
        }
    }
}

TEST(PdfFieldWriter, ATextFieldWithTwoWidgetsShowsTheValueInBoth)
{
    B b;
    b.pages(2);
    // The kids have no names of their own: they are two widgets of one field, on different pages,
    // sharing the parent's value.
    B::FieldNode field{.name = "name", .entries = "/FT /Tx /DA (/Helv 10 Tf 0 g)"};
    field.kids.push_back({.widget = B::Widget{.rect = {72, 700, 272, 720}, .page = 0}});
    field.kids.push_back({.widget = B::Widget{.rect = {72, 650, 272, 670}, .page = 1}});
    b.field(field);
    auto document = PdfDocument::fromBytes(b.build());

    // The write addresses the widget on the second page; the one on the first page has to be
    // redrawn along with it, since both show the same field.
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {1, 0, "Zoë"}), Result::written);
    const std::string flat = flattened(document);
    EXPECT_NE(test::pageText(flat, 0).find("Zoë"), std::string::npos);
    EXPECT_NE(test::pageText(flat, 1).find("Zoë"), std::string::npos);
}

TEST(PdfFieldWriter, ReportsAddressesWithoutAWidget)
{
    B b;
    b.page();
    b.textField({.name = "name"});
    // Gives the second page two entries that exist but are not widgets: a text annotation at index
    // 0 and a bare number at index 1.
    b.page({.extra = "/Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >> 42]"});
    auto document = PdfDocument::fromBytes(b.build());
    struct Case {
        std::string_view name;
        int page;
        int annotation;
    };
    // Bad indices and non-widget entries alike must come back as notFound without an exception.
    // The document has two pages, so page 2 is the first one past the end, and page 0 holds a
    // single annotation.
    const std::vector<Case> cases = {
        {"negative page", -1, 0},  {"page past the end", 2, 0}, {"index past the end", 0, 1},
        {"negative index", 0, -1}, {"not a widget", 1, 0},      {"not a dictionary", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PdfFieldWriter::writeValue(document, {c.page, c.annotation, "x"}),
                  Result::notFound);
    }
}

// The font files whose subsets a PDF embeds, each once (subset tags stripped).
std::set<std::string> embeddedFontFiles(const std::string& bytes)
{
    std::set<std::string> names;
    auto pdf = test::openStrict(bytes);
    for (auto& object : pdf->getAllObjects()) {
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/FontDescriptor")) {
            continue;
        }
        // A descriptor without one of these three streams merely names a font, as for a
        // non-embedded one, and is not counted.
        if (!object.hasKey("/FontFile") && !object.hasKey("/FontFile2") &&
            !object.hasKey("/FontFile3")) {
            continue;
        }
        std::string name = nameOrEmpty(object.getKey("/FontName"));
        // "ABCDEF+SomeFont" becomes "SomeFont", so two subsets of one font count once. Otherwise
        // the minimum in the test below could be reached with fewer fonts than it asks for.
        if (const auto plus = name.find('+'); plus != std::string::npos) {
            name.erase(0, plus + 1);
        }
        names.insert(name);
    }
    return names;
}

// Drawing runs on every core in a batch, all threads sharing the loaded fonts, with no lock
// around the drawing: the output must not depend on the threads, however many font files the
// values need.
TEST(PdfFieldWriter, WritesTheSameBytesOnSeveralThreadsAtOnce)
{
    struct Case {
        std::string_view name;
        std::vector<std::string> scripts;
        std::size_t minimumFontFiles;
    };
    const Case cases[] = {
        {"Latin and CJK", {"Wert 東京"}, 2},
        {"twenty scripts from more than a dozen font files",
         {test::manyScriptSamples.begin(), test::manyScriptSamples.end()},
         12},
    };
    // 40 fields over two pages, which the loops below address as 20 annotations on each page.
    const std::string form = B::generatedForm(40, 2).build();
    const auto master = PdfDocument::fromBytes(form);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PdfWidgetValue> values;
        for (int page = 0; page < 2; ++page) {
            for (int i = 0; i < 20; ++i) {
                // Cycles through the samples across both pages: page 1, field 3 is number 23,
                // which with twenty samples picks 23 % 20 = 3. The appended field number keeps the
                // values of a page distinct.
                const auto script = static_cast<std::size_t>(page * 20 + i) % c.scripts.size();
                values.push_back({page, i, c.scripts[script] + " " + std::to_string(i)});
            }
        }
        // Works on a copy so that the source stays unfilled and can be used again. It returns the
        // saved and the flattened bytes, since both have to be reproducible.
        auto fill = [&](const PdfDocument& source) {
            auto document = source.copy();
            PdfFieldWriter::writeValues(document, values);
            return std::pair{document.serialize(), *PdfFlattening::flatten(document)};
        };
        // The reference output is drawn before any other thread starts, and it also proves that
        // the case really needs as many font files as it claims.
        const auto expected = fill(master);
        EXPECT_GE(embeddedFontFiles(expected.second).size(), c.minimumFontFiles);

        constexpr int threadCount = 8;
        // The copies are made before the threads start, so each writer has a document of its own
        // and the threads share just the values, which they read.
        std::vector<PdfDocument> copies;
        for (int t = 0; t < threadCount; ++t) {
            copies.push_back(master.copy());
        }
        // Sized in advance so that each thread assigns to its own slot; growing the vector while
        // threads run would move the elements under them.
        std::vector<std::pair<std::string, std::string>> outputs(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The index is captured by value because the loop changes it while earlier threads may
            // still be starting; the rest is captured by reference and outlives the threads
            // through the joins below.
            threads.emplace_back([&, t] {
                outputs[static_cast<std::size_t>(t)] = fill(copies[static_cast<std::size_t>(t)]);
            });
        }
        // The start-up warm-up draws beside the writers.
        threads.emplace_back([] { PdfFonts::warmUp(); });
        for (auto& thread : threads) {
            thread.join();
        }
        for (const auto& output : outputs) {
            // EXPECT_TRUE on the comparison keeps a failure from printing whole PDF files, which
            // EXPECT_EQ would do.
            EXPECT_TRUE(output == expected);
        }
        // Drawing on one thread afterwards still gives the same bytes.
        EXPECT_TRUE(fill(master) == expected);
    }
}

} // namespace
} // namespace orvane
