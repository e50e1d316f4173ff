/*
 * Builds PDF forms as lists of object bodies in which an object's number is its place in the list,
 * counted from 1. The functions that make long lists of kids, fields or pages reserve the low
 * places for the catalog, page tree or page, append the repeated objects while they collect
 * references to them, and fill the reserved places once those lists are complete. The finished
 * list goes to handWrittenPdf, or to handWrittenPdfWithObjectStream with the numbers to store in
 * an object stream. Several references are written as fixed numbers, so inserting an object early
 * in a list means renumbering the text that names the later ones.
 */
#include "support/HostileFormPages.h"

#include "support/HandWrittenPdf.h"

#include <set>
#include <vector>

namespace orvane::test {

namespace {

// A page whose widgets, in a grid, are the kids of one text field (object 4) with the title
// `title`; `extra` objects come between the field and the widgets.
std::vector<std::string> widgetKidsOf(const std::string& title, std::size_t widgets,
                                      const std::vector<std::string>& extra)
{
    // The page and the field stay empty here because both list the widgets, whose numbers are
    // known only after the loop. Their places must exist already, so that the extra objects start
    // at 5.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>", "", ""};
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string kids;
    for (std::size_t i = 0; i < widgets; ++i) {
        // The number is taken before the widget is appended, so size plus one is the widget's own:
        // with no extra objects the first widget is 5.
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        // Boxes of 10 points stand 11 apart, 50 to a row. Widget 51 lands in column 1 of row 1, at
        // (31, 31).
        const std::size_t x = 20 + (i % 50) * 11;
        // Rows wrap after 70, which keeps the highest box at 779 to 789, under the page's 792
        // points. Widget 3,500 is back on top of widget 0.
        const std::size_t y = 20 + (i / 50) % 70 * 11;
        objects.push_back("<< /Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [" +
                          std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(x + 10) + " " + std::to_string(y + 10) + "] >>");
    }
    // The same list serves as the page's /Annots and the field's /Kids, so both name the same
    // widgets in the same order.
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + kids + "] >>";
    objects[3] = "<< /FT /Tx /T " + title + " /Kids [" + kids + "] >>";
    return objects;
}

} // namespace

std::string longNameSharedByWidgets(std::size_t nameBytes, std::size_t widgets)
{
    // The name is the one extra object and so gets number 5, which the field's /T refers to. A run
    // of one letter needs no escaping inside the parentheses.
    const auto objects = widgetKidsOf("5 0 R", widgets, {"(" + std::string(nameBytes, 'n') + ")"});
    // The field, its name and its widgets, stored in an object stream.
    std::set<std::size_t> stored;
    // Object numbers count from 1, so the last one equals the size and the loop must include it.
    // The catalog, page tree and page stay outside the stream.
    for (std::size_t number = 4; number <= objects.size(); ++number) {
        stored.insert(number);
    }
    return handWrittenPdfWithObjectStream(objects, stored, true);
}

std::string widgetKidsOfOneParent(std::size_t widgets)
{
    return handWrittenPdf(widgetKidsOf("(p)", widgets, {}));
}

std::string fieldsOverPages(std::size_t fields, std::size_t pages, const std::string& entry)
{
    // Object 3 is one empty content stream that all pages share, so the pages start at 4.
    std::vector<std::string> objects = {"", "", streamObject("", "")};
    std::string fieldList;
    std::string pageList;
    for (std::size_t i = 0; i < pages; ++i) {
        pageList += std::to_string(objects.size() + 1) + " 0 R ";
        // The pages take the numbers from 4 to 3 + pages, so the first field is 4 + pages: with 3
        // pages they are 4 to 6 and the field is 7. This needs at least one field.
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R" +
            std::string(i == 0 ? " /Annots [" + std::to_string(4 + pages) + " 0 R]" : "") + " >>");
    }
    // The form lists all these fields, but a page lists just the first. The text of `entry` goes
    // into the dictionary unchanged, so it must be whole key and value pairs, or empty.
    for (std::size_t i = 0; i < fields; ++i) {
        fieldList += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) +
                          ") /Rect [72 700 272 720] " + entry + " >>");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fieldList + "] >> >>";
    objects[1] = "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + pageList + "] >>";
    return handWrittenPdf(objects);
}

std::string annotationsOnOnePage(std::size_t count, bool asFields)
{
    std::vector<std::string> objects = {"", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>", ""};
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += std::to_string(objects.size() + 1) + " 0 R ";
        // The same grid as in widgetKidsOf, worked out from left to right: annotation 123 is in
        // column 23 of row 2, so its box goes from (273, 42) to (283, 52).
        const std::string rect = "/Rect [" + std::to_string(20 + i % 50 * 11) + " " +
                                 std::to_string(20 + i / 50 % 70 * 11) + " " +
                                 std::to_string(30 + i % 50 * 11) + " " +
                                 std::to_string(30 + i / 50 % 70 * 11) + "]";
        objects.push_back(asFields ? "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" +
                                         std::to_string(i) + ") " + rect + " >>"
                                   : "<< /Type /Annot /Subtype /Square " + rect + " >>");
    }
    // Squares get no /AcroForm at all; they are reached through the page's /Annots alone.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R" +
                 (asFields ? " /AcroForm << /Fields [" + list + "] >>" : std::string()) + " >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + list + "] >>";
    return handWrittenPdf(objects);
}

std::string deepResources(std::size_t objects)
{
    // The content opens marked content with the property /P0, so a reader that resolves the name
    // starts at object 5, the head of the chain.
    std::vector<std::string> file = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Properties << /P0 5 0 R >> >> >>",
        streamObject("", "/OC /P0 BDC 0 0 10 10 re f EMC")};
    std::set<std::size_t> stored;
    for (std::size_t i = 0; i < objects; ++i) {
        std::string open;
        std::string close;
        for (int level = 0; level < 24; ++level) {
            open += "<< /A ";
            close += " >>";
        }
        // The size is read before the append, so this object is size + 1 and the one after it size
        // + 2: the first is object 5 and names 6. The last holds null, which ends the chain.
        const std::size_t next = file.size() + 2;
        file.push_back(open + (i + 1 < objects ? std::to_string(next) + " 0 R" : "null") + close);
        // After the append the size is this object's own number, so the insert has to follow the
        // push_back.
        stored.insert(file.size());
    }
    return handWrittenPdfWithObjectStream(file, stored, true);
}

std::string kidListedOverAndOver(std::size_t times, std::size_t fieldTimes,
                                 std::size_t annotationTimes)
{
    // Each item brings its own trailing space, which keeps neighbouring references apart. A count
    // of 0 gives an empty list.
    const auto listed = [](const std::string& item, std::size_t count) {
        std::string list;
        list.reserve(item.size() * count);
        for (std::size_t i = 0; i < count; ++i) {
            list += item;
        }
        return list;
    };
    // The three long lists sit in objects 1, 3 and 4, which compress well inside the stream.
    // Object 2, the page tree, stays plain.
    return handWrittenPdfWithObjectStream(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + listed("4 0 R ", fieldTimes) +
             "] >> >>",
         "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
             listed("5 0 R ", annotationTimes) + "] >>",
         "<< /FT /Tx /T (p) /Kids [" + listed("5 0 R ", times) + "] >>",
         "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /V (Jane) /Rect [72 700 272 720]"
         " /P 3 0 R >>"},
        {1, 3, 4, 5}, true);
}

std::string pageWithProperty(const std::string& property, const std::vector<std::string>& more,
                             bool moreInObjectStream)
{
    // Five fixed objects come first, so a `property` of "6 0 R" leads to the first of `more`.
    std::vector<std::string> file = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R]"
        " /Resources << /Properties << /P0 " +
            property + " >> >> >>",
        streamObject("", "/OC /P0 BDC 0 0 10 10 re f EMC"),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane) /Rect [72 700 272 720]"
        " /P 3 0 R >>"};
    std::set<std::size_t> stored;
    for (std::size_t number = 6; number < 6 + more.size(); ++number) {
        stored.insert(number);
    }
    file.insert(file.end(), more.begin(), more.end());
    return moreInObjectStream ? handWrittenPdfWithObjectStream(file, stored, true)
                              : handWrittenPdf(file);
}

std::string fieldsSharingObjects(std::size_t fields, const std::string& entries,
                                 const std::vector<std::string>& shared)
{
    std::vector<std::string> objects = {"", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>", ""};
    objects.insert(objects.end(), shared.begin(), shared.end());
    std::set<std::size_t> stored;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        // PDF does not allow a stream inside an object stream, so these bodies stay plain. The
        // test is by text: a body that has the keyword alone on a line counts as a stream.
        if (shared[i].find("\nstream\n") == std::string::npos) {
            stored.insert(4 + i);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < fields; ++i) {
        list += std::to_string(objects.size() + 1) + " 0 R ";
        const std::size_t x = 20 + i % 50 * 11;
        const std::size_t y = 20 + i / 50 % 70 * 11;
        objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) +
                          ") /P 3 0 R /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(x + 10) + " " + std::to_string(y + 10) + "] " + entries +
                          " >>");
    }
    // The default resources define /Helv, the font name that longDefaultAppearance writes, so a
    // shared /DA finds its font.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + list +
                 "] /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
                 " >> >> >> >> >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + list + "] >>";
    return stored.empty() ? handWrittenPdf(objects)
                          : handWrittenPdfWithObjectStream(objects, stored, true);
}

std::string longDefaultAppearance(std::size_t bytes)
{
    std::string da = "/Helv 10 Tf";
    da.reserve(bytes + 4);
    // The start is 11 bytes and each round adds 4, so the result stops up to 3 bytes short: for 20
    // bytes it grows to 15, then 19. Below 15 the start is returned as it is.
    while (da.size() + 4 <= bytes) {
        da += " 0 g";
    }
    return da;
}

} // namespace orvane::test
