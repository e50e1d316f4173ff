/*
 * Builds named PDFs, most with a short text and one costly or malformed construct, together with
 * the strings that go with each page. Small helpers write text operators, resources and the fixed
 * objects 1 to 3, and a page's own objects follow from number 4, which the references in the
 * literals rely on. hostileTextPages makes its own pages and then appends those of
 * hostileWorkPages, which in turn ends with those of functionFanOutPages. The large repeated parts
 * are compressed or named many times, so the files stay far smaller than the work they ask for.
 */
#include "support/HostileTextPages.h"

#include "support/HandWrittenPdf.h"
#include "support/HostileImagePages.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace orvane::test {
namespace {

// These are entries without the enclosing brackets, so that callers can add their own. The string
// is built at program start, so static initializers in other source files must not call the
// functions that use it.
const std::string helvetica =
    "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding";

// The text goes into a literal string as it is, so it must not hold unbalanced parentheses or
// backslashes. The trailing space lets calls be joined directly.
std::string shownAt(int y, const std::string& font, const std::string& text)
{
    return "BT /" + font + " 12 Tf 72 " + std::to_string(y) + " Td (" + text + ") Tj ET ";
}

// Catalog, page tree and page (objects 1 to 3), then `others` from object 4 on.
std::vector<std::string> onePage(const std::string& contents, const std::string& resources,
                                 const std::vector<std::string>& others,
                                 const std::string& pageEntries = "")
{
    // Page entries that are not empty also bring a form whose one field is object 6, the number
    // the widget has in formWithInflatingContent.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R" +
            std::string(pageEntries.empty() ? ""
                                            : " /AcroForm "
                                              "<< /Fields [6 0 R] >>") +
            " >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents +
            " /Resources " + resources + pageEntries + " >>"};
    objects.insert(objects.end(), others.begin(), others.end());
    return objects;
}

// Zero times gives an empty string, which pageShadedBy uses to leave out its program.
std::string repeated(const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

std::string visibleContent()
{
    return streamObject("", shownAt(700, "F0", "Visible"));
}

// The fonts F0, F1 and so on are written directly in the resources and differ in name alone, all
// with the same map reference. Passing "null" for the map is the same as having no /ToUnicode.
std::string fontsSharing(std::size_t fonts, const std::string& map)
{
    std::string out = "<< /Font <<";
    for (std::size_t i = 0; i < fonts; ++i) {
        out += " /F" + std::to_string(i) + " << " + helvetica + " /ToUnicode " + map + " >>";
    }
    return out + " >> >>";
}

// Resources with the font F0 and the other entries.
std::string withFont(const std::string& entries)
{
    // Cuts the closing brackets off the font resources, adds the entries and closes again. The
    // entries must begin with a space, since their first character is dropped; an empty string
    // would throw.
    const std::string fonts = fontsSharing(1, "null");
    return fonts.substr(0, fonts.size() - 2) + entries.substr(1) + " >>";
}

} // namespace

// Returns seven objects: six stitching functions numbered from `first`, then one exponential
// function. With `first` 5, objects 5 to 10 each list the next one 16 times and 11 ends the chain.
// A reader that parses each listing anew reaches the last function 16^6 times, about 16.8 million.
std::vector<std::string> functionFanOut(int first, int outputs)
{
    constexpr int fanOut = 16;
    constexpr int levels = 6;
    std::string bounds;
    std::string encode;
    // A stitching function of 16 parts takes 15 inner bounds, from 0.0625 to 0.9375, but 16 pairs
    // of encode values, hence the two loops.
    for (int i = 1; i < fanOut; ++i) {
        bounds += std::to_string(i / static_cast<double>(fanOut)) + " ";
    }
    for (int i = 0; i < fanOut; ++i) {
        encode += "0 1 ";
    }
    std::vector<std::string> objects;
    for (int level = 0; level < levels; ++level) {
        objects.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" +
                          repeated(std::to_string(first + level + 1) + " 0 R ",
                                   static_cast<std::size_t>(fanOut)) +
                          "] /Bounds [" + bounds + "] /Encode [" + encode + "] >>");
    }
    // The lengths of /C0 and /C1 set the number of results, which the stitching functions above
    // pass on.
    objects.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [" +
                      repeated("0 ", static_cast<std::size_t>(outputs)) + "] /C1 [" +
                      repeated("1 ", static_cast<std::size_t>(outputs)) + "] /N 1 >>");
    return objects;
}

std::vector<HostileTextPage> functionFanOutPages()
{
    // The content goes in front as object 4, so the functions start at 5, the number given to
    // functionFanOut and named in the resources below.
    const auto page = [](const std::string& resources, const std::string& content, int outputs) {
        auto others = functionFanOut(5, outputs);
        others.insert(others.begin(), streamObject("", content));
        return handWrittenPdf(onePage("4 0 R", withFont(resources), others));
    };
    const std::string visible = shownAt(700, "F0", "Visible");
    // The number of outputs follows the use: three for a tint into DeviceRGB, one for a transfer
    // function or a DeviceGray shading.
    return {
        // Text shown in the colour: whoever reads the page's text parses its tint transform.
        {"text in a colour whose tint transform lists one function 16 times on each of 6 levels",
         page(" /ColorSpace << /Spot [/Separation /Spot /DeviceRGB 5 0 R] >>",
              "/Spot cs 1 scn " + visible, 3),
         {},
         true},
        {"a transfer function listing one function 16 times on each of 6 levels",
         page(" /ExtGState << /GS0 << /TR 5 0 R >> >>", "/GS0 gs " + visible, 1),
         {},
         true},
        {"a shading whose function lists one function 16 times on each of 6 levels",
         page(" /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 792] "
              "/Function 5 0 R >> >>",
              "/Sh0 sh " + visible, 1),
         {"Visible"}},
    };
}

// Starts with pages that are large once inflated or broken in their syntax, goes on to those that
// ask for much work, and ends with the pages of hostileWorkPages. Callers that want the whole set
// need just this function.
std::vector<HostileTextPage> hostileTextPages()
{
    std::vector<HostileTextPage> pages;
    // Object 5 is written once and named by 100 fonts. Inflated anew for each font it would come
    // to 6,400 MiB.
    pages.push_back({"a ToUnicode map shared by 100 fonts, 64 MiB inflated",
                     handWrittenPdf(onePage(
                         "4 0 R", fontsSharing(100, "5 0 R"),
                         {visibleContent(), streamObject("/Filter /FlateDecode", flateZeros(64))})),
                     {"Visible"},
                     true});
    pages.push_back({"a ToUnicode map of 4 GiB inflated",
                     handWrittenPdf(onePage("4 0 R", fontsSharing(1, "5 0 R"),
                                            {visibleContent(), streamObject("/Filter /FlateDecode",
                                                                            flateZeros(4096))})),
                     {"Visible"},
                     true});
    // The text comes first and the zeros after it. Forty listings of 256 MiB make 10 GiB of
    // content if they are joined.
    pages.push_back(
        {"a content array listing a 256 MiB stream 40 times",
         handWrittenPdf(
             onePage("[4 0 R" + repeated(" 5 0 R", 40) + "]", fontsSharing(1, "null"),
                     {visibleContent(), streamObject("/Filter /FlateDecode", flateZeros(256))})),
         {"Visible"},
         true});
    pages.push_back({"a content stream of 4 GiB inflated",
                     handWrittenPdf(onePage("[4 0 R 5 0 R]", fontsSharing(1, "null"),
                                            {visibleContent(), streamObject("/Filter /FlateDecode",
                                                                            flateZeros(4096))})),
                     {"Visible"},
                     true});
    // The dictionary is left open here and closed where it is used as object 5.
    std::string manyKeys = "<< " + helvetica;
    for (int key = 0; key < 100'000; ++key) {
        manyKeys += " /K" + std::to_string(key) + " 0";
    }
    pages.push_back(
        {"a font dictionary with 100,000 keys",
         handWrittenPdf(
             onePage("4 0 R", "<< /Font << /F0 << " + helvetica + " >> /F1 5 0 R >> >>",
                     {streamObject("", shownAt(700, "F0", "Visible") + shownAt(600, "F1", "Keys")),
                      manyKeys + " >>"})),
         {"Visible"},
         true});
    // The first font, named to sort first, is sound; the others open what they never close.
    for (const auto& [opened, body] :
         {std::pair<std::string, std::string>{"a string", " /Name (never closed >>"},
          {"a dictionary", " /Widths << /A 1"},
          {"an array", " /Widths [1 2"}}) {
        // This dictionary stays open through the loop, and the brackets that end it are added
        // where the page is made.
        std::string unclosedFonts = "<< /Font << /A0 << " + helvetica + " >>";
        std::vector<std::string> unclosed = {streamObject("", shownAt(700, "A0", "Visible"))};
        for (std::size_t font = 0; font < 5000; ++font) {
            // Object 4 is the content, so font number 0 is object 5 and the last of the 5,000 is
            // 5,004.
            unclosedFonts += " /F" + std::to_string(font) + " " + std::to_string(font + 5) + " 0 R";
            // Nothing is added after the body, so the object ends while its dictionary is open. In
            // the string case the brackets in the body belong to the string, whose parenthesis is
            // never closed.
            unclosed.push_back("<< " + helvetica + body);
        }
        pages.push_back({"5,000 fonts that open " + opened + " that never closes",
                         handWrittenPdf(onePage("4 0 R", unclosedFonts + " >> >>", unclosed)),
                         {"Visible"},
                         true});
    }
    // The line operator takes two operands and gets one. The text before it is complete by then,
    // and it is the one listed.
    pages.push_back(
        {"a path operator with too few operands",
         handWrittenPdf(onePage("4 0 R", fontsSharing(1, "null"),
                                {streamObject("", shownAt(700, "F0", "Before") + "99 l " +
                                                      shownAt(600, "F0", "After"))})),
         {"Before"}});
    // The operators that show the second text come after an opening bracket with no partner, so
    // they read as the contents of a dictionary.
    pages.push_back({"a stray dictionary opening",
                     handWrittenPdf(onePage("4 0 R", fontsSharing(1, "null"),
                                            {streamObject("", shownAt(700, "F0", "Before") + "<< " +
                                                                  shownAt(600, "F0", "After"))})),
                     {"Before"}});
    // Objects 5 and 6, the fonts, are stored in the object stream 7 that the first one's map names.
    pages.push_back(
        {"a ToUnicode map naming the object stream its font is stored in",
         handWrittenPdfWithObjectStream(
             onePage("4 0 R", "<< /Font << /F0 5 0 R /F1 6 0 R >> >>",
                     {streamObject("", shownAt(700, "F0", "Named") + shownAt(600, "F1", "Stored")),
                      "<< " + helvetica + " /ToUnicode 7 0 R >>", "<< " + helvetica + " >>"}),
             {5, 6}),
         {"Named", "Stored"}});
    // The references form a loop: font 6 names form 5 as its map, and the form's own resources
    // name font 6 again. The form is also drawn as ordinary content.
    pages.push_back(
        {"a ToUnicode map naming the page's own form XObject",
         handWrittenPdf(onePage(
             "4 0 R", "<< /Font << /F0 6 0 R >> /XObject << /X 5 0 R >> >>",
             {streamObject("", shownAt(700, "F0", "Visible") + "/X Do"),
              streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << "
                           "/Font << /F0 6 0 R >> >>",
                           shownAt(600, "F0", "Inside")),
              "<< " + helvetica + " /ToUnicode 5 0 R >>"})),
         {"Visible", "Inside"}});
    // Pages that cost their reader by the work they ask for, not by their bytes.
    const auto flatedStream = [](const std::string& entries, const std::string& data) {
        return streamObject(entries + " /Filter /FlateDecode", flated(data));
    };
    // The page draws object 5, and each level draws the next object 10 times, so the last form,
    // object 11, is asked for 10^6 times.
    std::vector<std::string> fanOut = {streamObject("", shownAt(700, "F0", "Visible") + "/X Do")};
    for (int level = 0; level < 7; ++level) {
        // The last level shows text in place of drawing, and so needs a font where the others need
        // the next form. Level 0 is object 5 and names 6.
        const bool isLast = level == 6;
        fanOut.push_back(
            streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " +
                             (isLast ? "/Font << /F0 << " + helvetica + " >> >>"
                                     : "/XObject << /X " + std::to_string(6 + level) + " 0 R >>") +
                             " >>",
                         isLast ? shownAt(600, "F0", "Deep") : repeated("q /X Do Q ", 10)));
    }
    pages.push_back({"form XObjects drawing each other 10 times in 7 levels",
                     handWrittenPdf(onePage("4 0 R", withFont(" /XObject << /X 5 0 R >>"), fanOut)),
                     {"Visible"},
                     true});
    // None of the saved states is restored. Each one costs two bytes before compression, while a
    // reader keeps a whole graphics state for it.
    pages.push_back({"q nested 4 million times",
                     handWrittenPdf(onePage("4 0 R", fontsSharing(1, "null"),
                                            {flatedStream("", shownAt(700, "F0", "Visible") +
                                                                  repeated("q\n", 4'000'000))})),
                     {"Visible"},
                     true});
    // The marked content is opened a million times with no matching end, so a reader that tracks
    // the nesting holds a million entries at the end of the page.
    pages.push_back(
        {"marked content nested a million times",
         handWrittenPdf(onePage(
             "4 0 R", fontsSharing(1, "null"),
             {flatedStream("", shownAt(700, "F0", "Visible") + repeated("/P BMC\n", 1'000'000))})),
         {"Visible"},
         true});
    // 23,000 x 23,000 x 4 components is 2,116,000,000 bytes, just under 2^31, and three bytes of
    // data follow.
    const std::string vastImage = "BI /W 23000 /H 23000 /CS /CMYK /BPC 8 ID \x80\x80\x80 EI ";
    pages.push_back(
        {"an inline image declared 23000 by 23000 in CMYK",
         handWrittenPdf(onePage("4 0 R", fontsSharing(1, "null"),
                                {streamObject("", shownAt(700, "F0", "Visible") + vastImage)})),
         {"Visible"},
         true});
    // Each image declares 2,000 x 2,000 x 4, or 16 million bytes, so a limit on one image alone
    // would let ten drawings through at 160 million.
    pages.push_back({"a form XObject drawing a vast inline image, drawn 10 times",
                     handWrittenPdf(onePage(
                         "4 0 R", withFont(" /XObject << /X 5 0 R >>"),
                         {streamObject("", shownAt(700, "F0", "Visible") + repeated("/X Do ", 10)),
                          streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792]",
                                       "BI /W 2000 /H 2000 /CS /CMYK /BPC 8 ID \x80 EI ")})),
                     {"Visible"},
                     true});
    // Every line maps the same full two-byte range, so expanding them all makes 6,553,600 entries
    // of five characters each from one short, repeated line.
    pages.push_back(
        {"a ToUnicode map of 100 ranges of 65,536 codes",
         handWrittenPdf(onePage(
             "4 0 R", fontsSharing(1, "5 0 R"),
             {visibleContent(),
              flatedStream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                               "1 begincodespacerange <0000> <FFFF> endcodespacerange\n100 "
                               "beginbfrange\n" +
                                   repeated("<0000> <FFFF> <00410042004300440045>\n", 100) +
                                   "endbfrange endcmap CMapName currentdict /CMap defineresource "
                                   "pop end end\n")})),
         {"Visible"},
         true});
    const std::string megabyte(1 << 20, 'x');
    // The padding is a run of one letter inside the compressed object stream, so the file stays
    // small. A reader that parses object 5 again for each listing goes through about 1 GB.
    pages.push_back({"one annotation with a 1 MB dictionary listed 1,000 times",
                     handWrittenPdfWithObjectStream(
                         onePage("4 0 R", fontsSharing(1, "null"),
                                 {visibleContent(),
                                  "<< /Type /Annot /Subtype /Square /Rect [72 500 144 540] /Pad (" +
                                      megabyte + ") >>"},
                                 " /Annots [" + repeated("5 0 R ", 1000) + "]"),
                         {5}, true),
                     {"Visible"}});
    // The page is the object put into the object stream, because it holds the 600,000 characters
    // of references. The content is a stream itself and cannot be stored there, so its padding
    // stays plain.
    pages.push_back(
        {"one content stream with a 1 MB dictionary listed 100,000 times",
         handWrittenPdfWithObjectStream(
             onePage("[" + repeated("4 0 R ", 100'000) + "]", fontsSharing(1, "null"),
                     {streamObject("/Pad (" + megabyte + ")", shownAt(700, "F0", "Visible"))}),
             {3}, true),
         {"Visible"}});
    // The page's content never names this resource, so the cost falls on readers that load all
    // resources up front.
    pages.push_back({"an unused resource holding an array of a million items",
                     handWrittenPdfWithObjectStream(
                         onePage("4 0 R", withFont(" /Unused 5 0 R"),
                                 {visibleContent(), "[" + repeated("0 ", 1'000'000) + "]"}),
                         {5}, true),
                     {"Visible"},
                     true});
    // Moves the pages because their files can be megabytes long; the source vector is a temporary
    // that ends with the loop.
    for (auto& page : hostileWorkPages()) {
        pages.push_back(std::move(page));
    }
    return pages;
}

// Most of these files are modest in size but ask for many steps, large buffers or deep nesting.
// hostileTextPages includes them, so a caller that uses both functions gets them twice.
std::vector<HostileTextPage> hostileWorkPages()
{
    std::vector<HostileTextPage> pages;
    const auto flatedStream = [](const std::string& entries, const std::string& data) {
        return streamObject(entries + " /Filter /FlateDecode", flated(data));
    };
    const std::string formEntries = "/Type /XObject /Subtype /Form /BBox [0 0 612 792]";
    // The same character collection goes into the CMap and into the descendant font, so that the
    // two agree.
    const std::string identity = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                                 "/Supplement 0 >>";
    // A Type0 font whose embedded CMap maps one range from the lowest code to the highest.
    for (const auto& [name, uses, lowest, highest] :
         {std::tuple{"a Type0 font whose embedded CMap uses itself", " /UseCMap 6 0 R", "0000",
                     "FFFF"},
          std::tuple{"a Type0 font whose embedded CMap maps every four-byte code", "", "00000000",
                     "FFFFFFFF"}}) {
        // Copied into strings so that the additions below join text; two plain literals cannot be
        // added.
        const std::string low = lowest;
        const std::string high = highest;
        // Objects 5 to 8 are the Type0 font, its CMap, the descendant font and the descriptor. In
        // the first case the CMap's /UseCMap names object 6, the CMap itself. In the second a
        // single range spans 2^32 codes, so it has to be kept as a range and not as a table.
        pages.push_back(
            {name,
             handWrittenPdf(onePage(
                 "4 0 R", "<< /Font << /F0 << " + helvetica + " >> /F1 5 0 R >> >>",
                 {streamObject("", shownAt(700, "F0", "Visible") + "BT /F1 12 Tf 72 600 Td <" +
                                       low + "> Tj ET"),
                  "<< /Type /Font /Subtype /Type0 /BaseFont /Self /Encoding 6 0 R "
                  "/DescendantFonts [7 0 R] >>",
                  streamObject("/Type /CMap /CMapName /Self " + identity + uses,
                               "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                               "/CMapName /Self def 1 begincodespacerange <" +
                                   low + "> <" + high + "> endcodespacerange 1 begincidrange <" +
                                   low + "> <" + high +
                                   "> 0 endcidrange endcmap CMapName currentdict /CMap "
                                   "defineresource pop end end\n"),
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Self " + identity +
                      " /FontDescriptor 8 0 R /DW 500 >>",
                  "<< /Type /FontDescriptor /FontName /Self /Flags 4 /FontBBox [0 0 1000 1000] "
                  "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"})),
             {"Visible"},
             std::string(uses).empty()});
    }
    // A form with resources of its own does not see the page's, so this entry is put into both.
    const std::string shading = "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB "
                                "/Coords [0 0 612 792] /Function << /FunctionType 2 /Domain [0 "
                                "1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >> >>";
    // The fills add up to 20,000 on the page and 20 x 1,000 in the form, 40,000 in all. The second
    // part is there for a count that looks at the page's content alone.
    pages.push_back(
        {"a shading filled 20,000 times, and 1,000 times in a form drawn 20 times",
         handWrittenPdf(onePage(
             "4 0 R", withFont(" " + shading + " /XObject << /X 5 0 R >>"),
             {flatedStream("", shownAt(700, "F0", "Visible") + repeated("q /Sh0 sh Q\n", 20'000) +
                                   repeated("/X Do\n", 20)),
              flatedStream(formEntries + " /Resources << " + shading + " >>",
                           repeated("q /Sh0 sh Q\n", 1'000))})),
         {"Visible"}});
    // More soft masks than a drawing takes, and fewer than that but more than it draws in time.
    for (const auto& [times, count] : {std::pair{"20,000", 20'000}, std::pair{"5,000", 5'000}}) {
        // Saving and restoring around each square drops the mask, so every round sets it afresh.
        // "Hidden" is shown solely in the mask's group, never painted on the page, and it is
        // listed apart from "Visible".
        pages.push_back(
            {std::string("a soft mask showing text, set ") + times + " times",
             handWrittenPdf(onePage(
                 "4 0 R",
                 withFont(" /ExtGState << /GS0 << /SMask << /Type /Mask /S /Luminosity /G 5 0 R "
                          ">> >> >>"),
                 {flatedStream("", shownAt(700, "F0", "Visible") +
                                       repeated("q /GS0 gs 0 0 9 9 re f Q\n",
                                                static_cast<std::size_t>(count))),
                  streamObject(formEntries +
                                   " /Group << /S /Transparency /CS /DeviceGray >> "
                                   "/Resources << /Font << /F0 << " +
                                   helvetica + " >> >> >>",
                               shownAt(500, "F0", "Hidden"))})),
             {"Visible"},
             false,
             {"Hidden"}});
    }
    std::vector<std::string> freeText = {visibleContent(), "(" + std::string(100'000, 'x') + ")"};
    std::string annotations;
    for (std::size_t i = 0; i < 2'000; ++i) {
        annotations += std::to_string(freeText.size() + 1) + " 0 R ";
        freeText.push_back("<< /Type /Annot /Subtype /FreeText /Rect [72 100 540 500] "
                           "/DA (/Helv 12 Tf 0 g) /Contents 5 0 R >>");
    }
    pages.push_back({"2,000 FreeText annotations without appearances sharing a 100 KB text",
                     handWrittenPdf(onePage("4 0 R", fontsSharing(1, "null"), freeText,
                                            " /Annots [" + annotations + "]")),
                     {"Visible"},
                     true});
    // The text object opened here is closed by the "ET" added where the form is written, after all
    // the letters.
    std::string scattered = "BT /F0 1 Tf ";
    std::uint32_t state = 1;
    for (int i = 0; i < 40'000; ++i) {
        // A linear congruential generator in unsigned arithmetic, which wraps at 2^32 by rule, so
        // each run gives the same file. The positions use higher bits because the lowest bits of
        // such a generator repeat quickly. The first letter lands at (254, 272).
        state = state * 1'103'515'245U + 12'345U;
        scattered += "1 0 0 1 " + std::to_string((state >> 8) % 600) + " " +
                     std::to_string((state >> 20) % 780) + " Tm (a) Tj\n";
    }
    // The form holds 40,000 letters and is drawn 10 times, which makes the 400,000 without a
    // larger stream.
    pages.push_back({"400,000 one-letter texts at scattered places",
                     handWrittenPdf(onePage(
                         "4 0 R", withFont(" /XObject << /X 5 0 R >>"),
                         {streamObject("", shownAt(700, "F0", "Visible") + repeated("/X Do\n", 10)),
                          flatedStream(formEntries + " /Resources << /Font << /F0 << " + helvetica +
                                           " >> >> >>",
                                       scattered + "ET")})),
                     {"Visible"},
                     true});
    // The codes 0 to 999,999 match the million widths, so the array is consistent in itself,
    // though a simple font's codes are single bytes and cannot go past 255.
    pages.push_back(
        {"a font with a million widths",
         handWrittenPdfWithObjectStream(
             onePage("4 0 R", "<< /Font << /F0 << " + helvetica + " >> /F1 5 0 R >> >>",
                     {streamObject("", shownAt(700, "F0", "Visible") + shownAt(600, "F1", "Wide")),
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 "
                      "/LastChar 999999 /Widths 6 0 R >>",
                      "[" + repeated("500 ", 1'000'000) + "]"}),
             {6}, true),
         {"Visible"},
         true});
    // Each T* moves down one line of 14 points and shows nothing. Thirty drawings of the form make
    // 10.5 million such moves after one shown word each.
    pages.push_back(
        {"350,000 line breaks in a form drawn 30 times",
         handWrittenPdf(onePage(
             "4 0 R", withFont(" /XObject << /X 5 0 R >>"),
             {streamObject("", shownAt(700, "F0", "Visible") + repeated("/X Do\n", 30)),
              flatedStream(
                  formEntries + " /Resources << /Font << /F0 << " + helvetica + " >> >> >>",
                  "BT /F0 12 Tf 14 TL 72 500 Td (Lines) Tj " + repeated("T* ", 350'000) + "ET")})),
         {"Visible"},
         true});
    // The spacing of -8 takes 8 points off each letter's advance, so the line does not stretch far
    // to the right as 4 million letters otherwise would.
    pages.push_back(
        {"4 million letters shown in one place by one operator",
         handWrittenPdf(onePage(
             "4 0 R", fontsSharing(1, "null"),
             {flatedStream("", shownAt(700, "F0", "Visible") + "BT /F0 12 Tf -8 Tc 72 400 Td (" +
                                   std::string(4'000'000, 'z') + ") Tj ET")})),
         {"Visible"},
         true});
    // Each span shows a single letter, while its /ActualText offers a million in its place. Text
    // extraction has to handle the long strings even though the drawing is trivial.
    pages.push_back(
        {"6 MB of replacement text in six marked spans",
         handWrittenPdf(onePage(
             "4 0 R", fontsSharing(1, "null"),
             {flatedStream("", shownAt(700, "F0", "Visible") + "BT /F0 12 Tf 72 400 Td " +
                                   repeated("/Span << /ActualText (" + std::string(1'000'000, 'z') +
                                                ") >> BDC (x) Tj EMC\n",
                                            6) +
                                   "ET")})),
         {"Visible"},
         true});
    // Paths whose every segment crosses hundreds of rows, painted or clipping in one operator.
    const std::string triangle = "100 100 m 500 120 l 300 700 l h W n\n";
    for (const auto& [name, content] :
         {std::pair<std::string, std::string>{"a fill of 40,000 segments across the page",
                                              "q " + scatteredPolygon(40'000) + " f Q"},
          {"a clip of 40,000 segments across the page",
           "q " + scatteredPolygon(40'000) + " W n 0 0 612 792 re f Q"},
          {"10,000 triangles clipping in turn",
           "q " + repeated(triangle, 10'000) + "0 0 612 792 re f Q"},
          {"400,000 letters clipping in one text object", "BT /F0 12 Tf 7 Tr -8 Tc 72 400 Td (" +
                                                              std::string(400'000, 'W') +
                                                              ") Tj ET 0 0 612 792 re f"}}) {
        // The triangles clip without restoring the state between them, so each one narrows the
        // clip left by those before. Text mode 7 adds the letters to the clip when the text object
        // ends. The last value is true for the page of letters alone, which is found by its name.
        pages.push_back(
            {name,
             handWrittenPdf(onePage("4 0 R", fontsSharing(1, "null"),
                                    {flatedStream("", shownAt(700, "F0", "Visible") + content)})),
             {"Visible"},
             name.find("letters") != std::string::npos});
    }
    // Shadings that run a long program for every pixel they cover, or split a page-sized
    // triangle into thousands of fills 20,000 times, in one operator.
    for (const auto& [name, kind, work] :
         {std::tuple{"a function-based shading of 20,000 operators a pixel",
                     PageShading::functionProgram, 20'000},
          std::tuple{"a triangle mesh coloured by 20,000 operators a pixel",
                     PageShading::meshProgram, 20'000},
          std::tuple{"20,000 page-sized triangles coloured at their corners",
                     PageShading::meshCornerColours, 20'000},
          std::tuple{"45,000 page-sized patches coloured at their corners",
                     PageShading::patchCornerColours, 45'000}}) {
        // For the two program kinds the work is a count of push and drop rounds; for the other two
        // it is a count of triangles or patches.
        pages.push_back({name, pageShadedBy(kind, static_cast<std::size_t>(work)), {"Visible"}});
    }
    // The groups are open inside one another, so a renderer that gives each a buffer of the page's
    // size holds twenty at once.
    pages.push_back(
        {"forms nested twenty deep, each a page-sized group", pageOfNestedGroups(20), {"Visible"}});
    // Images decoded whole at the size their data declare, behind a dictionary of 16 x 16.
    for (const auto& [name, kind] :
         {std::pair{"a JPEG 2000 image declaring 60,000 x 60,000 in 80 bytes", PageImage::jpeg2000},
          {"a JBIG2 image declaring 60,000 x 60,000 in 100 bytes", PageImage::jbig2},
          {"a progressive JPEG declaring 60,000 x 60,000 in 130 bytes",
           PageImage::progressiveJpeg}}) {
        // 60,000 x 60,000 is 3.6 billion pixels, and 60,000 is still below the 65,535 that the
        // JPEG's two-byte size fields can hold.
        pages.push_back({name, pageWithImage(kind, 60'000), {"Visible"}});
    }
    pages.push_back({"an inline progressive JPEG declaring 60,000 x 60,000",
                     pageWithImage(PageImage::inlineProgressiveJpeg, 60'000),
                     {"Visible"},
                     true});
    for (const auto& [name, kind] :
         {std::pair{"a DeviceN image of 600 x 600 tinted by 20,000 operators", PageTint::image},
          {"an axial shading tinted by 20,000 operators", PageTint::axialShading},
          {"a function-based shading tinted by 20,000 operators", PageTint::functionShading}}) {
        // The number counts rounds of the tint program, which is run for colours of the image or
        // shading and not once for the page.
        pages.push_back({name, pageTintedThrough(kind, 20'000), {"Visible"}});
    }
    for (const auto& [name, kind] :
         {std::pair{"an inline progressive JPEG declaring 60,000 x 60,000 in a pattern's cell",
                    PageImage::inlineProgressiveJpegInPattern},
          {"an inline progressive JPEG declaring 60,000 x 60,000 in a Type 3 glyph",
           PageImage::inlineProgressiveJpegInGlyph}}) {
        pages.push_back({name, pageWithImage(kind, 60'000), {"Visible"}});
    }
    // A form's own fonts are made anew every time it is drawn.
    for (const auto& [times, fonts] : {std::pair<std::size_t, int>{10'000, 1}, {1'000, 50}}) {
        // The font entries and the operators that use them are built in the same loop, so their
        // names match.
        std::string own;
        std::string shown;
        for (int font = 0; font < fonts; ++font) {
            const std::string name = "F" + std::to_string(font);
            own += " /" + name + " << " + helvetica + " >>";
            shown += "/" + name + " 8 Tf (A) Tj ";
        }
        // The pairs come to 10,000 x 1 and 1,000 x 50 fonts, so the second page asks for five
        // times as many with a tenth of the drawings.
        pages.push_back(
            {"a form showing text in " + std::to_string(fonts) + " fonts of its own drawn " +
                 std::to_string(times) + " times",
             handWrittenPdf(onePage(
                 "4 0 R", withFont(" /XObject << /X 5 0 R >>"),
                 {flatedStream("", shownAt(700, "F0", "Visible") + repeated("/X Do\n", times)),
                  streamObject(formEntries + " /Resources << /Font <<" + own + " >> >>",
                               "BT 72 500 Td " + shown + "ET")})),
             {"Visible"},
             true});
    }
    // Sampled functions of a few bytes that declare vast tables: in a shading, in the tint
    // transform of the colour the text is shown in, and a table listed by a stitching function.
    const auto sampled = [](const std::string& samples, const std::string& range) {
        // The stream holds six bytes whatever /Size says. The range sets the number of results per
        // sample, so three pairs triple the declared table.
        return streamObject("/FunctionType 0 /Domain [0 1] /Range [" + range + "] /Size [" +
                                samples + "] /BitsPerSample 8",
                            "abcdef");
    };
    // One result of 8 bits for each sample makes a declared table of 250 million bytes.
    pages.push_back(
        {"a shading whose function declares 250 million samples",
         handWrittenPdf(onePage("4 0 R",
                                withFont(" /Shading << /Sh0 << /ShadingType 2 /ColorSpace "
                                         "/DeviceGray /Coords [0 0 612 792] /Function 5 0 R >> >>"),
                                {streamObject("", "/Sh0 sh " + shownAt(700, "F0", "Visible")),
                                 sampled("250000000", "0 1")})),
         {"Visible"}});
    // Ten million rounds of six characters make the 60 MB. The program leaves its input untouched,
    // so the result is a plain grey ramp.
    pages.push_back(
        {"a shading whose calculator program inflates to 60 MB",
         handWrittenPdf(onePage(
             "4 0 R",
             withFont(" /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 "
                      "612 792] /Function 5 0 R >> >>"),
             {streamObject("", "/Sh0 sh " + shownAt(700, "F0", "Visible")),
              flatedStream("/FunctionType 4 /Domain [0 1] /Range [0 1]",
                           "{ " + repeated("1 pop ", 10'000'000) + "}")})),
         {"Visible"}});
    // A vertex takes four bytes: flag, x, y and colour. 40 MiB of zeros is therefore 10,485,760
    // vertices, which form about 3.5 million triangles with no area at the lower left corner.
    pages.push_back(
        {"a triangle mesh inflating to 40 MiB of vertices",
         handWrittenPdf(
             onePage("4 0 R", withFont(" /Shading << /Sh0 5 0 R >>"),
                     {streamObject("", "/Sh0 sh " + shownAt(700, "F0", "Visible")),
                      streamObject("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                   "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 612 0 792 0 1] "
                                   "/Filter /FlateDecode",
                                   flateZeros(40))})),
         {"Visible"}});
    for (const std::string cell : {"0.01", "1000"}) {
        // Tiny cells stand side by side, which needs 61,200 x 79,200 of them to cover the page.
        // Large cells a single point apart overlap, so a point of the page can lie in about a
        // million of them.
        const std::string step = cell == "1000" ? "1" : cell;
        // The content sets the colour back to black after the fill, since the text would otherwise
        // be painted with the pattern too.
        pages.push_back(
            {"a tiling pattern of " + cell + " point cells a step of " + step + " apart",
             handWrittenPdf(
                 onePage("4 0 R", withFont(" /Pattern << /P0 5 0 R >>"),
                         {streamObject("", "/Pattern cs /P0 scn 0 0 612 792 re f 0 g " +
                                               shownAt(700, "F0", "Visible")),
                          streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " +
                                           cell + " " + cell + "] /XStep " + step + " /YStep " +
                                           step + " /Resources << >>",
                                       "0 0 " + cell + " " + cell + " re f")})),
             {"Visible"}});
    }
    // The image needs 360,000,000 bytes and 344 MiB is 360,710,144, so the data suffice; 343 MiB
    // would fall short. Zeros compressed once still repeat, so the second pass shrinks them again.
    pages.push_back(
        {"an image declared 60,000 x 6,000 behind two Flate filters",
         handWrittenPdf(onePage(
             "4 0 R", withFont(" /XObject << /Im 5 0 R >>"),
             {streamObject("", "q 612 0 0 792 0 0 cm /Im Do Q " + shownAt(700, "F0", "Visible")),
              streamObject("/Type /XObject /Subtype /Image /Width 60000 /Height 6000 "
                           "/ColorSpace /DeviceGray /BitsPerComponent 8 "
                           "/Filter [/FlateDecode /FlateDecode]",
                           flated(flateZeros(344)))})),
         {"Visible"}});
    // The pages that use this colour keep its tint transform in object 5, and it must give three
    // results for DeviceRGB.
    const std::string spot = " /ColorSpace << /Spot [/Separation /Spot /DeviceRGB 5 0 R] >>";
    // Three results for each of 80 million samples declare a table of 240 million bytes. The text
    // is shown in this colour, so the transform matters even to a reader that wants no picture.
    pages.push_back({"text in a colour whose tint transform declares 80 million samples",
                     handWrittenPdf(onePage(
                         "4 0 R", withFont(spot),
                         {streamObject("", "/Spot cs 1 scn " + shownAt(700, "F0", "Visible")),
                          sampled("80000000", "0 1 0 1 0 1")})),
                     {"Visible"},
                     true});
    // poppler parses each block of a calculator program by calling itself.
    pages.push_back({"text in a colour whose tint transform nests 100,000 blocks deep",
                     handWrittenPdf(onePage(
                         "4 0 R", withFont(spot),
                         {streamObject("", "/Spot cs 1 scn " + shownAt(700, "F0", "Visible")),
                          streamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                                       "{ " + repeated("true { ", 100'000) +
                                           repeated("} if ", 100'000) + "dup dup }")})),
                     {"Visible"},
                     true});
    // The loop makes the 999 bounds that 1,000 functions need and 999 encode pairs; the last pair
    // is added where the array is closed.
    std::string bounds;
    std::string encode;
    for (int i = 1; i < 1'000; ++i) {
        bounds += std::to_string(i / 1000.0) + " ";
        encode += "0 1 ";
    }
    // Object 6 is written once but listed 1,000 times. Loading its declared table for each listing
    // would take 3 billion values.
    pages.push_back(
        {"a stitching function listing a table of a million samples 1,000 times",
         handWrittenPdf(
             onePage("4 0 R", withFont(spot),
                     {streamObject("", "/Spot cs 1 scn " + shownAt(700, "F0", "Visible")),
                      "<< /FunctionType 3 /Domain [0 1] /Functions [" + repeated("6 0 R ", 1'000) +
                          "] /Bounds [" + bounds + "] /Encode [" + encode + "0 1] >>",
                      sampled("1000000", "0 1 0 1 0 1")})),
         {"Visible"},
         true});
    for (auto& page : functionFanOutPages()) {
        pages.push_back(std::move(page));
    }
    return pages;
}

// Returns a closed path without a painting operator, so callers can fill it or clip with it. It
// starts at the page's centre and has `segments` lines plus the closing one.
std::string scatteredPolygon(std::size_t segments)
{
    std::string path = "306 396 m ";
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < segments; ++i) {
        // The same generator as for the scattered letters, so the path is equal on each run: the
        // first line goes to (338, 260). The remainders keep all points within 612 x 792.
        state = state * 1'103'515'245U + 12'345U;
        path +=
            std::to_string((state >> 8) % 612) + " " + std::to_string((state >> 20) % 792) + " l ";
    }
    return path + "h";
}

// The widget is the third of the page's own objects and so number 6, the one that onePage lists in
// the form's /Fields. The visible text comes before the inflating stream, so it is read first.
std::string formWithInflatingContent(std::size_t mebibytes)
{
    return handWrittenPdf(onePage(
        "[4 0 R 5 0 R]", fontsSharing(1, "null"),
        {visibleContent(), streamObject("/Filter /FlateDecode", flateZeros(mebibytes)),
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 600 272 620] /P 3 0 R >>"},
        " /Annots [6 0 R]"));
}

// Object 4 is the content, 5 the calculator function and 6 the mesh, where there is one. The mesh
// bytes are gathered first, because the stream is written with its data complete.
std::string pageShadedBy(PageShading kind, std::size_t work)
{
    // Meshes give each point as 16-bit x and y in the decoded range after a flag byte, and each
    // corner's colour (or the function's input) in a byte.
    std::string mesh;
    // Splits each coordinate into two bytes, high one first. The /Decode entry then maps 0xffff to
    // 612 in x and 792 in y, so an x of 0x5555, a third of the range, is 204 points.
    const auto point = [&](int x, int y) {
        for (const int value : {x >> 8, x & 0xff, y >> 8, y & 0xff}) {
            mesh += static_cast<char>(value);
        }
    };
    // A zero flag starts a new triangle, so each group of three corners stands by itself. A corner
    // takes six bytes.
    const auto corner = [&](int x, int y, int colour) {
        mesh += '\0';
        point(x, y);
        mesh += static_cast<char>(colour);
    };
    switch (kind) {
    case PageShading::functionProgram:
        break;
    case PageShading::meshProgram:
        // Two triangles that share a diagonal: the first covers the lower left half of the page,
        // the second the upper right. The program thus runs over the whole page.
        for (const auto& [x, y] : {std::pair{0, 0},
                                   {0xffff, 0},
                                   {0, 0xffff},
                                   {0xffff, 0xffff},
                                   {0xffff, 0},
                                   {0, 0xffff}}) {
            // All corners give the same input, about one half. The function drops it in any case,
            // so the page costs its work without the colour varying.
            corner(x, y, 128);
        }
        break;
    case PageShading::meshCornerColours:
        // The triangles lie exactly on top of each other, each over the lower left half of the
        // page. Three different corner colours force a blend inside each one.
        for (std::size_t i = 0; i < work; ++i) {
            corner(0, 0, 0);
            corner(0xffff, 0, 128);
            corner(0, 0xffff, 255);
        }
        break;
    case PageShading::patchCornerColours:
        // Twelve boundary points clockwise from the lower left corner, then four colours.
        for (std::size_t i = 0; i < work; ++i) {
            // A zero flag starts a new patch that shares no edge with the last, so all twelve
            // points and four colours must follow: 53 bytes for each patch.
            mesh += '\0';
            for (const auto& [x, y] : {std::pair{0, 0},
                                       {0, 0x5555},
                                       {0, 0xaaaa},
                                       {0, 0xffff},
                                       {0x5555, 0xffff},
                                       {0xaaaa, 0xffff},
                                       {0xffff, 0xffff},
                                       {0xffff, 0xaaaa},
                                       {0xffff, 0x5555},
                                       {0xffff, 0},
                                       {0xaaaa, 0},
                                       {0x5555, 0}}) {
                point(x, y);
            }
            // The length is given because the first byte is zero; without it the string would end
            // there and the patch would lose its colours.
            mesh += std::string("\x00\xff\x00\xff", 4);
        }
        break;
    }
    const bool isFunction = kind == PageShading::functionProgram;
    const bool isProgram = isFunction || kind == PageShading::meshProgram;
    // The function drops its inputs, two for a function-based shading and one for a mesh, and
    // leaves 0.5. The shading is painted first, so that the square and the text lie over it.
    std::vector<std::string> objects = {
        streamObject("", "/Sh0 sh 0 0 10 10 re f " + shownAt(700, "F0", "Visible")),
        streamObject(std::string("/FunctionType 4 /Domain [") + (isFunction ? "0 1 0 1" : "0 1") +
                         "] /Range [0 1]",
                     "{ " + repeated("1 pop ", isProgram ? work : 0) +
                         (isFunction ? "pop pop" : "pop") + " 0.5 }")};
    // Meshes are streams and so need an object of their own, while the function-based shading is a
    // plain dictionary written straight into the resources.
    if (!isFunction) {
        objects.push_back(streamObject(
            std::string("/ShadingType ") + (kind == PageShading::patchCornerColours ? "6" : "4") +
                " /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag "
                "8 /Decode [0 612 0 792 0 1]" +
                (isProgram ? " /Function 5 0 R" : ""),
            mesh));
    }
    const std::string shading =
        isFunction ? "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [612 0 "
                     "0 792 0 0] /Function 5 0 R >>"
                   : "6 0 R";
    return handWrittenPdf(
        onePage("4 0 R", withFont(" /Shading << /Sh0 " + shading + " >>"), objects));
}

// Form number i is object 5 + i and draws 6 + i, so the page starts the chain by drawing object 5.
// This needs a depth of at least 1.
std::string pageOfNestedGroups(std::size_t depth)
{
    std::vector<std::string> objects = {
        streamObject("", "0 0 10 10 re f " + shownAt(700, "F0", "Visible") + " /X Do")};
    for (std::size_t i = 0; i < depth; ++i) {
        // The last form has neither the resource nor the operator for a further one, which ends
        // the nesting. Every form paints its rectangle first, so no group is empty.
        const bool isLast = i + 1 == depth;
        objects.push_back(streamObject(
            "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /K true "
            ">> "
            "/Resources << " +
                (isLast ? "" : "/XObject << /X " + std::to_string(i + 6) + " 0 R >> ") + ">>",
            "0.5 g 100 100 400 500 re f" + std::string(isLast ? "" : " /X Do")));
    }
    return handWrittenPdf(onePage("4 0 R", withFont(" /XObject << /X 5 0 R >>"), objects));
}

} // namespace orvane::test
