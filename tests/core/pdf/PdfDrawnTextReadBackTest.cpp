#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfTextFitting.h"
#include "support/FilledAndFlattened.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using test::Filled;
using test::filledAndFlattened;

std::string pypdfText(const std::string& path)
{
    const auto result =
        test::runCommand("/usr/bin/python3 -c 'import sys, pypdf; "
                         "print(pypdf.PdfReader(sys.argv[1]).pages[0].extract_text())' '" +
                         path + "'");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

std::string pdftotextText(const std::string& path)
{
    const auto result = test::runCommand("pdftotext '" + path + "' -");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// One field per script in one document, so that the fields share one subset per face, with
// values whose clusters share glyphs that read differently (a vowel sign of several syllables,
// a consonant with and without its vowel).
struct ScriptValue {
    std::string script;
    std::string value;
};

const std::vector<ScriptValue>& scriptValues()
{
    static const std::vector<ScriptValue> values = {
        {"Latin with stacked marks", "Zoë q\u0323\u0307 x\u0304\u0301 Caf\u0065\u0301"},
        {"Vietnamese, decomposed", "Vie\u0323\u0302t Nam"},
        {"Cyrillic", "Москва Ёлка"},
        {"Greek polytonic", "Ἐν ἀρχῇ ἦν ὁ λόγος"},
        {"Arabic with harakat", "بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ كتاب"},
        {"Hebrew with niqqud", "שָׁלוֹם עֲלֵיכֶם בְּבַיִת"},
        {"Devanagari", "हिन्दी किताब बि कि"},
        {"Bengali", "বাংলা ভাষা মিষ্টি"},
        {"Tamil", "தமிழ்நாடு கொடு நாடு"},
        {"Thai", "ภาษาไทย น้ำ"},
        {"CJK", "東京都 ひらがな 한국어"},
        {"emoji sequences", "1\uFE0F\u20E3 \U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469"},
    };
    return values;
}

// The values filled into one form and flattened; the scripts drawn whole, each with its value.
struct FlattenedScripts {
    std::string flat;
    std::vector<ScriptValue> drawn;
};

// Written at once, or one field at a time as the workspace writes edits (the fonts are then
// merged into one subset per face).
FlattenedScripts flattenedScripts(bool oneAtATime)
{
    B b;
    b.page();
    std::vector<PdfWidgetValue> values;
    for (std::size_t i = 0; i < scriptValues().size(); ++i) {
        const double top = 760 - 30.0 * static_cast<double>(i);
        b.textField({.name = "f" + std::to_string(i), .rect = {40, top - 24, 560, top}});
        values.push_back({0, static_cast<int>(i), scriptValues()[i].value});
    }
    auto document = PdfDocument::fromBytes(b.build());
    Filled filled;
    if (oneAtATime) {
        for (const auto& value : values) {
            const auto results =
                PdfFieldWriter::writeValues(document, std::span<const PdfWidgetValue>(&value, 1));
            filled.results.drawingProblems.insert(filled.results.drawingProblems.end(),
                                                  results.drawingProblems.begin(),
                                                  results.drawingProblems.end());
        }
    } else {
        filled.results = PdfFieldWriter::writeValues(document, values);
    }
    filled.flat = PdfFlattening::flatten(document).value_or("");
    FlattenedScripts result{filled.flat, {}};
    for (std::size_t i = 0; i < scriptValues().size(); ++i) {
        const auto& c = scriptValues()[i];
        const bool reported = std::any_of(
            filled.results.drawingProblems.begin(), filled.results.drawingProblems.end(),
            [&](const PdfDrawingProblem& problem) {
                return problem.annotationIndex == static_cast<int>(i) &&
                       !problem.undrawableCharacters.empty();
            });
        if (reported) {
            EXPECT_EQ(c.script, "emoji sequences") << "reported undrawable";
            continue;
        }
        result.drawn.push_back(c);
    }
    return result;
}

void expectEveryValueRead(const std::vector<ScriptValue>& drawn,
                          const std::vector<std::pair<std::string, std::string>>& readings)
{
    for (const auto& c : drawn) {
        SCOPED_TRACE(c.script);
        const std::string expected = Text::nfc(c.value);
        for (const auto& [reader, text] : readings) {
            EXPECT_NE(Text::nfc(text).find(expected), std::string::npos)
                << reader << " read: " << text;
        }
    }
}

// Every script's value, filled into one form and flattened, is read back whole (after NFC) by
// this program's reader, by poppler's pdftotext (which follows replacement texts) and by pypdf
// (which reads only the fonts' character maps); a value with characters no installed face has is
// reported instead.
TEST(PdfFieldDrawing, EveryScriptReadsBackFromTheFlattenedCopy)
{
    for (const bool oneAtATime : {false, true}) {
        SCOPED_TRACE(oneAtATime ? "written one at a time" : "written at once");
        const auto flattened = flattenedScripts(oneAtATime);
        test::TempDir dir;
        const auto path = dir.write("flat.pdf", flattened.flat).string();
        const auto flatDocument = PdfDocument::fromBytes(flattened.flat);
        expectEveryValueRead(flattened.drawn,
                             {
                                 {"own reader", PdfTextExtractor::pageText(flatDocument, 0)},
                                 {"pdftotext", pdftotextText(path)},
                                 {"pypdf", pypdfText(path)},
                             });
    }
}

// Text without the directional marks poppler puts around runs of other directions.
std::string withoutDirectionalMarks(const std::string& text)
{
    std::u32string kept;
    for (const char32_t c : Text::scalars(text)) {
        if (c != 0x200E && c != 0x200F && !(c >= 0x202A && c <= 0x202E) &&
            !(c >= 0x2066 && c <= 0x2069)) {
            kept += c;
        }
    }
    return Text::fromScalars(kept);
}

// A right-to-left value that ends in a full stop draws the stop at the line's left edge, before
// its letters in drawing order, as every PDF producer draws. Readers that follow the text's
// direction read it at the value's end. pypdf takes a neutral character met before any
// right-to-left letter as left-to-right and puts it first; every character still reaches it, in
// the letters' order.
TEST(PdfFieldDrawing, PunctuationEndingARightToLeftValueReadsAtItsEnd)
{
    const std::vector<ScriptValue> values = {
        {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645."},
        {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd."},
        {"Arabic question mark", "\u0643\u064a\u0641 \u062d\u0627\u0644\u0643\u061f"},
        {"Latin", "Hello world."},
    };
    B b;
    b.page();
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double top = 760 - 40.0 * static_cast<double>(i);
        b.textField({.name = "f" + std::to_string(i), .rect = {40, top - 24, 560, top}});
        texts.push_back(values[i].value);
    }
    const auto filled = filledAndFlattened(b, texts);
    ASSERT_TRUE(filled.results.drawingProblems.empty());
    test::TempDir dir;
    const auto path = dir.write("flat.pdf", filled.flat).string();
    expectEveryValueRead(values,
                         {
                             {"own reader", withoutDirectionalMarks(PdfTextExtractor::pageText(
                                                PdfDocument::fromBytes(filled.flat), 0))},
                             {"pdftotext", withoutDirectionalMarks(pdftotextText(path))},
                         });
    const std::string pypdf = pypdfText(path);
    for (const auto& c : values) {
        SCOPED_TRACE(c.script);
        const std::u32string scalars = Text::scalars(c.value);
        const std::string letters = Text::fromScalars(scalars.substr(0, scalars.size() - 1));
        EXPECT_NE(pypdf.find(letters), std::string::npos) << pypdf;
        const bool stopFirst = c.script == "Arabic" || c.script == "Hebrew";
        EXPECT_NE(pypdf.find(stopFirst ? "." + letters : c.value), std::string::npos) << pypdf;
    }
}

// The flattened copy's character maps, uncompressed, with each map's empty entries: codes that
// stand for nothing, which readers show as a control character or as U+FFFD.
std::vector<std::string> emptyMapEntries(const std::string& path)
{
    const std::string plain = path + ".qdf";
    const auto result =
        test::runCommand("qpdf --qdf --object-streams=disable '" + path + "' '" + plain + "'");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string text = test::runCommand("cat '" + plain + "'").output;
    std::vector<std::string> entries;
    const std::regex empty("<[0-9A-Fa-f]+> <>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), empty);
         it != std::sregex_iterator(); ++it) {
        entries.push_back(it->str());
    }
    return entries;
}

// pdf.js's text of the first page, a line per line of text, read by node with the pdfjs-dist
// module found on NODE_PATH (Debian's libjs-pdf installs it under /usr/share/nodejs); nullopt
// when either is missing.
std::optional<std::string> pdfjsText(const test::TempDir& dir, const std::string& path)
{
    const std::string script = dir.write("pdfjs-text.js", R"(
const pdfjs = require('pdfjs-dist/build/pdf.js');
const data = new Uint8Array(require('fs').readFileSync(process.argv[2]));
pdfjs.getDocument({data, verbosity: 0}).promise
  .then(doc => doc.getPage(1)).then(page => page.getTextContent())
  .then(content => {
    let text = '', y = null;
    for (const item of content.items) {
      if (y !== null && item.transform[5] !== y) text += '\n';
      text += item.str;
      y = item.transform[5];
    }
    process.stdout.write(text + '\n');
  }, () => process.exit(2));
)")
                                   .string();
    const std::string node = "NODE_PATH=\"${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs\" node ";
    if (test::runCommand(node + "-e \"require.resolve('pdfjs-dist/build/pdf.js')\"").exitCode !=
        0) {
        return std::nullopt;
    }
    const auto result = test::runCommand(node + "'" + script + "' '" + path + "' 2>/dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// No glyph code of the flattened copy stands for nothing: a glyph without a character of its
// own (a vowel sign drawn in two parts) is not written as a code whose map entry is empty. When
// they are installed, mupdf (which shows U+FFFD for such a code) and pdf.js (which shows the raw
// code, and takes a glyph whose text holds a nonspacing mark for one of no width) read every
// left-to-right value back; both list right-to-left lines in drawing order.
TEST(PdfFieldDrawing, NoGlyphCodeStandsForNothing)
{
    for (const bool oneAtATime : {false, true}) {
        SCOPED_TRACE(oneAtATime ? "written one at a time" : "written at once");
        const auto flattened = flattenedScripts(oneAtATime);
        test::TempDir dir;
        const auto path = dir.write("flat.pdf", flattened.flat).string();
        const auto entries = emptyMapEntries(path);
        EXPECT_TRUE(entries.empty()) << entries.size() << " such as " << entries.front();

        std::vector<ScriptValue> leftToRight;
        for (const auto& c : flattened.drawn) {
            if (c.script != "Arabic with harakat" && c.script != "Hebrew with niqqud") {
                leftToRight.push_back(c);
            }
        }
        if (test::runCommand("command -v mutool").exitCode != 0) {
            std::cout << "[ SKIPPED  ] mupdf check: mutool is not installed\n";
        } else {
            const auto mupdf =
                test::runCommand("mutool draw -q -F txt -o - '" + path + "' 2>/dev/null");
            ASSERT_EQ(mupdf.exitCode, 0) << mupdf.output;
            EXPECT_EQ(mupdf.output.find("\xEF\xBF\xBD"), std::string::npos) << mupdf.output;
            expectEveryValueRead(leftToRight, {{"mupdf", mupdf.output}});
        }
        if (const auto pdfjs = pdfjsText(dir, path)) {
            expectEveryValueRead(leftToRight, {{"pdf.js", *pdfjs}});
        } else {
            std::cout << "[ SKIPPED  ] pdf.js check: node or pdfjs-dist is not installed\n";
        }
    }
}

// One glyph of a CJK face (CFF outlines, whose codes are glyph indices) draws both the ideograph
// one and the Kangxi radical that looks the same; the blank glyph of a Latin CFF face (URW's,
// name-keyed) stands for every character no installed font has. Each character still reads back
// as typed in every reader, also those that read only the fonts' character maps, in one field
// and across fields written one at a time (which then share one subset).
TEST(PdfFieldDrawing, AGlyphDrawnForTwoCharactersReadsAsEach)
{
    if (test::runCommand("fc-list ':charset=2f00 4e00:fontformat=CFF' family | grep -q .")
            .exitCode != 0) {
        GTEST_SKIP() << "no installed CFF face draws U+4E00 and U+2F00 (Debian: fonts-noto-cjk)";
    }
    const std::string ideograph = "\u4E00";
    const std::string radical = "\u2F00";
    // Replaces every `from` in the text by `to`.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
        return text;
    };
    struct Case {
        std::string name;
        std::vector<std::string> values;
        bool oneAtATime = false;
    };
    const std::string ideographFirst = ideograph + " " + radical + " " + ideograph;
    const std::string radicalFirst = radical + " " + ideograph + " " + radical;
    const std::vector<Case> cases = {
        {"ideograph first", {ideographFirst}},
        {"radical first", {radicalFirst}},
        {"two fields written one at a time", {ideographFirst, radicalFirst}, true},
        {"characters no installed font has", {"a \uE000 b \U000F0000 c \uE000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        std::vector<PdfWidgetValue> writes;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            const double top = 724 - 40.0 * static_cast<double>(i);
            b.textField({.name = "f" + std::to_string(i), .rect = {72, top - 24, 372, top}});
            writes.push_back({0, static_cast<int>(i), c.values[i]});
        }
        auto document = PdfDocument::fromBytes(b.build());
        if (c.oneAtATime) {
            for (const auto& write : writes) {
                PdfFieldWriter::writeValues(document, std::span<const PdfWidgetValue>(&write, 1));
            }
        } else {
            PdfFieldWriter::writeValues(document, writes);
        }
        const std::string flat = PdfFlattening::flatten(document).value_or("");
        test::TempDir dir;
        const auto path = dir.write("flat.pdf", flat).string();
        // Each reader's text and what it does of its own: poppler takes one-letter words at even
        // gaps for spaced letters and leaves the spaces out, pdf.js reads a Kangxi radical as
        // the ideograph it stands for.
        struct Reading {
            std::string reader;
            std::string text;
            std::function<std::string(std::string)> own = [](std::string read) { return read; };
        };
        auto withoutSpaces = [&](std::string text) { return replaced(text, " ", ""); };
        std::vector<Reading> readings = {
            {"own reader", PdfTextExtractor::pageText(PdfDocument::fromBytes(flat), 0),
             withoutSpaces},
            {"pdftotext", pdftotextText(path), withoutSpaces},
            {"pypdf", pypdfText(path)},
        };
        if (test::runCommand("command -v mutool").exitCode != 0) {
            std::cout << "[ SKIPPED  ] mupdf check: mutool is not installed\n";
        } else {
            const auto mupdf =
                test::runCommand("mutool draw -q -F txt -o - '" + path + "' 2>/dev/null");
            ASSERT_EQ(mupdf.exitCode, 0) << mupdf.output;
            readings.push_back({"mupdf", mupdf.output});
        }
        if (auto pdfjs = pdfjsText(dir, path)) {
            readings.push_back({"pdf.js", *pdfjs, [&](std::string text) {
                                    return replaced(text, radical, ideograph);
                                }});
        } else {
            std::cout << "[ SKIPPED  ] pdf.js check: node or pdfjs-dist is not installed\n";
        }
        for (const auto& reading : readings) {
            for (std::size_t i = 0; i < c.values.size(); ++i) {
                SCOPED_TRACE("field " + std::to_string(i + 1));
                expectEveryValueRead({{reading.reader, reading.own(c.values[i])}},
                                     {{reading.reader, reading.own(reading.text)}});
            }
        }
    }
}

// Cut-off text loses its end whichever way it reads: an Arabic value too long for a left-aligned
// field keeps its first word, at the right edge.
TEST(PdfFieldDrawing, AnOverlongRightToLeftValueLosesItsEnd)
{
    const B::Rect rect{72, 700, 272, 720};
    B b;
    b.page();
    b.textField({.name = "f", .rect = rect});
    std::string value = "أحمد";
    for (int i = 0; i < 12; ++i) {
        value += " مرحبا";
    }
    const auto filled = filledAndFlattened(b, {value});
    // poppler lists the words in drawing order, each with its characters as drawn.
    const auto boxes = test::textBoxes(filled.flat, 0);
    ASSERT_FALSE(boxes.empty());
    const auto rightmost = std::max_element(
        boxes.begin(), boxes.end(),
        [](const test::TextBox& l, const test::TextBox& r) { return l.box.maxX() < r.box.maxX(); });
    auto drawn = Text::scalars(rightmost->text);
    std::reverse(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, Text::scalars("أحمد"));
    EXPECT_GE(rightmost->box.minX(), rect.llx);
    EXPECT_LE(rightmost->box.maxX(), rect.urx);
}

// Fields written one at a time, as the workspace writes each edit, share one subset per face as
// if they had been written at once: the flattened copy is no larger, and reads back every value.
TEST(PdfFieldDrawing, FieldsWrittenOneAtATimeShareOneSubsetPerFace)
{
    B b;
    b.page();
    std::vector<PdfWidgetValue> values;
    const std::vector<std::string> words = {"Quartz", "Mjolnir", "Vexed", "Jockey", "Whiz",
                                            "Fjord",  "Zebra",   "Kayak", "Glyph",  "Bunny"};
    for (int i = 0; i < 40; ++i) {
        const double y = 760 - 18 * i;
        b.textField({.name = "f" + std::to_string(i), .rect = {72, y - 14, 372, y}});
        values.push_back({0, i,
                          words[static_cast<std::size_t>(i) % words.size()] + " " +
                              std::to_string(1000 + i * 37) + " Łódź"});
    }
    const std::string source = b.build();
    auto atOnce = PdfDocument::fromBytes(source);
    PdfFieldWriter::writeValues(atOnce, values);
    auto oneByOne = PdfDocument::fromBytes(source);
    for (const auto& value : values) {
        PdfFieldWriter::writeValue(oneByOne, value);
    }
    const std::string flatAtOnce = PdfFlattening::flatten(atOnce).value_or("");
    const std::string flatOneByOne = PdfFlattening::flatten(oneByOne).value_or("");
    EXPECT_LT(flatOneByOne.size(), flatAtOnce.size() * 5 / 4)
        << flatOneByOne.size() << " " << flatAtOnce.size();
    EXPECT_LT(oneByOne.serialize().size(), atOnce.serialize().size() * 5 / 4);

    test::TempDir dir;
    const std::string text = pdftotextText(dir.write("flat.pdf", flatOneByOne).string());
    for (const auto& value : values) {
        EXPECT_NE(text.find(value.value), std::string::npos) << value.value << "\n" << text;
    }
    EXPECT_EQ(test::inkedPixels(flatOneByOne, 0, {72, 40, 300, 730}, 72),
              test::inkedPixels(flatAtOnce, 0, {72, 40, 300, 730}, 72));
}

// A field filled, saved and opened again, then a second field filled in the same face: the saved
// file holds one subset of the face, and the first field looks as it did. A subset whose recorded
// face differs from the installed one, a font this program did not write, or an appearance that
// no longer shows its field's value, stays as it is.
TEST(PdfFieldDrawing, AFileOpenedAgainKeepsOneSubsetPerFace)
{
    enum class Change { none, otherFaceFile, otherProgramsFont, otherProgramsValue };
    struct Case {
        std::string name;
        Change change;
        int fontPrograms;
    };
    const std::vector<Case> cases = {
        {"own subset of the installed face", Change::none, 1},
        {"subset of a face file changed since", Change::otherFaceFile, 2},
        {"font another program wrote", Change::otherProgramsFont, 2},
        {"value another program changed, not drawn again", Change::otherProgramsValue, 2},
    };
    const std::vector<std::string> values = {"Quartz \u0141\u00f3d\u017a", "Fjord Zebra 42"};
    const PdfRect firstField = PdfRect::fromCorners(72, 700, 372, 724);
    B b;
    b.page();
    b.textField({.name = "a", .rect = {72, 700, 372, 724}});
    b.textField({.name = "b", .rect = {72, 660, 372, 684}});
    test::TempDir dir;
    // Font programs in a file, counted with every object written out plainly.
    auto fontPrograms = [&](const std::string& bytes) {
        const auto plain = dir.write("plain-in.pdf", bytes).string();
        const auto out = (dir.path() / "plain.pdf").string();
        EXPECT_EQ(
            test::runCommand("qpdf --qdf --object-streams=disable '" + plain + "' '" + out + "'")
                .exitCode,
            0);
        const auto count = test::runCommand("grep -a -c -E '/FontFile[23]' '" + out + "'");
        return std::stoi(count.output);
    };

    auto first = PdfDocument::fromBytes(b.build());
    PdfWidgetValue firstValue{0, 0, values[0]};
    PdfFieldWriter::writeValue(first, firstValue);
    const std::string saved = first.serialize();
    const int inkBefore =
        test::inkedPixels(PdfFlattening::flatten(first).value_or(""), 0, firstField, 144);
    ASSERT_GT(inkBefore, 0);
    ASSERT_EQ(fontPrograms(saved), 1);
    const std::string plainSaved = [&] {
        const auto in = dir.write("saved.pdf", saved).string();
        const auto out = (dir.path() / "saved-plain.pdf").string();
        test::runCommand("qpdf --object-streams=disable '" + in + "' '" + out + "'");
        return test::runCommand("cat '" + out + "'").output;
    }();
    ASSERT_NE(plainSaved.find("/OrvaneFace ("), std::string::npos);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = plainSaved;
        // Changed in place, byte for byte, so the file's offsets stay right.
        const std::size_t key = bytes.find("/OrvaneFace (");
        if (c.change == Change::otherFaceFile) {
            char& digit = bytes[bytes.find(')', key) - 1];
            digit = digit == '0' ? '1' : '0';
        } else if (c.change == Change::otherProgramsFont) {
            bytes[key + 10] = 'f';
        } else if (c.change == Change::otherProgramsValue) {
            // "Quartz" becomes "Ruartz" in the stored value only.
            std::size_t value = bytes.find("feff00510075");
            value = value == std::string::npos ? bytes.find("FEFF00510075") : value;
            ASSERT_NE(value, std::string::npos);
            bytes[value + 7] = '2';
        }
        auto reopened = PdfDocument::fromBytes(bytes);
        PdfWidgetValue secondValue{0, 1, values[1]};
        PdfFieldWriter::writeValue(reopened, secondValue);
        const std::string again = reopened.serialize();
        EXPECT_EQ(fontPrograms(again), c.fontPrograms);

        auto opened = PdfDocument::fromBytes(again);
        const std::string flat = PdfFlattening::flatten(opened).value_or("");
        EXPECT_EQ(test::inkedPixels(flat, 0, firstField, 144), inkBefore);
        const auto path = dir.write("flat.pdf", flat).string();
        const std::vector<std::pair<std::string, std::string>> readings = {
            {"own reader", PdfTextExtractor::pageText(PdfDocument::fromBytes(flat), 0)},
            {"pdftotext", pdftotextText(path)},
            {"pypdf", pypdfText(path)},
        };
        expectEveryValueRead({{"first field", values[0]}, {"second field", values[1]}}, readings);
    }
}

} // namespace
} // namespace orvane
