/*
 * Collects the description of a test PDF through chained calls: page options, content operators as
 * text, images, trees of form fields, and settings for the catalog and encryption. Drawing and
 * most field calls go to the current page, which is the last one added or the one chosen by index,
 * so a page must come first. Field calls turn their options into raw dictionary entries plus
 * widgets with ready-drawn appearances. The static functions at the end use the same calls to
 * build whole forms and text documents of a given size.
 */
#include "support/PdfFixtureBuilder.h"

#include "support/PdfFixtureSyntax.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace orvane::test {

namespace {

using Rect = PdfFixtureBuilder::Rect;
using pdfFixture::height;
using pdfFixture::number;
using pdfFixture::pdfString;
using pdfFixture::width;

// Lets qpdf escape what a name cannot hold as it is: "Yes Please" becomes /Yes#20Please.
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
            // Joins five bits of the first byte with six of the second: C3 A9 gives E9, é. Codes
            // from 0x100 on, such as ő, have no single byte here.
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code < 0x100 ? static_cast<char>(code) : '?';
            i += 2;
        } else {
            // Longer sequences, stray continuation bytes and a lead byte cut off at the end land
            // here. Skipping the continuation bytes makes one "?" of a whole character, so the
            // three bytes of € do not become three marks.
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
        // As a signed char, a byte above 0x7F would be negative and would print as a long octal
        // number.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[8];
            // Always three digits, so that a digit following in the text is not read as part of
            // the escape: E9 becomes \351.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += ch;
        }
    }
    return out + ")";
}

std::string textAppearance(const std::string& value, const Rect& rect, double fontSize = 12)
{
    // Centres the text roughly and keeps the baseline at least 2 points up: a height of 16 with
    // size 10 gives 3 + 2 = 5, while a height of 8 with size 12 gives 0 and is raised to 2.
    // Coordinates count from the widget's own corner, not the page's.
    const double baseline = std::max(2.0, (height(rect) - fontSize) / 2 + 2);
    return "/Tx BMC q BT /Helv " + number(fontSize) + " Tf 0 g 2 " + number(baseline) + " Td " +
           contentString(latin1(value)) + " Tj ET Q EMC";
}

std::string checkAppearance(const Rect& rect)
{
    const double size = std::max(4.0, height(rect) - 2);
    // The character 4 is the check mark in ZapfDingbats, the same one the widget's /CA names.
    return "q 0 g BT /ZaDb " + number(size) + " Tf 1 1 Td (4) Tj ET Q";
}

std::string radioAppearance(const Rect& rect)
{
    const double w = width(rect);
    const double h = height(rect);
    // Draws a filled square, half the shorter side wide, in the middle: a button of 20 by 20 gets
    // a square of 10 starting at 5, 5.
    const double s = std::min(w, h) / 4;
    return "q 0 g " + number(w / 2 - s) + " " + number(h / 2 - s) + " " + number(2 * s) + " " +
           number(2 * s) + " re f Q";
}

std::string boxAppearance(const Rect& rect)
{
    // The inset of half a point keeps the one-point stroke inside the widget: at width 14 the line
    // runs from 0.5 to 13.5 and its outer edges touch 0 and 14.
    return "q 0 G 0.5 0.5 " + number(width(rect) - 1) + " " + number(height(rect) - 1) + " re S Q";
}

PdfFixtureBuilder::FieldNode nodeFor(std::optional<std::string> name, std::string entries,
                                     PdfFixtureBuilder::Widget widget)
{
    PdfFixtureBuilder::FieldNode node;
    node.name = std::move(name);
    node.entries = std::move(entries);
    node.widget = std::move(widget);
    return node;
}

// Every entry starts with a space, so the result can be appended to other entries as it is. Flags
// of 0 are left out, which reads the same as the default.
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

// Callers reach this before they store anything, so a call made without a page throws and leaves
// the builder unchanged.
std::size_t PdfFixtureBuilder::currentPage() const
{
    if (!m_current) {
        throw std::logic_error("add a page before drawing or adding fields");
    }
    return *m_current;
}

std::size_t PdfFixtureBuilder::pageOf(const std::optional<std::size_t>& page) const
{
    // A given index is taken without a check, so a button may name a page that is added later.
    return page ? *page : currentPage();
}

PdfFixtureBuilder& PdfFixtureBuilder::page()
{
    return page(PageOptions{});
}

PdfFixtureBuilder& PdfFixtureBuilder::page(PageOptions options)
{
    m_pages.push_back(std::move(options));
    // Contents and pages grow together and share their index. The one empty stream gives the
    // drawing calls a last stream to append to.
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
    // Each call sets both values, so an empty one clears what an earlier call gave.
    m_inheritedMediaBox = mediaBox;
    m_inheritedRotate = rotate;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::onPage(std::size_t pageIndex)
{
    // Indexes count from 0, and only pages already added can be chosen.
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
    // Each BT resets the text position, so x and y are measured from the page's origin and not
    // from the previous text.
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
    // The operators go in unescaped; the newline keeps them apart from whatever is drawn next.
    m_contents[currentPage()].back() += operators + "\n";
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::nextContentStream()
{
    // Later drawing on this page goes to the new stream, as the drawing calls append to the last
    // one.
    m_contents[currentPage()].emplace_back();
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::image(Rect placement, int pixelWidth, int pixelHeight)
{
    // The index counts over the whole document, so image names stay unique across pages.
    const std::size_t index = m_images.size();
    m_images.push_back({currentPage(), placement, pixelWidth, pixelHeight});
    // An image fills a unit square, so the matrix carries the placement's size and corner: a
    // rectangle from 100, 200 to 300, 250 gives "200 0 0 50 100 200 cm". The pixel size has no
    // part in it.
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
    // An empty value still writes /V; only an unset one leaves the entry out.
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
        // The empty state name marks a widget with one appearance instead of one for each state. A
        // field without a value still gets an appearance, with empty text.
        widget.appearances.push_back({"", textAppearance(f.value.value_or(""), f.rect)});
    }
    m_fields.push_back(nodeFor(f.name, entries, widget));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::checkBox(CheckBox f)
{
    // The same state goes into /V and /AS, so the field's value and the widget's shown appearance
    // agree.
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
    // The parent holds the name, type and value, and each button is a nameless child with only a
    // widget. A selection that matches no button is still written as /V, with every button off.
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
        // Each button is keyed by its own on state, which must equal the name in /AS for its mark
        // to show.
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
    // The combo flag is added to the caller's flags, so isCombo alone is enough to ask for a
    // drop-down.
    const int flags = f.flags | (f.isCombo ? combo : 0);
    std::string opt;
    // Raw text replaces the written list only; the options are still searched below for the label
    // to show.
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
        // The value holds the export value, while the appearance shows its label: with an option
        // of "DE" and "Germany", /V is DE and the widget reads Germany. A value that matches no
        // export value is shown as it stands.
        for (const auto& option : f.options) {
            if (option.exportValue && *option.exportValue == *f.value) {
                shown = option.label;
            }
        }
    }
    // Several selections go into /V as an array, so a caller gives these or a single value, not
    // both. The first one is drawn as written, without a search for its label.
    if (!f.selections.empty()) {
        entries += " /V [";
        for (const auto& selection : f.selections) {
            entries += " " + pdfString(selection);
        }
        entries += " ]";
        shown = f.selections.front();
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
    // The caption is drawn over the box here and also given in /MK, from which a viewer can draw
    // the button anew.
    widget.appearances.push_back(
        {"", boxAppearance(f.rect) + " " + textAppearance(f.caption, f.rect)});
    m_fields.push_back(nodeFor(f.name, entries, widget));
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::signatureField(SignatureField f)
{
    std::string entries = "/FT /Sig";
    // Gives the field a signature dictionary with the usual keys, but the byte range covers
    // nothing and the contents are zeros. It marks the field as signed without holding a signature
    // that could be verified.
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
            // The lambda is handed to itself because it cannot name itself in its own body.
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
    // Adds to what earlier calls gave, unlike the setters around it, which replace.
    m_catalogEntries += " " + entries;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::encryptOwnerOnly(std::string ownerPassword,
                                                       bool allowFormFilling)
{
    m_encryption = Encryption::ownerOnly;
    // An empty user password lets the file open without one; clearing it also undoes an earlier
    // call that set one.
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
    // Resets the permission that an earlier owner-only call may have withdrawn.
    m_allowFormFilling = true;
    return *this;
}

PdfFixtureBuilder& PdfFixtureBuilder::encryptionRevision(int revision)
{
    m_revision = revision;
    return *this;
}

PdfFixtureBuilder PdfFixtureBuilder::generatedForm(std::size_t fieldCount, std::size_t pageCount)
{
    PdfFixtureBuilder builder;
    pageCount = std::max<std::size_t>(1, pageCount);
    // Rounds up so that the pages hold every field: 100 fields on 3 pages make 34 a page, and the
    // last page takes the 32 left.
    const std::size_t perPage = (fieldCount + pageCount - 1) / pageCount;
    constexpr std::size_t columns = 3;
    const std::size_t rows = std::max<std::size_t>(1, (perPage + columns - 1) / columns);
    // Rows stand 24 points apart until they no longer fit in 680 points. With 34 fields a page
    // there are 12 rows at 24; with 300 there are 100 rows at 6.8, and the field height stops at
    // its minimum of 4.
    const double step = std::min(24.0, 680.0 / static_cast<double>(rows));
    const double fieldHeight = std::max(4.0, step - 4);

    std::size_t made = 0;
    for (std::size_t p = 0; p < pageCount; ++p) {
        builder.page();
        builder.text(72, 756, "Generated form, page " + std::to_string(p + 1), 14);
        const std::string prefix = "form[0].page" + std::to_string(p + 1) + "[0].";
        std::size_t slot = 0;
        auto slotRect = [&](std::size_t s, double w) {
            // Slots fill three columns from left to right, starting at x 40, 225 and 410. With a
            // step of 24, slot 4 is the second column of the second row, at 225, 692.
            const double x = 40 + static_cast<double>(s % columns) * 185;
            const double y = 740 - static_cast<double>(s / columns + 1) * step;
            return Rect{x, y, x + w, y + fieldHeight};
        };
        while (slot < perPage && made < fieldCount) {
            const std::string name = prefix + "f" + std::to_string(made + 1) + "[0]";
            // A radio group takes three slots and counts as three fields, so it is made only where
            // the page and the total both have room for three. Otherwise this number falls through
            // to a check box or text field. The first group follows f9 as r10, and the next field
            // is f13.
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
            // The first check box is f7, made when six fields exist, and it starts checked because
            // six is even.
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
                // Odd-numbered fields get a value and even-numbered ones stay empty, so a form
                // holds both kinds.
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
    // At least one page, since the shared field below is placed on page pageCount - 1.
    pageCount = std::max<std::size_t>(1, pageCount);
    auto textNode = [&](std::string name, const std::string& value, const Rect& rect,
                        std::size_t page) {
        Widget widget{rect, page, printAnnotation, "", {}};
        // The size of 10 matches the /DA entry below, so the drawn text agrees with what the field
        // asks for.
        widget.appearances.push_back({"", textAppearance(value, rect, 10), completeAppearances});
        return nodeFor(std::move(name), "/FT /Tx /DA (/Helv 10 Tf 0 g) /V " + pdfString(value),
                       std::move(widget));
    };
    // The root and the page nodes have a name but no type or widget. They only lengthen the names
    // of the fields under them, as in "topmostSubform[0].Page1[0].f1_1[0]".
    FieldNode root{"topmostSubform[0]", "", std::nullopt, {}};
    for (std::size_t p = 0; p < pageCount; ++p) {
        builder.page();
        const std::string n = std::to_string(p + 1);
        builder.text(72, 756, "Rooted form, page " + n, 14);
        FieldNode pageNode{"Page" + n + "[0]", "", std::nullopt, {}};
        for (std::size_t k = 0; k < fieldsPerPage; ++k) {
            // Rows go down from 700 in steps of 40, so the fifteenth lies at 140, just above the
            // check box that ends at 134.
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
    // One field with a widget on the first page and one on the last: type and value sit on the
    // parent, and the children carry only their widgets.
    FieldNode shared{
        "Shared[0]", "/FT /Tx /DA (/Helv 10 Tf 0 g) /V (Shared value)", std::nullopt, {}};
    for (std::size_t p : {std::size_t{0}, pageCount - 1}) {
        const Rect rect{400, 740, 560, 756};
        Widget widget{rect, p, printAnnotation, "", {}};
        widget.appearances.push_back(
            {"", textAppearance("Shared value", rect, 10), completeAppearances});
        shared.kids.push_back({std::nullopt, "", std::move(widget), {}});
        // With a single page both indexes are 0, and a second round would lay another widget over
        // the first.
        if (pageCount == 1) {
            break;
        }
    }
    root.kids.push_back(std::move(shared));
    // Every widget already has its page, so adding the tree does not move any to the current one.
    builder.field(std::move(root));
    return builder;
}

// Repeats the names and the order of the rooted form's tree, so the two must change together. Each
// page gives its text fields and then its check box; the shared field comes last and once, though
// it may have two widgets. Two pages of three fields make 2 * 4 + 1 = 9 names.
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
    // Squeezes the lines once they no longer fit at 16 points: 50 lines get a step of 13.6, which
    // puts the last at about 54. The lower bound of one avoids a division by zero when no lines
    // are asked for.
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
            // Every fifth line gets a rule to its right, 2 points under the baseline, so the pages
            // hold line drawing as well as text.
            if (l % 5 == 4) {
                builder.line(360, y - 2, 540, y - 2);
            }
        }
    }
    return builder;
}

} // namespace orvane::test
