// Damaged and hostile PDFs through the whole read path of the PDF layer: every step either gives a
// sound result or throws orvane::Error; nothing crashes, hangs or lets a library exception out.

#include "core/common/Error.h"
#include "core/pdf/PdfAnnotation.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfContentPaths.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfEmbeddedFile.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfOutline.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfWidget.h"
#include "core/pdf/detail/poppler/PdfPoppler.h"
#include "support/HandWrittenPdf.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <functional>
#include <random>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

// Every kind of widget, page text and paths, an outline and an attachment on two pages.
B formBuilder()
{
    B b;
    b.pages(2);
    // Adding pages leaves the last one current, so the builder is sent back to the first page
    // before anything is drawn.
    b.onPage(0);
    b.text(72, 740, "Name:");
    b.line(120, 735, 320, 735);
    b.rectangle(72, 560, 200, 20);
    // Added before the other fields, because firstWidget takes the entry at index 0 of the page's
    // annotations.
    b.textField({.name = "name", .rect = {120, 735, 320, 755}, .value = "Jane"});
    b.textField({.name = "ssn", .rect = {72, 680, 252, 700}, .maxLen = 9, .flags = B::comb});
    b.checkBox({.name = "agree", .checked = true});
    // The group keeps its name on the parent field, and its buttons are kids without a name;
    // radioKid finds them by this.
    b.radioGroup({.name = "pick",
                  .buttons = {{.rect = {72, 620, 86, 634}, .onState = "A"},
                              {.rect = {100, 620, 114, 634}, .onState = "B"}},
                  .selected = "B"});
    b.choiceField({.name = "colour",
                   .rect = {300, 600, 500, 620},
                   .options = {{"r", "Red"}, {"g", "Green"}},
                   .value = "g"});
    b.signatureField({.name = "sig", .isSigned = true});
    b.onPage(1);
    b.text(72, 700, "Second page");
    b.info({{"Title", "Form"}});
    b.outline({{.title = "Start", .page = 0, .kids = {{.title = "More", .page = 1}}}});
    // Compressed, so that reading the attachment also goes through the decoding of a stream that
    // the damage may have hit.
    b.embeddedFile({.name = "data.txt", .data = "attached", .isCompressed = true});
    return b;
}

// The fixture opened with qpdf, changed, and written again.
std::string patched(const std::string& bytes, const std::function<void(QPDF&)>& edit,
                    bool compress = false)
{
    QPDF pdf;
    // The edits break the file on purpose, and qpdf's remarks about that would only clutter the
    // test output.
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("fixture.pdf", bytes.data(), bytes.size());
    edit(pdf);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // A fixed file identifier keeps the output the same from run to run. Otherwise the cuts and
    // the seeded damage would meet different bytes each time.
    writer.setStaticID(true);
    writer.setCompressStreams(compress);
    // Object streams gather many objects into one compressed stream, so in a packed file a single
    // damaged byte can take a whole group of objects with it.
    if (compress) {
        writer.setObjectStreamMode(qpdf_o_generate);
    }
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// The handle refers to the object inside the document, so a change made through it ends up in the
// written file. The first page must have at least one annotation.
QPDFObjectHandle firstWidget(QPDF& pdf)
{
    auto page = pdf.getAllPages().front();
    return page.getKey("/Annots").getArrayItem(0);
}

// The first radio button (a kid without /T under the group field).
QPDFObjectHandle radioKid(QPDF& pdf)
{
    auto page = pdf.getAllPages().front();
    for (auto& annotation : page.getKey("/Annots").aitems()) {
        // The other widgets of the fixture carry their own field name, so a widget with a parent
        // and no name is a radio button.
        if (!annotation.hasKey("/T") && annotation.hasKey("/Parent")) {
            return annotation;
        }
    }
    // A fixture changed so that it no longer has the button should stop the test at once and not
    // quietly damage nothing.
    throw std::logic_error("fixture has no radio button");
}

// Expects a fraction from 0 to 1 and rounds down: half of 1,001 bytes keeps 500.
std::string truncated(const std::string& bytes, double fraction)
{
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
}

// Bytes replaced at positions drawn from a fixed seed: the same damage on every run.
std::string garbled(std::string bytes, std::uint32_t seed, int count)
{
    // The C++ standard fixes the numbers this generator gives for a seed, so the damage is the
    // same with any standard library.
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        // Two numbers are drawn per round, first the place and then the new byte. A place may come
        // up twice and the new byte may equal the old one, so count is the most that can change.
        // The input must not be empty, as the remainder is taken by its size.
        const auto at = static_cast<std::size_t>(random() % bytes.size());
        bytes[at] = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Puts text into the file that qpdf would refuse to write, padded to the placeholder's length
// so that the cross-reference offsets stay right.
std::string withRawText(std::string bytes, const std::string& placeholder, std::string text)
{
    // Only the first match is replaced, so a file with several placeholders needs a different text
    // for each.
    const auto at = bytes.find(placeholder);
    // A longer text would move the objects behind it away from their recorded offsets, and the
    // test would then check a broken cross-reference table and not the entry it is meant for.
    if (at == std::string::npos || text.size() > placeholder.size()) {
        throw std::logic_error("placeholder missing or too short");
    }
    // For example "(placeholder)" has 13 bytes and the unreadable token 6, so 7 spaces follow it.
    text.resize(placeholder.size(), ' ');
    return bytes.replace(at, placeholder.size(), text);
}

std::string reference(std::size_t objectNumber)
{
    return std::to_string(objectNumber) + " 0 R";
}

// A page under a chain of page tree nodes, each the only kid of the one before.
std::string deepPageTree(std::size_t levels)
{
    // Objects are numbered by their position, starting at 1, so the chain starts at object 2, the
    // root the catalog names. At least one level is needed, or that number would belong to the
    // page.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (std::size_t level = 0; level < levels; ++level) {
        // The number this node is about to get. With two levels, node 2 points to 3, node 3 points
        // to 4, and the page comes last as object 4.
        const std::size_t self = objects.size() + 1;
        const std::string parent = level == 0 ? "" : " /Parent " + reference(self - 1);
        objects.push_back("<< /Type /Pages /Count 1 /Kids [" + reference(self + 1) + "]" + parent +
                          " >>");
    }
    // The page is not in the list yet, so the size of the list is the number of the last node, its
    // parent.
    objects.push_back("<< /Type /Page /MediaBox [0 0 612 792] /Parent " +
                      reference(objects.size()) + " >>");
    return test::handWrittenPdf(objects);
}

// A page whose resources lead into a chain of objects, each holding the next one 24 dictionaries
// deep.
std::string deepResources(std::size_t objectCount)
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Properties << /P0 5 0 R >> >> >>",
        "<< /Length 11 >>\nstream\n0 0 10 10 re\nendstream"};
    // Spreads the depth over many objects: each stays shallow enough to be read on its own, while
    // following the references goes 24 levels deeper per object.
    constexpr int nesting = 24;
    for (std::size_t i = 0; i < objectCount; ++i) {
        // The object being built gets the number size + 1, so the next one is size + 2. The first
        // of the chain is object 5, named by the page, and points to 6; the last ends the chain
        // with null.
        const std::string next = i + 1 < objectCount ? reference(objects.size() + 2) : "null";
        std::string open;
        std::string close;
        for (int level = 0; level < nesting; ++level) {
            open += "<< /A ";
            close += " >>";
        }
        objects.push_back(open + next + close);
    }
    return test::handWrittenPdf(objects);
}

// A text widget below a chain of fields, each the only kid of the one before.
std::string deepFieldTree(std::size_t levels)
{
    // The three objects here are followed by the fields, from object 4 on, and then the widget.
    // With three levels the fields are 4, 5 and 6 and the widget is 4 + 3 = 7, the number the
    // page's annotations name.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + reference(levels + 4) +
            "] >>"};
    for (std::size_t level = 0; level < levels; ++level) {
        const std::size_t self = objects.size() + 1;
        // Only the topmost field has the type and the value, so a reader has to climb the whole
        // chain from the widget to learn either.
        const std::string parent =
            level == 0 ? " /FT /Tx /V (deep)" : " /Parent " + reference(self - 1);
        objects.push_back("<< /T (f) /Kids [" + reference(self + 1) + "]" + parent + " >>");
    }
    objects.push_back("<< /Type /Annot /Subtype /Widget /Rect [72 700 272 720] /Parent " +
                      reference(objects.size()) + " >>");
    return test::handWrittenPdf(objects);
}

// A 200 by 200 page with the given content, resources, annotations and further objects
// (numbered from 5).
std::string pageDrawing(const std::string& content, const std::string& resources = "<< >>",
                        const std::string& annots = "[]", std::vector<std::string> more = {})
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources " +
            resources + " /Annots " + annots + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    // The fixed objects take the numbers 1 to 4, which is why the resources and annotations passed
    // in can name the first further object as 5.
    objects.insert(objects.end(), more.begin(), more.end());
    return test::handWrittenPdf(objects);
}

std::string formXObject(const std::string& content)
{
    // The box clips what can be seen to the size of the page drawn by pageDrawing. It does not
    // shorten the paths in the content, so an endless dash stays endless.
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Content that draws the form /X the given number of times.
std::string drawnTimes(int times)
{
    std::string content;
    for (int i = 0; i < times; ++i) {
        content += "/X Do\n";
    }
    return content;
}

// One page, with a text field or blank, listed `listings` times by the page tree.
std::string repeatedPage(std::size_t listings, bool withField = true)
{
    std::string kids;
    for (std::size_t i = 0; i < listings; ++i) {
        // Each entry is the same object, so the file grows by only 6 bytes per listing.
        kids += "3 0 R ";
    }
    // The page count agrees with the number of listings, so nothing in the tree contradicts
    // itself. Without the field the page has no annotations, although the form still lists object
    // 4.
    return test::handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
         "<< /Type /Pages /Count " + std::to_string(listings) + " /Kids [" + kids + "] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
             std::string(withField ? " /Annots [4 0 R]" : "") + " >>",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /V (x) /Rect [72 700 272 720]"
         " /P 3 0 R >>"});
}

std::string hugeNumber()
{
    // A 1 with 400 zeros, while the largest double is about 1.8 times 10 to the power of 308. The
    // ".0" makes it a real number and not an integer.
    return "1" + std::string(400, '0') + ".0";
}

void expectFinite(const PdfRect& r)
{
    // Neither infinite values nor NaN may come out of the layer, however odd the numbers in the
    // file. The size may be zero but not negative, so swapped corners must have been put in order.
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                std::isfinite(r.height))
        << r.x << " " << r.y << " " << r.width << " " << r.height;
    EXPECT_GE(r.width, 0);
    EXPECT_GE(r.height, 0);
}

// Runs one step; an orvane::Error is a clear refusal, anything else escapes to the caller.
void step(const char* name, std::string& current, const std::function<void()>& body)
{
    // Set before the body runs, so that the caller can name the step when an exception escapes
    // from it.
    current = name;
    try {
        body();
    } catch (const Error& error) {
        // A refusal must say where it comes from and give a sentence for the user; an empty error
        // does not pass.
        EXPECT_FALSE(error.domain().empty()) << name;
        EXPECT_FALSE(error.sentence().empty()) << name;
    }
}

// Takes one file through opening, reading, writing, flattening and saving, in this order. The
// steps share the opened document: the widget step collects the values the write step puts in, so
// the later steps work on a changed document. A refused step does not end the run, except for
// opening, after which there is nothing left to read.
void readEverything(const std::string& bytes)
{
    std::string current = "open";
    try {
        // Lets the opening run inside a step like the others and still leave the document
        // available afterwards, or nothing if it was refused.
        std::optional<PdfDocument> opened;
        step("open", current, [&] { opened.emplace(PdfDocument::fromBytes(bytes)); });
        if (!opened) {
            return;
        }
        PdfDocument& document = *opened;
        const int pages = document.pageCount();
        EXPECT_GE(pages, 0);

        step("geometry and annotations", current, [&] {
            for (int p = 0; p < pages; ++p) {
                const auto geometry = PdfPageGeometry::read(document, p);
                // A failed assertion here leaves only this step's lambda, so the following steps
                // still run.
                ASSERT_TRUE(geometry.has_value());
                expectFinite(geometry->mediaBox);
                expectFinite(geometry->cropBox);
                // Even a file with an unusable media box must give a page of some width and a
                // rotation in quarter turns, since display code builds on both.
                EXPECT_GT(geometry->mediaBox.width, 0);
                EXPECT_EQ(geometry->rotation % 90, 0);
                (void)geometry->toDisplay(PdfPoint{1, 1});
                for (const auto& annotation : PdfAnnotation::readPage(document, p)) {
                    expectFinite(annotation.rect);
                    (void)annotation.value(document, "/Rect");
                }
            }
        });
        // Kept outside the step: if reading is refused, the list holds what was gathered until
        // then, perhaps nothing, and the write step carries on with that.
        std::vector<PdfWidgetValue> values;
        step("widgets", current, [&] {
            for (const auto& widget : PdfWidget::readAll(document)) {
                expectFinite(widget.annotation.rect);
                (void)choiceOptions(widget.options);
                (void)widget.inheritedValue(document, "/DA");
                // Buttons get a state name and the other fields a text that mixes accented Latin
                // and Japanese letters, so that writing also has to find fonts for more than plain
                // ASCII.
                values.push_back({widget.annotation.pageIndex, widget.annotation.index,
                                  widget.fieldType == PdfFieldType::button ? "Yes" : "Łódź 東京"});
            }
        });
        step("catalog", current, [&] {
            (void)PdfCatalog::value(document, {"AcroForm", "Fields"});
            (void)PdfCatalog::hasXfa(document);
            (void)PdfCatalog::needsAppearances(document);
            (void)PdfCatalog::permissionKeys(document);
            (void)PdfCatalog::hasEmbeddedFilesTree(document);
            (void)PdfCatalog::infoValue(document, "Title");
            (void)PdfCatalog::infoStrings(document);
            (void)PdfEmbeddedFile::readAll(document);
            (void)PdfOutlineItem::readAll(document);
        });
        step("text", current, [&] {
            // Damage may read differently through a copy of one page; it must only read.
            (void)PdfTextExtractor::pageText(document, 0);
            const PdfTextExtractor extractor(document);
            // Counts by the extractor's own pages, which for a damaged file need not be taken to
            // match the number the document gave.
            for (int p = 0; p < extractor.pageCount(); ++p) {
                (void)extractor.text(p);
                for (const auto& line : extractor.lines(p)) {
                    expectFinite(line.bounds);
                }
            }
        });
        step("content paths", current, [&] {
            for (int p = 0; p < pages; ++p) {
                (void)PdfContentPaths::read(document, p);
            }
        });
        step("rasterise", current, [&] {
            const PdfPageRasterizer rasterizer(document);
            const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
            EXPECT_GT(image.width, 0);
            // The buffer must hold full rows as the image describes them. The row length is taken
            // from the image and not from the width, so padded rows fit as well.
            EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.bytesPerRow) *
                                               static_cast<std::size_t>(image.height));
        });
        step("write", current, [&] {
            const auto results = PdfFieldWriter::writeValues(document, values);
            // There must be an answer for each value, including those that could not be written,
            // or callers could not match the results to their values.
            EXPECT_EQ(results.size(), values.size());
        });
        step("flatten", current, [&] {
            const std::vector<PdfOverlayText> overlay = {{0, "Über", {72, 72}, 12, 0.02}};
            const auto flat = PdfFlattening::flatten(document, overlay);
            // Giving nothing is allowed for a damaged file. A copy that is given, however, must
            // open without complaint and keep the number of pages.
            if (flat) {
                EXPECT_EQ(static_cast<int>(test::openStrict(*flat)->getAllPages().size()), pages);
            }
        });
        step("assemble pages", current, [&] {
            // Merging, inserting and the batch's merged PDF all copy pages this way.
            std::vector<int> all(static_cast<std::size_t>(pages));
            for (int p = 0; p < pages; ++p) {
                all[static_cast<std::size_t>(p)] = p;
            }
            // The document itself is both source and target of this step and the next insertion,
            // so copying from a document into itself is covered too.
            const std::vector<PdfPageAssembly::Part> parts = {{&document, all, "Bookmark"}};
            // A page that is no dictionary is not copied.
            const auto merged = PdfDocument::fromBytes(PdfPageAssembly::assemble(parts));
            EXPECT_LE(merged.pageCount(), pages);
            const auto inserted =
                PdfDocument::fromBytes(PdfPageAssembly::insertPages(document, document, all, 0));
            // All pages are put in before page 0. With two pages the result has between 2 and 4,
            // depending on how many of them could be copied.
            EXPECT_GE(inserted.pageCount(), pages);
            EXPECT_LE(inserted.pageCount(), 2 * pages);
        });
        step("serialise and copy", current, [&] {
            // Runs after the write step, so the saved file has to hold the new values and not just
            // what was read at the start.
            const auto reopened = PdfDocument::fromBytes(document.serialize());
            EXPECT_EQ(reopened.pageCount(), pages);
            // A save that reports success wrote what the document holds.
            const auto before = PdfWidget::readAll(document);
            const auto after = PdfWidget::readAll(reopened);
            // Stops here when the numbers differ, because the loop below uses one index for both
            // lists.
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].fieldName, before[i].fieldName);
                EXPECT_EQ(after[i].value, before[i].value);
            }
            EXPECT_EQ(document.copy().pageCount(), pages);
        });
    } catch (const std::exception& escaped) {
        // Recorded as a failure and not thrown on, so the remaining damaged files are still tried.
        ADD_FAILURE() << "exception escaped from " << current << ": " << escaped.what();
    }
}

TEST(PdfHostileInput, DamagedDocumentsGiveAnErrorOrASoundResult)
{
    struct Case {
        std::string name;
        std::string bytes;
    };
    const std::string form = formBuilder().build();
    // The same form without any edit, written compressed and with object streams, so that each
    // kind of damage meets both file layouts.
    const std::string packed = patched(
        form, [](QPDF&) {}, true);
    std::vector<Case> cases;
    for (const auto& [label, fixture] : {std::pair{"plain", form}, std::pair{"packed", packed}}) {
        // Seven cuts, the shortened end and twelve seeds make 20 files per layout and 40 in all.
        // The early cuts leave little more than the header, the late ones lose mainly the end of
        // the file.
        for (const double fraction : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
            cases.push_back({std::string(label) + " cut at " + std::to_string(fraction),
                             truncated(fixture, fraction)});
        }
        // Takes away only the closing lines, so the objects are whole but the way to the
        // cross-reference data is damaged.
        cases.push_back({std::string(label) + " without its last 8 bytes",
                         fixture.substr(0, fixture.size() - 8)});
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            // The amount of damage goes round with the seed: seeds 1, 2, 3 and 4 change up to 12,
            // 20, 28 and 4 bytes, and then it starts again.
            cases.push_back({std::string(label) + " garbled, seed " + std::to_string(seed),
                             garbled(fixture, seed, static_cast<int>(seed % 4) * 8 + 4)});
        }
    }

    cases.push_back({"page tree /Kids loop", patched(form, [](QPDF& pdf) {
                         auto root = pdf.getRoot().getKey("/Pages");
                         // The root becomes one of its own kids, so a walk down the tree comes
                         // back to where it began.
                         root.getKey("/Kids").appendItem(root);
                     })});
    // Deep enough to overflow the stack of a reader that recurses once per level.
    cases.push_back({"page tree nested 30,000 levels deep", deepPageTree(30'000)});
    // Few enough repeats to be opened, so this file goes on through all the later steps with one
    // page object standing for three pages.
    cases.push_back({"one page listed three times", repeatedPage(3)});
    // A 180 KB file that would open as 30,000 pages.
    cases.push_back({"one page listed 30,000 times", repeatedPage(30'000)});
    // 2,500 objects with 24 dictionaries each give the 60,000.
    cases.push_back({"page resources nested 60,000 containers deep", deepResources(2'500)});
    cases.push_back({"field tree nested 1,000 levels deep", deepFieldTree(1'000)});
    cases.push_back({"page /Parent loop without a media box", patched(form, [](QPDF& pdf) {
                         auto page = pdf.getAllPages().front();
                         // Without its own box the page has to look for an inherited one, and the
                         // parent set below leads straight back to the page.
                         page.removeKey("/MediaBox");
                         page.replaceKey("/Parent", page);
                     })});
    cases.push_back({"widget /Parent chain loops", patched(form, [](QPDF& pdf) {
                         auto kid = radioKid(pdf);
                         // A loop of two: the button leads to its group and the group back to the
                         // button. Any search for an inherited entry has to notice that.
                         kid.getKey("/Parent").replaceKey("/Parent", kid);
                     })});
    cases.push_back({"widget is its own parent", patched(form, [](QPDF& pdf) {
                         auto widget = firstWidget(pdf);
                         // The shortest loop there is: the first step up already arrives at the
                         // widget again.
                         widget.replaceKey("/Parent", widget);
                     })});
    cases.push_back({"field /Kids contains the field", patched(form, [](QPDF& pdf) {
                         auto group = radioKid(pdf).getKey("/Parent");
                         // The loop runs downwards here, so it meets code that walks from a field
                         // to its kids and not code that climbs from a widget.
                         group.getKey("/Kids").appendItem(group);
                     })});
    cases.push_back({"/V refers to itself", patched(form, [](QPDF& pdf) {
                         auto widget = firstWidget(pdf);
                         // The array has to be an indirect object to contain itself, since the
                         // file can then store a reference in the place of the inner one.
                         auto v = pdf.makeIndirectObject(QPDFObjectHandle::newArray());
                         v.appendItem(v);
                         widget.replaceKey("/V", v);
                     })});
    cases.push_back(
        {"form XObject that draws itself", patched(form, [](QPDF& pdf) {
             auto page = pdf.getAllPages().front();
             auto drawing = QPDFObjectHandle::newStream(&pdf, "/X0 Do 0 0 5 5 re f");
             drawing.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
             drawing.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
             drawing.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 9 9]"));
             auto xobjects = QPDFObjectHandle::newDictionary();
             xobjects.replaceKey("/X0", drawing);
             auto resources = QPDFObjectHandle::newDictionary();
             resources.replaceKey("/XObject", xobjects);
             // Closes the loop: the drawing's resources list the drawing itself under the name its
             // content draws.
             drawing.getDict().replaceKey("/Resources", resources);
             page.getKey("/Resources").replaceKey("/XObject", xobjects);
             // Appended to the page's own content, so the page draws the form in addition to its
             // text.
             page.addPageContents(QPDFObjectHandle::newStream(&pdf, "/X0 Do"), false);
             // Used as the widget's appearance as well, so that the flattening and not only the
             // page rendering meets the loop.
             firstWidget(pdf).getKey("/AP").replaceKey("/N", drawing);
         })});
    cases.push_back(
        {"appearance stream with an undecodable filter", patched(form, [](QPDF& pdf) {
             auto stream = firstWidget(pdf).getKey("/AP").getKey("/N");
             // The data is declared as Flate without being compressed, so the dictionary looks
             // right and the trouble only shows on decoding.
             stream.replaceStreamData("garbage", QPDFObjectHandle::newName("/FlateDecode"),
                                      QPDFObjectHandle::newNull());
             auto page = pdf.getAllPages().front();
             // The page content gets the same treatment, which brings the text, the content paths
             // and the rasteriser into this case.
             page.getKey("/Contents")
                 .replaceStreamData("not deflated", QPDFObjectHandle::newName("/FlateDecode"),
                                    QPDFObjectHandle::newNull());
         })});

    // A page with a label and whatever the case adds, so that there is some ordinary content
    // beside the odd entry.
    auto built = [](const std::function<void(B&)>& add) {
        B b;
        b.page();
        b.text(72, 740, "Label");
        add(b);
        return b.build();
    };
    // An ordinary text field that takes extra raw entries for its widget, so each case spells out
    // only the entry that is wrong.
    auto widget = [](std::string entries) {
        return B::FieldNode{.name = "f",
                            .entries = "/FT /Tx /V (x)",
                            .widget = B::Widget{.entries = std::move(entries)}};
    };
    // qpdf turns a token it cannot read into a null that throws where other nulls warn.
    cases.push_back({"widget entry qpdf cannot read",
                     withRawText(built([&](B& b) { b.field(widget("/AP (placeholder)")); }),
                                 "(placeholder)", "<\xC1 /N>")});
    // The two placeholders have different texts because each call replaces the first match only.
    // The field has no appearance and the form asks viewers to draw it, so the broken resources
    // entry lies in the way of drawing.
    cases.push_back(
        {"catalog entries qpdf cannot read",
         withRawText(withRawText(built([](B& b) {
                                     b.textField(
                                         {.name = "t", .value = "x", .hasAppearance = false});
                                     b.catalogEntries("/Names (placeholder one) /AcroForm << /DR "
                                                      "(placeholder two) /NeedAppearances true >>");
                                 }),
                                 "(placeholder one)", "<\xC1 /N>"),
                     "(placeholder two)", "<\xC1 /N>")});
    cases.push_back({"/Annots is a number", built([](B& b) { b.page({.extra = "/Annots 42"}); })});
    cases.push_back({"/Annots is a dictionary",
                     built([](B& b) { b.page({.extra = "/Annots << /Subtype /Widget >>"}); })});
    // A number, a string, a name, a nested array and null: one entry of each kind that a reader of
    // annotations has to pass over.
    cases.push_back({"/Annots holds no dictionaries",
                     built([](B& b) { b.page({.extra = "/Annots [1 (x) /W [[]] null]"}); })});
    cases.push_back(
        {"/Rect with strings", built([&](B& b) { b.field(widget("/Rect [(a) (b) (c) (d)]")); })});
    cases.push_back(
        {"/Rect with too few numbers", built([&](B& b) { b.field(widget("/Rect [1 2 3]")); })});
    // The far corner cannot be held as a number, yet each rectangle read from the file must come
    // out finite.
    cases.push_back({"/Rect beyond any double",
                     built([&](B& b) { b.field(widget("/Rect [0 0 " + hugeNumber() + " 20]")); })});
    // Without an appearance the check mark has to be drawn to the size of the widget, here a
    // billion points each way.
    cases.push_back(
        {"/Rect of a huge button", built([](B& b) {
             b.checkBox(
                 {.name = "c", .rect = {0, 0, 1e9, 1e9}, .checked = true, .hasAppearance = false});
         })});
    // The number does not fit into 64 bits, whose signed limit is about 9.2 times 10 to the power
    // of 18. A comb field divides its width by this length, so it must not be used for a loop or
    // an allocation unchecked.
    cases.push_back({"huge /MaxLen on a comb field",
                     withRawText(built([](B& b) {
                                     b.textField({.name = "t",
                                                  .value = "123",
                                                  .flags = B::comb,
                                                  .extra = "/MaxLen (placeholder for a number)"});
                                 }),
                                 "(placeholder for a number)", "99999999999999999999")});
    // The same field with a real number, which takes another way through number reading than the
    // oversized integer before.
    cases.push_back({"/MaxLen beyond any double", built([](B& b) {
                         b.textField({.name = "t",
                                      .value = "123",
                                      .flags = B::comb,
                                      .extra = "/MaxLen " + hugeNumber()});
                     })});
    // An option is normally a text or a pair of export value and label. Here the pairs hold
    // arrays, a text is buried eight arrays deep inside its entry, and an empty array, a number
    // and a name stand in for options.
    cases.push_back({"/Opt nested arrays", built([](B& b) {
                         b.choiceField({.name = "c",
                                        .rawOpt = "[[[(a) (b)]] [[(c)] [(d)]] [(e) [(f) (g)]]"
                                                  " [[[[[[[[(deep)]]]]]]]] [] 7 /N]",
                                        .value = "a"});
                     })});
    // The placeholder has 4,002 bytes with its brackets. The 2,000 opening and 2,000 closing
    // brackets take 4,000 of them, and two spaces fill the rest.
    cases.push_back({"/Opt nested past any limit",
                     withRawText(built([](B& b) {
                                     b.choiceField({.name = "c",
                                                    .rawOpt = "(" + std::string(4000, 'x') + ")",
                                                    .value = "a"});
                                 }),
                                 "(" + std::string(4000, 'x') + ")",
                                 std::string(2000, '[') + std::string(2000, ']'))});
    // The list has two options, so neither a selected index of -5 nor one of 1,000,000 exists, and
    // the first visible line is beyond what 32 bits hold.
    cases.push_back({"list box /TI and /I out of range", built([](B& b) {
                         b.choiceField({.name = "c",
                                        .isCombo = false,
                                        .options = {{{}, "a"}, {{}, "b"}},
                                        .value = "b",
                                        .extra = "/TI 99999999999 /I [-5 1000000]"});
                     })});
    // The first field has a wrong type in nearly each entry, including the field type itself. The
    // second is a proper button in the state /Yes, so the reader goes on to look for that state in
    // an appearance that is only a number.
    cases.push_back({"wrong types everywhere in a widget", built([&](B& b) {
                         b.field(
                             {.name = "f",
                              .entries = "/FT (Tx) /Ff (x) /V 12 /DA 5 /Q /Left /TU 7",
                              .widget = B::Widget{.entries = "/F (x) /AS 3 /AP 4 /MK 5 /BS 6"}});
                         b.field({.name = "g",
                                  .entries = "/FT /Btn /Ff 1000.5 /V [/Yes]",
                                  .widget = B::Widget{.rect = {72, 600, 90, 618},
                                                      .entries = "/AP << /N 7 /D [1] >> /AS /Yes"
                                                                 " /MK << /BC (x) /R 45 >>"}});
                     })});
    // The second piece opens a string that never ends, so the rest of the content becomes part of
    // it.
    cases.push_back({"content stream with an unbalanced )", built([](B& b) {
                         b.content("10 10 m 20 20 l S ) 30 30 m 40 40 l S");
                         b.content("BT /F1 12 Tf 72 600 Td (unterminated Tj ET");
                     })});
    // Five Q against three q would empty the stack of graphics states. The matrix with zeros
    // cannot be inverted, and the inline image claims 99,999 by 99,999 pixels with a single byte
    // of data.
    cases.push_back({"content stream of wrong operands", built([](B& b) {
                         b.content("q q q Q Q Q Q Q /F1 Tf (x) (y) re ] >> } cm 1 0 0 0 0 0 cm "
                                   "BT /F1 1e9 Tf (x) Tj ET BI /W 99999 /H 99999 ID x EI");
                     })});
    cases.push_back({"/Contents of wrong types",
                     built([](B& b) { b.page({.extra = "/Contents [1 (x) << >>]"}); })});
    // The damaged page comes first, so that it is the one rasterised.
    auto onFirstPage = [](B::PageOptions page) {
        // Does not use the helper above, since that one begins with an ordinary page, which would
        // then be page 0.
        B b;
        b.page(std::move(page));
        b.text(72, 740, "Label");
        b.textField({.name = "f", .value = "x"});
        return b.build();
    };
    // At one pixel per point this page would take 10 to the power of 14 pixels, so the size has to
    // be limited before memory is asked for.
    cases.push_back({"huge media box", onFirstPage({.mediaBox = B::Rect{0, 0, 1e7, 1e7}})});
    // The area is zero, so a limit on the area alone would let the enormous width through.
    cases.push_back(
        {"media box a billion points wide and none high",
         onFirstPage({.mediaBox = std::nullopt, .extra = "/MediaBox [0 0 1000000000 0]"})});
    cases.push_back(
        {"media box of strings",
         onFirstPage({.extra = "/MediaBox [(a) 0 1 1] /Rotate 1000000000000000000000000000.0"})});
    // poppler's rasteriser cuts dashed paths into pieces with no limit.
    cases.push_back({"dashed rectangle thousands of millions of points tall",
                     pageDrawing("[4 4] 0 d 0.5 0.5 150 3457499695 re S")});
    // The page content is empty here. The dashes come from the border that is drawn for an
    // annotation without an appearance, so looking at the content stream alone does not reveal
    // them.
    cases.push_back({"dashed border of a huge square without an appearance",
                     pageDrawing("", "<< >>",
                                 "[<< /Type /Annot /Subtype /Square /Rect [0 0 150 3457499695]"
                                 " /BS << /S /D /D [4 4] >> >>]")});
    // qpdf's writer takes the key length from /Length, which AES-128 may leave out.
    const std::string aes128 =
        formBuilder().encryptOwnerOnly("owner", true).encryptionRevision(4).build();
    // The shorter text is padded with spaces, so the entry disappears and the offsets stay right.
    // The helper works on its own copy, and the next case starts from the same file.
    cases.push_back({"AES-128 without a key length",
                     withRawText(aes128, "/Filter /Standard /Length 128", "/Filter /Standard")});
    cases.push_back(
        {"AES-128 with a 40-bit key length",
         withRawText(aes128, "/Filter /Standard /Length 128", "/Filter /Standard /Length 40")});
    // qpdf's copy of a page tree node is an empty handle that crashes the copier's destructor.
    auto pageWithFont = [](const std::string& font, std::vector<std::string> more) {
        // The further objects are numbered from 5, as the font references passed in expect.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
            " /Resources << /Font << /F1 " +
                font + " >> >> >>",
            "<< /Length 25 >>\nstream\nBT /F1 12 Tf (x) Tj ET\nendstream"};
        objects.insert(objects.end(), more.begin(), more.end());
        return test::handWrittenPdf(objects);
    };
    // Object 2 is the root of the page tree, so copying the page with its resources would lead
    // back to the tree that holds it.
    cases.push_back({"page tree node as a font", pageWithFont("2 0 R", {})});
    // Objects 5 and 6 form a small tree of their own that the catalog does not know, so comparing
    // with the document's own pages is not enough to recognise them.
    cases.push_back({"page of another page tree as a font",
                     pageWithFont("5 0 R", {"<< /Type /Page /Parent 6 0 R /MediaBox [0 0 9 9] >>",
                                            "<< /Type /Pages /Count 1 /Kids [5 0 R] >>"})});
    cases.push_back({"node of another page tree as a font",
                     pageWithFont("6 0 R", {"<< /Type /Page /Parent 6 0 R /MediaBox [0 0 9 9] >>",
                                            "<< /Type /Pages /Count 1 /Kids [5 0 R] >>"})});
    // Replaces whole catalog entries by a number, a string and an array where dictionaries are
    // expected, beside a widget that is still on the page.
    cases.push_back({"form dictionary of wrong types", built([](B& b) {
                         b.textField({.name = "t"});
                         b.catalogEntries("/AcroForm 5 /Names 7 /Outlines (x) /Perms [1]");
                     })});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Catches what escapes and records it, so one bad file does not hide the results of those
        // after it.
        readEverything(c.bytes);
    }
}

// poppler cuts a dashed path into its dashes inside one operator, with no limit: ordinary dashes
// are drawn whole, endless ones end within the page's worker, cut short or not drawn. Each waits
// out the worker's deadline: disabled among the discovered tests and run on its own (label "long").
TEST(PdfHostileInput, DISABLED_PagesOfEndlessDashesEndWithinTheirWorker)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        // False means that the page may come out partly drawn or be refused; true demands a whole
        // image.
        bool drawn;
    };
    std::string ordinary = "[2 2] 0 d";
    // Fifty lines from y 0 to 196, each 180 points long. With 4 points for a dash and its gap that
    // makes 45 dashes a line and 2,250 in all, which must not be mistaken for endless.
    for (int i = 0; i < 50; ++i) {
        ordinary += " 10 " + std::to_string(4 * i) + " m 190 " + std::to_string(4 * i) + " l S";
    }
    // Shared by many cases, so that they differ only in how, or whether, a dash pattern is in
    // force when the path is drawn.
    const std::string tall = "0.5 0.5 150 3457499695 re S";
    const std::string dashedGs = "<< /ExtGState << /G << /D [[4 4] 0] >> >> >>";
    const std::string formX = "<< /XObject << /X 5 0 R >> >>";
    // Several cases separate the size on the page from the number of dashes. Squeezed by 0.00001,
    // a side of 345,749,969 points is only about 3,457 high, yet holds some 43 million dashes of 8
    // points. The form drawn 200 times, in contrast, has 1,000 dashes a time, 200,000 in all, and
    // must be drawn whole.
    const std::vector<Case> cases = {
        {"ordinary dashed lines", pageDrawing(ordinary), true},
        {"tall rectangle drawn solid", pageDrawing(tall), true},
        {"tall rectangle dashed with zeros", pageDrawing("[0 0] 0 d " + tall), true},
        {"tall rectangle dashed", pageDrawing("[4 4] 0 d " + tall), false},
        {"dash from a graphics state", pageDrawing("/G gs " + tall, dashedGs), false},
        {"dash ended by Q", pageDrawing("q [4 4] 0 d Q " + tall), true},
        // Splash dashes in user space: a page-sized path can hold endless dashes.
        {"dash squeezed by the matrix",
         pageDrawing("1 0 0 0.00001 0 0 cm [4 4] 0 d 10 10 150 345749969 re S"), false},
        {"dash of tiny entries", pageDrawing("[0.000001] 0 d 0 0 m 200 200 l S"), false},
        {"dashed curve",
         pageDrawing("[1] 0 d 0 0 m 0 1000000000 1000000000 1000000000 1000000000 0 c S"), false},
        {"form drawn a few times",
         pageDrawing(drawnTimes(5), formX, "[]", {formXObject("[1 1] 0 d 0 0 m 0 2000 l S")}),
         true},
        {"form drawn many times",
         pageDrawing(drawnTimes(200), formX, "[]", {formXObject("[1 1] 0 d 0 0 m 0 2000 l S")}),
         true},
        {"dash inherited by a form",
         pageDrawing("[4 4] 0 d /X Do", formX, "[]", {formXObject(tall)}), false},
        {"appearance stream",
         pageDrawing("", "<< >>",
                     "[<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /AP << /N 5 0 R >> >>]",
                     {formXObject("[4 4] 0 d " + tall)}),
         false},
        {"dashed border of a huge square",
         pageDrawing("", "<< >>",
                     "[<< /Type /Annot /Subtype /Square /Rect [0 0 150 3457499695]"
                     " /BS << /S /D /D [4 4] >> >>]"),
         false},
        {"dashed border of an ordinary square",
         pageDrawing("", "<< >>",
                     "[<< /Type /Annot /Subtype /Square /Rect [10 10 190 190] /BS << /S /D >> >>]"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.bytes);
        const PdfPageRasterizer rasterizer(document);
        try {
            const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
            // An image that was cut short is accepted only where the case expects no complete
            // drawing.
            EXPECT_TRUE(image.isWhole || !c.drawn);
            // The page is 200 points wide and drawn at scale 1; an image cut short must still have
            // the full size.
            EXPECT_EQ(image.width, 200);
        } catch (const Error& error) {
            // A refusal is right only for the endless cases, and it has to be the rendering error
            // with its sentence, not a sign of a damaged document.
            EXPECT_FALSE(c.drawn);
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::cannotRender));
            EXPECT_EQ(error.sentence(), "The PDF page could not be drawn.");
        }
    }
}

TEST(PdfHostileInput, EntriesQpdfCannotReadCountAsMissing)
{
    B b;
    b.page();
    b.textField(
        {.name = "t", .value = "x", .hasAppearance = false, .extra = "/AP (placeholder 1)"});
    b.catalogEntries("/Names (placeholder 2) /AcroForm << /DR (placeholder 3) >>");
    std::string bytes = b.build();
    // Each of the three entries is read by another part of the layer: the widget's appearance, the
    // catalog's names and the form's default resources.
    for (const char* placeholder : {"(placeholder 1)", "(placeholder 2)", "(placeholder 3)"}) {
        bytes = withRawText(bytes, placeholder, "<\xC1 /N>");
    }
    auto document = PdfDocument::fromBytes(bytes);

    const auto annotations = PdfAnnotation::readPage(document, 0);
    ASSERT_EQ(annotations.size(), 1U);
    // The widget does have an /AP entry, but one that cannot be read, so it must be reported like
    // a widget without an appearance.
    EXPECT_EQ(annotations[0].hasAppearanceStream, false);
    const auto widgets = PdfWidget::readAll(document);
    ASSERT_EQ(widgets.size(), 1U);
    EXPECT_EQ(widgets[0].fieldName, "t");
    EXPECT_TRUE(PdfEmbeddedFile::readAll(document).empty());

    // Writing has to do without the form's default resources, and the value must still reach the
    // flattened page below.
    EXPECT_EQ(PdfFieldWriter::writeValue(document, {0, 0, "Zoë"}), PdfFieldWriteResult::written);
    const auto flat = PdfFlattening::flatten(document);
    ASSERT_TRUE(flat.has_value());
    EXPECT_NE(test::pageText(*flat, 0).find("Zoë"), std::string::npos);
}

TEST(PdfHostileInput, PageTreesDeeperThanAThousandLevelsAreRefused)
{
    // The two files lie on either side of the limit: 999 nodes above the page open as usual, 1,001
    // are refused as damaged.
    EXPECT_EQ(PdfDocument::fromBytes(deepPageTree(999)).pageCount(), 1);
    try {
        PdfDocument::fromBytes(deepPageTree(1001));
        // Reached only if opening did not throw, which would mean that the limit is gone.
        ADD_FAILURE() << "opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::damaged));
    }
}

TEST(PdfHostileInput, PagesListedThousandsOfTimesAreRefused)
{
    // A page listed a few times shows a few times, as in other readers; each repeat costs one
    // plus its annotations, up to 10,000 in all.
    struct Case {
        std::size_t listings;
        bool withField;
        // Empty when the file must be refused.
        std::optional<int> pages;
    };
    // The first listing is free. With one annotation each repeat costs 2, so 5,001 listings cost
    // 5,000 x 2 = 10,000 and just fit, while 5,002 cost 10,002 and do not. A blank page costs 1
    // per repeat, so 9,000 listings come to 8,999.
    const std::vector<Case> cases = {{3, true, 3},
                                     {5001, true, 5001},
                                     {5002, true, {}},
                                     {30'000, true, {}},
                                     {9000, false, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listings);
        try {
            // A number never equals an empty optional, so a file that opens although it should be
            // refused fails here.
            EXPECT_EQ(PdfDocument::fromBytes(repeatedPage(c.listings, c.withField)).pageCount(),
                      c.pages);
        } catch (const Error& error) {
            EXPECT_FALSE(c.pages.has_value());
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::damaged));
        }
    }
}

TEST(PdfHostileInput, PageTextLeavesOutPagesNamedAsResources)
{
    // The page copied alone must not take the page tree or another page with it.
    const auto document = PdfDocument::fromBytes(test::handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 2 /Kids [3 0 R 5 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
         " /Resources << /Font << /F1 2 0 R /F2 5 0 R /F3 6 0 R >> /XObject << /X 2 0 R >> >> >>",
         "<< /Length 36 >>\nstream\nBT /F3 12 Tf 72 700 Td (First) Tj ET\nendstream",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    // Two of the three fonts and the XObject name the page tree or the second page; only /F3 is a
    // real font. Leaving the others out must not cost the text drawn with it.
    EXPECT_NE(PdfTextExtractor::pageText(document, 0).find("First"), std::string::npos);
}

TEST(PdfHostileInput, FormsNestedTooDeepReachPopplerWithoutTheirFieldTree)
{
    // poppler walks field trees recursively and slows down with the cube of their depth.
    struct Case {
        std::string_view name;
        std::string bytes;
        bool keepsForm;
    };
    // The depths of 60 and 200 lie on either side of the limit, so the test shows both that
    // ordinary forms are passed on and that very deep ones are not.
    const std::vector<Case> cases = {
        {"shallow", deepFieldTree(3), true},
        {"as deep as the layer reads", deepFieldTree(60), true},
        {"deeper", deepFieldTree(200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.bytes);
        // The bytes made for poppler are opened again with this layer, which shows what poppler
        // would find without asking poppler itself.
        const auto loaded = pdf::detail::copyForPoppler(document, false);
        const auto seenByPoppler = PdfDocument::fromBytes(loaded->bytes);
        EXPECT_EQ(PdfCatalog::value(seenByPoppler, {"AcroForm"}).isNone(), !c.keepsForm);
        // The widget stays on the page in both cases, so its appearance can still be drawn when
        // the form is taken out.
        const auto widgets = PdfAnnotation::readPage(seenByPoppler, 0);
        ASSERT_EQ(widgets.size(), 1U);
        // Removing the form from the catalog would not be enough: the widget's own /Parent leads
        // into the same chain and has to go with it.
        EXPECT_EQ(widgets[0].value(seenByPoppler, "/Parent").isNone(), !c.keepsForm);
        // The document itself keeps its form.
        EXPECT_FALSE(PdfCatalog::value(document, {"AcroForm"}).isNone());
    }
}

} // namespace
} // namespace orvane
