/*
 * Builds Word packages in memory for tests, and returns Python scripts as text that write other
 * forms when run. A body fragment made with string helpers is wrapped into a main part, joined
 * with the content types and relationships that lead a reader to it, and passed to Zip::write as
 * named entries. The form with bound controls writes its own document, header and custom XML,
 * whose ids and paths must agree. Markup is joined without escaping, so callers pass text that is
 * already valid XML.
 */
#include "support/DocxFixtureBuilder.h"

#include <vector>

#include "core/common/Zip.h"

namespace orvane::test {

// The body is copied in as it stands and may use the prefixes w and w14; others have to be
// declared inside the fragment. w:sectPr must be the last child of w:body, so it is added here and
// the fragment must not end with its own.
std::string docxDocumentXML(std::string_view body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           "\n"
           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
           R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w:body>)" +
           std::string(body) + "<w:sectPr/></w:body></w:document>";
}

namespace {

// The content types of a package whose main part is word/document.xml, with `overrides` (more
// <Override> elements) for its other parts.
Zip::WriteEntry contentTypes(std::string_view overrides)
{
    // The defaults go by file extension, and an override wins over them for its one part. Without
    // the first override the main part would count as plain application/xml, not as a Word
    // document.
    return {
        "[Content_Types].xml",
        std::string(
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)") +
            std::string(overrides) + "</Types>",
        Zip::Method::deflated, std::nullopt};
}

Zip::WriteEntry packageRelationships()
{
    return {
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)",
        Zip::Method::deflated, std::nullopt};
}

} // namespace

namespace wml {

std::string para(std::string_view runs, std::string_view properties)
{
    return "<w:p>" + std::string(properties) + std::string(runs) + "</w:p>";
}

// xml:space keeps the spaces at either end of the text, so "Name: " stays six characters long. An
// ampersand or less-than sign in `text` has to come in as an entity.
std::string run(std::string_view text, bool bold)
{
    return std::string("<w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") +
           R"(<w:t xml:space="preserve">)" + std::string(text) + "</w:t></w:r>";
}

std::string sdt(std::string_view properties, std::string_view content)
{
    return "<w:sdt><w:sdtPr>" + std::string(properties) + "</w:sdtPr><w:sdtContent>" +
           std::string(content) + "</w:sdtContent></w:sdt>";
}

std::string alias(std::string_view name)
{
    return R"(<w:alias w:val=")" + std::string(name) + R"("/>)";
}

} // namespace wml

std::string docxArchive(std::string_view body)
{
    const std::vector<Zip::WriteEntry> entries = {
        contentTypes(""),
        packageRelationships(),
        {"word/document.xml", docxDocumentXML(body), Zip::Method::deflated, std::nullopt},
    };
    return Zip::write(entries, {"OrvaneDesk.TestFixture", "DOCX", "A"});
}

// `mainPart` is given without a leading slash: the override and the relationship add one, while
// the zip entry takes the name as it is. With "word/document2.xml" the first two read
// "/word/document2.xml".
std::string docxArchive(std::string_view body, std::string_view mainPart,
                        const std::vector<std::pair<std::string, std::string>>& otherParts)
{
    std::vector<Zip::WriteEntry> entries = {
        {"[Content_Types].xml",
         std::string(
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/)") +
             std::string(mainPart) +
             R"(" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)",
         Zip::Method::deflated, std::nullopt},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/)" +
             std::string(mainPart) + R"("/></Relationships>)",
         Zip::Method::deflated, std::nullopt},
        {std::string(mainPart), docxDocumentXML(body), Zip::Method::deflated, std::nullopt},
    };
    // These parts get no override, so the two extension defaults type them. The main part links to
    // one only if the caller also passes its relationships, such as
    // "word/_rels/document.xml.rels".
    for (const auto& [name, data] : otherParts) {
        entries.push_back({name, data, Zip::Method::deflated, std::nullopt});
    }
    return Zip::write(entries, {"OrvaneDesk.TestFixture", "DOCX", "A"});
}

std::string boundClientFormArchive()
{
    return boundFormArchive(1, "");
}

// The body has two controls for client 1 and one for each further client, and the header has one
// more for client 1, so three clients give five controls. The first client is written outside the
// loop, so 0 gives the same form as 1.
std::string boundFormArchive(std::size_t clients, const std::string& padding)
{
    // XPath positions count from 1, so client 2 becomes /ns0:order[1]/ns0:client[2]. ns0 maps to
    // the namespace the item declares as its default, since unprefixed XPath 1.0 names match no
    // namespace. The store id must equal ds:itemID in customXml/itemProps1.xml, or the binding
    // does not find its part.
    const auto binding = [](std::size_t client) {
        return R"(<w:dataBinding w:prefixMappings="xmlns:ns0='urn:orvane:client' " )"
               R"(w:xpath="/ns0:order[1]/ns0:client[)" +
               std::to_string(client) +
               R"(]" w:storeItemID="{5E2A1C4B-7D3F-4A8E-9B1C-2D3E4F5A6B7C}"/>)";
    };
    // One counter serves body and header, because control ids must differ across the document.
    // With three clients the body uses 101 to 104 and the header 105.
    std::size_t nextID = 101;
    const auto boundControl = [&](std::size_t client) {
        const std::string alias = client == 1 ? "Client" : "Client " + std::to_string(client);
        return R"(<w:sdt><w:sdtPr><w:alias w:val=")" + alias + R"("/><w:tag w:val="client"/>)" +
               R"(<w:id w:val=")" + std::to_string(nextID++) + R"("/>)" + binding(client) +
               R"(<w:text/></w:sdtPr><w:sdtContent><w:r><w:t>Old Client Ltd</w:t></w:r>)"
               R"(</w:sdtContent></w:sdt>)";
    };
    const std::string clientLine = R"(<w:r><w:t xml:space="preserve">Client: </w:t></w:r>)";
    // The language does not fix which of these two calls runs first, so 101 and 102 may go to the
    // controls in either order.
    std::string body = R"(<w:p>)" + clientLine + boundControl(1) + "</w:p>" +
                       R"(<w:p><w:r><w:t>Signed for </w:t></w:r>)" + boundControl(1) + "</w:p>";
    std::string item = R"(<order xmlns="urn:orvane:client"><client>Old Client Ltd</client>)";
    // Control and data node are added in step, so the nth node is the one that client[n] selects.
    for (std::size_t client = 2; client <= clients; ++client) {
        body += R"(<w:p>)" + clientLine + boundControl(client) + "</w:p>";
        item += "<client>Old Client Ltd</client>";
    }
    // The padding is raw markup inside the order element. It follows the client nodes, so it
    // cannot shift their positions.
    item += "<ref>R-7</ref>" + padding + "</order>";
    body += R"(<w:sectPr><w:headerReference w:type="default" r:id="rId3"/></w:sectPr>)";
    // docxDocumentXML does not fit here: it declares no r prefix, which the header reference
    // needs, and it would add a second w:sectPr after the one in `body`.
    std::string document =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)" +
        body + "</w:body></w:document>";
    const std::string header =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p>)" +
        clientLine + boundControl(1) + "</w:p></w:hdr>";
    // A reader gets from the document to the data in steps: rId1 leads to item1.xml, whose own
    // relationships lead to itemProps1.xml, which holds the itemID the bindings name. Targets are
    // relative to the folder of the part that owns them, hence ../customXml/item1.xml from word/
    // but plain itemProps1.xml from customXml/. rId3 must stay the id used in the header
    // reference.
    const std::vector<Zip::WriteEntry> entries = {
        contentTypes(
            R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)"
            R"(<Override PartName="/customXml/itemProps1.xml" ContentType="application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/>)"),
        packageRelationships(),
        {"word/document.xml", document, Zip::Method::deflated, std::nullopt},
        {"word/_rels/document.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml" Target="../customXml/item1.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
         R"(</Relationships>)",
         Zip::Method::deflated, std::nullopt},
        {"word/header1.xml", header, Zip::Method::deflated, std::nullopt},
        {"customXml/item1.xml", R"(<?xml version="1.0" standalone="no"?>)" + item,
         Zip::Method::deflated, std::nullopt},
        {"customXml/itemProps1.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
         R"(<ds:datastoreItem ds:itemID="{5E2A1C4B-7D3F-4A8E-9B1C-2D3E4F5A6B7C}" )"
         R"(xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml">)"
         R"(<ds:schemaRefs><ds:schemaRef ds:uri="urn:orvane:client"/></ds:schemaRefs></ds:datastoreItem>)",
         Zip::Method::deflated, std::nullopt},
        {"customXml/_rels/item1.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps" Target="itemProps1.xml"/>)"
         R"(</Relationships>)",
         Zip::Method::deflated, std::nullopt},
    };
    return Zip::write(entries, {"OrvaneDesk.TestFixture", "DOCX", "A"});
}

// In the script sdt() appends the control after the paragraph's label, so the order of calls is
// the order in the document. A placeholder wins over content and also sets w:showingPlcHdr; with
// neither, w:sdtContent stays empty. The tag is made from the alias, "Full Name" giving full_name.
std::string everyBlankFormScript()
{
    return R"py(import sys, docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt
from lxml import etree
W14 = 'http://schemas.microsoft.com/office/word/2010/wordml'

def w14(tag):
    return '{%s}%s' % (W14, tag)

def sdt(paragraph, alias, props=(), content=None, placeholder=None):
    s = OxmlElement('w:sdt')
    pr = OxmlElement('w:sdtPr')
    a = OxmlElement('w:alias'); a.set(qn('w:val'), alias); pr.append(a)
    t = OxmlElement('w:tag'); t.set(qn('w:val'), alias.lower().replace(' ', '_')); pr.append(t)
    if placeholder is not None:
        pr.append(OxmlElement('w:showingPlcHdr'))
    for p in props:
        pr.append(p)
    s.append(pr)
    c = OxmlElement('w:sdtContent')
    text = placeholder if placeholder is not None else content
    if text:
        r = OxmlElement('w:r')
        if placeholder is not None:
            rpr = OxmlElement('w:rPr'); st = OxmlElement('w:rStyle'); st.set(qn('w:val'), 'PlaceholderText'); rpr.append(st); r.append(rpr)
        te = OxmlElement('w:t'); te.text = text; r.append(te); c.append(r)
    s.append(c)
    paragraph._p.append(s)

def checkbox(paragraph, alias, ticked):
    box = etree.Element(w14('checkbox'), nsmap={'w14': W14})
    ch = etree.SubElement(box, w14('checked')); ch.set(w14('val'), '1' if ticked else '0')
    cs = etree.SubElement(box, w14('checkedState')); cs.set(w14('val'), '2612'); cs.set(w14('font'), 'MS Gothic')
    us = etree.SubElement(box, w14('uncheckedState')); us.set(w14('val'), '2610'); us.set(w14('font'), 'MS Gothic')
    sdt(paragraph, alias, [box], '\u2612' if ticked else '\u2610')

d = docx.Document()
d.add_heading('Rental application', 1)
p = d.add_paragraph('Full name: '); sdt(p, 'Full Name', content='Ada Lovelace')
p = d.add_paragraph('Nickname: '); sdt(p, 'Nickname')                       # <w:sdtContent/>
p = d.add_paragraph('Phone: '); sdt(p, 'Phone', placeholder='Click or tap here to enter text.')
dd = OxmlElement('w:dropDownList')
for v in ('Blue', 'Green'):
    li = OxmlElement('w:listItem'); li.set(qn('w:displayText'), v); li.set(qn('w:value'), v); dd.append(li)
p = d.add_paragraph('Colour: '); sdt(p, 'Colour', [dd], placeholder='Choose an item.')
p = d.add_paragraph('Pets: '); checkbox(p, 'Pets', True)
p = d.add_paragraph('Smoker: '); checkbox(p, 'Smoker', False)
p = d.add_paragraph('Garden: '); checkbox(p, 'Garden', False)
d.add_paragraph('Email: {{Email}}')
d.add_paragraph('Company: [Company]')
d.add_paragraph('Applicant')
d.add_paragraph('Name: ______________')
d.add_paragraph('Co-applicant')
d.add_paragraph('Name: ______________')
p = d.add_paragraph('Signature:'); r = p.add_run('\t\t\t'); r.underline = True
t = d.add_table(rows=5, cols=2)
for i, label in enumerate(('City', 'Reference', 'Reference', 'Phone', 'Fax')):
    t.cell(i, 0).text = label
r = t.cell(3, 1).paragraphs[0].add_run('          '); r.underline = True
r = t.cell(4, 1).paragraphs[0].add_run('\t\t'); r.underline = True
d.save(sys.argv[1])
)py";
}

// "Name" comes up at the top, under "Emergency contact" and in the table under "Seller", so the
// label alone does not say whose name it is. "Employer" is a bold ordinary paragraph, not a
// heading style. The empty paragraph keeps the two tables apart, since Word joins tables that
// touch.
std::string profileLabelsFormScript()
{
    return R"py(import sys, docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

def sdt(paragraph, alias, content):
    s = OxmlElement('w:sdt')
    pr = OxmlElement('w:sdtPr')
    a = OxmlElement('w:alias'); a.set(qn('w:val'), alias); pr.append(a)
    s.append(pr)
    c = OxmlElement('w:sdtContent')
    r = OxmlElement('w:r'); te = OxmlElement('w:t'); te.text = content; r.append(te); c.append(r)
    s.append(c)
    paragraph._p.append(s)

def blank(label):
    d.add_paragraph(label + ': ______________')

d = docx.Document()
d.add_heading('Supplier registration', 0)
blank('Name')
p = d.add_paragraph('Trading name: '); sdt(p, 'Trading name', 'Acme Widgets Ltd')
for label in ('Item name', "Spouse's name", 'Name of employer', 'Emergency contact name', 'Code',
              'Post', 'Status', 'Type', 'Region', 'Account'):
    blank(label)
d.add_heading('Emergency contact', 2)
blank('Name')
blank('Phone')
d.add_paragraph().add_run('Employer').bold = True
blank('Email')
d.add_heading('Your address', 2)
blank('City')
t = d.add_table(rows=3, cols=2)
t.cell(0, 0).merge(t.cell(0, 1)).text = 'Seller'
t.cell(1, 0).text = 'Name'
t.cell(2, 0).text = 'Email'
d.add_paragraph('')
t = d.add_table(rows=1, cols=2)
t.cell(0, 0).text = 'ZIP Code'
d.save(sys.argv[1])
)py";
}

namespace {

std::string paragraph(std::string_view runs)
{
    return R"(<w:p><w:pPr><w:pStyle w:val="Normal"/><w:rPr></w:rPr></w:pPr>)" + std::string(runs) +
           "</w:p>";
}

std::string textRun(std::string_view text)
{
    return R"(<w:r><w:rPr></w:rPr><w:t xml:space="preserve">)" + std::string(text) + "</w:t></w:r>";
}

// A paragraph wrapped in a block control named `name`: its label, then an unnamed check box.
std::string namedBoxParagraph(std::string_view name, std::string_view id, bool ticked)
{
    // `ticked` picks both the w14:checked value and the visible character, so the two agree; 2612
    // and 2610 are the hexadecimal code points of those characters. An empty run comes before the
    // character, so the inner control's first run has no text.
    return R"(<w:sdt><w:sdtPr><w:alias w:val=")" + std::string(name) + R"("/><w:id w:val=")" +
           std::string(id) + R"("/></w:sdtPr><w:sdtContent>)" +
           paragraph(textRun(std::string(name) + " ") +
                     R"(<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=")" +
                     (ticked ? "1" : "0") +
                     R"("/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/>)"
                     R"(</w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:rPr></w:rPr></w:r>)" +
                     textRun(ticked ? "\u2612" : "\u2610") + "</w:sdtContent></w:sdt>") +
           "</w:sdtContent></w:sdt>";
}

} // namespace

// Gives only a fragment: the w14 prefix used by the check boxes is declared by docxDocumentXML,
// which has to wrap it.
std::string libreOfficeStyleFormBody()
{
    // Opens a cell and leaves it open, so each use below needs its content and then a closing
    // w:tc.
    const std::string tableCell = "<w:tc><w:tcPr><w:tcW w:w=\"4320\" w:type=\"dxa\"/></w:tcPr>";
    // Deleted text sits in w:delText, so code that reads only w:t sees "Fax: ____" and not "Old
    // phone: ____". The "Phone" control has no w:showingPlcHdr, which leaves the placeholder
    // reference and the text itself as signs that it is unfilled.
    return namedBoxParagraph("Accept Terms", "101", true) +
           namedBoxParagraph("Send copies", "102", false) +
           R"(<w:sdt><w:sdtPr><w:alias w:val="Witness block"/><w:id w:val="103"/></w:sdtPr>)"
           R"(<w:sdtContent>)" +
           paragraph(textRun("Witness: ______")) + "</w:sdtContent></w:sdt>" + "<w:tbl><w:tr>" +
           tableCell + paragraph(textRun("Department")) + "</w:tc>" + tableCell +
           paragraph(
               R"(<w:sdt><w:sdtPr><w:alias w:val="Department"/><w:id w:val="104"/>)"
               R"(</w:sdtPr><w:sdtContent><w:r><w:rPr></w:rPr></w:r></w:sdtContent></w:sdt>)") +
           "</w:tc></w:tr></w:tbl>" +
           paragraph(textRun("Phone: ") +
                     R"(<w:sdt><w:sdtPr><w:placeholder><w:docPart )"
                     R"(w:val="DefaultPlaceholder_-1854013440"/></w:placeholder>)"
                     R"(<w:alias w:val="Phone"/></w:sdtPr><w:sdtContent>)" +
                     textRun("Click or tap here to enter text.") + "</w:sdtContent></w:sdt>") +
           paragraph(R"(<w:del w:id="201" w:author="Reviewer" w:date="2024-05-01T10:00:00Z">)"
                     R"(<w:r><w:rPr></w:rPr><w:delText xml:space="preserve">Old phone: ____)"
                     R"(</w:delText></w:r></w:del>)"
                     R"(<w:ins w:id="202" w:author="Reviewer" w:date="2024-05-01T10:00:00Z">)" +
                     textRun("Fax: ____") + "</w:ins>") +
           paragraph(textRun("Owner's name: ____")) + paragraph(textRun("Phone (home): ____"));
}

} // namespace orvane::test
