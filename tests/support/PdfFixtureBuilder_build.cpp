/*
 * Turns the recorded builder calls into one PDF in memory with qpdf and returns its bytes, or
 * saves them to a path. Pages are made first, because images, widgets and outline destinations
 * look up their page by index in the list the page loop fills. Field trees and outline trees are
 * then built by recursion, and the finished parts are hung on the catalog or the trailer. The
 * writer runs last, since it serialises the object graph as it stands at that moment. Helper
 * methods receive qpdf object handles, which refer to shared objects, so a change made through one
 * handle is seen through the others.
 */
#include "support/PdfFixtureBuilder.h"

#include "support/PdfFixtureSyntax.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

namespace orvane::test {

namespace {

using Rect = PdfFixtureBuilder::Rect;
using pdfFixture::height;
using pdfFixture::number;
using pdfFixture::pdfString;
using pdfFixture::width;

std::string rectArray(const Rect& r)
{
    return "[" + number(r.llx) + " " + number(r.lly) + " " + number(r.urx) + " " + number(r.ury) +
           "]";
}

// Rows of dark bars on a light gradient, so that the bitmap has structure a raster test can see.
std::string grayBitmap(int w, int h)
{
    // Both factors are widened before the multiplication, so a large bitmap does not overflow int.
    std::string data(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Bars are 8 rows high and repeat every 24 rows; each is cut by a 24-pixel gap every
            // 120 columns. Row 10 gives 10 / 8 = 1, so it lies in a bar, but x = 100 gives 100 /
            // 24 = 4, which falls in the gap and shows the gradient.
            const bool bar = (y / 8) % 3 == 1 && (x / 24) % 5 != 4;
            // The gradient stays between 200 and 254, so it fits a byte and never comes near the
            // bar value 30. For w = 300 the last column gives 200 + 299 * 55 / 300 = 254.
            const int gradient = 200 + (x * 55) / std::max(1, w);
            // Row by row, one byte per pixel and no padding, which is the layout of an 8-bit
            // /DeviceGray image.
            data[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                 static_cast<std::size_t>(x)] = static_cast<char>(bar ? 30 : gradient);
        }
    }
    return data;
}

// Compresses through a qpdf pipeline: flate writes into sink, and sink appends to out. The
// declaration order matters, as each stage holds a pointer or reference to the one before it.
std::string deflated(const std::string& data)
{
    std::string out;
    Pl_String sink("deflated", nullptr, out);
    Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Flushes what the compressor still holds; without it the data in out would be cut short.
    flate.finish();
    return out;
}

// The document under construction plus the objects its parts share. The pages list must be
// complete before makeNode or destination is called, and pdf must outlive every handle kept here.
struct BuildContext {
    QPDF& pdf;
    std::vector<QPDFObjectHandle> pages;
    QPDFObjectHandle helv;
    QPDFObjectHandle zadb;

    // Makes a form XObject whose box starts at the origin and has the widget's size, so the
    // content is drawn in the widget's own coordinates. The rectangle 72, 700, 272, 720 gives
    // /BBox [0 0 200 20].
    QPDFObjectHandle appearanceStream(const std::string& content, const Rect& rect)
    {
        auto stream = QPDFObjectHandle::newStream(&pdf, content);
        auto dict = stream.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 " + number(width(rect)) + " " +
                                                         number(height(rect)) + "]"));
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/Helv", helv);
        fonts.replaceKey("/ZaDb", zadb);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        dict.replaceKey("/Resources", resources);
        return stream;
    }

    // Adds raw entries to a dictionary; a key that is already there is replaced, so the point at
    // which this is called decides who wins. The target is passed by value, but the handle still
    // refers to the caller's dictionary. Malformed entries make the parse throw.
    static void merge(QPDFObjectHandle target, const std::string& entries)
    {
        if (entries.empty()) {
            return;
        }
        auto extra = QPDFObjectHandle::parse("<< " + entries + " >>");
        for (const auto& key : extra.getKeys()) {
            target.replaceKey(key, extra.getKey(key));
        }
    }

    // Builds one field dictionary and, by recursion, the tree below it. Later steps override
    // earlier ones: the node's raw entries, then the name, parent and widget keys, then the
    // widget's raw entries, then the generated /AP and /Kids.
    QPDFObjectHandle makeNode(const PdfFixtureBuilder::FieldNode& node,
                              std::optional<QPDFObjectHandle> parent)
    {
        // Indirect from the start, because the kids' /Parent and the page's /Annots both have to
        // refer to this same object.
        auto dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        merge(dict, node.entries);
        if (node.name) {
            dict.replaceKey("/T", QPDFObjectHandle::newUnicodeString(*node.name));
        }
        if (parent) {
            dict.replaceKey("/Parent", *parent);
        }
        if (node.widget) {
            const auto& widget = *node.widget;
            // A widget that arrives here without a page goes to the first one; the current page is
            // not known at this point.
            const std::size_t pageIndex = widget.page.value_or(0);
            // Also catches a widget in a document without pages, where even index 0 is out of
            // range.
            if (pageIndex >= pages.size()) {
                throw std::out_of_range("widget on a page that does not exist");
            }
            auto page = pages[pageIndex];
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
            dict.replaceKey("/Rect", QPDFObjectHandle::parse(rectArray(widget.rect)));
            dict.replaceKey("/P", page);
            dict.replaceKey("/F", QPDFObjectHandle::newInteger(widget.annotationFlags));
            // Merged after the generated keys, so a test can override them, for example with "/F
            // 2". The appearance's /BBox still follows widget.rect, even when the entries replace
            // /Rect.
            merge(dict, widget.entries);
            if (!widget.appearances.empty()) {
                auto normal = QPDFObjectHandle::newDictionary();
                for (const auto& appearance : widget.appearances) {
                    auto stream = appearanceStream(appearance.content, widget.rect);
                    // The keys are taken out again afterwards, so an incomplete appearance still
                    // has its /BBox and /Resources.
                    if (!appearance.isComplete) {
                        stream.getDict().removeKey("/Type");
                        stream.getDict().removeKey("/Subtype");
                    }
                    // Among several states an empty one is the empty name (OpenOffice's "/").
                    if (appearance.state.empty() && widget.appearances.size() == 1) {
                        // Makes /N the stream itself instead of a dictionary of states.
                        normal = stream;
                        break;
                    }
                    normal.replaceKey("/" + appearance.state, stream);
                }
                auto ap = QPDFObjectHandle::newDictionary();
                ap.replaceKey("/N", normal);
                dict.replaceKey("/AP", ap);
            }
            // The array is created with the page's first widget. An array that came in through the
            // page's extra entries is kept and appended to.
            auto annots = page.getKey("/Annots");
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annots);
            }
            // Appended before the kids are visited, so a node's own widget comes ahead of its
            // kids' widgets in /Annots.
            annots.appendItem(dict);
        }
        if (!node.kids.empty()) {
            auto kids = QPDFObjectHandle::newArray();
            for (const auto& kid : node.kids) {
                kids.appendItem(makeNode(kid, dict));
            }
            dict.replaceKey("/Kids", kids);
        }
        return dict;
    }

    // Builds an explicit destination. The three nulls after /XYZ stand for left, top and zoom, and
    // tell a viewer to leave its current values unchanged.
    QPDFObjectHandle destination(std::size_t page) const
    {
        if (page >= pages.size()) {
            throw std::out_of_range("outline item for a page that does not exist");
        }
        auto dest = QPDFObjectHandle::newArray();
        dest.appendItem(pages[page]);
        dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
        dest.appendItem(QPDFObjectHandle::newNull());
        dest.appendItem(QPDFObjectHandle::newNull());
        dest.appendItem(QPDFObjectHandle::newNull());
        return dest;
    }

    // Links items under a parent and returns how many items are below it.
    int makeOutlineLevel(const std::vector<PdfFixtureBuilder::OutlineItem>& items,
                         QPDFObjectHandle parent)
    {
        std::vector<QPDFObjectHandle> made;
        int count = 0;
        for (const auto& item : items) {
            auto dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            dict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(item.title));
            dict.replaceKey("/Parent", parent);
            if (item.page) {
                dict.replaceKey("/Dest", destination(*item.page));
            }
            // Siblings are linked both ways as they are made, so the first item has no /Prev and
            // the last has no /Next.
            if (!made.empty()) {
                dict.replaceKey("/Prev", made.back());
                made.back().replaceKey("/Next", dict);
            }
            // The item itself counts as one, plus everything under it. For A with kids A1 and A2,
            // followed by B, the count goes to 1 + 2 = 3 and then to 4.
            const int below = makeOutlineLevel(item.kids, dict);
            count += 1 + below;
            made.push_back(dict);
        }
        // An item without kids gets none of these keys. The count is written as a positive number,
        // which marks the level as open in a viewer.
        if (!made.empty()) {
            parent.replaceKey("/First", made.front());
            parent.replaceKey("/Last", made.back());
            parent.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
        }
        return count;
    }
};

} // namespace

// Builds a new document from the recorded state on each call and changes nothing in the builder,
// so it can be called again after more content is added. Throws std::out_of_range when a widget or
// an outline item names a page that does not exist.
std::string PdfFixtureBuilder::build() const
{
    QPDF pdf;
    pdf.emptyPDF();
    auto root = pdf.getRoot();

    BuildContext context{pdf, {}, {}, {}};
    context.helv = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
                                " /Encoding /WinAnsiEncoding >>"));
    context.zadb = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"));

    // A page tree root of its own takes the place of the one emptyPDF() made, so that inheritable
    // values can be set on it.
    auto pagesRoot = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
    if (m_inheritedMediaBox) {
        pagesRoot.replaceKey("/MediaBox", QPDFObjectHandle::parse(rectArray(*m_inheritedMediaBox)));
    }
    if (m_inheritedRotate) {
        pagesRoot.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*m_inheritedRotate));
    }
    auto kids = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const auto& options = m_pages[i];
        auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page >>"));
        page.replaceKey("/Parent", pagesRoot);
        if (options.mediaBox) {
            page.replaceKey("/MediaBox", QPDFObjectHandle::parse(rectArray(*options.mediaBox)));
        }
        if (options.cropBox) {
            page.replaceKey("/CropBox", QPDFObjectHandle::parse(rectArray(*options.cropBox)));
        }
        if (options.rotate) {
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*options.rotate));
        }
        // Extra entries can override the boxes and /Rotate set above, but /Resources and /Contents
        // are written afterwards and replace any given here.
        BuildContext::merge(page, options.extra);
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", context.helv);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        // Starts empty on each page so that the image loop below has a dictionary to add to.
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Resources", resources);
        // Exactly one stream is referenced directly. Several become an array, and a page with no
        // streams gets an empty array. m_contents must have an entry for each page in m_pages.
        if (m_contents[i].size() == 1) {
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, m_contents[i][0]));
        } else {
            auto streams = QPDFObjectHandle::newArray();
            for (const auto& stream : m_contents[i]) {
                streams.appendItem(QPDFObjectHandle::newStream(&pdf, stream));
            }
            page.replaceKey("/Contents", streams);
        }
        kids.appendItem(page);
        // Same order as m_pages, so a page index recorded by the builder is also the index here.
        context.pages.push_back(page);
    }
    pagesRoot.replaceKey("/Kids", kids);
    pagesRoot.replaceKey("/Count",
                         QPDFObjectHandle::newInteger(static_cast<long long>(m_pages.size())));
    root.replaceKey("/Pages", pagesRoot);

    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const auto& image = m_images[i];
        auto stream = QPDFObjectHandle::newStream(&pdf, grayBitmap(image.width, image.height));
        auto dict = stream.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        // The name uses the image's index in the whole document, not on its page: if the second
        // image is the only one on page 3, it is still /Im1. The page content that paints it must
        // use the same name. The page index is not checked here.
        context.pages[image.page]
            .getKey("/Resources")
            .getKey("/XObject")
            .replaceKey("/Im" + std::to_string(i), stream);
    }

    // The test on m_needAppearances asks whether it was set, not whether it is true, so
    // needAppearances(false) also produces an AcroForm, with /NeedAppearances false in it.
    if (!m_fields.empty() || m_xfaInAcroForm || m_needAppearances) {
        auto fields = QPDFObjectHandle::newArray();
        for (const auto& node : m_fields) {
            fields.appendItem(context.makeNode(node, std::nullopt));
        }
        auto acroForm = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        acroForm.replaceKey("/Fields", fields);
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/Helv", context.helv);
        fonts.replaceKey("/ZaDb", context.zadb);
        auto dr = QPDFObjectHandle::newDictionary();
        dr.replaceKey("/Font", fonts);
        acroForm.replaceKey("/DR", dr);
        // The default for fields without a /DA of their own; font size 0 means the viewer picks a
        // size that fits.
        acroForm.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
        if (m_needAppearances) {
            acroForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(*m_needAppearances));
        }
        // Here /XFA is a single stream, while the catalog variant below is an array of a packet
        // name and its stream, so the two flags cover both shapes.
        if (m_xfaInAcroForm) {
            acroForm.replaceKey("/XFA", QPDFObjectHandle::newStream(
                                            &pdf, "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\""
                                                  "></xdp:xdp>"));
        }
        root.replaceKey("/AcroForm", acroForm);
    }
    if (m_xfaInCatalog) {
        auto xfa = QPDFObjectHandle::newArray();
        xfa.appendItem(QPDFObjectHandle::newString("template"));
        xfa.appendItem(QPDFObjectHandle::newStream(&pdf, "<template/>"));
        root.replaceKey("/XFA", xfa);
    }

    if (!m_info.empty()) {
        auto info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        // Keys are given without the slash. When a key occurs twice, the later value wins.
        for (const auto& [key, value] : m_info) {
            info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
        }
        pdf.getTrailer().replaceKey("/Info", info);
    }

    if (!m_outline.empty()) {
        auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
        // The returned total is not needed, as the call has already written /Count on the outline
        // root.
        context.makeOutlineLevel(m_outline, outlines);
        root.replaceKey("/Outlines", outlines);
    }

    if (!m_files.empty()) {
        // Returns a two-item array, the name-tree key and its file specification. It can serve as
        // a whole /Names array or be taken apart into a larger one.
        auto pairsFor = [&](const EmbeddedFile& file) {
            auto filespec =
                pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Filespec >>"));
            filespec.replaceKey("/F", QPDFObjectHandle::newUnicodeString(file.name));
            filespec.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(file.name));
            if (file.hasStream) {
                auto stream = QPDFObjectHandle::newStream(&pdf);
                if (file.isCompressed) {
                    // The data is compressed before it is handed over, so the filter name has to
                    // go with it; otherwise a reader would take the compressed bytes for the
                    // file's content.
                    stream.replaceStreamData(deflated(file.data),
                                             QPDFObjectHandle::newName("/FlateDecode"),
                                             QPDFObjectHandle::newNull());
                } else {
                    stream.replaceStreamData(file.data, QPDFObjectHandle::newNull(),
                                             QPDFObjectHandle::newNull());
                }
                stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
                // Written as given and not compared with the data, so a test can declare 1000
                // bytes for a 3-byte file.
                if (file.declaredSize) {
                    stream.getDict().replaceKey(
                        "/Params", QPDFObjectHandle::parse(
                                       "<< /Size " + std::to_string(*file.declaredSize) + " >>"));
                }
                auto ef = QPDFObjectHandle::newDictionary();
                ef.replaceKey("/F", stream);
                filespec.replaceKey("/EF", ef);
            }
            auto pairs = QPDFObjectHandle::newArray();
            pairs.appendItem(file.rawKey ? QPDFObjectHandle::parse(*file.rawKey)
                                         : QPDFObjectHandle::newUnicodeString(file.name));
            pairs.appendItem(filespec);
            return pairs;
        };
        auto tree = QPDFObjectHandle::newDictionary();
        if (m_filesInKids) {
            auto treeKids = QPDFObjectHandle::newArray();
            for (const auto& file : m_files) {
                auto kid = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                kid.replaceKey("/Names", pairsFor(file));
                // A leaf with one key has the same lower and upper limit. Both come from the
                // file's name, even when rawKey replaces the key itself.
                auto limits = QPDFObjectHandle::newArray();
                limits.appendItem(QPDFObjectHandle::newUnicodeString(file.name));
                limits.appendItem(QPDFObjectHandle::newUnicodeString(file.name));
                kid.replaceKey("/Limits", limits);
                treeKids.appendItem(kid);
            }
            tree.replaceKey("/Kids", treeKids);
        } else {
            // Flattens the pairs into one array of alternating keys and file specifications, in
            // the order of m_files.
            auto all = QPDFObjectHandle::newArray();
            for (const auto& file : m_files) {
                auto pairs = pairsFor(file);
                all.appendItem(pairs.getArrayItem(0));
                all.appendItem(pairs.getArrayItem(1));
            }
            tree.replaceKey("/Names", all);
        }
        auto names = QPDFObjectHandle::newDictionary();
        names.replaceKey("/EmbeddedFiles", tree);
        // Indirect, as common writers store it (an incremental update can then replace it).
        root.replaceKey("/Names", pdf.makeIndirectObject(names));
    }

    // Merged last, so raw catalog entries win over everything set above, including /AcroForm,
    // /Outlines and /Names.
    BuildContext::merge(root, m_catalogEntries);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // A fixed /ID in place of a generated one; without it two builds of the same calls would
    // differ in their bytes.
    writer.setStaticID(true);
    // Streams stay as built: content is readable in the file, and compressing thousands of small
    // streams would make large fixtures slow to write.
    writer.setCompressStreams(false);
    // Leaves data that already has a filter, such as a compressed embedded file, encoded exactly
    // as it was stored.
    writer.setDecodeLevel(qpdf_dl_none);
    if (m_encryption != Encryption::none) {
        // Passed for two permissions, annotating with form filling and form filling alone. The
        // first also grants form filling, so denying it takes both.
        const bool fill = m_allowFormFilling;
        // Any revision other than 4 is written as revision 6.
        if (m_revision == 4) {
            writer.setR4EncryptionParametersInsecure(m_userPassword.c_str(),
                                                     m_ownerPassword.c_str(), true, true, true,
                                                     fill, fill, true, qpdf_r3p_full, true, true);
        } else {
            writer.setR6EncryptionParameters(m_userPassword.c_str(), m_ownerPassword.c_str(), true,
                                             true, true, fill, fill, true, qpdf_r3p_full, true);
        }
    }
    writer.write();
    // The buffer can be fetched only after write(). It is copied with its explicit size, because
    // PDF bytes may contain zeros.
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::filesystem::path PdfFixtureBuilder::writeTo(const std::filesystem::path& path) const
{
    // Built before the file is opened, so an exception from build() leaves an existing file
    // untouched.
    const std::string bytes = build();
    // Binary mode matters because the cross-reference data holds byte offsets, which newline
    // translation would shift. Missing parent directories are not created.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check covers both a file that could not be opened and a write that failed, since the
    // stream keeps its error state.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

} // namespace orvane::test
