#include "support/PdfFixtureBuilder.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

namespace orvane::test {

namespace {

using Rect = PdfFixtureBuilder::Rect;

std::string number(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string rectArray(const Rect& r)
{
    return "[" + number(r.llx) + " " + number(r.lly) + " " + number(r.urx) + " " + number(r.ury) +
           "]";
}

// A PDF text string: PDFDocEncoding where possible, UTF-16 with a byte order mark otherwise.
std::string pdfString(const std::string& utf8)
{
    return QPDFObjectHandle::newUnicodeString(utf8).unparse();
}

std::string pdfName(const std::string& name)
{
    return QPDFObjectHandle::newName("/" + name).unparse();
}

// UTF-8 to single WinAnsi bytes for Helvetica content; anything beyond Latin-1 becomes "?".
std::string latin1(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code < 0x100 ? static_cast<char>(code) : '?';
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) {
                ++i;
            }
        }
    }
    return out;
}

// A literal string for a content stream, bytes as they are.
std::string contentString(const std::string& bytes)
{
    std::string out = "(";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += ch;
        }
    }
    return out + ")";
}

double width(const Rect& r)
{
    return std::fabs(r.urx - r.llx);
}

double height(const Rect& r)
{
    return std::fabs(r.ury - r.lly);
}

std::string textAppearance(const std::string& value, const Rect& rect, double fontSize = 12)
{
    const double baseline = std::max(2.0, (height(rect) - fontSize) / 2 + 2);
    return "/Tx BMC q BT /Helv " + number(fontSize) + " Tf 0 g 2 " + number(baseline) + " Td " +
           contentString(latin1(value)) + " Tj ET Q EMC";
}

std::string checkAppearance(const Rect& rect)
{
    const double size = std::max(4.0, height(rect) - 2);
    return "q 0 g BT /ZaDb " + number(size) + " Tf 1 1 Td (4) Tj ET Q";
}

std::string radioAppearance(const Rect& rect)
{
    const double w = width(rect);
    const double h = height(rect);
    const double s = std::min(w, h) / 4;
    return "q 0 g " + number(w / 2 - s) + " " + number(h / 2 - s) + " " + number(2 * s) + " " +
           number(2 * s) + " re f Q";
}

std::string boxAppearance(const Rect& rect)
{
    return "q 0 G 0.5 0.5 " + number(width(rect) - 1) + " " + number(height(rect) - 1) + " re S Q";
}

// Rows of dark bars on a light gradient, so that the bitmap has structure a raster test can see.
std::string grayBitmap(int w, int h)
{
    std::string data(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool bar = (y / 8) % 3 == 1 && (x / 24) % 5 != 4;
            const int gradient = 200 + (x * 55) / std::max(1, w);
            data[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                 static_cast<std::size_t>(x)] = static_cast<char>(bar ? 30 : gradient);
        }
    }
    return data;
}

std::string deflated(const std::string& data)
{
    std::string out;
    Pl_String sink("deflated", nullptr, out);
    Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    return out;
}

struct BuildContext {
    QPDF& pdf;
    std::vector<QPDFObjectHandle> pages;
    QPDFObjectHandle helv;
    QPDFObjectHandle zadb;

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

    QPDFObjectHandle makeNode(const PdfFixtureBuilder::FieldNode& node,
                              std::optional<QPDFObjectHandle> parent)
    {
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
            const std::size_t pageIndex = widget.page.value_or(0);
            if (pageIndex >= pages.size()) {
                throw std::out_of_range("widget on a page that does not exist");
            }
            auto page = pages[pageIndex];
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
            dict.replaceKey("/Rect", QPDFObjectHandle::parse(rectArray(widget.rect)));
            dict.replaceKey("/P", page);
            dict.replaceKey("/F", QPDFObjectHandle::newInteger(widget.annotationFlags));
            merge(dict, widget.entries);
            if (!widget.appearances.empty()) {
                auto normal = QPDFObjectHandle::newDictionary();
                for (const auto& appearance : widget.appearances) {
                    auto stream = appearanceStream(appearance.content, widget.rect);
                    if (!appearance.isComplete) {
                        stream.getDict().removeKey("/Type");
                        stream.getDict().removeKey("/Subtype");
                    }
                    if (appearance.state.empty()) {
                        normal = stream;
                        break;
                    }
                    normal.replaceKey("/" + appearance.state, stream);
                }
                auto ap = QPDFObjectHandle::newDictionary();
                ap.replaceKey("/N", normal);
                dict.replaceKey("/AP", ap);
            }
            auto annots = page.getKey("/Annots");
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annots);
            }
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
            if (!made.empty()) {
                dict.replaceKey("/Prev", made.back());
                made.back().replaceKey("/Next", dict);
            }
            const int below = makeOutlineLevel(item.kids, dict);
            count += 1 + below;
            made.push_back(dict);
        }
        if (!made.empty()) {
            parent.replaceKey("/First", made.front());
            parent.replaceKey("/Last", made.back());
            parent.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
        }
        return count;
    }
};

PdfFixtureBuilder::FieldNode nodeFor(std::optional<std::string> name, std::string entries,
                                     PdfFixtureBuilder::Widget widget)
{
    PdfFixtureBuilder::FieldNode node;
    node.name = std::move(name);
    node.entries = std::move(entries);
    node.widget = std::move(widget);
    return node;
}

std::string optionalEntries(const std::optional<std::string>& tooltip, int flags)
{
    std::string entries;
    if (tooltip) {
        entries += " /TU " + pdfString(*tooltip);
    }
    if (flags != 0) {
        entries += " /Ff " + std::to_string(flags);
    }
    return entries;
}

} // namespace

std::size_t PdfFixtureBuilder::currentPage() const
{
    if (!m_current) {
        throw std::logic_error("add a page before drawing or adding fields");
    }
    return *m_current;
}

std::size_t PdfFixtureBuilder::pageOf(const std::optional<std::size_t>& page) const
{
    return page ? *page : currentPage();
}

PdfFixtureBuilder& PdfFixtureBuilder::page()
{
    return page(PageOptions{});
}

PdfFixtureBuilder& PdfFixtureBuilder::page(PageOptions options)
{
    m_pages.push_back(std::move(options));
    m_contents.push_back({std::string()});
    m_current = m_pages.size() - 1;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::pages(std::size_t count)
{
    return pages(count, PageOptions{});
}

PdfFixtureBuilder& PdfFixtureBuilder::pages(std::size_t count, const PageOptions& options)
{
    for (std::size_t i = 0; i < count; ++i) {
        page(options);
    }
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::inheritedPageAttributes(std::optional<Rect> mediaBox,
                                                              std::optional<int> rotate)
{
    m_inheritedMediaBox = mediaBox;
    m_inheritedRotate = rotate;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::onPage(std::size_t pageIndex)
{
    if (pageIndex >= m_pages.size()) {
        throw std::out_of_range("no such page");
    }
    m_current = pageIndex;
    return *this;
}

std::size_t PdfFixtureBuilder::pageCount() const
{
    return m_pages.size();
}

PdfFixtureBuilder& PdfFixtureBuilder::text(double x, double y, const std::string& text, double size)
{
    m_contents[currentPage()].back() += "BT /F1 " + number(size) + " Tf " + number(x) + " " +
                                        number(y) + " Td " + contentString(latin1(text)) +
                                        " Tj ET\n";
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::line(double x1, double y1, double x2, double y2)
{
    m_contents[currentPage()].back() +=
        number(x1) + " " + number(y1) + " m " + number(x2) + " " + number(y2) + " l S\n";
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::rectangle(double x, double y, double w, double h)
{
    m_contents[currentPage()].back() +=
        number(x) + " " + number(y) + " " + number(w) + " " + number(h) + " re S\n";
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::content(const std::string& operators)
{
    m_contents[currentPage()].back() += operators + "\n";
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::nextContentStream()
{
    m_contents[currentPage()].emplace_back();
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::image(Rect placement, int pixelWidth, int pixelHeight)
{
    const std::size_t index = m_images.size();
    m_images.push_back({currentPage(), placement, pixelWidth, pixelHeight});
    m_contents[currentPage()].back() += "q " + number(width(placement)) + " 0 0 " +
                                        number(height(placement)) + " " + number(placement.llx) +
                                        " " + number(placement.lly) + " cm /Im" +
                                        std::to_string(index) + " Do Q\n";
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::textField(TextField f)
{
    std::string entries =
        "/FT /Tx /DA " + pdfString(f.defaultAppearance) + optionalEntries(f.tooltip, f.flags);
    if (f.value) {
        entries += " /V " + pdfString(*f.value);
    }
    if (f.maxLen) {
        entries += " /MaxLen " + std::to_string(*f.maxLen);
    }
    if (f.quadding) {
        entries += " /Q " + std::to_string(*f.quadding);
    }
    entries += " " + f.extra;
    Widget widget{f.rect, currentPage(), f.annotationFlags, "", {}};
    if (f.hasAppearance) {
        widget.appearances.push_back({"", textAppearance(f.value.value_or(""), f.rect)});
    }
    m_fields.push_back(nodeFor(f.name, entries, widget));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::checkBox(CheckBox f)
{
    const std::string state = f.checked ? pdfName(f.onState) : "/Off";
    std::string entries =
        "/FT /Btn /V " + state + optionalEntries(f.tooltip, f.flags) + " " + f.extra;
    Widget widget{
        f.rect, currentPage(), f.annotationFlags, "/AS " + state + " /MK << /CA (4) >>", {}};
    if (f.hasAppearance) {
        widget.appearances.push_back(
            {f.onState, boxAppearance(f.rect) + " " + checkAppearance(f.rect)});
        widget.appearances.push_back({"Off", boxAppearance(f.rect)});
    }
    m_fields.push_back(nodeFor(f.name, entries, widget));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::radioGroup(RadioGroup group)
{
    FieldNode parent;
    parent.name = group.name;
    parent.entries = "/FT /Btn" + optionalEntries(group.tooltip, group.flags);
    if (group.selected) {
        parent.entries += " /V " + pdfName(*group.selected);
    }
    parent.entries += " " + group.extra;
    for (const auto& button : group.buttons) {
        const bool on = group.selected && *group.selected == button.onState;
        Widget widget{button.rect,
                      pageOf(button.page),
                      printAnnotation,
                      "/AS " + (on ? pdfName(button.onState) : std::string("/Off")) +
                          " /MK << /CA (l) >> " + button.extra,
                      {}};
        widget.appearances.push_back({button.onState, radioAppearance(button.rect)});
        widget.appearances.push_back({"Off", "q Q"});
        FieldNode kid;
        kid.widget = widget;
        parent.kids.push_back(std::move(kid));
    }
    m_fields.push_back(std::move(parent));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::choiceField(ChoiceField f)
{
    const int flags = f.flags | (f.isCombo ? combo : 0);
    std::string opt;
    if (f.rawOpt) {
        opt = *f.rawOpt;
    } else {
        opt = "[";
        for (const auto& option : f.options) {
            if (option.exportValue) {
                opt += " [" + pdfString(*option.exportValue) + " " + pdfString(option.label) + "]";
            } else {
                opt += " " + pdfString(option.label);
            }
        }
        opt += " ]";
    }
    std::string entries = "/FT /Ch /DA " + pdfString(f.defaultAppearance) + " /Opt " + opt +
                          optionalEntries(f.tooltip, flags);
    std::string shown;
    if (f.value) {
        entries += " /V " + pdfString(*f.value);
        shown = *f.value;
        for (const auto& option : f.options) {
            if (option.exportValue && *option.exportValue == *f.value) {
                shown = option.label;
            }
        }
    }
    entries += " " + f.extra;
    Widget widget{f.rect, currentPage(), f.annotationFlags, "", {}};
    if (f.hasAppearance) {
        widget.appearances.push_back({"", textAppearance(shown, f.rect)});
    }
    m_fields.push_back(nodeFor(f.name, entries, widget));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::pushButton(PushButton f)
{
    std::string entries = "/FT /Btn" + optionalEntries(f.tooltip, pushButtonFlag) + " " + f.extra;
    Widget widget{
        f.rect, currentPage(), f.annotationFlags, "/MK << /CA " + pdfString(f.caption) + " >>", {}};
    widget.appearances.push_back(
        {"", boxAppearance(f.rect) + " " + textAppearance(f.caption, f.rect)});
    m_fields.push_back(nodeFor(f.name, entries, widget));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::signatureField(SignatureField f)
{
    std::string entries = "/FT /Sig";
    if (f.isSigned) {
        entries += " /V << /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
                   " /ByteRange [0 0 0 0] /Contents <00000000> /M (D:20260101000000Z) >>";
    }
    entries += " " + f.extra;
    m_fields.push_back(
        nodeFor(f.name, entries, Widget{f.rect, currentPage(), f.annotationFlags, "", {}}));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::field(FieldNode node)
{
    // Widgets without a page go to the current one, at any depth.
    auto place = [this](auto& self, FieldNode& n) -> void {
        if (n.widget && !n.widget->page) {
            n.widget->page = currentPage();
        }
        for (auto& kid : n.kids) {
            self(self, kid);
        }
    };
    place(place, node);
    m_fields.push_back(std::move(node));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::info(std::vector<std::pair<std::string, std::string>> entries)
{
    m_info = std::move(entries);
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::outline(std::vector<OutlineItem> items)
{
    m_outline = std::move(items);
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::embeddedFile(EmbeddedFile file)
{
    m_files.push_back(std::move(file));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::embeddedFilesInKids(bool inKids)
{
    m_filesInKids = inKids;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::xfaInCatalog(bool present)
{
    m_xfaInCatalog = present;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::xfaInAcroForm(bool present)
{
    m_xfaInAcroForm = present;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::needAppearances(bool value)
{
    m_needAppearances = value;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::catalogEntries(const std::string& entries)
{
    m_catalogEntries += " " + entries;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::encryptOwnerOnly(std::string ownerPassword,
                                                       bool allowFormFilling)
{
    m_encryption = Encryption::ownerOnly;
    m_userPassword.clear();
    m_ownerPassword = std::move(ownerPassword);
    m_allowFormFilling = allowFormFilling;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::encryptWithUserPassword(std::string userPassword,
                                                              std::string ownerPassword)
{
    m_encryption = Encryption::userPassword;
    m_userPassword = std::move(userPassword);
    m_ownerPassword = std::move(ownerPassword);
    m_allowFormFilling = true;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::encryptionRevision(int revision)
{
    m_revision = revision;
    return *this;
}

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
        BuildContext::merge(page, options.extra);
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", context.helv);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Resources", resources);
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
        context.pages[image.page]
            .getKey("/Resources")
            .getKey("/XObject")
            .replaceKey("/Im" + std::to_string(i), stream);
    }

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
        acroForm.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
        if (m_needAppearances) {
            acroForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(*m_needAppearances));
        }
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
        for (const auto& [key, value] : m_info) {
            info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
        }
        pdf.getTrailer().replaceKey("/Info", info);
    }

    if (!m_outline.empty()) {
        auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
        context.makeOutlineLevel(m_outline, outlines);
        root.replaceKey("/Outlines", outlines);
    }

    if (!m_files.empty()) {
        auto pairsFor = [&](const EmbeddedFile& file) {
            auto filespec =
                pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Filespec >>"));
            filespec.replaceKey("/F", QPDFObjectHandle::newUnicodeString(file.name));
            filespec.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(file.name));
            if (file.hasStream) {
                auto stream = QPDFObjectHandle::newStream(&pdf);
                if (file.isCompressed) {
                    stream.replaceStreamData(deflated(file.data),
                                             QPDFObjectHandle::newName("/FlateDecode"),
                                             QPDFObjectHandle::newNull());
                } else {
                    stream.replaceStreamData(file.data, QPDFObjectHandle::newNull(),
                                             QPDFObjectHandle::newNull());
                }
                stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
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
                auto limits = QPDFObjectHandle::newArray();
                limits.appendItem(QPDFObjectHandle::newUnicodeString(file.name));
                limits.appendItem(QPDFObjectHandle::newUnicodeString(file.name));
                kid.replaceKey("/Limits", limits);
                treeKids.appendItem(kid);
            }
            tree.replaceKey("/Kids", treeKids);
        } else {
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

    BuildContext::merge(root, m_catalogEntries);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    // Streams stay as built: content is readable in the file, and compressing thousands of small
    // streams would make large fixtures slow to write.
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    if (m_encryption != Encryption::none) {
        const bool fill = m_allowFormFilling;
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
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::filesystem::path PdfFixtureBuilder::writeTo(const std::filesystem::path& path) const
{
    const std::string bytes = build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

PdfFixtureBuilder PdfFixtureBuilder::generatedForm(std::size_t fieldCount, std::size_t pageCount)
{
    PdfFixtureBuilder builder;
    pageCount = std::max<std::size_t>(1, pageCount);
    const std::size_t perPage = (fieldCount + pageCount - 1) / pageCount;
    constexpr std::size_t columns = 3;
    const std::size_t rows = std::max<std::size_t>(1, (perPage + columns - 1) / columns);
    const double step = std::min(24.0, 680.0 / static_cast<double>(rows));
    const double fieldHeight = std::max(4.0, step - 4);

    std::size_t made = 0;
    for (std::size_t p = 0; p < pageCount; ++p) {
        builder.page();
        builder.text(72, 756, "Generated form, page " + std::to_string(p + 1), 14);
        const std::string prefix = "form[0].page" + std::to_string(p + 1) + "[0].";
        std::size_t slot = 0;
        auto slotRect = [&](std::size_t s, double w) {
            const double x = 40 + static_cast<double>(s % columns) * 185;
            const double y = 740 - static_cast<double>(s / columns + 1) * step;
            return Rect{x, y, x + w, y + fieldHeight};
        };
        while (slot < perPage && made < fieldCount) {
            const std::string name = prefix + "f" + std::to_string(made + 1) + "[0]";
            if (made % 10 == 9 && perPage - slot >= 3 && fieldCount - made >= 3) {
                RadioGroup group;
                group.name = prefix + "r" + std::to_string(made + 1) + "[0]";
                group.selected = "1";
                for (int k = 0; k < 3; ++k) {
                    group.buttons.push_back(
                        {slotRect(slot, fieldHeight), std::to_string(k + 1), std::nullopt, ""});
                    ++slot;
                }
                builder.radioGroup(std::move(group));
                made += 3;
                continue;
            }
            if (made % 7 == 6) {
                CheckBox box;
                box.name = name;
                box.rect = slotRect(slot, fieldHeight);
                box.checked = made % 2 == 0;
                builder.checkBox(std::move(box));
            } else {
                TextField field;
                field.name = name;
                field.rect = slotRect(slot, 170);
                field.tooltip = "Generated field " + std::to_string(made + 1);
                if (made % 2 == 0) {
                    field.value = "Value " + std::to_string(made + 1);
                }
                field.defaultAppearance = "/Helv 9 Tf 0 g";
                builder.textField(std::move(field));
            }
            ++slot;
            ++made;
        }
    }
    return builder;
}

PdfFixtureBuilder PdfFixtureBuilder::rootedForm(std::size_t pageCount, std::size_t fieldsPerPage,
                                                bool completeAppearances)
{
    PdfFixtureBuilder builder;
    pageCount = std::max<std::size_t>(1, pageCount);
    auto textNode = [&](std::string name, const std::string& value, const Rect& rect,
                        std::size_t page) {
        Widget widget{rect, page, printAnnotation, "", {}};
        widget.appearances.push_back({"", textAppearance(value, rect, 10), completeAppearances});
        return nodeFor(std::move(name), "/FT /Tx /DA (/Helv 10 Tf 0 g) /V " + pdfString(value),
                       std::move(widget));
    };
    FieldNode root{"topmostSubform[0]", "", std::nullopt, {}};
    for (std::size_t p = 0; p < pageCount; ++p) {
        builder.page();
        const std::string n = std::to_string(p + 1);
        builder.text(72, 756, "Rooted form, page " + n, 14);
        FieldNode pageNode{"Page" + n + "[0]", "", std::nullopt, {}};
        for (std::size_t k = 0; k < fieldsPerPage; ++k) {
            const double y = 700 - static_cast<double>(k) * 40;
            builder.text(72, y + 4, "Line " + std::to_string(k + 1) + ":", 10);
            pageNode.kids.push_back(textNode("f" + n + "_" + std::to_string(k + 1) + "[0]",
                                             "Page " + n + " value " + std::to_string(k + 1),
                                             {150, y, 400, y + 16}, p));
        }
        const Rect box{72, 120, 86, 134};
        Widget check{box, p, printAnnotation, "/AS /Yes /MK << /CA (4) >>", {}};
        check.appearances.push_back(
            {"Yes", boxAppearance(box) + " " + checkAppearance(box), completeAppearances});
        check.appearances.push_back({"Off", boxAppearance(box), completeAppearances});
        pageNode.kids.push_back(nodeFor("c" + n + "[0]", "/FT /Btn /V /Yes", std::move(check)));
        root.kids.push_back(std::move(pageNode));
    }
    FieldNode shared{
        "Shared[0]", "/FT /Tx /DA (/Helv 10 Tf 0 g) /V (Shared value)", std::nullopt, {}};
    for (std::size_t p : {std::size_t{0}, pageCount - 1}) {
        const Rect rect{400, 740, 560, 756};
        Widget widget{rect, p, printAnnotation, "", {}};
        widget.appearances.push_back(
            {"", textAppearance("Shared value", rect, 10), completeAppearances});
        shared.kids.push_back({std::nullopt, "", std::move(widget), {}});
        if (pageCount == 1) {
            break;
        }
    }
    root.kids.push_back(std::move(shared));
    builder.field(std::move(root));
    return builder;
}

std::vector<std::string> PdfFixtureBuilder::rootedFormFieldNames(std::size_t pageCount,
                                                                 std::size_t fieldsPerPage)
{
    std::vector<std::string> names;
    for (std::size_t p = 1; p <= std::max<std::size_t>(1, pageCount); ++p) {
        const std::string prefix = "topmostSubform[0].Page" + std::to_string(p) + "[0].";
        for (std::size_t k = 1; k <= fieldsPerPage; ++k) {
            names.push_back(prefix + "f" + std::to_string(p) + "_" + std::to_string(k) + "[0]");
        }
        names.push_back(prefix + "c" + std::to_string(p) + "[0]");
    }
    names.push_back("topmostSubform[0].Shared[0]");
    return names;
}

PdfFixtureBuilder PdfFixtureBuilder::generatedTextDocument(std::size_t pageCount,
                                                           std::size_t linesPerPage)
{
    PdfFixtureBuilder builder;
    const double step =
        std::min(16.0, 680.0 / static_cast<double>(std::max<std::size_t>(1, linesPerPage)));
    for (std::size_t p = 0; p < pageCount; ++p) {
        builder.page();
        builder.text(72, 740, "Page " + std::to_string(p + 1) + " of the generated document", 14);
        for (std::size_t l = 0; l < linesPerPage; ++l) {
            const double y = 720 - static_cast<double>(l) * step;
            builder.text(72, y,
                         "Line " + std::to_string(l + 1) +
                             ": The quick brown fox jumps over the lazy dog.",
                         10);
            if (l % 5 == 4) {
                builder.line(360, y - 2, 540, y - 2);
            }
        }
    }
    return builder;
}

} // namespace orvane::test
