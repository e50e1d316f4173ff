#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfTextFitting.h"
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

constexpr double fineDpi = 288;

PdfRect rectOf(const B::Rect& r)
{
    return PdfRect::fromCorners(r.llx, r.lly, r.urx, r.ury);
}

// The flattened copy of a one-page form whose fields get the values, in field order.
struct Filled {
    PdfFieldWriteResults results;
    std::string flat;
};

Filled filledAndFlattened(const B& form, const std::vector<std::string>& values)
{
    auto document = PdfDocument::fromBytes(form.build());
    std::vector<PdfWidgetValue> writes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        writes.push_back({0, static_cast<int>(i), values[i]});
    }
    Filled filled;
    filled.results = PdfFieldWriter::writeValues(document, writes);
    filled.flat = PdfFlattening::flatten(document).value_or("");
    return filled;
}

// Capitals with accents in boxes that only just hold them: the accents are part of the value and
// must be on paper, in a fixed size, a fitted size and the first line of a multi-line field.
TEST(PdfFieldDrawing, AccentsOnCapitalsAreNotClipped)
{
    struct Case {
        std::string name;
        std::string appearance;
        int flags = 0;
    };
    const std::vector<Case> cases = {
        {"10 points", "/Helv 10 Tf 0 g"},
        {"fitted", "/Helv 0 Tf 0 g"},
        {"multi-line", "/Helv 10 Tf 0 g", B::multiline},
    };
    const B::Rect rect{72, 700, 372, 713};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ink[2] = {};
        for (int accented = 0; accented < 2; ++accented) {
            B b;
            b.page();
            b.textField({.name = "name",
                         .rect = rect,
                         .flags = c.flags,
                         .defaultAppearance = c.appearance,
                         .extra = "/MK << /BC [0] >>"});
            const auto filled = filledAndFlattened(
                b, {accented != 0 ? "ÅSTRÖM ÉMILE ÑANDÚ" : "ASTROM EMILE NANDU"});
            ink[accented] = test::inkedPixels(filled.flat, 0, rectOf(rect), fineDpi);
        }
        // The ring, the dieresis, the acutes and the tilde.
        EXPECT_GT(ink[1] - ink[0], 60) << ink[0] << " " << ink[1];
    }
}

// Separate pieces of ink from top to bottom: rows with ink between blank rows.
int inkBands(const std::vector<int>& rows)
{
    int bands = 0;
    bool inBand = false;
    for (const int inked : rows) {
        if (inked > 0 && !inBand) {
            ++bands;
        }
        inBand = inked > 0;
    }
    return bands;
}

// The marks of a later line keep clear of the descenders of the line above: inside its border
// the field shows as many separate pieces of ink from top to bottom as its lines do drawn alone
// (a mark run into a descender would make fewer).
TEST(PdfFieldDrawing, MarksOfLaterLinesClearTheDescendersAbove)
{
    const B::Rect rect{72, 640, 372, 700};
    auto bandsOf = [&](const std::string& value) {
        B b;
        b.page();
        b.textField({.name = "f",
                     .rect = rect,
                     .flags = B::multiline,
                     .defaultAppearance = "/Helv 10 Tf 0 g",
                     .extra = "/MK << /BC [0] >>"});
        const auto filled = filledAndFlattened(b, {value});
        EXPECT_TRUE(filled.results.drawingProblems.empty());
        const B::Rect inside{rect.llx + 1.5, rect.lly + 1.5, rect.urx - 1.5, rect.ury - 1.5};
        return inkBands(test::inkedRows(filled.flat, 0, rectOf(inside), fineDpi));
    };
    const std::string upper = "gpqy gpqy";
    for (const std::string lower : {"\u01FA \u01FA", "E\u0302\u0303 O\u0302\u0301"}) {
        SCOPED_TRACE(lower);
        EXPECT_EQ(bandsOf(upper + "\n" + lower), bandsOf(upper) + bandsOf(lower));
    }
}

// The text size the flattened copy draws its first text at.
double drawnSize(const std::string& flat)
{
    test::TempDir dir;
    const auto path = dir.write("flat.pdf", flat).string();
    const std::string plain =
        test::runCommand("qpdf --qdf --object-streams=disable '" + path + "' -").output;
    static const std::regex size("/F[0-9]+ ([0-9.]+) Tf");
    std::smatch match;
    return std::regex_search(plain, match, size) ? std::stod(match[1].str()) : 0;
}

// A fixed size whose marks are taller than the box is made small enough for them, so no mark is
// cut off: the field shows as much ink as the same text at the size drawn in a tall box.
TEST(PdfFieldDrawing, AFixedSizeMakesRoomForMarksTallerThanTheBox)
{
    const std::string value = "\u01FA\u01FA \u01FA";
    auto filledIn = [&](const std::string& appearance, double height) {
        const B::Rect rect{72, 700, 372, 700 + height};
        B b;
        b.page();
        b.textField({.name = "f", .rect = rect, .defaultAppearance = appearance});
        const auto filled = filledAndFlattened(b, {value});
        EXPECT_TRUE(filled.results.drawingProblems.empty());
        return std::pair{filled.flat, test::inkedPixels(filled.flat, 0, rectOf(rect), fineDpi)};
    };
    for (const std::string font : {"Helv", "TiRo", "Cour"}) {
        SCOPED_TRACE(font);
        const auto [flat, ink] = filledIn("/" + font + " 10 Tf 0 g", 10);
        const double size = drawnSize(flat);
        ASSERT_GT(size, 0);
        const int whole = filledIn("/" + font + " " + std::to_string(size) + " Tf 0 g", 40).second;
        EXPECT_NEAR(ink, whole, whole / 50) << size;
    }
}

// A mark the base's face lacks goes with its base to a face that has both (or the composed
// letter), so the rendering shows it; what no face has is reported, never left blank silently.
TEST(PdfFieldDrawing, MarksTheBaseFaceLacksAreDrawn)
{
    struct Case {
        std::string marked;
        std::string bare;
    };
    const std::vector<Case> cases = {
        {"q\u0323\u0307", "q"},       {"x\u0304\u0301", "x"}, {"g\u0332", "g"},
        {"Vie\u0323\u0302t", "Viet"}, {"1\uFE0F\u20E3", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marked);
        const B::Rect rect{72, 690, 272, 720};
        int ink[2] = {};
        std::u32string undrawable;
        for (int marked = 0; marked < 2; ++marked) {
            B b;
            b.page();
            b.textField({.name = "f", .rect = rect, .defaultAppearance = "/Helv 14 Tf 0 g"});
            const auto filled = filledAndFlattened(b, {marked != 0 ? c.marked : c.bare});
            ink[marked] = test::inkedPixels(filled.flat, 0, rectOf(rect), fineDpi);
            if (marked != 0) {
                undrawable = filled.results.undrawableCharacters;
            }
        }
        if (undrawable.empty()) {
            EXPECT_GT(ink[1] - ink[0], 20) << ink[0] << " " << ink[1];
        } else {
            // Only what no installed face has is reported.
            for (const char32_t character : undrawable) {
                EXPECT_NE(Text::scalars(c.marked).find(character), std::u32string::npos);
            }
        }
    }
}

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

// A button without appearances is drawn from its state in the style its widget names: the
// /MK /CA character, a round border for a radio button, underlined and dashed borders.
TEST(PdfFieldDrawing, ButtonsAndBordersAreDrawnInTheirStyle)
{
    // A 40-point box at (100, 600) with a 1-point border: the mark's square starts at 101.
    const B::Rect box{100, 600, 140, 640};
    auto inkAt = [&](const std::string& flat, double fx0, double fy0, double fx1, double fy1) {
        const double side = 38;
        return test::inkedPixels(flat, 0,
                                 PdfRect::fromCorners(101 + fx0 * side, 601 + fy0 * side,
                                                      101 + fx1 * side, 601 + fy1 * side),
                                 fineDpi);
    };
    auto flattenedButton = [&](const std::string& fieldEntries, const std::string& widgetEntries) {
        B b;
        b.page();
        b.field({.name = "b",
                 .entries = fieldEntries,
                 .widget = B::Widget{.rect = box, .entries = widgetEntries}});
        return PdfFlattening::flatten(PdfDocument::fromBytes(b.build())).value_or("");
    };
    const std::string on = "/FT /Btn /V /Yes";
    const std::string check = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (4) >>");
    const std::string cross = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (8) >>");
    const std::string square = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (n) >>");
    const std::string circle = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (l) >>");
    // The cross reaches the upper left of its square, the check mark does not.
    EXPECT_GT(inkAt(cross, 0.24, 0.68, 0.32, 0.76), 10);
    EXPECT_EQ(inkAt(check, 0.24, 0.68, 0.32, 0.76), 0);
    // A square fills its corners, a circle of the same size does not.
    EXPECT_GT(inkAt(square, 0.255, 0.255, 0.28, 0.28), 4);
    EXPECT_EQ(inkAt(circle, 0.255, 0.255, 0.28, 0.28), 0);
    EXPECT_GT(inkAt(circle, 0.45, 0.45, 0.55, 0.55), 10);

    // A radio button's border is round: nothing in the box's corners.
    const std::string radio =
        flattenedButton("/FT /Btn /Ff 49152 /V /Yes", "/AS /Yes /MK << /BC [0] >>");
    const PdfRect corner = PdfRect::fromCorners(100, 636, 104, 640);
    EXPECT_EQ(test::inkedPixels(radio, 0, corner, fineDpi), 0);
    EXPECT_GT(test::inkedPixels(check, 0, corner, fineDpi), 0);

    // Text fields: an underline has no top edge; a dashed border has gaps in it.
    auto flattenedText = [&](const std::string& border) {
        B b;
        b.page();
        b.textField({.name = "t",
                     .rect = {72, 700, 272, 720},
                     .hasAppearance = false,
                     .extra = "/MK << /BC [0] >> /BS << /W 1 " + border + " >>"});
        return PdfFlattening::flatten(PdfDocument::fromBytes(b.build())).value_or("");
    };
    const PdfRect top = PdfRect::fromCorners(72, 719, 272, 720);
    const PdfRect bottom = PdfRect::fromCorners(72, 700, 272, 701);
    const std::string solid = flattenedText("/S /S");
    const std::string underline = flattenedText("/S /U");
    const std::string dashed = flattenedText("/S /D /D [3 3]");
    EXPECT_EQ(test::inkedPixels(underline, 0, top, fineDpi), 0);
    EXPECT_GT(test::inkedPixels(underline, 0, bottom, fineDpi), 0);
    const int solidTop = test::inkedPixels(solid, 0, top, fineDpi);
    const int dashedTop = test::inkedPixels(dashed, 0, top, fineDpi);
    EXPECT_GT(dashedTop, solidTop / 4);
    EXPECT_LT(dashedTop, solidTop * 3 / 4);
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

// An auto-sized comb field sizes its cells' text by what they hold: a Devanagari syllable is
// taller than a digit and must stay whole inside its cell.
TEST(PdfFieldDrawing, CombCellsFitWhatTheyHold)
{
    const B::Rect rect{72, 700, 152, 716};
    B b;
    b.page();
    b.textField({.name = "f",
                 .rect = rect,
                 .maxLen = 4,
                 .flags = B::comb,
                 .defaultAppearance = "/Helv 0 Tf 0 g"});
    const auto filled = filledAndFlattened(b, {"कि12"});
    ASSERT_TRUE(filled.results.drawingProblems.empty());
    const PdfRect box = rectOf(rect);
    // Clipped ink would touch the box's top or bottom edge.
    const double band = 0.6;
    EXPECT_EQ(
        test::inkedPixels(filled.flat, 0, {box.x, box.maxY() - band, box.width, band}, fineDpi), 0);
    EXPECT_EQ(test::inkedPixels(filled.flat, 0, {box.x, box.y, box.width, band}, fineDpi), 0);
    EXPECT_GT(test::inkedPixels(filled.flat, 0, {box.x, box.y, box.width / 4, box.height}, fineDpi),
              40);
}

// A value that does not fit its box at the smallest size the drawing allows is reported by the
// write, the flattening and the fitting check alike; one that fits is not.
TEST(PdfFieldDrawing, ValuesThatDoNotFitAreReported)
{
    std::string address;
    while (address.size() < 317) {
        address += "1234 Long Meadow Boulevard, Apartment 56, ";
    }
    struct Case {
        std::string name;
        B::TextField field;
        std::string value;
        bool isCutOff;
    };
    const std::vector<Case> cases = {
        {"fixed size", {.name = "a", .rect = {72, 700, 272, 720}}, address, true},
        {"fitted",
         {.name = "a", .rect = {72, 700, 272, 720}, .defaultAppearance = "/Helv 0 Tf 0 g"},
         address,
         true},
        {"fitted, short",
         {.name = "a", .rect = {72, 700, 272, 720}, .defaultAppearance = "/Helv 0 Tf 0 g"},
         "12 Main St",
         false},
        {"multi-line",
         {.name = "a", .rect = {72, 680, 272, 720}, .flags = B::multiline},
         address,
         true},
        {"multi-line, fits",
         {.name = "a", .rect = {72, 600, 272, 720}, .flags = B::multiline},
         "12 Main St, Springfield",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.textField(c.field);
        const std::string source = b.build();

        auto drawn = PdfDocument::fromBytes(source);
        const auto written =
            PdfFieldWriter::writeValues(drawn, std::vector<PdfWidgetValue>{{0, 0, c.value}});
        auto left = PdfDocument::fromBytes(source);
        PdfFieldWriter::writeValues(left, std::vector<PdfWidgetValue>{{0, 0, c.value}},
                                    PdfFieldWriter::PdfAppearances::leftToFlattening);
        const auto flattened = PdfFlattening::flattenReportingProblems(left);
        ASSERT_TRUE(flattened);
        const auto checked = PdfTextFitting(PdfDocument::fromBytes(source)).check({0, 0}, c.value);

        const std::vector<PdfDrawingProblem> expected =
            c.isCutOff ? std::vector<PdfDrawingProblem>{{0, 0, {}, true}}
                       : std::vector<PdfDrawingProblem>{};
        EXPECT_EQ(written.drawingProblems, expected);
        EXPECT_EQ(flattened->drawingProblems, expected);
        EXPECT_EQ(checked.has_value(), c.isCutOff);
    }
}

// Characters no font has are reported per widget too, with the address of the widget.
TEST(PdfFieldDrawing, UndrawableCharactersAreReportedPerWidget)
{
    B b;
    b.page();
    b.textField({.name = "a", .rect = {72, 700, 372, 722}});
    b.textField({.name = "b", .rect = {72, 650, 372, 672}});
    auto document = PdfDocument::fromBytes(b.build());
    const auto results = PdfFieldWriter::writeValues(
        document, std::vector<PdfWidgetValue>{{0, 0, "fine"}, {0, 1, "x \U000F0000"}});
    EXPECT_EQ(results.drawingProblems,
              (std::vector<PdfDrawingProblem>{{0, 1, U"\U000F0000", false}}));
}

// A filled or flattened file declares the version its new objects need: OpenType font files came
// with PDF 1.6.
TEST(PdfFieldDrawing, TheHeaderNamesTheVersionTheDrawingNeeds)
{
    B b;
    b.page();
    b.textField({.name = "a"});
    auto document = PdfDocument::fromBytes(b.build());
    ASSERT_LT(document.serialize().compare(0, 8, "%PDF-1.6"), 0);
    PdfFieldWriter::writeValue(document, {0, 0, "Ana"});
    EXPECT_EQ(document.serialize().substr(0, 8), "%PDF-1.6");
    EXPECT_EQ(PdfFlattening::flatten(document).value_or("").substr(0, 8), "%PDF-1.6");
}

} // namespace
} // namespace orvane
