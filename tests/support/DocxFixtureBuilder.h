#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::test {

// Body markup as Word writes it, for fixtures that spell out their own forms.
namespace wml {
// A paragraph of `runs`, with `properties` (a <w:pPr>) first when given.
std::string para(std::string_view runs, std::string_view properties = {});
// A run of preserved text, bold when asked.
std::string run(std::string_view text, bool bold = false);
// A content control of `properties` (inside <w:sdtPr>) around `content`.
std::string sdt(std::string_view properties, std::string_view content);
// A control's name as Word's "Title" property writes it.
std::string alias(std::string_view name);
} // namespace wml

// The WordprocessingML namespace declarations a body fragment needs.
std::string docxDocumentXML(std::string_view body);
// A minimal DOCX archive (content types, relationships, the main part) around a body fragment,
// deflated as Word writes it.
std::string docxArchive(std::string_view body);
// The same with the main part under another name (named by _rels/.rels from the root, as Word
// writes it) and other entries beside it, each (name, data).
std::string docxArchive(std::string_view body, std::string_view mainPart,
                        const std::vector<std::pair<std::string, std::string>>& otherParts);

// A form as Word writes one with a data-bound control: the control "Client" (text "Old Client
// Ltd") twice in the body ("Client: …", "Signed for …") and once in the default header, each bound
// by w:dataBinding to /order/client of the custom XML part customXml/item1.xml, which also holds
// /order/ref ("R-7").
std::string boundClientFormArchive();
// The same with `clients` nodes /order/client[n] in the part, a control in a paragraph of its own
// bound to each node after the first ("Client 2", …), and `padding` after /order/ref.
std::string boundFormArchive(std::size_t clients, const std::string& padding);

// A python-docx script (run by /usr/bin/python3 with the output path as its argument) that writes
// a rental application with every kind of blank, in this detection order: the controls "Full
// Name" (text "Ada Lovelace"), "Nickname" (an empty <w:sdtContent/>, as lxml writes it), "Phone"
// and "Colour" (showing their placeholders, Colour a drop-down), the check boxes "Pets"
// (ticked), "Smoker" and "Garden"; the tokens {{Email}} and [Company]; two "Name: ____" lines
// under "Applicant" and "Co-applicant"; an underlined run of tabs after "Signature:"; a table of
// "City", "Reference" and "Reference" beside empty cells, "Phone" beside a cell of underlined
// spaces and "Fax" beside a cell of underlined tabs.
std::string everyBlankFormScript();

// A python-docx script (as everyBlankFormScript) writing a supplier form of labels a profile must
// read right. Under the title "Supplier registration" the underscore blanks "Name", "Item name",
// "Spouse's name", "Name of employer", "Emergency contact name", "Code", "Post", "Status",
// "Type", "Region", "Account", with the control "Trading name" (text "Acme Widgets Ltd") after
// "Name"; under the heading "Emergency contact" the blanks "Name" and "Phone", then under the bold
// line "Employer" the blank "Email"; under the heading "Your address" the blank "City", a table
// whose merged first row reads "Seller" over the rows "Name" and "Email" beside empty cells, and a
// table of "ZIP Code" beside an empty cell.
std::string profileLabelsFormScript();

// A form as LibreOffice saves one, written by hand after its markup (empty runs, empty run
// properties, names on the outer controls only). In detection order: the check boxes "Accept
// Terms" (ticked) and "Send copies", each an unnamed control inside a named block control that
// also holds its label; the block control "Witness block" holding "Witness: ______"; an empty
// control "Department" alone in the table cell beside "Department"; the control "Phone" that
// keeps a placeholder reference but shows Word's default placeholder text; then the underscore
// blanks of a tracked insertion "Fax: ____" (beside a tracked deletion "Old phone: ____"),
// "Owner's name: ____" and "Phone (home): ____".
std::string libreOfficeStyleFormBody();

} // namespace orvane::test
